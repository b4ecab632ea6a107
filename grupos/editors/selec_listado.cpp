/*
 * Builds the fixed-size "Configurar listado" dialog: three line edits and two ticked check boxes
 * on a gradient panel, and an OK button that accepts it. The caller runs the dialog and then reads
 * opciones(), which copies the widgets' current state into an OpcionesListado. SelecListadosForm
 * points at the latest instance built, and the destructor clears it only if it still points at
 * that instance.
 */
#include "grupos/editors/selec_listado.h"

#include "grupos/servicios/colores.h"
#include "widgets/panel_gradiente.h"
#include "widgets/teclado.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vorazo {

TSelecListadosForm* SelecListadosForm = nullptr;

namespace {

// Client size fixed on the dialog and also given to the background panel, so the panel covers the
// whole dialog.
constexpr int kAncho = 392;
constexpr int kAlto = 112;

}  // namespace

TSelecListadosForm::TSelecListadosForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Configurar listado"));
    setFixedSize(kAncho, kAlto);
    setProperty("contextoAyuda", 2010);

    Draw3D1 = new widgets::PanelGradiente(this);
    Draw3D1->setGeometry(0, 0, kAncho, kAlto);
    Draw3D1->setColores(ColorWindows(kAzulFondo), ColorWindows(kVerdeDinero));

    // Both helpers parent their widgets to the panel, not the dialog, so they are drawn over the
    // gradient; each edit's object name is the name passed in.
    auto etiqueta = [this](const char* texto, int x) {
        auto* l = new QLabel(QString::fromUtf8(texto), Draw3D1);
        l->move(x, 15);
        l->adjustSize();
        return l;
    };
    auto edicion = [this](const char* nombre, int x, int ancho) {
        auto* e = new QLineEdit(Draw3D1);
        e->setObjectName(QString::fromUtf8(nombre));
        e->setGeometry(x, 11, ancho, 22);
        return e;
    };
    Label1 = etiqueta("Grupo:", 8);
    EditGrup = edicion("EditGrup", 52, 41);
    Label2 = etiqueta("con asignatura:", 104);
    EditAsig = edicion("EditAsig", 196, 65);
    Label3 = etiqueta("división:", 272);
    EditDiv = edicion("EditDiv", 330, 33);

    CBMostrarAsig = new QCheckBox(QStringLiteral("Mostrar asignaturas"), Draw3D1);
    CBMostrarAsig->setObjectName(QStringLiteral("CBMostrarAsig"));
    CBMostrarAsig->setGeometry(8, 46, 160, 20);
    CBMostrarAsig->setChecked(true);
    CBSepararGrupos = new QCheckBox(QStringLiteral("Separar grupos"), Draw3D1);
    CBSepararGrupos->setObjectName(QStringLiteral("CBSepararGrupos"));
    CBSepararGrupos->setGeometry(8, 72, 160, 20);
    CBSepararGrupos->setChecked(true);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), Draw3D1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(288, 70, 90, 28);
    // As the default button it is pressed by Enter in any of the line edits, accepting the dialog.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    widgets::TecladoWindows(this);
    SelecListadosForm = this;
}

TSelecListadosForm::~TSelecListadosForm() {
    if (SelecListadosForm == this) SelecListadosForm = nullptr;
}

OpcionesListado TSelecListadosForm::opciones() const {
    OpcionesListado o;
    o.mostrarAsig = CBMostrarAsig->isChecked();
    // toStdString gives UTF-8, and no trimming is done, so surrounding blanks reach the options.
    o.grupo = EditGrup->text().toStdString();
    o.asignatura = EditAsig->text().toStdString();
    o.division = EditDiv->text().toStdString();
    o.separarGrupos = CBSepararGrupos->isChecked();
    return o;
}

}  // namespace vorazo
