// Questions and notices to the user, behind an interface so that the work of
// the handlers runs and is tested without windows.
#pragma once

#include <optional>
#include <string>

namespace vorazo {

class Dialogos {
public:
    virtual ~Dialogos() = default;
    // Modal box captioned "Atención" with OK and Cancel and no icon: true for OK.
    virtual bool confirma(const std::string& texto) = 0;
    // Modal box captioned "Atención" with an OK button.
    virtual void atencion(const std::string& texto) = 0;
    // The same box with a warning icon (the organiser's refusals). A Dialogos
    // without it shows the plain box.
    virtual void aviso(const std::string& texto) { atencion(texto); }
    // Plain message dialog under the application's title ("Proceso terminado").
    virtual void mensaje(const std::string& texto) = 0;
    // Input box: nullopt when cancelled.
    virtual std::optional<std::string> pideTexto(const std::string& titulo, const std::string& etiqueta,
                                                 const std::string& inicial) = 0;
    // Shows an error message (the application's default handler).
    virtual void error(const std::string& texto) = 0;

    enum class SiNoCancelar { Si, No, Cancelar };
    // Modal box captioned "Atención" with Yes, No and Cancel and no icon. A
    // Dialogos that knows only Yes/No answers it through confirma.
    virtual SiNoCancelar preguntaSiNoCancelar(const std::string& texto) {
        return confirma(texto) ? SiNoCancelar::Si : SiNoCancelar::No;
    }
};

}  // namespace vorazo
