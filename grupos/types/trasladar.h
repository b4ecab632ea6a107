// The transfer dialog "Trasladar alumnos": how many students to move and, when
// moving towards a group, into which group. It knows nothing of subtypes or
// groups: the move handlers fill it, show it and read it back.
#pragma once

#include "grupos/types/traslados.h"

#include <QDialog>
#include <QSpinBox>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace widgets {
class PanelGradiente;
}

namespace vorazo {

// The spin edit: any whole number may be typed; leaving it brings the number
// back within the range, while Enter leaves it as typed for "&OK" to judge.
class SpinNumero : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinNumero(QWidget* parent = nullptr);
    // Puts text in the edit as pasting does, without judging it.
    void ponTexto(const QString& texto);

protected:
    QValidator::State validate(QString& texto, int& pos) const override;
    void fixup(QString& texto) const override;
    void keyPressEvent(QKeyEvent* e) override;
};

class TTrasladarForm : public QDialog {
    Q_OBJECT
public:
    explicit TTrasladarForm(QWidget* owner);
    ~TTrasladarForm() override;

    // Dialog mode: 1 towards a group, 2 back to the subtypes.
    int Tag = tipos::kModoHaciaGrupo;

    widgets::PanelGradiente* Draw3D1 = nullptr;
    QLabel* LabTipo = nullptr;
    QLabel* Label1 = nullptr;
    SpinNumero* SENumero = nullptr;
    QLabel* LabGrupo = nullptr;
    QLineEdit* EdGrupo = nullptr;
    QPushButton* BOK = nullptr;
    QPushButton* BCancelar = nullptr;

    // The spin edit's range: 0 up to the value the caller put into it.
    void FormActivate();
    // The validation on "&OK"; closes with OK or Cancel, or stays open.
    void BOKClick();

    // Replaces the message boxes (the tests answer them).
    void ponAvisos(tipos::AvisosTraslado* avisos) { avisos_ = avisos; }

    void reject() override;  // the close box and Escape: Cancel

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::unique_ptr<tipos::AvisosTraslado> avisosQt_;
    tipos::AvisosTraslado* avisos_ = nullptr;
};

extern TTrasladarForm* TrasladarForm;

// The dialog as the move handlers use it: created with `owner`, filled from
// the request, shown modally, read (the group code as typed), freed.
// nullopt for Cancel.
std::optional<tipos::RespuestaTraslado> PreguntaTraslado(QWidget* owner, const tipos::PeticionTraslado& p);

}  // namespace vorazo
