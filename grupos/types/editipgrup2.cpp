/*
 * Builds the modal group-subtype editor over the working TIPGRUP2 table. The constructor lays out
 * four fixed, read-only columns followed by twenty subject slots, opens the table filtered to one
 * group, and wires the combo box so that choosing another group refilters the grid. The global
 * EdiTipGrupForm2 points at the live instance and is cleared only by that same instance. The
 * destructor detaches the grid before it frees the table.
 */
#include "grupos/types/editipgrup2.h"

#include "grupos/types/traslados.h"

namespace vorazo {

TEdiTipGrupForm2* EdiTipGrupForm2 = nullptr;

namespace {
constexpr unsigned kColorAsignaturas = 12632256;  // grey
}

TEdiTipGrupForm2::TEdiTipGrupForm2(QWidget* owner, const std::filesystem::path& dirDatos, const std::string& grupo)
    : EditorTipos(owner, 2008, "Mostrar grupo:", 0) {
    CBGrupos = combo_;
    CBGrupos->setObjectName(QStringLiteral("CBGrupos"));

    std::vector<widgets::ColumnaRejilla> cols = {
        {"NALUM", 5, QStringLiteral("Alum.")},
        {"GRUPO", 4, QStringLiteral("Gru")},
        {"OPCION", 2, QStringLiteral("Op")},
        {"REPITE", 3, QStringLiteral("Rep")},
    };
    const QString grupoTitulo = QStringLiteral("ASIGNATURA - DIVISIÓN - CONEXIÓN");
    // Each of the 20 slots adds three columns, ASIGk, DIVk and CONk, under one shared heading, so
    // the grid has 4 + 60 = 64 columns. Only the subject column is read-only, so division and
    // connection stay editable.
    for (int k = 1; k <= 20; ++k) {
        const std::string n = std::to_string(k);
        cols.push_back({"ASIG" + n, 5, QStringLiteral("As%1").arg(k), grupoTitulo});
        cols.back().soloLectura = true;
        cols.push_back({"DIV" + n, 2, QStringLiteral("d"), grupoTitulo});
        cols.push_back({"CON" + n, 2, QStringLiteral("c"), grupoTitulo});
    }
    // The first four entries are NALUM, GRUPO, OPCION and REPITE, pushed before the loop. They are
    // locked and frozen with setColumnasFijas(4), so they stay in view while the slots scroll.
    for (int i = 0; i < 4; ++i) {
        cols[static_cast<std::size_t>(i)].soloLectura = true;
        // The fixed columns keep one colour; the rows alternate in the others.
        cols[static_cast<std::size_t>(i)].fondo = ColorWindows(editores_tipos::kColorCeldas);
    }
    wwDBGridTipGrup->setColumnas(cols);
    wwDBGridTipGrup->setColumnasFijas(4);
    wwDBGridTipGrup->setPermiteInsertar(false);
    wwDBGridTipGrup->setPermiteBorrar(true);
    // wwDBGridTipGrupCalcCellColors: the subject cells in grey.
    wwDBGridTipGrup->setCalculaColorCelda([](const std::string& campo, int) {
        // rfind at position 0 is a prefix test: "ASIG3" matches, while "DIV3" and "CON3" do not.
        // An empty QColor leaves the grid's own colouring.
        return campo.rfind("AS", 0) == 0 ? ColorWindows(kColorAsignaturas) : QColor();
    });

    tabla_ = abreTabla(dirDatos, "tipgrup2", "GRUPO", grupo);
    wwDBGridTipGrup->setCursor(tabla_.get());

    connect(CBGrupos, &QComboBox::currentTextChanged, this, [this](const QString& t) { CBGruposChange(t); });
    EdiTipGrupForm2 = this;
}

TEdiTipGrupForm2::~TEdiTipGrupForm2() {
    // The grid is detached first so that it never reads from a freed cursor during teardown.
    wwDBGridTipGrup->setCursor(nullptr);
    tabla_.reset();
    if (EdiTipGrupForm2 == this) EdiTipGrupForm2 = nullptr;
}

void TEdiTipGrupForm2::CBGruposChange(const QString& texto) {
    // If a pending edit cannot be posted, the switch is cancelled, and the grid keeps showing the
    // group of the row being edited.
    if (!wwDBGridTipGrup->terminaEdicion()) return;
    // The code as typed, compared as a value: never part of a filter's text.
    tabla_->setFilter(tipos::FiltroEditor("GRUPO", texto.toStdString()));
    tabla_->first();
    wwDBGridTipGrup->refresca();
}

}  // namespace vorazo
