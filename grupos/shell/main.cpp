/*
 * Shows the main control window and runs the Qt event loop until the window emits cerrada. Any
 * exception is shown to the user and the program exits with 1.
 */
#include "grupos/servicios/aplicacion.h"
#include "grupos/shell/controla.h"
#include "widgets/traducciones.h"

#include <QMessageBox>

int main(int argc, char** argv) {
    vorazo::AplicacionVorazo app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(vorazo::kTituloPrograma));
    widgets::CargaTraduccionesQt(app);
    try {
        auto* ventana = new vorazo::TControlaForm;
        // Queued, so quit runs from the event loop after the cerrada handlers have returned.
        QObject::connect(ventana, &vorazo::TControlaForm::cerrada, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        ventana->show();
        const int r = app.exec();
        delete ventana;
        return r;
    } catch (...) {
        // An error that reaches the entry ends the program once it is shown.
        vorazo::MuestraExcepcion(std::current_exception());
        return 1;
    }
}
