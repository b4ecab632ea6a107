// The questions and notices of Vorazo as Qt message and input boxes.
#pragma once

#include "grupos/servicios/dialogos.h"

class QWidget;

namespace vorazo {

// Shows the Dialogos questions and notices as modal Qt boxes.
class DialogosQt : public Dialogos {
public:
    // padre_ is the parent used only when there is neither a modal dialog nor an active window; it
    // may be null.
    explicit DialogosQt(QWidget* padre = nullptr) : padre_(padre) {}
    bool confirma(const std::string& texto) override;
    void atencion(const std::string& texto) override;
    void aviso(const std::string& texto) override;
    void mensaje(const std::string& texto) override;
    std::optional<std::string> pideTexto(const std::string& titulo, const std::string& etiqueta,
                                         const std::string& inicial) override;
    void error(const std::string& texto) override;
    SiNoCancelar preguntaSiNoCancelar(const std::string& texto) override;

private:
    // Picks the parent of each box: the active modal widget, else the active window, else padre_.
    QWidget* ventana() const;
    QWidget* padre_;
};

}  // namespace vorazo
