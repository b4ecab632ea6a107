// The data grid of every list window of both programs: a table view over a
// table cursor of the engine. The rows stay in the engine; the model keeps a
// copy of the visible rows for painting and reloads it when the table changes.
//
// The grid keeps the cursor on the row the user is on. A row edited in the
// grid is posted when the user leaves it (another row, or the focus going to
// another window); a new row the user left untouched is cancelled instead.
//
// Lifetime: the cursor is not owned and must outlive the grid, or be taken
// away with setCursor(nullptr) before it is destroyed (a window that holds its
// cursor in a member calls setCursor(nullptr) in its destructor).
//
// Typical use in a window:
//   rejilla = new widgets::RejillaDatos(this);
//   rejilla->setColumnas({{"N", 3, "Nº"}, {"ABREV", 7, "Abrev."}, ...});
//   rejilla->setColumnasFijas(1);
//   rejilla->setColores(widgets::colorWindows(10813439), widgets::colorWindows(14537653),
//                       widgets::colorWindows(12713983));
//   rejilla->setNuevoRegistro([&](dbase::Cursor& c) { c.setInt("N", estado.NGuardado); });
//   rejilla->setCursor(tabla.get());
//   connect(rejilla, &widgets::RejillaDatos::entrada, ...);   // TablaActual
#pragma once

#include "dbase/dbase.h"
#include "widgets/eventos_tabla.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QMenu;

namespace widgets {

// A Windows colour value (0x00BBGGRR) as a QColor.
QColor colorWindows(int valor);

struct ColumnaRejilla {
    ColumnaRejilla() = default;
    ColumnaRejilla(std::string campo_, int ancho_, QString titulo_, QString grupo_ = {})
        : campo(std::move(campo_)), ancho(ancho_), titulo(std::move(titulo_)), grupo(std::move(grupo_)) {}

    std::string campo;           // field name
    int ancho = 10;              // width in characters; <= 0 hides the column
    QString titulo;              // one to three lines split at "~"
    QString grupo;               // column-group title shared by adjacent columns; empty = none
    bool soloLectura = false;
    bool casilla = true;         // logical fields show a check box (false: "T"/"F" text)
    QColor fondo;                // cell background; invalid = the grid's colours
    QColor texto;                // cell text colour; invalid = default
    QColor colorTitulo;          // title background; invalid = the grid's title colour
    // A lookup column: the cell is chosen from these values (asked each time
    // the cell is edited), or left empty; nothing else can be typed.
    std::function<QStringList()> valores;
};

// The model over a cursor. Row r is the r-th visible row of the cursor (its
// position()); while a new row is being inserted it appears at the insert
// place and the rows after it shift by one.
class ModeloTabla : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModeloTabla(QObject* parent = nullptr);
    ~ModeloTabla() override;

    void setCursor(dbase::Cursor* cursor);  // nullptr: empty model
    dbase::Cursor* cursor() const { return cursor_; }
    void setColumnas(std::vector<ColumnaRejilla> columnas);
    const std::vector<ColumnaRejilla>& columnas() const { return columnas_; }
    int columnaDe(const std::string& campo) const;  // -1 when not a column
    bool setAncho(const std::string& campo, int ancho);  // the width only; false when not a column
    void setSoloLectura(bool s) { soloLectura_ = s; }
    bool soloLectura() const { return soloLectura_; }
    void setEventos(EventosTabla* eventos) { eventos_ = eventos; }
    // Errors of the engine while the user edits a cell (setData cannot throw).
    void setAvisoError(std::function<void(const QString&)> f) { avisoError_ = std::move(f); }
    // Background of each cell by field and model row; invalid = the column's.
    void setColorCelda(std::function<QColor(const std::string& campo, int fila)> f) { colorCelda_ = std::move(f); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Reloads the rows from the cursor now (the view is reset).
    void recarga();
    // While suspended, changes of the table are only noted; reanuda() reloads once.
    void suspende();
    void reanuda();
    bool suspendido() const { return suspension_ > 0; }

    // The row the cursor is on, in model rows (-1 when there is none).
    int filaCursor() const;
    // Moves the cursor to model row `fila`, posting or cancelling the row it
    // leaves. Throws (dbase::Error, or whatever antesDeGrabar throws) when the
    // row cannot be posted; the cursor then stays where it was.
    void irAFila(int fila);
    // Posts the row being edited, or cancels a new row left untouched.
    // Throws like irAFila.
    void terminaFila();
    // Cancels the pending edit or insert.
    void cancelaFila();
    // Starts a new row before model row `fila` (or at the end for rowCount()),
    // running the new-record handler. Returns the new row's model row.
    int insertaFila(int fila);
    bool modificada() const { return modificada_; }  // the user changed the row being edited
    int filaInsercion() const { return filaInsercion_; }  // -1 unless inserting

signals:
    // The copy was brought in line with the table (the cursor may be elsewhere).
    void recargado();

private:
    void alCambiarTabla();
    void recargaAhora();
    bool leeFilas(std::vector<std::vector<std::string>>& filas, std::vector<dbase::Cursor::Bookmark>& marcas) const;
    QString textoEnVivo(int columna) const;
    int filaDeCache(int fila) const;
    EventosTabla* eventos() const;  // model row -> cached row, -1 for the insert row

    dbase::Cursor* cursor_ = nullptr;
    int escucha_ = -1;
    std::vector<ColumnaRejilla> columnas_;
    std::vector<int> indiceCampo_;  // per column: the cursor's field index
    std::vector<std::vector<std::string>> filas_;  // per visible row: per column text
    std::vector<dbase::Cursor::Bookmark> marcas_;   // per visible row: the row's bookmark
    bool soloLectura_ = false;
    EventosTabla* eventos_ = nullptr;
    std::function<void(const QString&)> avisoError_;
    std::function<QColor(const std::string&, int)> colorCelda_;
    int suspension_ = 0;
    bool pendiente_ = false;  // a change arrived while suspended, or a reload is queued
    bool modificada_ = false;
    int filaInsercion_ = -1;
    std::optional<dbase::Cursor::Bookmark> marcaAntesInsercion_;
};

class RejillaDatos : public QTableView {
    Q_OBJECT
public:
    explicit RejillaDatos(QWidget* parent = nullptr);
    ~RejillaDatos() override;

    // ---- configuration ----------------------------------------------------
    void setCursor(dbase::Cursor* cursor);
    dbase::Cursor* cursorTabla() const;
    void setColumnas(std::vector<ColumnaRejilla> columnas);
    void setAnchoColumna(const std::string& campo, int caracteres);  // <= 0 hides it
    // Leading columns that do not scroll sideways; they are only shown, the
    // current cell never rests on them.
    void setColumnasFijas(int n);
    void setLineasTitulo(int lineas);    // height of the titles in lines (1..3)
    void setTitulosCentrados(bool centrados);
    void setColores(const QColor& celdas, const QColor& titulos, const QColor& alterno = {});
    void setSoloLectura(bool soloLectura);
    void setPermiteInsertar(bool permite);  // Ins / moving down past the last row add a row
    void setPermiteBorrar(bool permite);    // Ctrl+Del deletes the row
    void setConfirmaBorrado(bool confirma); // ask "Borrar registro?" before deleting (default yes)
    void setIndicadorFila(bool visible);    // a narrow column marking the current row
    void setMenuContextual(QMenu* menu);    // its actions' shortcuts work while the grid has the focus
    // Text colour of each title, asked at every paint (e.g. red for the
    // field that gives the current order). Invalid = default.
    void setCalculaColorTitulo(std::function<QColor(const std::string& campo)> f);
    // Background of each cell, asked at every paint (field name, model row).
    // Invalid = the column's colour, else the grid's.
    void setCalculaColorCelda(std::function<QColor(const std::string& campo, int fila)> f);

    // ---- table handlers (shared with the line menu through eventos_tabla.h)
    void setNuevoRegistro(std::function<void(dbase::Cursor&)> f);
    void setOrdenCampos(std::vector<std::string> campos);  // see EventosTabla::ordenCampos
    void setAntesDeGrabar(std::function<void(dbase::Cursor&)> f);
    void setTrasGrabar(std::function<void(dbase::Cursor&)> f);
    void setCampoCambiado(std::function<void(dbase::Cursor&, const std::string&)> f);

    // How the grid asks and tells (replaceable for tests). Defaults: modal
    // boxes with "&OK" / "Cancelar" buttons; errors in an error box under
    // the program's title.
    void setPregunta(std::function<bool(const QString&)> f);
    void setAvisoError(std::function<void(const QString&)> f);

    // ---- actions ----------------------------------------------------------
    // Reloads after the window changed the cursor's order or filter, or wrote
    // rows through another cursor while suspended.
    void refresca();
    // Holds the display still during a walk over the table (nests).
    void suspende();
    void reanuda();
    // Posts the row being edited (or cancels an untouched new row). False when
    // the post was refused (the error has been shown).
    bool terminaEdicion();
    // A new row before the current one, run through the new-record handler
    // and left for the user to edit.
    void insertaFila();
    // Deletes the current row, asking first when configured to.
    void borraFila();

    ModeloTabla* modelo() const { return modelo_; }

    // The size that shows every column whole, the titles and `filas` rows,
    // in the font in use (frame and a vertical scroll bar included).
    QSize tamanoPara(int filas) const;

    // Moves to the next visible cell, and from the end of a row to the first
    // cell of the next row (what Enter does).
    void siguienteCelda();

    // Gives the focus to the next (or previous) control of the window, as
    // Ctrl+Tab (Ctrl+Shift+Tab) does from any Windows grid that takes Tab
    // for its cells; the row is finished as on any leave.
    void dejaElFoco(bool adelante);

    // Read by the titles.
    QColor colorTitulos() const;
    int lineasTitulo() const;
    bool titulosCentrados() const;
    const std::function<QColor(const std::string&)>& calculaColorTitulo() const;

signals:
    void entrada();                         // the focus came into the grid
    void filaCambiada();                    // the cursor moved to another row
    void tituloPulsado(const QString& campo);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;

private:
    struct Privado;
    std::unique_ptr<Privado> p;
    ModeloTabla* modelo_;

    void alCambiarFoco(QWidget* antes, QWidget* ahora);
    void aplicaColumnas();
    void colocaVistaFija();
    int anchoFijas() const;
    void cierraEditor();
    int primeraColumnaEditable() const;
    int primeraNoFija() const;  // the first shown column past the fixed ones; -1 when none is shown
    // `i` itself, or on a fixed column the cell of its row in `columna`
    // (the first free column when `columna` is fixed or hidden).
    QModelIndex fueraDeFijas(const QModelIndex& i, int columna = -1) const;
    bool manejaTecla(QKeyEvent* e);
    void abreMenu(const QModelIndex& en, const QPoint& global);
    bool pregunta(const QString& texto);
    void avisa(const QString& texto);
    bool contiene(const QWidget* w) const;
    void sincronizaFila();
};

}  // namespace widgets
