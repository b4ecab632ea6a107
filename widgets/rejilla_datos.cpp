/*
 * Editable data grid over a dbase cursor: a QTableView on a ModeloTabla that reads the cursor's
 * rows, with a delegate for cell editors and check boxes, a header that paints multi-line titles
 * and group bands, and a second QTableView laid over the left edge to show the fixed columns.
 * sincronizaFila keeps the view's current row on the cursor's row. Moving to another row asks the
 * model to post the current one through irAFila, and a refused post puts the current cell back.
 * The volviendo flag stops currentChanged from reacting to moves the grid makes itself. Keys are
 * handled in the view and, through the delegate's event filter, inside an open editor.
 */
#include "widgets/rejilla_datos.h"

#include "widgets/cajas.h"
#include "widgets/textos.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace widgets {

// ---- cell editor -------------------------------------------------------------

// Text editors cut to the field's width, numbers checked while typed, and
// Enter handled here so that it commits the cell and moves to the next one.
class DelegadoRejilla : public QStyledItemDelegate {
public:
    // rejilla_ gives access to the grid's model for field limits and column lists, and to its
    // navigation (siguienteCelda, dejaElFoco).
    explicit DelegadoRejilla(RejillaDatos* rejilla) : QStyledItemDelegate(rejilla), rejilla_(rejilla) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // A column with a valores function gets a fixed combo of those values. Every other column
        // gets the default editor, and when that editor is a QLineEdit it is limited by the
        // cursor's definition of the column's field.
        if (const auto* col = columna(index); col && col->valores) {
            // A lookup column: the empty value first, then the list's.
            auto* combo = new QComboBox(parent);
            combo->setEditable(false);
            combo->addItem(QString());
            combo->addItems(col->valores());
            combo->setMaxVisibleItems(20);
            return combo;
        }
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        auto* edit = qobject_cast<QLineEdit*>(w);
        auto* modelo = rejilla_->modelo();
        // With no cursor, or with an editor that is not a line edit, the editor stays unlimited; a
        // column whose campo is not a field of the cursor (fieldIndex below 0) does too.
        if (!edit || !modelo->cursor()) return w;
        const auto& col = modelo->columnas()[static_cast<std::size_t>(index.column())];
        const int i = modelo->cursor()->fieldIndex(col.campo);
        if (i < 0) return w;
        const auto& def = modelo->cursor()->fields()[static_cast<std::size_t>(i)];
        // A Character field accepts at most its width in characters.
        if (def.type == dbase::FieldType::Character) {
            edit->setMaxLength(def.width);
        } else if (def.type == dbase::FieldType::Numeric || def.type == dbase::FieldType::Float) {
            // Numeric with no decimals allows only a sign and digits: width 5 gives "-?\d{0,5}",
            // which accepts "-12345" but refuses "1.5". Otherwise a decimal part after '.' or ','
            // is allowed with at least 6 digits: width 8 and 2 decimals give
            // "-?\d{0,8}([.,]\d{0,6})?", so "12,5" passes. The width bounds the whole part alone.
            const QString patron = def.decimals == 0 && def.type == dbase::FieldType::Numeric
                                       ? QStringLiteral("-?\\d{0,%1}").arg(def.width)
                                       : QStringLiteral("-?\\d{0,%1}([.,]\\d{0,%2})?").arg(def.width).arg(std::max(def.decimals, 6));
            // The validator is parented to the editor, so it goes away with it.
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(patron), edit));
        }
        return w;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const QString v = index.data(Qt::EditRole).toString();
            // With Qt::MatchFixedString a stored "abc" finds a list item "ABC".
            int i = combo->findText(v, Qt::MatchFixedString);  // letter case ignored
            if (i < 0 && !v.isEmpty()) {
                // A value stored before that the list lacks stays choosable.
                combo->addItem(v);
                i = combo->count() - 1;
            }
            // When nothing is found, the empty first item is selected.
            combo->setCurrentIndex(std::max(i, 0));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // Writes only when the chosen text differs, so opening and closing the combo without a
            // choice sets no data. The comparison keeps letter case, so a value that matched a
            // list item of another case is written back with the list's spelling.
            if (combo->currentText() != index.data(Qt::EditRole).toString())
                modelo->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, modelo, index);
    }

    // Check boxes are drawn in the middle of the cell; a click anywhere in it,
    // or Space, ticks or unticks them.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Only indexes with check-state data are drawn here; any other cell keeps the default
        // painting.
        if (!esCasilla(index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // The background, selection and focus are drawn without the stock indicator and without
        // text. The box is then drawn alone in the centre.
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        const QWidget* w = option.widget;
        QStyle* estilo = w ? w->style() : QApplication::style();
        estilo->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        QStyleOptionViewItem caja(opt);
        const int ancho = estilo->pixelMetric(QStyle::PM_IndicatorWidth, &opt, w);
        const int alto = estilo->pixelMetric(QStyle::PM_IndicatorHeight, &opt, w);
        // Centres the indicator: in a cell from x 0 to 99 with a 13 px indicator, the centre is 49
        // and the box starts at x 43.
        caja.rect = QRect(opt.rect.center().x() - ancho / 2, opt.rect.center().y() - alto / 2, ancho, alto);
        // The box's on/off state comes from the data alone, and it never shows a focus frame of
        // its own.
        caja.state &= ~(QStyle::State_HasFocus | QStyle::State_On | QStyle::State_Off);
        caja.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        estilo->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &caja, painter, w);
    }

    bool editorEvent(QEvent* evento, QAbstractItemModel* modelo, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // Cells that are not check boxes, or that the model does not mark user-checkable, keep the
        // base handling, which may open an editor.
        if (!esCasilla(index) || !(index.flags() & Qt::ItemIsUserCheckable))
            return QStyledItemDelegate::editorEvent(evento, modelo, option, index);
        bool cambia = false;
        switch (evento->type()) {
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(evento);
            // Only a left-button release inside the cell toggles; other releases are left
            // unhandled.
            cambia = m->button() == Qt::LeftButton && option.rect.contains(m->position().toPoint());
            if (!cambia) return false;
            break;
        }
        // Swallowed so that a double-click on a check box starts no editor.
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress: {
            const int k = static_cast<QKeyEvent*>(evento)->key();
            if (k != Qt::Key_Space && k != Qt::Key_Select) return false;
            cambia = true;
            break;
        }
        default:
            return false;
        }
        // Toggles whatever is stored. The result of setData tells the view whether the event was
        // handled.
        const bool marcada = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return modelo->setData(index, marcada ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

protected:
    // The base delegate installs this filter on every editor it creates, so these keys are seen
    // before the editor's own handling.
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(evento);
            // Ctrl+Del deletes the row, also from inside a cell: the editor
            // took it for "delete the next word" and emptied the cell instead.
            if (k->key() == Qt::Key_Delete && (k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
                // The same key event goes to the grid, whose key handling deletes the row when
                // deletion is allowed, and the editor never sees it.
                QCoreApplication::sendEvent(rejilla_, k);
                return true;
            }
            // Tab goes forward and Shift+Tab or Backtab goes back; what was typed is committed
            // before the focus moves.
            if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && (k->modifiers() & Qt::ControlModifier)) {
                // Ctrl+Tab leaves the grid with what was typed.
                auto* editor = qobject_cast<QWidget*>(objeto);
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                rejilla_->dejaElFoco(k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
                return true;
            }
            // Enter with no modifier commits the editor, closes it and moves on as Enter does in
            // the grid. Closing first matters because siguienteCelda moves the current index, and
            // the editor would otherwise stay open on the old cell.
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
                auto* editor = qobject_cast<QWidget*>(objeto);
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                rejilla_->siguienteCelda();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(objeto, evento);
    }

private:
    // Any cell with check-state data counts as a check box, whatever its field type.
    bool esCasilla(const QModelIndex& index) const { return index.data(Qt::CheckStateRole).isValid(); }
    // Null for an invalid index or for a column past the model's list.
    const ColumnaRejilla* columna(const QModelIndex& index) const {
        const auto& cols = rejilla_->modelo()->columnas();
        if (!index.isValid() || index.column() >= static_cast<int>(cols.size())) return nullptr;
        return &cols[static_cast<std::size_t>(index.column())];
    }

    RejillaDatos* rejilla_;
};

// ---- titles ------------------------------------------------------------------

// Titles of one to three lines on the title colour, with an upper band for
// the column-group titles: each section paints its share of its group's band.
class CabeceraRejilla : public QHeaderView {
public:
    // Clickable so that sectionClicked reaches the grid, which turns it into tituloPulsado.
    // Interactive so that the user can drag widths.
    explicit CabeceraRejilla(RejillaDatos* rejilla, QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent), rejilla_(rejilla) {
        setSectionsClickable(true);
        setHighlightSections(false);
        setSectionResizeMode(QHeaderView::Interactive);
    }

    // The height is the group band plus the title lines, both measured in the header's own font.
    QSize sizeHint() const override {
        QSize s = QHeaderView::sizeHint();
        s.setHeight(alturaGrupo() + alturaTitulos());
        return s;
    }

    // The band appears as soon as any column has a group: one line of text plus 6 px. Without
    // groups it takes no height.
    int alturaGrupo() const {
        for (const auto& c : rejilla_->modelo()->columnas())
            if (!c.grupo.isEmpty()) return fontMetrics().lineSpacing() + 6;
        return 0;
    }
    // Takes the larger of the grid's setting and the most '~' breaks in any title. With a setting
    // of 1 and a title "Fecha~de~alta", there are 3 lines, and with a 16 px line spacing the
    // height is 3 * 16 + 6 = 54.
    int alturaTitulos() const {
        int lineas = rejilla_->lineasTitulo();
        for (const auto& c : rejilla_->modelo()->columnas())
            lineas = std::max<int>(lineas, static_cast<int>(c.titulo.count(QLatin1Char('~'))) + 1);
        // 6 px of margin, the same as the group band and the row height.
        return lineas * fontMetrics().lineSpacing() + 6;
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        const auto& columnas = rejilla_->modelo()->columnas();
        // Sections beyond the column list are left unpainted.
        if (logicalIndex < 0 || logicalIndex >= static_cast<int>(columnas.size())) return;
        const auto& c = columnas[static_cast<std::size_t>(logicalIndex)];
        // A column's own title colour wins; otherwise the grid's title colour or the palette's
        // button colour.
        const QColor fondo = c.colorTitulo.isValid() ? c.colorTitulo : rejilla_->colorTitulos();
        const QColor linea = palette().color(QPalette::Mid);
        painter->save();
        QRect titulo = rect;
        const int hg = alturaGrupo();
        // The band is the top hg pixels of this section, and the title proper moves below it.
        if (!c.grupo.isEmpty() && hg > 0) {
            const QRect banda(rect.left(), rect.top(), rect.width(), hg);
            titulo.setTop(rect.top() + hg);
            // Finds the run of adjacent columns with the same group, hidden ones included, so that
            // the group text can be laid out over the whole run.
            int primera = logicalIndex, ultima = logicalIndex;
            while (primera > 0 && columnas[static_cast<std::size_t>(primera - 1)].grupo == c.grupo) --primera;
            while (ultima + 1 < static_cast<int>(columnas.size()) &&
                   columnas[static_cast<std::size_t>(ultima + 1)].grupo == c.grupo)
                ++ultima;
            // Viewport positions of the run's first and last sections. The text is centred over
            // the run, and clipping to this section's band means each section paints only its
            // slice. With a run from x 0 to 300 and this section at 100 to 200, the middle third
            // of the centred text is drawn here.
            const int x0 = sectionViewportPosition(primera);
            const int x1 = sectionViewportPosition(ultima) + sectionSize(ultima);
            painter->fillRect(banda, fondo);
            painter->setClipRect(banda);
            painter->setPen(palette().color(QPalette::ButtonText));
            painter->drawText(QRect(x0, banda.top(), x1 - x0, hg), Qt::AlignCenter, c.grupo);
            painter->setPen(linea);
            painter->drawLine(banda.bottomLeft(), banda.bottomRight());
            // Only the last column of a group draws a right edge in the band, so the band reads as
            // one cell across the group.
            if (logicalIndex == ultima) painter->drawLine(banda.topRight(), banda.bottomRight());
            painter->setClipping(false);
        }
        painter->fillRect(titulo, fondo);
        painter->setPen(linea);
        painter->drawLine(titulo.topRight(), titulo.bottomRight());
        painter->drawLine(titulo.bottomLeft(), titulo.bottomRight());
        QColor tinta = palette().color(QPalette::ButtonText);
        // A calculaColorTitulo function may give a field its own ink; an invalid colour keeps the
        // palette's.
        if (const auto& f = rejilla_->calculaColorTitulo(); f) {
            const QColor q = f(c.campo);
            if (q.isValid()) tinta = q;
        }
        painter->setPen(tinta);
        QString texto = c.titulo;
        // '~' in a title marks a line break, the same mark that alturaTitulos counts.
        texto.replace(QLatin1Char('~'), QLatin1Char('\n'));
        // Centred titles use only horizontal centring; vertical centring always applies.
        const Qt::Alignment al = (rejilla_->titulosCentrados() ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
        painter->drawText(titulo.adjusted(3, 1, -3, -1), static_cast<int>(al), texto);
        painter->restore();
    }

private:
    RejillaDatos* rejilla_;
};

namespace {

// A click on the current cell opens its editor at once, as in a Windows grid.
// Qt waits a double-click interval first and meanwhile refuses every other
// way into the editor, so the keys typed in that time were lost.
QAbstractItemView::EditTrigger sinEspera(QAbstractItemView::EditTrigger t) {
    // DoubleClicked is one of the grid's edit triggers, so passing the click on as DoubleClicked
    // lets the base edit open the editor at once. Every other trigger passes unchanged.
    return t == QAbstractItemView::SelectedClicked ? QAbstractItemView::DoubleClicked : t;
}

}  // namespace

// ---- the grid ----------------------------------------------------------------

struct RejillaDatos::Privado {
    // Callbacks shared with the model (through setEventos) and with the cursor link; the grid
    // fills the insert, finish and cancel entries.
    EventosTabla eventos;
    // The link between the current cursor and eventos. It is rebuilt in setCursor and is empty
    // while there is no cursor.
    std::unique_ptr<EnlaceEventos> enlace;
    // Not owned here: only its actions are added to the grid.
    QMenu* menu = nullptr;
    // Number of leading columns shown by the fixed view. Never negative.
    int fijas = 0;
    // Kept from 1 to 3 by setLineasTitulo; a title with more '~' breaks still gets its lines.
    int lineasTitulo = 1;
    bool centrados = false;
    // An invalid colour means that palette role is left unchanged.
    QColor celdas, titulos, alterno;
    bool permiteInsertar = true;
    bool permiteBorrar = true;
    bool confirmaBorrado = true;
    std::function<QColor(const std::string&)> colorTitulo;
    // When set, these replace the message boxes of pregunta and avisa.
    std::function<bool(const QString&)> pregunta;
    std::function<void(const QString&)> avisoError;
    QTableView* vistaFija = nullptr;
    DelegadoRejilla* delegado = nullptr;
    DelegadoRejilla* delegadoFijo = nullptr;  // paints the fixed cells as the others
    int dialogoPropio = 0;   // our own questions take the focus: not a leave
    bool volviendo = false;  // putting the current cell back after a refused post
};

// The model is parented to the grid, so Qt deletes it with the grid.
RejillaDatos::RejillaDatos(QWidget* parent) : QTableView(parent), p(std::make_unique<Privado>()), modelo_(new ModeloTabla(this)) {
    // The grid's answers to the table events: insert a row, finish the row (false when it cannot
    // be posted), and drop the row being edited.
    p->eventos.insertaEnRejilla = [this] { insertaFila(); };
    p->eventos.terminaEnRejilla = [this] { return terminaEdicion(); };
    // The editor is closed first so that its pending text is not committed into the row after it
    // has been cancelled.
    p->eventos.cancelaEnRejilla = [this] {
        cierraEditor();
        modelo_->cancelaFila();
        sincronizaFila();
    };
    // The model reports its errors through the grid, so they count as the grid's own dialogs for
    // focus purposes.
    modelo_->setEventos(&p->eventos);
    modelo_->setAvisoError([this](const QString& t) { avisa(t); });

    // Set before the model, so the header is attached to it from the start.
    setHorizontalHeader(new CabeceraRejilla(this, this));
    setModel(modelo_);
    p->delegado = new DelegadoRejilla(this);
    setItemDelegate(p->delegado);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // SelectedClicked is rewritten to DoubleClicked by edit(); AnyKeyPressed opens the editor with
    // the first key typed.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One text line plus 6 px, the same spacing the header uses for its lines.
    verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() + 6);
    verticalHeader()->setSectionsClickable(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);

    // Emits the field name of the clicked title, and nothing for sections past the column list.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int i) {
        const auto& cols = modelo_->columnas();
        if (i >= 0 && i < static_cast<int>(cols.size())) emit tituloPulsado(QString::fromStdString(cols[static_cast<std::size_t>(i)].campo));
    });
    // Focus changes in the whole application are watched to tell when focus enters or leaves the
    // grid and its editors. The destructor disconnects this.
    connect(qApp, &QApplication::focusChanged, this, &RejillaDatos::alCambiarFoco);
    // Rows added or removed by the model (a reload) keep the view on the
    // cursor's row.
    connect(modelo_, &QAbstractItemModel::rowsRemoved, this, [this] { sincronizaFila(); }, Qt::QueuedConnection);
    // A reset is followed at once, since the current index is lost.
    connect(modelo_, &QAbstractItemModel::modelReset, this, [this] { sincronizaFila(); });
    // A walk of the window over the table may leave the cursor on another row.
    connect(modelo_, &ModeloTabla::recargado, this, [this] { sincronizaFila(); }, Qt::QueuedConnection);

    // The fixed leading columns: a second view over the same model and
    // selection laid over the left edge, as the view cannot freeze columns.
    // As in any grid with fixed columns they are only shown: the current
    // cell never rests on them, so the view edits nothing and its focus is
    // the grid's (keys typed after a click or a Shift+Tab reach the grid).
    auto* fija = new QTableView(this);
    // Shares the grid's model and selection model, so the current cell and the selection highlight
    // the same row in both views.
    p->vistaFija = fija;
    fija->setHorizontalHeader(new CabeceraRejilla(this, fija));
    fija->setModel(modelo_);
    fija->setSelectionModel(selectionModel());
    // A delegate of its own so that check boxes in fixed columns are painted centred like the
    // others.
    p->delegadoFijo = new DelegadoRejilla(this);
    fija->setItemDelegate(p->delegadoFijo);
    // The fixed view never edits; clicks on it are handled by the grid's event filter.
    fija->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fija->setSelectionMode(selectionMode());
    fija->verticalHeader()->hide();
    fija->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fija->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    fija->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fija->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fija->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fija->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    fija->setWordWrap(false);
    // Never takes focus itself; anything that would focus it focuses the grid.
    fija->setFocusPolicy(Qt::NoFocus);
    fija->setFocusProxy(this);
    // The grid filters the fixed view's mouse and context-menu events (see eventFilter).
    fija->viewport()->installEventFilter(this);
    fija->hide();
    // Keeps the grid's viewport below the overlay so that the fixed columns are drawn on top.
    viewport()->stackUnder(fija);
    // The two vertical scroll bars follow each other. setValue emits only on a change, so the pair
    // does not loop.
    connect(fija->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(), &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, fija->verticalScrollBar(), &QAbstractSlider::setValue);
    // A fixed column resized in the grid's header (also by aplicaColumnas) gets the same width in
    // the overlay, which is then laid out again.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int i, int, int nuevo) {
        if (i < p->fijas) {
            p->vistaFija->setColumnWidth(i, nuevo);
            colocaVistaFija();
        }
    });
    // Clicks on the fixed titles are re-emitted as the grid header's sectionClicked, so
    // tituloPulsado also covers fixed columns.
    connect(fija->horizontalHeader(), &QHeaderView::sectionClicked, horizontalHeader(), &QHeaderView::sectionClicked);
}

RejillaDatos::~RejillaDatos() {
    // Disconnected first, so that a focus change while the grid is being torn down does not reach
    // alCambiarFoco.
    disconnect(qApp, &QApplication::focusChanged, this, &RejillaDatos::alCambiarFoco);
}

// ---- configuration ----------------------------------------------------------

void RejillaDatos::setCursor(dbase::Cursor* cursor) {
    // The old link is dropped before the model moves to the new cursor; a null cursor leaves no
    // link.
    p->enlace.reset();
    modelo_->setCursor(cursor);
    if (cursor) p->enlace = std::make_unique<EnlaceEventos>(cursor, &p->eventos);
    // Widths and the fixed view follow the new cursor's columns, then the current row follows its
    // position.
    aplicaColumnas();
    sincronizaFila();
}

// Null when no cursor is set.
dbase::Cursor* RejillaDatos::cursorTabla() const { return modelo_->cursor(); }

// The new list replaces the model's, and widths and the current row are then applied again.
void RejillaDatos::setColumnas(std::vector<ColumnaRejilla> columnas) {
    modelo_->setColumnas(std::move(columnas));
    aplicaColumnas();
    sincronizaFila();
}

// Widths are reapplied only when the model reports a change to that field's width.
void RejillaDatos::setAnchoColumna(const std::string& campo, int caracteres) {
    // Only the width changes: the model (and any edit under way) stays as it is.
    if (modelo_->setAncho(campo, caracteres)) aplicaColumnas();
}

void RejillaDatos::setColumnasFijas(int n) {
    // A negative count means no fixed columns.
    p->fijas = std::max(0, n);
    aplicaColumnas();
}

void RejillaDatos::setLineasTitulo(int lineas) {
    // Out-of-range values are clamped: 0 becomes 1 and 5 becomes 3.
    p->lineasTitulo = std::clamp(lineas, 1, 3);
    aplicaColumnas();
}

void RejillaDatos::setTitulosCentrados(bool centrados) {
    p->centrados = centrados;
    // Only the headers repaint, since alignment does not change their height.
    horizontalHeader()->viewport()->update();
    p->vistaFija->horizontalHeader()->viewport()->update();
}

void RejillaDatos::setColores(const QColor& celdas, const QColor& titulos, const QColor& alterno) {
    p->celdas = celdas;
    p->titulos = titulos;
    p->alterno = alterno;
    // Both views get the same colours, so the fixed columns match the rest. Alternating rows
    // follow whether alterno is valid.
    for (QTableView* v : {static_cast<QTableView*>(this), p->vistaFija}) {
        QPalette pal = v->palette();
        if (celdas.isValid()) pal.setColor(QPalette::Base, celdas);
        if (alterno.isValid()) pal.setColor(QPalette::AlternateBase, alterno);
        if (titulos.isValid()) pal.setColor(QPalette::Button, titulos);
        v->setPalette(pal);
        v->setAlternatingRowColors(alterno.isValid());
    }
}

QColor RejillaDatos::colorTitulos() const {
    // The title colour the header paints when a column has none of its own.
    return p->titulos.isValid() ? p->titulos : palette().color(QPalette::Button);
}

int RejillaDatos::lineasTitulo() const { return p->lineasTitulo; }
bool RejillaDatos::titulosCentrados() const { return p->centrados; }
const std::function<QColor(const std::string&)>& RejillaDatos::calculaColorTitulo() const { return p->colorTitulo; }

void RejillaDatos::setSoloLectura(bool soloLectura) { modelo_->setSoloLectura(soloLectura); }
void RejillaDatos::setPermiteInsertar(bool permite) { p->permiteInsertar = permite; }
void RejillaDatos::setPermiteBorrar(bool permite) { p->permiteBorrar = permite; }
void RejillaDatos::setConfirmaBorrado(bool confirma) { p->confirmaBorrado = confirma; }

void RejillaDatos::setIndicadorFila(bool visible) {
    verticalHeader()->setVisible(visible);
    // Wide enough for one indicator glyph plus 8 px.
    if (visible) verticalHeader()->setFixedWidth(fontMetrics().horizontalAdvance(QChar(0x25B6)) + 8);
    // The fixed view sits right of the row indicator, so it is placed again.
    colocaVistaFija();
}

void RejillaDatos::setMenuContextual(QMenu* menu) {
    // The previous menu's actions are taken off the grid before the new ones are added; the menu
    // itself is not deleted.
    if (p->menu) {
        for (QAction* a : p->menu->actions()) removeAction(a);
    }
    p->menu = menu;
    // The actions are added to the grid, so their shortcuts go through it and not only through the
    // popup.
    if (menu) addActions(menu->actions());
}

void RejillaDatos::setCalculaColorTitulo(std::function<QColor(const std::string&)> f) {
    p->colorTitulo = std::move(f);
    horizontalHeader()->viewport()->update();
}

// The model gives cell colours; both viewports are repainted because fixed cells come from the
// same model.
void RejillaDatos::setCalculaColorCelda(std::function<QColor(const std::string&, int)> f) {
    modelo_->setColorCelda(std::move(f));
    viewport()->update();
    p->vistaFija->viewport()->update();
}

// These hooks live in eventos, where the model and the cursor link find them.
void RejillaDatos::setOrdenCampos(std::vector<std::string> campos) { p->eventos.ordenCampos = std::move(campos); }
void RejillaDatos::setNuevoRegistro(std::function<void(dbase::Cursor&)> f) { p->eventos.nuevoRegistro = std::move(f); }
void RejillaDatos::setAntesDeGrabar(std::function<void(dbase::Cursor&)> f) { p->eventos.antesDeGrabar = std::move(f); }
void RejillaDatos::setTrasGrabar(std::function<void(dbase::Cursor&)> f) { p->eventos.trasGrabar = std::move(f); }
void RejillaDatos::setCampoCambiado(std::function<void(dbase::Cursor&, const std::string&)> f) {
    p->eventos.campoCambiado = std::move(f);
}
void RejillaDatos::setPregunta(std::function<bool(const QString&)> f) { p->pregunta = std::move(f); }
void RejillaDatos::setAvisoError(std::function<void(const QString&)> f) { p->avisoError = std::move(f); }

// Applies the model's column widths to both views, then sizes the header and places the overlay.
// It runs again whenever columns, fixed count, title lines or fonts change.
void RejillaDatos::aplicaColumnas() {
    const auto& cols = modelo_->columnas();
    // Widths are in digit widths of the grid's font; titles are measured in the header's font.
    const int car = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const QFontMetrics letraTitulos = horizontalHeader()->fontMetrics();
    for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
        const auto& c = cols[static_cast<std::size_t>(i)];
        const int ancho = c.ancho;
        // The width in characters, and never less than the title needs in the
        // font in use: a title is not cut.
        int pixeles = ancho * car + 8;
        // Each title line is measured apart: with ancho 10 and a 7 px digit the column wants 78
        // px, and a 90 px line "Importe" raises it to 100.
        for (const QString& linea : c.titulo.split(QLatin1Char('~')))
            pixeles = std::max(pixeles, letraTitulos.horizontalAdvance(linea.trimmed()) + 10);
        // A width of 0 or less hides the column in both views.
        setColumnHidden(i, ancho <= 0);
        if (ancho > 0) setColumnWidth(i, pixeles);
        // The overlay shows only the first p->fijas columns; the grid still shows them too,
        // underneath.
        p->vistaFija->setColumnHidden(i, i >= p->fijas || ancho <= 0);
        if (i < p->fijas && ancho > 0) p->vistaFija->setColumnWidth(i, pixeles);
    }
    // A column-group title spans its shown columns: the last of them widens
    // when together they are too narrow for it.
    for (int i = 0; i < static_cast<int>(cols.size());) {
        // Walks runs of adjacent columns with equal groups. Columns with no group form runs that
        // are skipped.
        const QString& grupo = cols[static_cast<std::size_t>(i)].grupo;
        int fin = i + 1;
        while (fin < static_cast<int>(cols.size()) && cols[static_cast<std::size_t>(fin)].grupo == grupo) ++fin;
        // Only shown columns count. With two shown columns of 40 px and a group title needing 110
        // px, the last grows by 30 to 70. A fixed column widened here reaches the overlay through
        // the sectionResized connection.
        if (!grupo.isEmpty()) {
            int total = 0, ultima = -1;
            for (int c = i; c < fin; ++c)
                if (!isColumnHidden(c)) {
                    total += columnWidth(c);
                    ultima = c;
                }
            const int necesita = letraTitulos.horizontalAdvance(grupo) + 10;
            if (ultima >= 0 && total < necesita) setColumnWidth(ultima, columnWidth(ultima) + necesita - total);
        }
        i = fin;
    }
    // The title height follows the lines and the group band.
    horizontalHeader()->updateGeometry();
    // The overlay's header gets the grid header's height, so the rows of both views line up.
    p->vistaFija->horizontalHeader()->updateGeometry();
    // Fixed height from sizeHint, which adds the group band to the title lines.
    horizontalHeader()->setFixedHeight(horizontalHeader()->sizeHint().height());
    p->vistaFija->horizontalHeader()->setFixedHeight(horizontalHeader()->sizeHint().height());
    // The overlay appears only with fixed columns and at least one column.
    p->vistaFija->setVisible(p->fijas > 0 && !cols.empty());
    colocaVistaFija();
}

void RejillaDatos::colocaVistaFija() {
    // Nothing to place while the overlay is hidden (no fixed columns) or not yet built.
    if (!p || !p->vistaFija || !p->vistaFija->isVisibleTo(this)) return;
    int ancho = 0;
    for (int i = 0; i < p->fijas && i < modelo_->columnCount(); ++i)
        if (!isColumnHidden(i)) ancho += columnWidth(i);
    // Starts right of the row indicator, when it is shown, and inside the frame. It spans the
    // titles and the viewport, with width equal to the shown fixed columns plus 1 px.
    const int x = (verticalHeader()->isVisible() ? verticalHeader()->width() : 0) + frameWidth();
    p->vistaFija->setGeometry(x, frameWidth(), ancho + 1, viewport()->height() + horizontalHeader()->height());
}

// Pixels of the overlay's columns; cells to the right must be scrolled clear of this width.
int RejillaDatos::anchoFijas() const {
    int ancho = 0;
    for (int i = 0; i < p->fijas && i < modelo_->columnCount(); ++i)
        if (!isColumnHidden(i)) ancho += columnWidth(i);
    return ancho;
}

// ---- actions ----------------------------------------------------------------

void RejillaDatos::refresca() {
    // After a reload the headers repaint for title colours that may depend on the data, and the
    // current row follows the cursor.
    modelo_->recarga();
    horizontalHeader()->viewport()->update();
    p->vistaFija->horizontalHeader()->viewport()->update();
    sincronizaFila();
}

// reanuda must follow; the current row is synchronised only on resuming.
void RejillaDatos::suspende() { modelo_->suspende(); }

void RejillaDatos::reanuda() {
    modelo_->reanuda();
    sincronizaFila();
}

// Commits the open editor at the current cell into the model and closes it. Nothing happens when
// no editor is open there.
void RejillaDatos::cierraEditor() {
    const QModelIndex i = currentIndex();
    if (!i.isValid()) return;
    if (QWidget* editor = indexWidget(i)) {
        emit p->delegado->commitData(editor);
        emit p->delegado->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// True with no cursor or when the row was posted. When terminaFila throws, the message is shown,
// false is returned and the row stays under edit.
bool RejillaDatos::terminaEdicion() {
    if (!modelo_->cursor()) return true;
    cierraEditor();
    try {
        modelo_->terminaFila();
    } catch (const std::exception& e) {
        avisa(QString::fromUtf8(e.what()));
        return false;
    }
    sincronizaFila();
    return true;
}

// Refused with no cursor, with a read-only grid or cursor, or when the row under edit cannot be
// finished.
void RejillaDatos::insertaFila() {
    if (!modelo_->cursor() || modelo_->soloLectura() || modelo_->cursor()->readOnly()) return;
    if (!terminaEdicion()) return;
    // The new row goes at the cursor's row, or at the end when the cursor has no row.
    const int antes = modelo_->filaCursor();
    try {
        const int fila = modelo_->insertaFila(antes < 0 ? modelo_->rowCount() : antes);
        // volviendo keeps currentChanged from calling irAFila for the row just inserted. It is
        // cleared in both paths so that a throw does not leave it set.
        p->volviendo = true;
        // Keeps the current column when it is a free shown one.
        setCurrentIndex(modelo_->index(fila, primeraColumnaEditable()));
        p->volviendo = false;
    } catch (const std::exception& e) {
        p->volviendo = false;
        avisa(QString::fromUtf8(e.what()));
    }
}

void RejillaDatos::borraFila() {
    auto* c = modelo_->cursor();
    if (!c || modelo_->soloLectura() || c->readOnly()) return;
    cierraEditor();
    // An unposted insert is only cancelled, with no question asked.
    if (c->state() == dbase::Cursor::State::Insert) {
        // A row not yet in the table: dropping it is all a deletion can do.
        modelo_->cancelaFila();
        sincronizaFila();
        return;
    }
    // Nothing to delete in an empty table.
    if (c->isEmpty()) return;
    // With confirmation on, a "no" leaves the row untouched.
    if (p->confirmaBorrado && !pregunta(QString::fromUtf8(textos::BorrarRegistro))) return;
    try {
        // Pending edits are dropped before the record is removed; the model is then reloaded to
        // leave the removed row out.
        if (c->state() == dbase::Cursor::State::Edit) modelo_->cancelaFila();
        c->remove();
        modelo_->recarga();
    } catch (const std::exception& e) {
        avisa(QString::fromUtf8(e.what()));
    }
    sincronizaFila();
}

bool RejillaDatos::pregunta(const QString& texto) {
    // The counter tells alCambiarFoco that focus moving to this dialog is not a leave. It is a
    // counter so that nested questions and warnings balance out.
    ++p->dialogoPropio;
    bool si;
    if (p->pregunta) {
        si = p->pregunta(texto);
    } else {
        QMessageBox caja(QMessageBox::Question, QString::fromUtf8(textos::TituloAtencion), texto, QMessageBox::NoButton, this);
        QPushButton* ok = caja.addButton(QString::fromUtf8(textos::BotonOK), QMessageBox::AcceptRole);
        caja.addButton(QString::fromUtf8(textos::BotonCancelar), QMessageBox::RejectRole);
        caja.setDefaultButton(ok);
        caja.exec();
        // Only the OK button gives true; Cancel, Escape or closing the box give false.
        si = caja.clickedButton() == ok;
    }
    // Decremented after the dialog has closed, so the focus change back to the grid is still seen
    // as the grid's own.
    --p->dialogoPropio;
    return si;
}

void RejillaDatos::avisa(const QString& texto) {
    // Counted like pregunta, so an error shown while leaving does not start another finish.
    ++p->dialogoPropio;
    if (p->avisoError) {
        p->avisoError(texto);
    } else {
        // As the application's default display of an error: the error icon
        // under the program's title.
        QMessageBox caja(QMessageBox::Critical, QApplication::applicationName(), texto, QMessageBox::Ok, this);
        AnchoParaTitulo(caja);
        caja.exec();
    }
    --p->dialogoPropio;
}

// The current column when it is shown and not fixed. Otherwise the first free column, or 0 when
// nothing is shown.
int RejillaDatos::primeraColumnaEditable() const {
    const QModelIndex actual = currentIndex();
    if (actual.isValid() && !isColumnHidden(actual.column()) && actual.column() >= p->fijas) return actual.column();
    return std::max(primeraNoFija(), 0);
}

// First shown column past the fixed ones; -1 when every column is hidden.
int RejillaDatos::primeraNoFija() const {
    for (int c = p->fijas; c < modelo_->columnCount(); ++c)
        if (!isColumnHidden(c)) return c;
    // Every shown column is fixed: the first of them.
    for (int c = 0; c < modelo_->columnCount(); ++c)
        if (!isColumnHidden(c)) return c;
    return -1;
}

QModelIndex RejillaDatos::fueraDeFijas(const QModelIndex& i, int columna) const {
    // Indexes already outside the fixed columns, and invalid ones, pass unchanged.
    if (!i.isValid() || i.column() >= p->fijas) return i;
    const int primera = primeraNoFija();
    // When every shown column is fixed, or none is shown (-1), the fixed cell is kept.
    if (primera < p->fijas) return i;
    // The row stays and the column becomes the wanted one when it is free and shown. With 2 fixed
    // columns and a click on (7, 1), columna 4 gives (7, 4), and columna 0 gives the first free
    // column.
    if (columna < primera || columna >= modelo_->columnCount() || isColumnHidden(columna)) columna = primera;
    return modelo_->index(i.row(), columna);
}

// Keeps the view's current row on the cursor's row (the window, the line
// menu or a reload may have moved the cursor).
void RejillaDatos::sincronizaFila() {
    // No cursor row (below 0) leaves the view as it is.
    const int fila = modelo_->filaCursor();
    if (fila < 0) return;
    const QModelIndex actual = currentIndex();
    // Already on the cursor's row: the column is left alone.
    if (actual.isValid() && actual.row() == fila) return;
    int col = actual.isValid() ? actual.column() : -1;
    // A fixed, hidden or missing column becomes the first free one; with nothing shown there is
    // nothing to select.
    if (col < p->fijas || isColumnHidden(col)) col = primeraNoFija();
    if (col < 0) return;
    // The view follows the cursor here, so currentChanged must not call irAFila and post the row
    // again.
    p->volviendo = true;
    selectionModel()->setCurrentIndex(modelo_->index(fila, col), QItemSelectionModel::ClearAndSelect);
    p->volviendo = false;
}

// The size that shows every shown column and the given number of rows, counting at least 1 row,
// the frame and a vertical scroll bar.
QSize RejillaDatos::tamanoPara(int filas) const {
    // Also before the grid is first shown and laid out: hints, not geometry.
    int ancho = 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The row indicator counts only when it is not hidden.
    if (!verticalHeader()->isHidden()) ancho += verticalHeader()->sizeHint().width();
    for (int c = 0; c < modelo_->columnCount(); ++c)
        if (!isColumnHidden(c)) ancho += columnWidth(c);
    const int titulos = std::max(horizontalHeader()->minimumHeight(), horizontalHeader()->sizeHint().height());
    // With a 54 px header, a 22 px row, a 1 px frame and filas 0, the height is 2 + 54 + 22 = 78.
    const int alto = 2 * frameWidth() + titulos + std::max(filas, 1) * verticalHeader()->defaultSectionSize();
    return {ancho, alto};
}

// Moves to the next shown column, or to the next row's first editable cell. On the last cell of
// the last row nothing happens, and no row is added.
void RejillaDatos::siguienteCelda() {
    const QModelIndex actual = currentIndex();
    if (!actual.isValid()) return;
    // Hidden columns are skipped; past the last one the move wraps to the next row.
    int col = actual.column() + 1;
    while (col < modelo_->columnCount() && isColumnHidden(col)) ++col;
    int fila = actual.row();
    if (col >= modelo_->columnCount()) {
        // On the last row, Enter at the end stays put.
        if (fila + 1 >= modelo_->rowCount()) return;
        ++fila;
        // The first cell of the next row that can be written in, past the
        // fixed columns (the first not fixed in a grid where none can).
        col = -1;
        // Searches from the first free column for a cell the model marks editable.
        for (int c = std::max(primeraNoFija(), 0); c < modelo_->columnCount() && col < 0; ++c)
            if (!isColumnHidden(c) && (modelo_->flags(modelo_->index(fila, c)) & Qt::ItemIsEditable)) col = c;
        // When no cell of that row is editable, the first free column is used anyway.
        if (col < 0) col = primeraNoFija();
        if (col < 0) return;
    }
    const QModelIndex siguiente = modelo_->index(fila, col);
    setCurrentIndex(siguiente);
    // Scrolls only when the move was accepted; a refused post puts the current cell back in
    // currentChanged.
    if (currentIndex() == siguiente) scrollTo(siguiente);
}

// Moves focus to the next or previous widget in the focus chain that takes Tab focus, is enabled
// and is visible in this window.
void RejillaDatos::dejaElFoco(bool adelante) {
    // The next (or previous) control of the window that takes the focus with
    // Tab, passing over the grid's own parts (the fixed columns, the editor).
    QWidget* w = this;
    for (;;) {
        w = adelante ? w->nextInFocusChain() : w->previousInFocusChain();
        // The chain ended or came back round to the grid: focus stays.
        if (!w || w == this) return;
        // The grid's own children, such as the overlay or an editor, and widgets of other windows
        // are passed over.
        if (contiene(w) || w->window() != window()) continue;
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisibleTo(window())) break;
    }
    w->setFocus(Qt::TabFocusReason);
}

// ---- events -----------------------------------------------------------------

bool RejillaDatos::contiene(const QWidget* w) const { return w && (w == this || isAncestorOf(w)); }

// Handles focus moving between widgets. Focus moving within the grid or its editors does nothing.
void RejillaDatos::alCambiarFoco(QWidget* antes, QWidget* ahora) {
    const bool estaba = contiene(antes), esta = contiene(ahora);
    // Entering from outside: the current row follows the cursor, then entrada is emitted.
    if (!estaba && esta) {
        // The focus may have come back after the cursor moved elsewhere.
        sincronizaFila();
        emit entrada();
    } else if (estaba && !esta && ahora && p->dialogoPropio == 0) {
        // Leaving for another control or window: the row is finished here.
        terminaEdicion();
    }
}

// The view's current index changed. A new row is posted and moved to in the model; the cell is
// then kept out of the fixed columns.
void RejillaDatos::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Moves made by the grid itself (volviendo), and a cleared index, are not passed to the model.
    if (p->volviendo || !current.isValid()) return;
    // Only a row change reaches the model; moving along the same row posts nothing.
    if (!previous.isValid() || current.row() != previous.row()) {
        const int antes = modelo_->filaCursor();
        try {
            // Moves the cursor, posting the old row first. With the cursor on row 3 and a click on
            // row 5, a refused post of row 3 throws here.
            modelo_->irAFila(current.row());
        } catch (const std::exception& e) {
            avisa(QString::fromUtf8(e.what()));
            // The row could not be posted: stay on it.
            p->volviendo = true;
            // Back to the old row, in the previous column or the first free one. Without a cursor
            // row the view is left on the new index.
            if (antes >= 0)
                selectionModel()->setCurrentIndex(modelo_->index(antes, previous.isValid() ? previous.column() : std::max(primeraNoFija(), 0)),
                                                  QItemSelectionModel::ClearAndSelect);
            p->volviendo = false;
            return;
        }
        sincronizaFila();
        // filaCambiada fires only when the cursor really moved; sincronizaFila may already have
        // put the view back on the cursor's row.
        if (modelo_->filaCursor() != antes) emit filaCambiada();
    }
    // Put on a fixed cell by the window: the row stays, the cell is the first free one.
    if (const QModelIndex libre = fueraDeFijas(currentIndex()); libre != currentIndex()) {
        // volviendo again: this move stays on the same row and must not post.
        p->volviendo = true;
        selectionModel()->setCurrentIndex(libre, QItemSelectionModel::ClearAndSelect);
        p->volviendo = false;
    }
}

// Grid keys handled before the view's own. True means consumed.
bool RejillaDatos::manejaTecla(QKeyEvent* e) {
    // The keypad modifier is dropped, so keypad Enter and Del count as the main keys.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods == Qt::NoModifier) {
            siguienteCelda();
            return true;
        }
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (mods & Qt::ControlModifier) {
            dejaElFoco(e->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
            return true;
        }
        break;
    case Qt::Key_Delete:
        // Ctrl+Del is consumed even when deletion is not allowed, so the view does nothing with
        // it.
        if (mods == Qt::ControlModifier) {
            if (p->permiteBorrar) borraFila();
            return true;
        }
        break;
    case Qt::Key_Insert:
        // Insert alone adds a row at the cursor's row when inserting is allowed.
        if (mods == Qt::NoModifier) {
            if (p->permiteInsertar) insertaFila();
            return true;
        }
        break;
    case Qt::Key_Down:
        // Down on the last row appends a row only when inserting is allowed, no insert row is
        // pending (filaInsercion below 0), and the grid and cursor can be written. Any other Down
        // is the view's usual move.
        if (mods == Qt::NoModifier && p->permiteInsertar && currentIndex().isValid() &&
            currentIndex().row() == modelo_->rowCount() - 1 && modelo_->filaInsercion() < 0 &&
            modelo_->cursor() && !modelo_->soloLectura() && !modelo_->cursor()->readOnly()) {
            // Past the last row: a new row at the end, as in every list.
            if (!terminaEdicion()) return true;
            // Once the old row is finished, the new row is added after the last one in the same
            // column, with volviendo so that currentChanged does not move the cursor to it.
            try {
                const int fila = modelo_->insertaFila(modelo_->rowCount());
                p->volviendo = true;
                setCurrentIndex(modelo_->index(fila, currentIndex().column()));
                p->volviendo = false;
            } catch (const std::exception& ex) {
                p->volviendo = false;
                avisa(QString::fromUtf8(ex.what()));
            }
            // Consumed even when the old row could not be finished.
            return true;
        }
        break;
    case Qt::Key_Escape:
        // Escape acts only while a row is being edited or inserted; while browsing it falls to the
        // view.
        if (mods == Qt::NoModifier && modelo_->cursor() && modelo_->cursor()->state() != dbase::Cursor::State::Browse) {
            // Unmodified rows are dropped without asking. A "no" keeps the edits, and the key is
            // consumed either way.
            if (!modelo_->modificada() || pregunta(QString::fromUtf8(textos::DesecharCambios))) {
                modelo_->cancelaFila();
                sincronizaFila();
            }
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

bool RejillaDatos::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Every way into the editor passes through here, so the click on the current cell is turned
    // into an immediate trigger.
    return QTableView::edit(index, sinEspera(trigger), event);
}

bool RejillaDatos::event(QEvent* event) {
    const bool r = QTableView::event(event);
    // Widths and title heights follow the letters finally in use.
    const auto t = event->type();
    // The base handles the event first; widths and header height are then measured again in the
    // final font or style.
    if (t == QEvent::Polish || t == QEvent::FontChange || t == QEvent::StyleChange) aplicaColumnas();
    return r;
}

void RejillaDatos::keyPressEvent(QKeyEvent* event) {
    // Keys the grid does not claim keep the view's navigation and edit triggers.
    if (manejaTecla(event)) return;
    QTableView::keyPressEvent(event);
}

bool RejillaDatos::eventFilter(QObject* objeto, QEvent* evento) {
    // Mouse events on the overlay's viewport are handled by the grid, and the overlay's own view
    // never sees them.
    if (objeto == p->vistaFija->viewport()) {
        switch (evento->type()) {
        case QEvent::MouseButtonPress: {
            // A click on a fixed cell picks its row; the cell stays in the
            // column the user was in.
            auto* m = static_cast<QMouseEvent*>(evento);
            // The fixed cell under the pointer, in the overlay's coordinates.
            const QModelIndex en = p->vistaFija->indexAt(m->position().toPoint());
            // Focus goes to the grid, so keys typed after the click reach it.
            setFocus(Qt::MouseFocusReason);
            if (en.isValid()) {
                // Keeps the user's current column and takes the clicked row.
                const QModelIndex destino = fueraDeFijas(en, currentIndex().column());
                setCurrentIndex(destino);
                if (currentIndex() == destino) scrollTo(destino);
            }
            return true;
        }
        // The rest of the mouse sequence is swallowed, so the overlay never selects or drags on
        // its own.
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return true;
        default:
            break;
        }
    }
    // The context menu on a fixed cell opens the grid's menu for the row under the pointer.
    if (objeto == p->vistaFija->viewport() && evento->type() == QEvent::ContextMenu) {
        auto* c = static_cast<QContextMenuEvent*>(evento);
        abreMenu(p->vistaFija->indexAt(p->vistaFija->viewport()->mapFromGlobal(c->globalPos())), c->globalPos());
        return true;
    }
    return QTableView::eventFilter(objeto, evento);
}

void RejillaDatos::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    // Only while browsing does the row follow the cursor; a row under edit keeps its place.
    if (modelo_->cursor() && modelo_->cursor()->state() == dbase::Cursor::State::Browse) sincronizaFila();
}

// A window closing with a row still being edited keeps what was typed.
void RejillaDatos::hideEvent(QHideEvent* event) {
    // Finishes the row under edit before the window hides. A refused post shows its message, and
    // hiding goes ahead anyway.
    if (modelo_->cursor() && modelo_->cursor()->state() != dbase::Cursor::State::Browse) terminaEdicion();
    QTableView::hideEvent(event);
}

void RejillaDatos::contextMenuEvent(QContextMenuEvent* event) {
    // The grid's own context menu, for the cell under the pointer.
    abreMenu(indexAt(viewport()->mapFromGlobal(event->globalPos())), event->globalPos());
}

void RejillaDatos::abreMenu(const QModelIndex& en, const QPoint& global) {
    // Without a menu nothing happens, and the current cell does not change.
    if (!p->menu) return;
    // The row under the pointer becomes current before the menu shows, kept out of the fixed
    // columns; a click outside any cell leaves the current cell.
    if (en.isValid()) setCurrentIndex(fueraDeFijas(en, currentIndex().column()));
    p->menu->popup(global);
}

void RejillaDatos::resizeEvent(QResizeEvent* event) {
    // The overlay's height follows the viewport's.
    QTableView::resizeEvent(event);
    colocaVistaFija();
}

// The header, scroll bars and viewport may have moved, so the overlay is placed again.
void RejillaDatos::updateGeometries() {
    QTableView::updateGeometries();
    colocaVistaFija();
}

// Keyboard moves keep the current cell out of the fixed columns, and cells reached by Left are
// scrolled clear of the overlay.
QModelIndex RejillaDatos::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    QModelIndex actual = QTableView::moveCursor(action, modifiers);
    const QModelIndex antes = currentIndex();
    // The base target is a fixed column; it is redirected.
    if (actual.isValid() && actual.column() < p->fijas) {
        // The cursor never rests on a fixed column: Home, Ctrl+Home and Left
        // stop at the first free one, and Shift+Tab from there goes to the end
        // of the row above.
        if (action == MovePrevious && antes.isValid() && antes.column() >= p->fijas && actual.row() == antes.row()) {
            // Shift+Tab from the first free column goes to the last shown column of the row above.
            // On row 0 the cell stays where it was.
            int ultima = modelo_->columnCount() - 1;
            while (ultima > antes.column() && isColumnHidden(ultima)) --ultima;
            actual = antes.row() > 0 ? modelo_->index(antes.row() - 1, ultima) : antes;
        } else {
            // Any other move into a fixed column lands on the first free column of the same row.
            actual = fueraDeFijas(actual);
        }
    }
    const int fijas = anchoFijas();
    // A cell reached by Left that lies partly under the overlay is scrolled right. With the
    // overlay 120 px wide and the cell starting at 90, the scroll bar moves back by 30.
    if (action == MoveLeft && actual.column() >= p->fijas && visualRect(actual).left() < fijas) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + visualRect(actual).left() - fijas);
    }
    return actual;
}

void RejillaDatos::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // Free cells, and invalid indexes, scroll as usual first.
    if (!index.isValid() || index.column() >= p->fijas) {
        QTableView::scrollTo(index, hint);
        // The base does not know about the overlay, so a cell left under it is scrolled clear.
        if (index.isValid() && p->fijas > 0) {
            const int fijas = anchoFijas();
            const QRect r = visualRect(index);
            if (r.left() < fijas) horizontalScrollBar()->setValue(horizontalScrollBar()->value() + r.left() - fijas);
        }
        return;
    }
    // A fixed column never scrolls sideways: only follow the row.
    const QRect r = visualRect(index);
    // Scrolls vertically just enough to bring the row's top or bottom into the viewport.
    if (r.top() < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + r.top());
    else if (r.bottom() > viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + r.bottom() - viewport()->height());
}

}  // namespace widgets
