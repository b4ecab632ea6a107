#include "grupos/servicios/aplicacion.h"

#include "dbase/dbase.h"
#include "widgets/cajas.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

namespace vorazo {

namespace {

// The plain routines also run without windows (in the tests): no cursor then.
bool hayVentanas() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

std::function<void(const std::string&)>& presentador() {
    static std::function<void(const std::string&)> p;
    return p;
}

std::function<int(QDialog&)>& ejecutor() {
    static std::function<int(QDialog&)> e;
    return e;
}

}  // namespace

int EjecutaModal(QDialog& dialogo) {
    if (ejecutor()) return ejecutor()(dialogo);
    // The window that had the keyboard when the dialog opened: the dialog's
    // owner may be another one (the organiser window belongs to the main
    // window, but is opened from the types window).
    const QPointer<QWidget> activa = QApplication::activeWindow();
    QWidget* debajo = dialogo.parentWidget() ? dialogo.parentWidget()->window() : nullptr;
    const int r = dialogo.exec();
    // A message box over the dialog and the dialog itself closing one right
    // after the other leave the window manager free to activate another
    // window (the toolbar, which stays on top): the keyboard goes back to the
    // window that had it, else to the one the dialog was opened over.
    QWidget* vuelve = activa && activa != &dialogo && activa->isVisible() ? activa.data() : debajo;
    if (vuelve && vuelve->isVisible() && QApplication::activeWindow() != vuelve) vuelve->activateWindow();
    return r;
}

void PonEjecutorModal(std::function<int(QDialog&)> e) { ejecutor() = std::move(e); }

AplicacionVorazo::AplicacionVorazo(int& argc, char** argv) : QApplication(argc, argv) {}

bool AplicacionVorazo::notify(QObject* receptor, QEvent* evento) {
    try {
        return QApplication::notify(receptor, evento);
    } catch (...) {
        MuestraExcepcion(std::current_exception());
        return false;
    }
}

std::string TextoExcepcion(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const dbase::Error& x) {
        return x.what();
    } catch (const std::bad_alloc&) {
        return "Memoria insuficiente";
    } catch (const std::filesystem::filesystem_error& x) {
        // The system's own text stays only as a detail after the Spanish sentence.
        std::string t = "No se puede completar la operación con el fichero";
        if (!x.path1().empty()) t += " " + x.path1().string();
        return t + ": " + dbase::systemErrorText(x.code());
    } catch (const std::system_error& x) {
        return "Error del sistema: " + dbase::systemErrorText(x.code());
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
    }
    return "Error inesperado";
}

void MuestraExcepcion(std::exception_ptr e) {
    const std::string texto = TextoExcepcion(e);
    if (hayVentanas())
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    if (presentador()) {
        presentador()(texto);
        return;
    }
    if (!hayVentanas()) {
        std::fprintf(stderr, "%s\n", texto.c_str());
        return;
    }
    QMessageBox caja(QMessageBox::Critical, QApplication::applicationName(), QString::fromStdString(texto),
                     QMessageBox::Ok, QApplication::activeWindow());
    widgets::AnchoParaTitulo(caja);
    caja.exec();
}

void PonPresentadorErrores(std::function<void(const std::string&)> p) { presentador() = std::move(p); }

CursorEspera::CursorEspera() : activo_(hayVentanas()) {
    if (activo_) QApplication::setOverrideCursor(Qt::WaitCursor);
}

CursorEspera::~CursorEspera() {
    if (activo_ && QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

}  // namespace vorazo
