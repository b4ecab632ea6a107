/*
 * Presents a dbase cursor as a Qt table model for the data grid. setCursor reads every row into a
 * text copy (filas_), keeps one bookmark per row (marcas_) and listens for changes to the table.
 * Cells come from that copy, except the row being edited or inserted, which is read live from the
 * cursor. A pending insert shows as an extra row at filaInsercion_ and shifts the copied rows
 * after it by one. Change notifications collapse into one queued reload, which waits while the
 * model is suspended or a row is unfinished.
 */
#include "widgets/rejilla_datos.h"

#include "widgets/celdas.h"

#include <QMetaObject>
#include <QStringList>

#include <cmath>

namespace widgets {

using dbase::FieldType;

namespace {

// The characters of `escrito` that the field did not keep as typed: those its
// table's code page lacks, which the engine stores as '?'. Each is listed
// once; none when the text was kept whole (cut to the field's width and
// without trailing blanks, as the field reads it back).
QStringList caracteresPerdidos(const QString& escrito, const std::string& leido, int ancho) {
    // Characters are compared as code points, not UTF-16 units. A position past the read-back text
    // counts as a blank, like the trailing blanks the field drops. For example, "aé" read back as
    // "a?" lists "é".
    const QList<uint> e = escrito.toUcs4();
    const QList<uint> l = QString::fromStdString(leido).toUcs4();
    QStringList perdidos;
    // Characters beyond the field's width are not checked, because being cut to the width is not
    // counted as a loss.
    for (qsizetype i = 0; i < e.size() && i < ancho; ++i) {
        const uint guardado = i < l.size() ? l[i] : uint(' ');
        if (guardado == e[i]) continue;
        const QString c = QString::fromUcs4(reinterpret_cast<const char32_t*>(&e[i]), 1);
        if (!perdidos.contains(c)) perdidos.push_back(c);
    }
    return perdidos;
}

}  // namespace

// Unpacks red from the low byte, green from the next and blue from the third: 0x0000FF gives red
// and 0xFF0000 gives blue.
QColor colorWindows(int valor) { return QColor(valor & 0xFF, (valor >> 8) & 0xFF, (valor >> 16) & 0xFF); }

ModeloTabla::ModeloTabla(QObject* parent) : QAbstractTableModel(parent) {}

ModeloTabla::~ModeloTabla() {
    // A listener is removed only if this model registered one; escucha_ is -1 when none is
    // registered.
    if (cursor_ && escucha_ >= 0) cursor_->removeChangeListener(escucha_);
}

void ModeloTabla::setCursor(dbase::Cursor* cursor) {
    // Everything tied to the previous cursor is reset inside one model reset, including the insert
    // row and the deferred-reload flag.
    beginResetModel();
    if (cursor_ && escucha_ >= 0) cursor_->removeChangeListener(escucha_);
    escucha_ = -1;
    cursor_ = cursor;
    filas_.clear();
    marcas_.clear();
    filaInsercion_ = -1;
    modificada_ = false;
    pendiente_ = false;
    marcaAntesInsercion_.reset();
    // Holds one field index per column; a negative index marks a column with no matching field (or
    // no cursor), which shows empty and stays read-only.
    indiceCampo_.assign(columnas_.size(), -1);
    if (cursor_) {
        for (std::size_t i = 0; i < columnas_.size(); ++i) indiceCampo_[i] = cursor_->fieldIndex(columnas_[i].campo);
        // The listener captures this, so the destructor and the next setCursor must remove it.
        escucha_ = cursor_->addChangeListener([this] { alCambiarTabla(); });
        // The copy stays empty when the cursor is not in Browse state.
        leeFilas(filas_, marcas_);
    }
    endResetModel();
}

void ModeloTabla::setColumnas(std::vector<ColumnaRejilla> columnas) {
    columnas_ = std::move(columnas);
    // Calling setCursor again on the same cursor recomputes the field indexes for the new columns
    // and rereads the rows.
    setCursor(cursor_);
}

bool ModeloTabla::setAncho(const std::string& campo, int ancho) {
    const int c = columnaDe(campo);
    if (c < 0) return false;
    // Only the stored width changes, and no signal is emitted.
    columnas_[static_cast<std::size_t>(c)].ancho = ancho;
    return true;
}

int ModeloTabla::columnaDe(const std::string& campo) const {
    // Field names are matched without regard to case, and the first matching column wins.
    for (std::size_t i = 0; i < columnas_.size(); ++i)
        if (QString::fromStdString(columnas_[i].campo).compare(QString::fromStdString(campo), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

int ModeloTabla::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // The pending insert row is counted on top of the copied rows.
    return static_cast<int>(filas_.size()) + (filaInsercion_ >= 0 ? 1 : 0);
}

int ModeloTabla::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columnas_.size());
}

// Handlers set on the model take precedence over those tied to the cursor.
EventosTabla* ModeloTabla::eventos() const { return eventos_ ? eventos_ : eventosDe(cursor_); }

int ModeloTabla::filaDeCache(int fila) const {
    // With the insert row at 2, view rows 0 and 1 map to themselves, row 2 maps to -1 (not in the
    // copy) and row 3 maps to copy row 2.
    if (filaInsercion_ < 0 || fila < filaInsercion_) return fila;
    return fila == filaInsercion_ ? -1 : fila - 1;
}

// Reads every visible row in the cursor's order and puts the cursor back on
// its row. Only in Browse state: moving would post a pending edit.
bool ModeloTabla::leeFilas(std::vector<std::vector<std::string>>& filas,
                           std::vector<dbase::Cursor::Bookmark>& marcas) const {
    filas.clear();
    marcas.clear();
    if (!cursor_ || cursor_->state() != dbase::Cursor::State::Browse) return false;
    if (cursor_->isEmpty()) return true;
    const auto marca = cursor_->bookmark();
    const auto pos = cursor_->position();
    filas.reserve(cursor_->recordCount());
    marcas.reserve(cursor_->recordCount());
    const auto& campos = cursor_->fields();
    for (cursor_->first(); !cursor_->eof(); cursor_->next()) {
        std::vector<std::string> fila(columnas_.size());
        for (std::size_t c = 0; c < columnas_.size(); ++c) {
            const int i = indiceCampo_[c];
            if (i < 0) continue;
            const auto& f = campos[static_cast<std::size_t>(i)];
            fila[c] = textoCampo(*cursor_, f.name, f.type);
        }
        filas.push_back(std::move(fila));
        marcas.push_back(cursor_->bookmark());
    }
    // If the bookmark no longer resolves, the cursor goes to its old position, clamped to the last
    // row: position 9 with 5 rows read lands on row 4.
    if (!cursor_->gotoBookmark(marca) && !filas.empty())
        cursor_->moveTo(std::min<std::size_t>(pos, filas.size() - 1));
    return true;
}

// Reads the cursor's current buffer, so unposted changes show; the cursor must already be on the
// row being edited.
QString ModeloTabla::textoEnVivo(int columna) const {
    const int i = indiceCampo_[static_cast<std::size_t>(columna)];
    if (i < 0) return {};
    const auto& f = cursor_->fields()[static_cast<std::size_t>(i)];
    return deUtf8(textoCampo(*cursor_, f.name, f.type));
}

// While inserting, the insert row is the cursor's row. Otherwise the row is the cursor's position,
// or -1 when that position lies beyond the copy.
int ModeloTabla::filaCursor() const {
    if (!cursor_) return -1;
    if (filaInsercion_ >= 0) return filaInsercion_;
    if (cursor_->isEmpty()) return -1;
    const int pos = static_cast<int>(cursor_->position());
    return pos < static_cast<int>(filas_.size()) ? pos : -1;
}

QVariant ModeloTabla::data(const QModelIndex& index, int role) const {
    if (!cursor_ || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const auto& col = columnas_[static_cast<std::size_t>(index.column())];
    const int i = indiceCampo_[static_cast<std::size_t>(index.column())];
    // A column without a field is treated as Character, so it aligns left and never shows a check
    // box.
    const FieldType tipo = i >= 0 ? cursor_->fields()[static_cast<std::size_t>(i)].type : FieldType::Character;
    const bool casilla = tipo == FieldType::Logical && col.casilla;

    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::CheckStateRole: {
        // A check-box column answers CheckStateRole and EditRole but gives no display text; other
        // columns give no check state.
        if (role == Qt::CheckStateRole && !casilla) return {};
        if (role == Qt::DisplayRole && casilla) return {};
        QString texto;
        // The row being edited shows the edit buffer; the others the copy.
        const bool enVivo = index.row() == filaInsercion_ ||
                            (filaInsercion_ < 0 && cursor_->state() == dbase::Cursor::State::Edit &&
                             index.row() == filaCursor());
        if (enVivo) {
            texto = textoEnVivo(index.column());
        } else {
            const int f = filaDeCache(index.row());
            if (f < 0 || f >= static_cast<int>(filas_.size())) return {};
            texto = deUtf8(filas_[static_cast<std::size_t>(f)][static_cast<std::size_t>(index.column())]);
        }
        // The check state comes from the "T" that textoCampo gives a true logical.
        if (role == Qt::CheckStateRole) return texto == "T" ? Qt::Checked : Qt::Unchecked;
        return texto;
    }
    case Qt::TextAlignmentRole:
        if (esNumero(tipo)) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (colorCelda_) {
            // The per-cell colour callback, when it returns a valid colour, takes precedence over
            // the column's background.
            const QColor c = colorCelda_(col.campo, index.row());
            if (c.isValid()) return c;
        }
        if (col.fondo.isValid()) return col.fondo;
        return {};
    case Qt::ForegroundRole:
        if (col.texto.isValid()) return col.texto;
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags ModeloTabla::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!cursor_ || soloLectura_ || cursor_->readOnly()) return f;
    const auto& col = columnas_[static_cast<std::size_t>(index.column())];
    const int i = indiceCampo_[static_cast<std::size_t>(index.column())];
    if (col.soloLectura || i < 0) return f;
    const FieldType tipo = cursor_->fields()[static_cast<std::size_t>(i)].type;
    if (tipo == FieldType::Date || tipo == FieldType::Memo) return f;
    if (tipo == FieldType::Logical && col.casilla) return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

QVariant ModeloTabla::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || section < 0) return {};
    if (orientation == Qt::Horizontal) {
        if (section >= columnCount()) return {};
        QString t = columnas_[static_cast<std::size_t>(section)].titulo;
        // A '~' in a column title breaks the header into lines.
        return t.replace(QLatin1Char('~'), QLatin1Char('\n'));
    }
    if (section >= rowCount()) return {};
    if (section == filaInsercion_) return QStringLiteral("*");
    // The insert row's asterisk wins, because filaCursor also returns the insert row while
    // inserting.
    if (section == filaCursor()) return QString(QChar(0x25B6));
    return QString();
}

bool ModeloTabla::setData(const QModelIndex& index, const QVariant& value, int role) {
    // flags already refuses read-only models, columns without a field, and date and memo fields,
    // so the field index used below is valid.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
    if (role != Qt::EditRole && role != Qt::CheckStateRole) return false;
    const auto& def = cursor_->fields()[static_cast<std::size_t>(indiceCampo_[static_cast<std::size_t>(index.column())])];
    try {
        // Editing another row first finishes the current one through irAFila (posting it or
        // dropping it), then moves the cursor there.
        if (index.row() != filaCursor()) irAFila(index.row());
        if (cursor_->state() == dbase::Cursor::State::Browse) cursor_->edit();
        if (def.type == FieldType::Logical) {
            bool v;
            if (role == Qt::CheckStateRole)
                v = value.toInt() == Qt::Checked;
            else {
                const QString t = value.toString().trimmed().toUpper();
                // After trimming, and in any case, T, S, Y or 1 mean true; anything else means
                // false.
                v = t == "T" || t == "S" || t == "Y" || t == "1";
            }
            cursor_->setBool(def.name, v);
        } else if (esNumero(def.type)) {
            QString t = value.toString().trimmed();
            // A comma is read as a decimal point, so "2,5" stores 2.5; an empty cell blanks the
            // field.
            t.replace(QLatin1Char(','), QLatin1Char('.'));
            if (t.isEmpty()) {
                cursor_->setBlank(def.name);
            } else {
                bool ok = false;
                const double v = t.toDouble(&ok);
                // Input that cannot be parsed, or that parses to an infinite value, is refused
                // without calling avisoError_.
                if (!ok || !std::isfinite(v)) return false;
                // A field with no decimals gets the rounded integer, rounded away from zero: "2.5"
                // stores 3 and "-2.5" stores -3.
                if (def.decimals == 0)
                    cursor_->setInt(def.name, std::llround(v));
                else
                    cursor_->setDouble(def.name, v);
            }
        } else {
            const QString escrito = value.toString();
            // The old value is kept so it can be restored if any characters are lost.
            const std::string antes = cursor_->getString(def.name);
            cursor_->setString(def.name, escrito.toStdString());
            if (def.type == FieldType::Character) {
                // The text is read back from the field and compared with what was typed.
                const QStringList perdidos = caracteresPerdidos(escrito, cursor_->getString(def.name), def.width);
                if (!perdidos.isEmpty()) {
                    // The table would keep a '?' in their place: the old value stays.
                    cursor_->setString(def.name, antes);
                    const bool uno = perdidos.size() == 1;
                    throw dbase::Error("No se puede guardar «" + escrito.toStdString() + "» en el campo " + def.name +
                                       ": la tabla no admite " + (uno ? "el carácter " : "los caracteres ") +
                                       perdidos.join(QStringLiteral(" ")).toStdString() + ". Escriba el texto sin " +
                                       (uno ? "él." : "ellos."));
                }
            }
        }
        // Marks the row as touched, so terminaFila posts a new row instead of dropping it.
        modificada_ = true;
        if (auto* ev = eventos(); ev && ev->campoCambiado) ev->campoCambiado(*cursor_, def.name);
    } catch (const std::exception& e) {
        // Any exception, including the one thrown just above, is reported through avisoError_, and
        // the edit is refused.
        if (avisoError_) avisoError_(QString::fromUtf8(e.what()));
        return false;
    }
    // The change handler may have posted the row itself and walked the table.
    if (cursor_->state() == dbase::Cursor::State::Browse) {
        modificada_ = false;
        recargaAhora();
    } else {
        // Only the edited row is repainted, and its cells come from the live buffer.
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    }
    return true;
}

// The first notification sets pendiente_ and queues one reload; later ones return at once until a
// reload clears the flag. While the model is suspended nothing is queued, and reanuda reloads
// instead.
void ModeloTabla::alCambiarTabla() {
    if (pendiente_) return;
    pendiente_ = true;
    if (suspension_ > 0) return;
    QMetaObject::invokeMethod(
        this, [this] {
            // The flag is checked again when the queued call runs, because a direct reload in
            // between may already have done the work.
            if (pendiente_ && suspension_ == 0) recargaAhora();
        },
        Qt::QueuedConnection);
}

void ModeloTabla::recarga() { recargaAhora(); }

// Brings the copy in line with the table. When the number of rows is the
// same (a post), the view is not reset, so that the current cell and the
// scroll position survive.
void ModeloTabla::recargaAhora() {
    std::vector<std::vector<std::string>> nuevas;
    std::vector<dbase::Cursor::Bookmark> nuevasMarcas;
    if (!leeFilas(nuevas, nuevasMarcas)) {
        // While a row is unfinished the copy stays as it is and the flag stays raised; cancelaFila
        // or the next successful reload picks it up.
        pendiente_ = cursor_ != nullptr;  // try again once the row is finished
        return;
    }
    pendiente_ = false;
    // The count before includes the insert row. With 5 copied rows plus an insert row, the count
    // is 6; posting that row reads 6 rows, so the view is repainted, not reset.
    const int antes = rowCount();
    const int despues = static_cast<int>(nuevas.size());
    const auto aplica = [&] {
        filas_ = std::move(nuevas);
        marcas_ = std::move(nuevasMarcas);
        filaInsercion_ = -1;
        modificada_ = false;
    };
    if (despues != antes) {
        // Rows came or went somewhere in the order: the view starts afresh
        // (the grid puts its current cell back on the cursor's row).
        beginResetModel();
        aplica();
        endResetModel();
    } else {
        aplica();
        if (despues > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(despues - 1, columnCount() - 1));
        if (despues > 0) emit headerDataChanged(Qt::Vertical, 0, despues - 1);
    }
    emit recargado();
}

void ModeloTabla::suspende() { ++suspension_; }

void ModeloTabla::reanuda() {
    // Suspensions nest, so only the last reanuda reloads, and it reloads even if no change
    // arrived.
    if (suspension_ > 0 && --suspension_ == 0) recargaAhora();
}

void ModeloTabla::irAFila(int fila) {
    if (!cursor_ || fila == filaCursor()) return;
    const int insercion = filaInsercion_;
    const bool estabaInsertando = insercion >= 0;
    // The view row becomes a copy row: with the insert row at 2, choosing view row 4 means copy
    // row 3.
    if (estabaInsertando && fila > insercion) --fila;
    // The row the user chose, as the grid shows it now: posting the row being
    // left may move both in the order (a changed N, code or name), and the
    // cursor must land on that row, not on whichever then takes its place.
    // A copy still waiting for its reload no longer matches the table: there
    // the row number is taken as the table's.
    std::optional<dbase::Cursor::Bookmark> elegida;
    // The bookmark is taken before terminaFila, because posting may reorder the rows and reload
    // the copy.
    if (!pendiente_ && fila >= 0 && fila < static_cast<int>(marcas_.size()))
        elegida = marcas_[static_cast<std::size_t>(fila)];
    terminaFila();
    const int antes = filaCursor();
    if (elegida && cursor_->gotoBookmark(*elegida)) {
        if (antes >= 0) emit headerDataChanged(Qt::Vertical, antes, antes);
        if (const int ahora = filaCursor(); ahora >= 0) emit headerDataChanged(Qt::Vertical, ahora, ahora);
        return;
    }
    // Without a usable bookmark, the row number is used as a table position, but only if it lies
    // within the copy.
    if (fila < 0 || fila >= static_cast<int>(filas_.size())) return;
    cursor_->moveTo(static_cast<std::size_t>(fila));
    if (antes >= 0) emit headerDataChanged(Qt::Vertical, antes, antes);
    emit headerDataChanged(Qt::Vertical, fila, fila);
}

void ModeloTabla::terminaFila() {
    if (!cursor_) return;
    const auto estado = cursor_->state();
    if (estado == dbase::Cursor::State::Browse) return;
    // A new row that the user never touched is dropped instead of posted.
    if (estado == dbase::Cursor::State::Insert && !modificada_) {
        cancelaFila();
        return;
    }
    // Posting goes through grabaFila, so the before-post and after-post handlers run.
    grabaFila(*cursor_);
    recargaAhora();
}

void ModeloTabla::cancelaFila() {
    if (!cursor_) return;
    const auto estado = cursor_->state();
    if (estado == dbase::Cursor::State::Browse) return;
    // For an insert, the extra row leaves the view and the cursor returns to the row it was on
    // before the insert.
    cursor_->cancel();
    modificada_ = false;
    if (estado == dbase::Cursor::State::Insert) {
        if (filaInsercion_ >= 0) {
            beginRemoveRows({}, filaInsercion_, filaInsercion_);
            filaInsercion_ = -1;
            endRemoveRows();
        }
        if (marcaAntesInsercion_) cursor_->gotoBookmark(*marcaAntesInsercion_);
        marcaAntesInsercion_.reset();
        // All row headers refresh, because the cursor-row mark may have moved.
        if (!filas_.empty()) emit headerDataChanged(Qt::Vertical, 0, static_cast<int>(filas_.size()) - 1);
    } else {
        const int f = filaCursor();
        if (f >= 0) emit dataChanged(index(f, 0), index(f, columnCount() - 1));
    }
    // A reload that was deferred while the row was unfinished runs now.
    if (pendiente_ && suspension_ == 0) recargaAhora();
}

int ModeloTabla::insertaFila(int fila) {
    if (!cursor_) return -1;
    // The current row is finished first, and an exception from posting propagates before anything
    // is appended.
    terminaFila();
    marcaAntesInsercion_.reset();
    // The bookmark lets cancelaFila return to this row; an empty table has no row to mark.
    if (!cursor_->isEmpty()) marcaAntesInsercion_ = cursor_->bookmark();
    // The row is clamped to 0 through the number of copied rows: asking for 10 with 4 rows puts
    // the insert row at 4, the end.
    fila = std::clamp(fila, 0, static_cast<int>(filas_.size()));
    cursor_->append();
    beginInsertRows({}, fila, fila);
    filaInsercion_ = fila;
    modificada_ = false;
    endInsertRows();
    try {
        if (auto* ev = eventos(); ev && ev->nuevoRegistro) ev->nuevoRegistro(*cursor_);
    } catch (...) {
        // If the new-record handler throws, the insert is undone before the exception reaches the
        // caller.
        cancelaFila();
        throw;
    }
    emit dataChanged(index(fila, 0), index(fila, columnCount() - 1));
    // All row headers refresh, because the rows after the insert moved down by one.
    emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    return fila;
}

}  // namespace widgets
