#include "grupos/shell/datos.h"

#include "dbase/dbase.h"

#include "grupos/servicios/aplicacion.h"
#include "grupos/shell/carpetas.h"
#include "grupos/servicios/colores.h"
#include "grupos/shell/datos_logica.h"
#include "grupos/shell/importar.h"
#include "widgets/colocacion.h"
#include "widgets/panel_gradiente.h"
#include "widgets/teclado.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace vorazo {

TDatosForm* DatosForm = nullptr;
TSelecDatosForm* SelecDatosForm = nullptr;

namespace {

QTextEdit* textoAyuda(QWidget* padre, const QStringList& lineas) {
    auto* t = new QTextEdit(padre);
    t->setReadOnly(true);
    t->setFocusPolicy(Qt::NoFocus);
    QPalette p = t->palette();
    p.setColor(QPalette::Base, ColorWindows(kAmarilloTexto));
    t->setPalette(p);
    t->document()->setDocumentMargin(2);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A line ending in a blank goes on in the next one; the text is wrapped
    // to the width of the box.
    QString texto;
    for (int i = 0; i < lineas.size(); ++i) {
        texto += lineas[i];
        if (i + 1 < lineas.size() && !lineas[i].endsWith(QLatin1Char(' '))) texto += QLatin1Char('\n');
    }
    t->setPlainText(texto);
    return t;
}

widgets::PanelGradiente* fondo(QWidget* padre, unsigned fin) {
    auto* f = new widgets::PanelGradiente(padre);
    f->setColores(ColorWindows(kAzulFondo), ColorWindows(fin));
    return f;
}

// The help text's box grows to show its text whole in the font in use (the
// given size is a floor); returns how much it grew.
int creceParaSuTexto(QTextEdit* t) {
    t->ensurePolished();
    const int marco = 2 * t->frameWidth();
    t->document()->setTextWidth(t->width() - marco);
    const int alto = static_cast<int>(std::ceil(t->document()->size().height())) + marco;
    if (alto <= t->height()) return 0;
    const int crece = alto - t->height();
    t->resize(t->width(), alto);
    return crece;
}

// Buttons side by side from `x`, each as wide as its caption needs in the
// font in use and never narrower than given (the given widths are a floor);
// returns the right edge of the last one.
int colocaEnFila(int x, int hueco, const std::vector<std::pair<QPushButton*, int>>& botones) {
    int derecha = x;
    for (const auto& [b, minimo] : botones) {
        b->ensurePolished();
        const int ancho = std::max(minimo, b->sizeHint().width());
        b->setGeometry(x, b->y(), ancho, b->height());
        derecha = x + ancho;
        x = derecha + hueco;
    }
    return derecha;
}

// Closes the dialog with OK when the handler ends, however it ends.
struct CierraConOk {
    QDialog* d;
    ~CierraConOk() { d->accept(); }
};

// The folder list answers the arrow keys as a Windows list box does: while no
// folder is chosen, the first arrow key chooses the line that carries the
// focus frame (the only line when there is one folder) instead of moving past
// it; after that the keys move as usual.
class ListaCarpetas : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        static const int flechas[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown,
                                      Qt::Key_PageUp};
        const bool flecha = std::find(std::begin(flechas), std::end(flechas), e->key()) != std::end(flechas);
        if (flecha && selectedItems().isEmpty() && count() > 0) {
            if (!currentItem()) setCurrentRow(0);
            currentItem()->setSelected(true);
            return;
        }
        QListWidget::keyPressEvent(e);
    }
};

}  // namespace

TSelecDatosForm::TSelecDatosForm(QWidget* owner, const std::filesystem::path& dirPrograma,
                                 const std::filesystem::path& abierta)
    : QDialog(owner) {
    setWindowTitle(QStringLiteral("Seleccionar datos"));
    PonLetraPequena(this);
    resize(402, 263);
    Draw3D1 = fondo(this, kVerdeDinero);
    Draw3D1->setGeometry(0, 0, 402, 263);
    ListBox1 = new ListaCarpetas(Draw3D1);
    ListBox1->setGeometry(8, 8, 169, 137);
    QPalette p = ListBox1->palette();
    p.setColor(QPalette::Base, ColorWindows(kAmarilloTexto));
    ListBox1->setPalette(p);
    for (const auto& n : ListaCarpetasDatos(dirPrograma)) ListBox1->addItem(QString::fromStdString(n));
    // A list that opened with a frame on a line it had not chosen took an OK
    // for no choice at all: the line shown is the line chosen.
    if (ListBox1->count() > 0) {
        const auto carpeta = abierta.has_filename() ? abierta : abierta.parent_path();  // with or without the slash
        const QString nombre = QString::fromStdString(carpeta.filename().string());
        const auto iguales = abierta.empty() ? QList<QListWidgetItem*>() : ListBox1->findItems(nombre, Qt::MatchExactly);
        ListBox1->setCurrentItem(iguales.isEmpty() ? ListBox1->item(0) : iguales.front());
        ListBox1->currentItem()->setSelected(true);
    }
    BOK = new QPushButton(QStringLiteral("OK"), Draw3D1);
    BOK->setGeometry(216, 24, 129, 26);
    BOK->setDefault(true);
    BitBtn1 = new QPushButton(QStringLiteral("Cancelar"), Draw3D1);
    BitBtn1->setGeometry(216, 72, 129, 26);
    RichEdit1 = textoAyuda(Draw3D1, {QStringLiteral("Seleccione la carpeta correspondiente al curso académico con el que quiere"),
                                     QStringLiteral("trabajar y pulse \"Ok\"."),
                                     QStringLiteral("Si no aparece ninguna, debe salir de esta pantalla e importar datos."),
                                     QString()});
    RichEdit1->setGeometry(9, 160, 377, 57);
    if (const int crece = creceParaSuTexto(RichEdit1)) {
        resize(402, 263 + crece);
        Draw3D1->setGeometry(0, 0, 402, 263 + crece);
    }
    connect(BOK, &QPushButton::clicked, this, [this] { BOKClick(); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { BOKClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    widgets::TecladoWindows(this);
}

void TSelecDatosForm::BOKClick() { accept(); }

TDatosForm::TDatosForm(QWidget* owner, EstadoAsistente& estado, Dialogos& dialogos)
    : QDialog(owner), estado_(estado), dialogos_(dialogos) {
    setWindowTitle(QStringLiteral("Datos"));
    PonLetraPequena(this);
    setFixedSize(315, 183);
    Draw3D1 = fondo(this, kVerdeDinero);
    Draw3D1->setGeometry(0, 0, 315, 183);
    BSelec = new QPushButton(QStringLiteral("&Seleccionar datos"), Draw3D1);
    BSelec->setGeometry(8, 8, 95, 50);
    BSelec->setDefault(true);  // the OK kind: Enter presses it when the focus is on no other button
    BImportar = new QPushButton(QStringLiteral("&Importar datos"), Draw3D1);
    BImportar->setGeometry(112, 8, 95, 50);
    BSalir = new QPushButton(QStringLiteral("&Cancelar"), Draw3D1);
    BSalir->setGeometry(215, 8, 95, 49);
    RichEdit1 = textoAyuda(Draw3D1, {QStringLiteral("Debe seleccionar una carpeta de datos pulsando "),
                                     QStringLiteral("\"Seleccionar datos\"."),
                                     QStringLiteral("Si quiere trabajar con un conjunto de datos nuevo, pulse "),
                                     QStringLiteral("\"Importar datos\"."),
                                     QStringLiteral("Cuando haya usado una de las dos opciones, en la barra del "),
                                     QStringLiteral("título aparecerá el nombre de la carpeta actual.")});
    const int ancho = std::max(315, colocaEnFila(8, 9, {{BSelec, 95}, {BImportar, 95}, {BSalir, 95}}) + 5);
    RichEdit1->setGeometry(5, 70, ancho - 10, 97);
    const int alto = 183 + creceParaSuTexto(RichEdit1);
    setFixedSize(ancho, alto);
    Draw3D1->setGeometry(0, 0, ancho, alto);
    connect(BSelec, &QPushButton::clicked, this, [this] { Protege([this] { BSelecClick(); }); });
    connect(BImportar, &QPushButton::clicked, this, [this] { Protege([this] { BImportarClick(); }); });
    connect(BSalir, &QPushButton::clicked, this, &QDialog::reject);
    widgets::TecladoWindows(this);
}

bool TDatosForm::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) FormActivate();
    return QDialog::event(e);
}

void TDatosForm::FormActivate() {
    widgets::ColocaVentana(this, QPoint(50, 100));
    setWindowTitle(QString::fromStdString(TituloDatos(estado_)));
}

void TDatosForm::BSelecClick() {
    CierraConOk cierra{this};
    std::unique_ptr<TSelecDatosForm> selec(new TSelecDatosForm(this, estado_.DirPrograma, estado_.DirDatos));
    SelecDatosForm = selec.get();
    struct Olvida {
        ~Olvida() { SelecDatosForm = nullptr; }
    } olvida;
    if (EjecutaModal(*selec) != QDialog::Accepted) return;
    const auto marcadas = selec->ListBox1->selectedItems();
    if (marcadas.isEmpty()) return;
    if (SeleccionaDatos(estado_, dialogos_, marcadas.front()->text().toStdString()))
        setWindowTitle(QString::fromStdString(TituloDatos(estado_)));
}

void TDatosForm::BImportarClick() {
    CierraConOk cierra{this};
    // The import re-opens the connection, and may empty the open folder.
    estado_.TablaDeposito.reset();
    estado_.TablaActual = nullptr;
    ImportarDatos(estado_, dialogos_, [this] {
        setWindowTitle(QString::fromStdString("Datos [" + estado_.RutaDatos + "] " + estado_.CursoSel));
    });
}

}  // namespace vorazo
