/*
 * Shows a small modal dialog that asks how many students of a subtype to move and, in the group
 * mode, to which group. PreguntaTraslado fills the dialog from a request, runs it and reads back
 * the number and group, or returns nullopt when it is cancelled. SpinNumero accepts typed integers
 * and hands Enter to the OK button. On each show, FormActivate caps its range at the preset
 * number. BOKClick sends the typed values to ValidaTraslado, which reports through AvisosQt; a
 * result of 0 keeps the dialog open, and any other result closes it with that code.
 */
#include "grupos/types/trasladar.h"

#include "grupos/servicios/aplicacion.h"
#include "grupos/servicios/colores.h"
#include "widgets/cajas.h"
#include "widgets/panel_gradiente.h"
#include "widgets/textos.h"
#include "widgets/vista_informe.h"
#include "widgets/teclado.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include <climits>

namespace vorazo {

// Each constructor sets this pointer, and the destructor clears it only while it still points to
// that dialog.
TTrasladarForm* TrasladarForm = nullptr;

namespace {

constexpr int kAncho = 492;
constexpr int kAlto = 136;
constexpr unsigned kFondoEtiqueta = 16776176;  // pale blue
constexpr unsigned kFondoEdicion = 10813439;   // light yellow

// Shows ValidaTraslado's messages and OK/Cancel questions as message boxes over the dialog.
class AvisosQt : public tipos::AvisosTraslado {
public:
    explicit AvisosQt(QWidget* padre) : padre_(padre) {}
    void mensaje(const std::string& texto) override {
        QMessageBox caja(QMessageBox::NoIcon, QApplication::applicationName(), QString::fromStdString(texto),
                         QMessageBox::Ok, padre_);
        widgets::AnchoParaTitulo(caja);
        caja.exec();
    }
    bool okCancelar(const std::string& texto) override {
        QMessageBox caja(QMessageBox::NoIcon, QString::fromUtf8(widgets::textos::TituloAtencion),
                         QString::fromStdString(texto), QMessageBox::NoButton, padre_);
        QPushButton* ok = caja.addButton(QString::fromUtf8(widgets::textos::BotonOK), QMessageBox::AcceptRole);
        QPushButton* no = caja.addButton(QString::fromUtf8(widgets::textos::BotonCancelar), QMessageBox::RejectRole);
        caja.setDefaultButton(ok);
        caja.setEscapeButton(no);
        widgets::AnchoParaTitulo(caja);
        caja.exec();
        // Escape picks the Cancel button, so only a click on OK gives true.
        return caja.clickedButton() == ok;
    }

private:
    QWidget* padre_;
};

void colorea(QWidget* w, unsigned fondo) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, ColorWindows(fondo));
    p.setColor(QPalette::Window, ColorWindows(fondo));
    w->setPalette(p);
}

}  // namespace

// ---- The spin edit -----------------------------------------------------------------

SpinNumero::SpinNumero(QWidget* parent) : QSpinBox(parent) {
    // The wide range keeps PreguntaTraslado's setValue from being clamped before FormActivate uses
    // that value as the upper bound.
    setRange(INT_MIN / 2, INT_MAX / 2);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

QValidator::State SpinNumero::validate(QString& texto, int&) const {
    // Surrounding blanks, an optional minus and any digits, none included, pass as partial input
    // such as "" or "-". Any other character is Invalid, and a number outside the range is only
    // Intermediate.
    static const QRegularExpression numero(QStringLiteral("^\\s*-?\\d*\\s*$"));
    if (!numero.match(texto).hasMatch()) return QValidator::Invalid;
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    return ok && v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void SpinNumero::fixup(QString& texto) const {
    bool ok = false;
    // Reading a long long means typed values beyond int range are still clamped rather than
    // ignored; for example, with a range of 0..7, "12" becomes "7".
    const long long v = texto.trimmed().toLongLong(&ok);
    if (!ok) return;
    texto = QString::number(std::clamp<long long>(v, minimum(), maximum()));
}

// Writes the editor's text directly, without going through setValue.
void SpinNumero::ponTexto(const QString& texto) { lineEdit()->setText(texto); }

void SpinNumero::keyPressEvent(QKeyEvent* e) {
    // With any other modifier, Enter goes to the spin box's own handling.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        e->ignore();  // to the dialog's default button, with the text as typed
        return;
    }
    QSpinBox::keyPressEvent(e);
}

// ---- The dialog ----------------------------------------------------------------------

TTrasladarForm::TTrasladarForm(QWidget* owner) : QDialog(owner), avisosQt_(std::make_unique<AvisosQt>(this)) {
    avisos_ = avisosQt_.get();
    setWindowTitle(QStringLiteral("Trasladar alumnos"));
    setFixedSize(kAncho, kAlto);
    widgets::TecladoWindows(this);
    PonLetraPequena(this);

    Draw3D1 = new widgets::PanelGradiente(this);
    Draw3D1->setGeometry(0, 0, kAncho, kAlto);
    Draw3D1->setColores(ColorWindows(kAzulFondo), ColorWindows(kVerdeDinero));

    LabTipo = new QLabel(Draw3D1);
    LabTipo->setObjectName(QStringLiteral("LabTipo"));
    LabTipo->setGeometry(8, 4, 473, 39);
    LabTipo->setWordWrap(true);
    LabTipo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabTipo->setAutoFillBackground(true);
    {
        QFont f = widgets::letraTerminal();
        f.setBold(true);
        LabTipo->setFont(f);
        QPalette p = LabTipo->palette();
        p.setColor(QPalette::Window, ColorWindows(kFondoEtiqueta));
        p.setColor(QPalette::WindowText, QColor(0, 0, 128));  // navy
        LabTipo->setPalette(p);
    }

    Label1 = new QLabel(QStringLiteral("¿Cuantos alumnos de este tipo quiere trasladar?"), Draw3D1);
    Label1->setGeometry(8, 52, 290, 20);
    SENumero = new SpinNumero(Draw3D1);
    SENumero->setObjectName(QStringLiteral("SENumero"));
    SENumero->setGeometry(300, 50, 70, 22);
    colorea(SENumero, kFondoEdicion);
    Label1->setBuddy(SENumero);

    LabGrupo = new QLabel(QStringLiteral("¿A qué grupo?"), Draw3D1);
    LabGrupo->setGeometry(8, 80, 290, 20);
    EdGrupo = new QLineEdit(Draw3D1);
    EdGrupo->setObjectName(QStringLiteral("EdGrupo"));
    EdGrupo->setGeometry(300, 78, 36, 22);
    EdGrupo->setMaxLength(2);
    colorea(EdGrupo, kFondoEdicion);
    LabGrupo->setBuddy(EdGrupo);

    BOK = new QPushButton(QStringLiteral("&OK"), Draw3D1);
    BOK->setObjectName(QStringLiteral("BOK"));
    BOK->setGeometry(300, 106, 86, 26);
    BOK->setDefault(true);
    BCancelar = new QPushButton(QStringLiteral("&Cancelar"), Draw3D1);
    BCancelar->setObjectName(QStringLiteral("BCancelar"));
    BCancelar->setGeometry(394, 106, 86, 26);
    connect(BOK, &QPushButton::clicked, this, [this] { BOKClick(); });
    // Cancel, Escape and the close box (through reject) all end with kResultadoCancelar.
    connect(BCancelar, &QPushButton::clicked, this, [this] { done(tipos::kResultadoCancelar); });

    setTabOrder(SENumero, EdGrupo);
    setTabOrder(EdGrupo, BOK);
    setTabOrder(BOK, BCancelar);
    TrasladarForm = this;
}

TTrasladarForm::~TTrasladarForm() {
    if (TrasladarForm == this) TrasladarForm = nullptr;
}

void TTrasladarForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
    SENumero->setFocus(Qt::OtherFocusReason);
    SENumero->selectAll();
}

// The value preset before showing becomes the maximum; for example, a preset of 7 gives the range
// 0..7.
void TTrasladarForm::FormActivate() {
    const int tope = SENumero->value();
    SENumero->setRange(0, tope);
}

void TTrasladarForm::BOKClick() {
    QString texto = SENumero->text();
    // Text that leeNumero cannot read is reset to 0 before validation.
    if (!tipos::leeNumero(texto.toStdString())) {
        SENumero->setValue(SENumero->minimum());
        SENumero->ponTexto(QStringLiteral("0"));
        texto = QStringLiteral("0");
    }
    const int r = tipos::ValidaTraslado(Tag, texto.toStdString(), SENumero->maximum(), EdGrupo->text().toStdString(),
                                        *avisos_);
    // A result of 0 keeps the dialog open and puts the focus on the group box.
    if (r == 0) {
        EdGrupo->setFocus(Qt::OtherFocusReason);
        EdGrupo->selectAll();
        return;
    }
    done(r);
}

void TTrasladarForm::reject() { done(tipos::kResultadoCancelar); }

// ---- Used by the move handlers ---------------------------------------------------------

std::optional<tipos::RespuestaTraslado> PreguntaTraslado(QWidget* owner, const tipos::PeticionTraslado& p) {
    auto* dialogo = new TTrasladarForm(owner);
    // The unique_ptr deletes the dialog on every return path.
    std::unique_ptr<TTrasladarForm> libera(dialogo);
    dialogo->Tag = p.modo;
    dialogo->setWindowTitle(QString::fromStdString(p.titulo));
    dialogo->SENumero->setValue(p.numero);
    // The group label and box appear only in kModoHaciaGrupo mode, and the box always starts
    // empty.
    const bool conGrupo = p.modo == tipos::kModoHaciaGrupo;
    dialogo->LabGrupo->setVisible(conGrupo);
    dialogo->EdGrupo->setVisible(conGrupo);
    dialogo->EdGrupo->clear();
    dialogo->LabTipo->setText(QString::fromStdString(p.descripcion));
    const int resultado = EjecutaModal(*dialogo);
    tipos::RespuestaTraslado r;
    // Text that cannot be read gives 0. The answer is read even on cancel, but it is then
    // discarded.
    r.numero = tipos::leeNumero(dialogo->SENumero->text().toStdString()).value_or(0);
    r.grupo = dialogo->EdGrupo->text().toStdString();
    if (resultado == tipos::kResultadoCancelar || resultado == QDialog::Rejected) return std::nullopt;
    return r;
}

}  // namespace vorazo
