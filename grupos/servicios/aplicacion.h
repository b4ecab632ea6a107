// The application object of Vorazo and its one default error handler: an
// error of the data layer (or any other exception) that escapes an event
// handler is shown in a message box and the program goes on.
#pragma once

#include <QApplication>

class QDialog;

#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace vorazo {

// The program's title: its application name, and the main window's caption
// while no data folder is open.
inline constexpr const char* kTituloPrograma = "Organizador de grupos";

class AplicacionVorazo : public QApplication {
public:
    AplicacionVorazo(int& argc, char** argv);
    bool notify(QObject* receptor, QEvent* evento) override;
};

// The text shown for an exception: the engine's own message, or a generic one.
std::string TextoExcepcion(std::exception_ptr e);

// Shows the exception (the default handler). Also puts back the normal cursor,
// so that an error in the middle of a long operation does not leave the
// hourglass behind.
void MuestraExcepcion(std::exception_ptr e);

// Replaces the way the handler shows its message (the tests collect them).
// An empty function restores the message box.
void PonPresentadorErrores(std::function<void(const std::string&)> presentador);

// Runs `f`; whatever it throws goes to the default handler.
template <class F>
void Protege(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (...) {
        MuestraExcepcion(std::current_exception());
    }
}

// Runs a modal dialog and returns its result. Every modal dialog of Vorazo
// goes through here, so that the tests can answer them without a window.
// When it closes, the window that was active when it opened is active again
// (without one, the window it was opened over).
int EjecutaModal(QDialog& dialogo);
void PonEjecutorModal(std::function<int(QDialog&)> ejecutor);  // empty: exec()

// The hourglass for the whole application while it lives.
class CursorEspera {
public:
    CursorEspera();
    ~CursorEspera();
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;

private:
    bool activo_;
};

}  // namespace vorazo
