// SelvarDep: the department editor. Works on the four tables of the current
// directory.
#include <QApplication>
#include <QMessageBox>

#include <filesystem>

#include "selvardep/selvar_depart.h"
#include "widgets/traducciones.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // No title of its own: the program's name heads its error boxes.
    QApplication::setApplicationName(QStringLiteral("SelvarDep"));
    widgets::CargaTraduccionesQt(app);
    try {
        auto ventana = selvardep::creaVentana(std::filesystem::current_path(), [](const QString& texto) {
            QMessageBox::critical(nullptr, QApplication::applicationName(), texto);
        });
        if (!ventana) return 1;
        ventana->show();
        if (!ventana->avisoPreferencias().isEmpty())
            QMessageBox::warning(ventana.get(), "Atención", ventana->avisoPreferencias());
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromUtf8(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QApplication::applicationName(), QString());
    }
    return 1;
}
