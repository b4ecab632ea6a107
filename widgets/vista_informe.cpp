/*
 * ModeloInforme reads every row of a dbase cursor into groups keyed by a grouping field and sums a
 * total field per group. It exposes them as a two-level tree: one heading per group, with that
 * group's rows beneath it. VistaInforme shows the tree, sorts rows within groups when a title is
 * clicked, and moves the cursor to the current row. The model listens for changes to the table and
 * rebuilds through a queued call, or once when a suspension ends. Around every model reset, the
 * view saves and restores the expanded headings and the current row by group key and bookmark.
 * ComboVistas lists the view's defined layouts, most recently used first.
 */
#include "widgets/vista_informe.h"

#include "widgets/celdas.h"

#include <QFocusEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace widgets {

namespace {

using dbase::FieldType;

// Values within 1e-9 of a whole number print with no decimals (12.0000000001 gives "12"); any
// other value uses %g, which keeps six significant digits (12.5 gives "12.5", 1234567.5 gives
// "1.23457e+06").
std::string textoTotal(double v) {
    if (std::fabs(v - std::round(v)) < 1e-9) return std::to_string(static_cast<long long>(std::llround(v)));
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// Empty or unparsable text counts as 0, so such cells sort among the zeros; stod reads a leading
// number, so "12abc" gives 12.
double comoNumero(const std::string& s) {
    try {
        return s.empty() ? 0.0 : std::stod(s);
    } catch (...) {
        return 0.0;
    }
}

// Runs the second function when the scope ends, also when the first throws.
template <class F>
struct AlSalir {
    F f;
    ~AlSalir() { f(); }
};
// The guide lets `AlSalir fin{[..]{..}}` deduce F from the lambda it is given.
template <class F>
AlSalir(F) -> AlSalir<F>;

}  // namespace

// The system's fixed-pitch font at 12 pixels; VistaInforme uses it for all its rows.
QFont letraTerminal() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPixelSize(12);
    return f;
}

// ---- ModeloInforme ------------------------------------------------------------

ModeloInforme::ModeloInforme(QObject* parent) : QAbstractItemModel(parent) {}

ModeloInforme::~ModeloInforme() {
    // Unregisters the listener so that the cursor cannot call back into a destroyed model.
    if (cursor_ && escucha_ >= 0) cursor_->removeChangeListener(escucha_);
}

void ModeloInforme::setCursor(dbase::Cursor* cursor) {
    beginResetModel();
    // The listener comes off the old cursor before the pointer is replaced, while the old cursor
    // is still known.
    if (cursor_ && escucha_ >= 0) cursor_->removeChangeListener(escucha_);
    escucha_ = -1;
    cursor_ = cursor;
    grupos_.clear();
    pendiente_ = false;
    if (cursor_) {
        // While pendiente_ stays true, alCambiarTabla queues nothing more; the flag clears only
        // when a recarga succeeds.
        escucha_ = cursor_->addChangeListener([this] { alCambiarTabla(); });
        // During an update the rows are read once, at its end.
        if (suspension_ > 0 || !leeGrupos(grupos_)) pendiente_ = true;
    }
    endResetModel();
    emit recargado();
}

void ModeloInforme::setVista(const VistaDefinida& vista) {
    beginResetModel();
    vista_ = vista;
    // Column indices refer to the new layout, so the previous sort is dropped and rows keep the
    // cursor's order.
    columnaOrden_ = -1;
    sentidoOrden_ = Qt::AscendingOrder;
    grupos_.clear();
    if (cursor_ && (suspension_ > 0 || !leeGrupos(grupos_))) pendiente_ = true;
    endResetModel();
    emit recargado();
}

void ModeloInforme::setCalculaCampos(CalculaCampos f) {
    calcula_ = std::move(f);
    recarga();
}

void ModeloInforme::setColores(const QColor& encabezados, const QColor& filas) {
    colorEncabezados_ = encabezados;
    colorFilas_ = filas;
    // rowCount() without a parent counts groups, so this range covers the heading rows.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, std::max(0, columnCount() - 1)));
}

// Coalesces bursts of changes: the first one sets pendiente_ and queues a single recarga, and
// later ones return at the first test. During a suspension nothing is queued, because reanuda
// reloads.
void ModeloInforme::alCambiarTabla() {
    if (pendiente_) return;
    pendiente_ = true;
    if (suspension_ > 0) return;
    QMetaObject::invokeMethod(
        this, [this] {
            // Checked again when the call runs, because a recarga in between may have cleared the
            // flag, or a suspension may have begun.
            if (pendiente_ && suspension_ == 0) recarga();
        },
        Qt::QueuedConnection);
}

void ModeloInforme::suspende() { ++suspension_; }

void ModeloInforme::reanuda() {
    // Suspensions nest; only the call that brings the count back to zero reloads, and it reloads
    // whether or not a change arrived.
    if (suspension_ > 0 && --suspension_ == 0) recarga();
}

void ModeloInforme::recarga() {
    std::vector<Grupo> nuevos;
    // Rows are read into a temporary first, so a failed read leaves the shown groups untouched and
    // emits no reset.
    if (!leeGrupos(nuevos)) {
        pendiente_ = cursor_ != nullptr;  // a row is being edited: again once it is finished
        return;
    }
    pendiente_ = false;
    beginResetModel();
    grupos_ = std::move(nuevos);
    endResetModel();
    emit recargado();
}

bool ModeloInforme::columnaNumerica(int columna) const {
    // Calculated columns (no such field) and out-of-range indices count as text, for both
    // alignment and sorting.
    if (!cursor_ || columna < 0 || columna >= static_cast<int>(vista_.columnas.size())) return false;
    const int i = cursor_->fieldIndex(vista_.columnas[static_cast<std::size_t>(columna)].campo);
    return i >= 0 && esNumero(cursor_->fields()[static_cast<std::size_t>(i)].type);
}

int ModeloInforme::columnaTotal() const {
    if (vista_.campoTotal.empty()) return -1;
    // The total field is matched against the column fields without regard to case; with no
    // matching column, no column shows the total.
    for (std::size_t c = 0; c < vista_.columnas.size(); ++c)
        if (QString::fromStdString(vista_.columnas[c].campo)
                .compare(QString::fromStdString(vista_.campoTotal), Qt::CaseInsensitive) == 0)
            return static_cast<int>(c);
    return -1;
}

// The heading's value goes in the first column that does not hold the total.
int ModeloInforme::columnaEncabezado() const {
    const int total = columnaTotal();
    for (int c = 0; c < static_cast<int>(vista_.columnas.size()); ++c)
        if (c != total) return c;
    return 0;
}

// Reads every visible row in the cursor's order into groups and puts the
// cursor back on its row. Only in Browse state: moving would post an edit.
bool ModeloInforme::leeGrupos(std::vector<Grupo>& grupos) const {
    grupos.clear();
    if (!cursor_) return true;
    // Callers that get false set pendiente_, so the read is retried later.
    if (cursor_->state() != dbase::Cursor::State::Browse) return false;
    if (cursor_->isEmpty()) return true;

    const auto& campos = cursor_->fields();
    // Field index and type are resolved once per column, not once per row.
    struct Lectura {
        int indice = -1;  // field index, -1 = calculated
        FieldType tipo = FieldType::Character;
    };
    std::vector<Lectura> lecturas(vista_.columnas.size());
    bool hayCalculados = false;
    for (std::size_t c = 0; c < vista_.columnas.size(); ++c) {
        lecturas[c].indice = cursor_->fieldIndex(vista_.columnas[c].campo);
        if (lecturas[c].indice >= 0)
            lecturas[c].tipo = campos[static_cast<std::size_t>(lecturas[c].indice)].type;
        else
            hayCalculados = true;
    }
    // Without the group field, every row falls into one group with an empty key; without the total
    // field, every total stays 0.
    const bool hayGrupo = cursor_->hasField(vista_.campoGrupo);
    const bool hayTotal = cursor_->hasField(vista_.campoTotal);

    // Saved because the loop below moves the cursor through every row.
    const auto marca = cursor_->bookmark();
    const auto pos = cursor_->position();
    std::unordered_map<std::string, std::size_t> porClave;
    CamposCalculados calculados;
    std::size_t n = 0;
    // n is each row's place in the cursor's order; ordenaFilas uses it to break ties and to
    // restore that order.
    for (cursor_->first(); !cursor_->eof(); cursor_->next(), ++n) {
        Fila fila;
        fila.marca = cursor_->bookmark();
        fila.posicion = n;
        fila.valores.resize(vista_.columnas.size());
        // calcula_ runs once per row, and only when some column has no field of its own; a value
        // it leaves out shows as empty.
        if (hayCalculados && calcula_) {
            calculados.clear();
            calcula_(*cursor_, calculados);
        }
        for (std::size_t c = 0; c < vista_.columnas.size(); ++c) {
            const auto& campo = vista_.columnas[c].campo;
            if (lecturas[c].indice < 0) {
                auto it = calculados.find(campo);
                if (it != calculados.end()) fila.valores[c] = it->second;
            } else {
                fila.valores[c] = textoCampo(*cursor_, campo, lecturas[c].tipo);
            }
        }
        const std::string clave = hayGrupo ? cursor_->getString(vista_.campoGrupo) : std::string();
        // Maps each key to its group's index in first-seen order, so the groups are built in a
        // single pass.
        auto [it, nuevo] = porClave.try_emplace(clave, grupos.size());
        if (nuevo) grupos.push_back(Grupo{clave, 0, {}});
        Grupo& g = grupos[it->second];
        if (hayTotal) g.total += cursor_->getDouble(vista_.campoTotal);
        g.filas.push_back(std::move(fila));
    }
    // If the bookmark no longer leads anywhere, the cursor goes to the same position clamped to
    // the last row: position 10 with 8 rows goes to row 7.
    if (!cursor_->gotoBookmark(marca) && n > 0) cursor_->moveTo(std::min<std::size_t>(pos, n - 1));

    // Headings in the order of the table's own keys (its collation, as the
    // lists of the data sort), not byte by byte: "--ÉTI" before "--REL".
    std::sort(grupos.begin(), grupos.end(), [this](const Grupo& a, const Grupo& b) {
        const int c = cursor_->compareText(a.clave, b.clave);
        // Keys the collation calls equal are ordered byte by byte, which keeps the order strict
        // and repeatable.
        return c != 0 ? c < 0 : a.clave < b.clave;
    });
    ordenaFilas(grupos);
    return true;
}

// Sorts each group's rows separately and stably; headings never move. With columnaOrden_ at -1,
// every comparison falls through to posicion, which restores the cursor's order. Numeric columns
// compare parsed values; others compare the UTF-8 text byte by byte, so descending on 3, 10, 2
// gives 10, 3, 2 only in a numeric column.
void ModeloInforme::ordenaFilas(std::vector<Grupo>& grupos) const {
    const int col = columnaOrden_;
    const bool numerica = columnaNumerica(col);
    const bool desc = sentidoOrden_ == Qt::DescendingOrder;
    for (Grupo& g : grupos) {
        std::stable_sort(g.filas.begin(), g.filas.end(), [&](const Fila& a, const Fila& b) {
            if (col >= 0 && col < static_cast<int>(a.valores.size())) {
                const auto& va = a.valores[static_cast<std::size_t>(col)];
                const auto& vb = b.valores[static_cast<std::size_t>(col)];
                if (numerica) {
                    const double x = comoNumero(va), y = comoNumero(vb);
                    if (x != y) return desc ? x > y : x < y;
                } else if (va != vb) {
                    return desc ? va > vb : va < vb;
                }
            }
            return a.posicion < b.posicion;
        });
    }
}

// Between layoutAboutToBeChanged and layoutChanged, every persistent index (the selection, the
// current item) must be moved to the row's new place. Each one is remembered as its group and
// bookmark, then found again after sorting.
void ModeloInforme::sort(int column, Qt::SortOrder order) {
    if (column >= columnCount()) return;
    emit layoutAboutToBeChanged();
    // Where every persistent row stands before, by its group and bookmark.
    const QModelIndexList antes = persistentIndexList();
    std::vector<std::pair<int, dbase::Cursor::Bookmark>> donde;
    donde.reserve(static_cast<std::size_t>(antes.size()));
    for (const QModelIndex& i : antes) {
        if (esEncabezado(i) || !i.isValid())
            donde.emplace_back(-1, 0);
        else
            donde.emplace_back(static_cast<int>(i.internalId()) - 1,
                               grupos_[i.internalId() - 1].filas[static_cast<std::size_t>(i.row())].marca);
    }
    columnaOrden_ = column;
    sentidoOrden_ = order;
    ordenaFilas(grupos_);
    QModelIndexList despues;
    despues.reserve(antes.size());
    for (qsizetype k = 0; k < antes.size(); ++k) {
        const auto [g, m] = donde[static_cast<std::size_t>(k)];
        if (g < 0) {
            despues.push_back(antes[k]);
            continue;
        }
        const auto& filas = grupos_[static_cast<std::size_t>(g)].filas;
        int r = 0;
        while (r < static_cast<int>(filas.size()) && filas[static_cast<std::size_t>(r)].marca != m) ++r;
        // The internal id g + 1 names the parent group; 0 is kept for headings.
        despues.push_back(createIndex(r, antes[k].column(), static_cast<quintptr>(g + 1)));
    }
    changePersistentIndexList(antes, despues);
    emit layoutChanged();
}

// For a heading, the bookmark of its group's first row; an empty group has none.
std::optional<dbase::Cursor::Bookmark> ModeloInforme::marca(const QModelIndex& i) const {
    if (!i.isValid()) return std::nullopt;
    if (esEncabezado(i)) {
        const auto& g = grupos_[static_cast<std::size_t>(i.row())];
        if (g.filas.empty()) return std::nullopt;
        return g.filas.front().marca;
    }
    return grupos_[i.internalId() - 1].filas[static_cast<std::size_t>(i.row())].marca;
}

std::optional<std::string> ModeloInforme::clave(const QModelIndex& i) const {
    if (!i.isValid()) return std::nullopt;
    // The internal id is 0 for a heading (its row is the group) and g + 1 for a row of group g,
    // the same encoding index and parent use.
    const std::size_t g = esEncabezado(i) ? static_cast<std::size_t>(i.row()) : i.internalId() - 1;
    return grupos_[g].clave;
}

// Linear scan of every row; the first row with the bookmark is returned, at column 0.
QModelIndex ModeloInforme::indiceDeMarca(dbase::Cursor::Bookmark b) const {
    for (std::size_t g = 0; g < grupos_.size(); ++g)
        for (std::size_t r = 0; r < grupos_[g].filas.size(); ++r)
            if (grupos_[g].filas[r].marca == b) return createIndex(static_cast<int>(r), 0, static_cast<quintptr>(g + 1));
    return {};
}

QModelIndex ModeloInforme::indiceDeGrupo(const std::string& clave) const {
    for (std::size_t g = 0; g < grupos_.size(); ++g)
        if (grupos_[g].clave == clave) return createIndex(static_cast<int>(g), 0, quintptr(0));
    return {};
}

// Unlike columnaTotal, the field name must match exactly; a heading, or a field with no column,
// gives an empty string.
std::string ModeloInforme::valor(const QModelIndex& fila, const std::string& campo) const {
    if (!fila.isValid() || esEncabezado(fila)) return {};
    for (std::size_t c = 0; c < vista_.columnas.size(); ++c)
        if (vista_.columnas[c].campo == campo)
            return grupos_[fila.internalId() - 1].filas[static_cast<std::size_t>(fila.row())].valores[c];
    return {};
}

// Top-level rows are groups with id 0, and their children get id parent.row() + 1. A parent that
// is itself a row is refused, so the tree never goes deeper than two levels.
QModelIndex ModeloInforme::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount()) return {};
    if (!parent.isValid()) {
        if (row >= static_cast<int>(grupos_.size())) return {};
        return createIndex(row, column, quintptr(0));
    }
    if (!esEncabezado(parent) || parent.row() >= static_cast<int>(grupos_.size())) return {};
    if (row >= static_cast<int>(grupos_[static_cast<std::size_t>(parent.row())].filas.size())) return {};
    return createIndex(row, column, static_cast<quintptr>(parent.row() + 1));
}

QModelIndex ModeloInforme::parent(const QModelIndex& child) const {
    if (!child.isValid() || esEncabezado(child)) return {};
    // A row's parent is the heading of group internalId - 1, at column 0.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr(0));
}

int ModeloInforme::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(grupos_.size());
    // Only column 0 of a heading has children, as QTreeView expects.
    if (parent.column() != 0 || !esEncabezado(parent)) return 0;
    return static_cast<int>(grupos_[static_cast<std::size_t>(parent.row())].filas.size());
}

int ModeloInforme::columnCount(const QModelIndex&) const { return static_cast<int>(vista_.columnas.size()); }

QVariant ModeloInforme::data(const QModelIndex& i, int role) const {
    if (!i.isValid() || i.column() >= columnCount()) return {};
    const bool encabezado = esEncabezado(i);
    switch (role) {
    case Qt::DisplayRole: {
        if (encabezado) {
            const auto& g = grupos_[static_cast<std::size_t>(i.row())];
            // A heading shows the group total under the total column and its key under the heading
            // column; every other cell stays blank.
            if (i.column() == columnaTotal()) return deUtf8(textoTotal(g.total));
            if (i.column() == columnaEncabezado()) return deUtf8(g.clave);
            return {};
        }
        const auto& f = grupos_[i.internalId() - 1].filas[static_cast<std::size_t>(i.row())];
        return deUtf8(f.valores[static_cast<std::size_t>(i.column())]);
    }
    case Qt::TextAlignmentRole:
        // Alignment depends only on the column, so a heading's total lines up with the numbers
        // below it.
        if (columnaNumerica(i.column())) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole: {
        const QColor& c = encabezado ? colorEncabezados_ : colorFilas_;
        // An invalid colour, which is what you get when none has been set, returns nothing, so the
        // view's palette shows.
        if (c.isValid()) return c;
        return {};
    }
    default: return {};
    }
}

Qt::ItemFlags ModeloInforme::flags(const QModelIndex& i) const {
    if (!i.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Marking data rows this way lets the view skip asking them for children.
    if (!esEncabezado(i)) f |= Qt::ItemNeverHasChildren;
    return f;
}

QVariant ModeloInforme::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return vista_.columnas[static_cast<std::size_t>(section)].titulo;
    return {};
}

// ---- VistaInforme -------------------------------------------------------------

VistaInforme::VistaInforme(QWidget* parent) : QTreeView(parent), modelo_(new ModeloInforme(this)) {
    // The model belongs to the view. Connecting the two reset signals below brackets every
    // rebuild, so expanded headings and the current row survive it.
    setModel(modelo_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setIndentation(12);
    setFont(letraTerminal());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    connect(header(), &QHeaderView::sectionClicked, this, &VistaInforme::pulsaTitulo);
    connect(modelo_, &QAbstractItemModel::modelAboutToBeReset, this, &VistaInforme::guardaEstado);
    connect(modelo_, &QAbstractItemModel::modelReset, this, &VistaInforme::restauraEstado);
}

// Detaching the cursor takes the model's listener off it before view and model are destroyed.
VistaInforme::~VistaInforme() { modelo_->setCursor(nullptr); }

void VistaInforme::setCursor(dbase::Cursor* cursor) {
    // Another table: nothing of the old one is kept.
    olvidaEstado_ = true;
    AlSalir fin{[this] { olvidaEstado_ = false; }};
    modelo_->setCursor(cursor);
}

void VistaInforme::setVistas(std::vector<VistaDefinida> vistas) {
    vistas_ = std::move(vistas);
    // Clearing activa_ first makes setVistaActiva emit vistaCambiada even when the first view has
    // the same name as before.
    activa_.clear();
    if (!vistas_.empty()) setVistaActiva(vistas_.front().nombre);
}

bool VistaInforme::setVistaActiva(const std::string& nombre) {
    auto it = std::find_if(vistas_.begin(), vistas_.end(), [&](const VistaDefinida& v) { return v.nombre == nombre; });
    if (it == vistas_.end()) return false;
    // The layout is applied again even when the name is unchanged; the signal goes out only on a
    // real change.
    const bool cambia = activa_ != nombre;
    activa_ = nombre;
    aplicaVista();
    if (cambia) emit vistaCambiada(QString::fromStdString(nombre));
    return true;
}

void VistaInforme::aplicaVista() {
    auto it = std::find_if(vistas_.begin(), vistas_.end(), [&](const VistaDefinida& v) { return v.nombre == activa_; });
    if (it == vistas_.end()) return;
    // Another grouping: the headings that were open mean nothing now.
    const bool otroGrupo = modelo_->vista().campoGrupo != it->campoGrupo;
    modelo_->setVista(*it);
    // This runs after the reset, so headings that restauraEstado just reopened are closed again.
    if (otroGrupo) collapseAll();
    header()->setSortIndicatorShown(false);
    // Never narrower than the column's title, so that every title can be read.
    const QFontMetrics fm(header()->font());
    for (std::size_t c = 0; c < it->columnas.size(); ++c) {
        // Room for the sort arrow too where the title sorts.
        const int flecha = it->columnas[c].orden == OrdenColumna::Ninguno ? 0 : 14;
        // Example: a 60 px title on a sortable column needs 60 + 12 + 14 = 86, so the column gets
        // max(ancho, 86); column 0 adds the indentation taken by the branch marks.
        const int titulo = fm.horizontalAdvance(it->columnas[c].titulo) + 12 + flecha;
        setColumnWidth(static_cast<int>(c), std::max(it->columnas[c].ancho, titulo) + (c == 0 ? indentation() : 0));
    }
}

void VistaInforme::setColores(const QColor& encabezados, const QColor& filas) {
    modelo_->setColores(encabezados, filas);
    QPalette p = palette();
    // Base and AlternateBase are set alike, so the empty area and every row share the row colour.
    p.setColor(QPalette::Base, filas);
    p.setColor(QPalette::AlternateBase, filas);
    setPalette(p);
}

// Nests with the model's suspension count; painting stays off until the outermost end.
void VistaInforme::comienzaActualizacion() {
    modelo_->suspende();
    setUpdatesEnabled(false);
}

void VistaInforme::terminaActualizacion() {
    // Without an open suspension, an end still forces one reload.
    if (modelo_->suspendido())
        modelo_->reanuda();  // the last end rebuilds
    else
        modelo_->recarga();
    // Painting resumes only once no suspension is left open.
    if (!modelo_->suspendido()) setUpdatesEnabled(true);
}

void VistaInforme::refresca() {
    // A begin/end pair reloads now, or at the end of an update already in progress.
    comienzaActualizacion();
    terminaActualizacion();
}

void VistaInforme::expandeTodo(bool expandir) {
    if (expandir)
        expandAll();
    else
        collapseAll();
}

// Each column's OrdenColumna decides what a click does: Ninguno ignores it, and the Solo kinds
// always sort one way. Ambos starts ascending and flips on each further click of the same column.
void VistaInforme::pulsaTitulo(int columna) {
    const auto& cols = modelo_->vista().columnas;
    if (columna < 0 || columna >= static_cast<int>(cols.size())) return;
    Qt::SortOrder sentido = Qt::AscendingOrder;
    switch (cols[static_cast<std::size_t>(columna)].orden) {
    case OrdenColumna::Ninguno: return;
    case OrdenColumna::SoloAscendente: sentido = Qt::AscendingOrder; break;
    case OrdenColumna::SoloDescendente: sentido = Qt::DescendingOrder; break;
    case OrdenColumna::Ambos:
        sentido = (modelo_->columnaOrden() == columna && modelo_->sentidoOrden() == Qt::AscendingOrder)
                      ? Qt::DescendingOrder
                      : Qt::AscendingOrder;
        break;
    }
    modelo_->sort(columna, sentido);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(columna, sentido);
}

bool VistaInforme::hayFilaActual() const {
    const QModelIndex i = currentIndex();
    return i.isValid() && !modelo_->esEncabezado(i);
}

bool VistaInforme::hayEncabezadoActual() const { return modelo_->esEncabezado(currentIndex()); }

std::optional<std::string> VistaInforme::grupoActual() const { return modelo_->clave(currentIndex()); }

// A selected heading counts every row of its group. Bookmarks come out group by group, in the
// rows' displayed order.
std::vector<dbase::Cursor::Bookmark> VistaInforme::marcasSeleccionadas() const {
    std::vector<dbase::Cursor::Bookmark> r;
    const QItemSelectionModel* sel = selectionModel();
    for (int g = 0; g < modelo_->numGrupos(); ++g) {
        const QModelIndex enc = modelo_->index(g, 0);
        const bool todo = sel->isRowSelected(g, {});
        for (int f = 0; f < modelo_->numFilas(g); ++f)
            if (todo || sel->isRowSelected(f, enc)) {
                if (auto m = modelo_->marca(modelo_->index(f, 0, enc))) r.push_back(*m);
            }
    }
    return r;
}

int VistaInforme::enumeraSeleccionadas() {
    if (!alEnumerar_) return 0;
    return enumeraSeleccionadas(alEnumerar_);
}

// Bookmarks are collected before anything moves, because f may change the table. The model stays
// suspended so no change rebuilds it mid-loop; reanuda reloads once at the end, and also when f
// throws. Rows whose bookmark fails are skipped and not counted.
int VistaInforme::enumeraSeleccionadas(const std::function<void(dbase::Cursor&)>& f) {
    dbase::Cursor* c = modelo_->cursor();
    if (!c) return 0;
    const auto marcas = marcasSeleccionadas();
    int n = 0;
    modelo_->suspende();
    AlSalir fin{[this] { modelo_->reanuda(); }};
    for (const auto m : marcas) {
        if (!c->gotoBookmark(m)) continue;
        f(*c);
        ++n;
    }
    return n;
}

bool VistaInforme::irAMarca(dbase::Cursor::Bookmark b) {
    const QModelIndex i = modelo_->indiceDeMarca(b);
    if (!i.isValid()) return false;
    scrollTo(i);
    setCurrentIndex(i);
    return true;
}

bool VistaInforme::irAGrupo(const std::string& clave) {
    const QModelIndex i = modelo_->indiceDeGrupo(clave);
    if (!i.isValid()) return false;
    setCurrentIndex(i);
    return true;
}

// Only in Browse state, since moving would post an edit. A heading moves the cursor to its group's
// first row.
void VistaInforme::ponCursorEn(const QModelIndex& i) {
    dbase::Cursor* c = modelo_->cursor();
    if (!c || c->state() != dbase::Cursor::State::Browse) return;
    if (auto m = modelo_->marca(i)) c->gotoBookmark(*m);
}

void VistaInforme::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    // While moviendoCursor_ is set, the current item changes without moving the cursor.
    if (!moviendoCursor_) ponCursorEn(current);
}

void VistaInforme::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTreeView::selectionChanged(selected, deselected);
    // select below calls back into this method; the flag stops that call from adjusting again.
    if (ajustandoSeleccion_) return;
    // A heading carries its rows with it, in and out of the selection.
    QItemSelection anadir, quitar;
    // Rows are selected across every column, to match SelectRows.
    const int ultima = std::max(0, modelo_->columnCount() - 1);
    const auto recoge = [&](const QItemSelection& s, QItemSelection& destino) {
        for (const QModelIndex& i : s.indexes()) {
            // Only column 0 of a heading is taken, so each heading is handled once, not once per
            // column.
            if (i.column() != 0 || !modelo_->esEncabezado(i)) continue;
            const int n = modelo_->rowCount(i);
            if (n > 0) destino.select(modelo_->index(0, 0, i), modelo_->index(n - 1, ultima, i));
        }
    };
    recoge(selected, anadir);
    recoge(deselected, quitar);
    if (anadir.isEmpty() && quitar.isEmpty()) return;
    ajustandoSeleccion_ = true;
    AlSalir fin{[this] { ajustandoSeleccion_ = false; }};
    // Deselect runs first, so a group found in both lists ends up selected.
    if (!quitar.isEmpty()) selectionModel()->select(quitar, QItemSelectionModel::Deselect);
    if (!anadir.isEmpty()) selectionModel()->select(anadir, QItemSelectionModel::Select);
}

void VistaInforme::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // Only the vertical position follows the index; the horizontal scroll stays where the user
    // left it.
    const int x = horizontalScrollBar()->value();
    QTreeView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(x);
}

// Runs before every model reset. Everything saved is cleared first, so a forgotten state restores
// nothing. It then records the keys of expanded headings, the current row's bookmark and the
// current group's key.
void VistaInforme::guardaEstado() {
    abiertos_.clear();
    marcaActual_.reset();
    grupoActualGuardado_.reset();
    filaGuardada_ = false;
    if (olvidaEstado_) return;
    for (int g = 0; g < modelo_->numGrupos(); ++g)
        if (isExpanded(modelo_->index(g, 0))) abiertos_.push_back(modelo_->claveGrupo(g));
    const QModelIndex i = currentIndex();
    filaGuardada_ = i.isValid() && !modelo_->esEncabezado(i);
    marcaActual_ = filaGuardada_ ? modelo_->marca(i) : std::nullopt;
    // The key is saved for a row too, as a fallback when its bookmark is gone after the rebuild.
    grupoActualGuardado_ = modelo_->clave(i);
}

void VistaInforme::restauraEstado() {
    const bool sinTotal = modelo_->vista().campoTotal.empty();
    // Without a total, a heading's key spans every column; with one, the columns stay apart so the
    // total shows in its own column.
    for (int g = 0; g < modelo_->numGrupos(); ++g) setFirstColumnSpanned(g, {}, sinTotal);
    for (const auto& clave : abiertos_) {
        const QModelIndex i = modelo_->indiceDeGrupo(clave);
        if (i.isValid()) setExpanded(i, true);
    }
    QModelIndex actual;
    // The row is found by its bookmark first, then its group's heading.
    if (filaGuardada_ && marcaActual_) actual = modelo_->indiceDeMarca(*marcaActual_);
    if (!actual.isValid() && grupoActualGuardado_) actual = modelo_->indiceDeGrupo(*grupoActualGuardado_);
    if (actual.isValid()) {
        // The view follows the cursor's row when it is still there.
        selectionModel()->setCurrentIndex(actual, QItemSelectionModel::NoUpdate);
    }
}

void VistaInforme::focusInEvent(QFocusEvent* e) {
    QTreeView::focusInEvent(e);
    emit entrada();
}

void VistaInforme::mouseReleaseEvent(QMouseEvent* e) {
    QTreeView::mouseReleaseEvent(e);
    emit ratonSoltado();
}

void VistaInforme::mouseDoubleClickEvent(QMouseEvent* e) {
    QTreeView::mouseDoubleClickEvent(e);
    // Only a double click on an item emits dobleClic; clicks on empty space do not.
    if (indexAt(e->position().toPoint()).isValid()) emit dobleClic();
}

void VistaInforme::keyReleaseEvent(QKeyEvent* e) {
    QTreeView::keyReleaseEvent(e);
    // Auto-repeat releases are skipped, so one physical release gives one signal.
    if (!e->isAutoRepeat()) emit teclaSoltada();
}

// ---- ComboVistas --------------------------------------------------------------

ComboVistas::ComboVistas(QWidget* parent) : QComboBox(parent) {
    // activated fires only when the user chooses an item, not when rellena sets the index.
    connect(this, &QComboBox::activated, this, &ComboVistas::alElegir);
}

void ComboVistas::setVista(VistaInforme* vista) {
    // Signals from the old view to this combo are cut, and the usage list starts again from the
    // new view's active layout.
    if (vista_) disconnect(vista_, nullptr, this, nullptr);
    vista_ = vista;
    usadas_.clear();
    if (vista_) {
        if (!vista_->vistaActiva().empty()) usadas_.push_back(vista_->vistaActiva());
        connect(vista_, &VistaInforme::vistaCambiada, this, [this](const QString& nombre) {
            anotaUso(nombre.toStdString());
            rellena();
        });
    }
    rellena();
}

void ComboVistas::setRecientes(int n) {
    recientes_ = std::max(0, n);
    rellena();
}

// Moves the name to the front, with no duplicates: [A, B, C], then using C, gives [C, A, B].
void ComboVistas::anotaUso(const std::string& nombre) {
    usadas_.erase(std::remove(usadas_.begin(), usadas_.end(), nombre), usadas_.end());
    usadas_.insert(usadas_.begin(), nombre);
}

// The recientes_ most recently used names come first, then the remaining views in their defined
// order. Example: recientes_ 2, usadas_ [C, A, B], views A, B, C, D gives C, A, B, D.
std::vector<std::string> ComboVistas::orden() const {
    std::vector<std::string> r;
    if (!vista_) return r;
    const std::size_t cuantas = std::min<std::size_t>(static_cast<std::size_t>(recientes_), usadas_.size());
    r.assign(usadas_.begin(), usadas_.begin() + static_cast<std::ptrdiff_t>(cuantas));
    for (const auto& v : vista_->vistas())
        if (std::find(r.begin(), r.end(), v.nombre) == r.end()) r.push_back(v.nombre);
    return r;
}

void ComboVistas::rellena() {
    rellenando_ = true;
    AlSalir fin{[this] { rellenando_ = false; }};
    clear();
    if (!vista_) return;
    int actual = -1;
    for (const auto& nombre : orden()) {
        const auto& vs = vista_->vistas();
        auto it = std::find_if(vs.begin(), vs.end(), [&](const VistaDefinida& v) { return v.nombre == nombre; });
        // A used name whose view no longer exists is left out of the list.
        if (it == vs.end()) continue;
        // count() before addItem is the index the new item will get.
        if (nombre == vista_->vistaActiva()) actual = count();
        addItem(it->titulo, QString::fromStdString(nombre));
    }
    // -1 leaves nothing chosen when the active view is not listed.
    setCurrentIndex(actual);
}

void ComboVistas::alElegir(int indice) {
    // Index -1 and activations during rellena are ignored.
    if (rellenando_ || !vista_ || indice < 0) return;
    vista_->setVistaActiva(itemData(indice).toString().toStdString());
}

}  // namespace widgets
