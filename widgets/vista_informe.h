// The grouped report view: the rows of a table cursor under collapsible group
// headings, one heading per distinct value of a grouping field, with the sum
// of a numeric field on each heading. A view has several named layouts
// (grouping field, columns, total) switched by a combo box (ComboVistas).
//
// The rows stay in the engine; the model keeps a copy of the rows, grouped
// and sorted, and rebuilds it when the table changes (once, after the event
// that changed it) or when the window asks (refresca, or the end of an
// update). Columns whose field the table lacks are calculated: a callback
// gets each row with the cursor on it and fills their values.
//
// The view keeps the cursor on the row the user is on; on a heading, on the
// heading's first row (the row "attached" to the heading), so that whoever
// reads the cursor reads a row of the group the user chose.
//
// Lifetime: the cursor is not owned; take it away with setCursor(nullptr)
// before destroying or replacing it.
//
// Typical use in a window:
//   vista = new widgets::VistaInforme(this);
//   vista->setVistas({{"simple", "Simple", "ASIGSCU", {{"ASIGS", 531, "Asignaturas",
//                      widgets::OrdenColumna::SoloDescendente}, ...}, "NALUM"}, ...});
//   vista->setCursor(tabla);
//   combo->setVista(vista);
//   connect(vista, &widgets::VistaInforme::ratonSoltado, ...);
#pragma once

#include "dbase/dbase.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QString>
#include <QTreeView>

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace widgets {

// The system's fixed-pitch font, 12 pixels high: the font in which the
// fixed-column strings of the report views and their grids line up.
QFont letraTerminal();

// Which way a click on a column's title may sort by that column.
enum class OrdenColumna {
    Ninguno,           // the title does not sort
    SoloAscendente,
    SoloDescendente,
    Ambos,             // each click turns the direction (ascending first)
};

struct ColumnaInforme {
    std::string campo;  // a field of the table, or a calculated field
    int ancho = 80;     // pixels
    QString titulo;
    OrdenColumna orden = OrdenColumna::Ninguno;
};

// One layout of a view.
struct VistaDefinida {
    std::string nombre;          // the name the program uses ("simple", "C_1")
    QString titulo;              // the name the user sees ("Simple")
    std::string campoGrupo;      // rows with equal values share a heading
    std::vector<ColumnaInforme> columnas;
    std::string campoTotal;      // numeric field summed on each heading; empty = no total
};

// The values of a row's calculated fields, by field name.
using CamposCalculados = std::map<std::string, std::string>;
// Called once per row with the cursor on the row (do not move it).
using CalculaCampos = std::function<void(const dbase::Cursor& fila, CamposCalculados& valores)>;

class ModeloInforme : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ModeloInforme(QObject* parent = nullptr);
    ~ModeloInforme() override;

    void setCursor(dbase::Cursor* cursor);  // nullptr: empty model
    dbase::Cursor* cursor() const { return cursor_; }
    void setVista(const VistaDefinida& vista);
    const VistaDefinida& vista() const { return vista_; }
    void setCalculaCampos(CalculaCampos f);

    // Rebuilds the groups from the table now.
    void recarga();
    // While suspended, changes of the table are only noted; reanuda() rebuilds once.
    void suspende();
    void reanuda();
    bool suspendido() const { return suspension_ > 0; }

    // Sorts the rows inside each heading by a column (-1: the table's order).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int columnaOrden() const { return columnaOrden_; }
    Qt::SortOrder sentidoOrden() const { return sentidoOrden_; }

    // Structure. Headings are the top-level items, in ascending order of their
    // value; rows are their children.
    int numGrupos() const { return static_cast<int>(grupos_.size()); }
    bool esEncabezado(const QModelIndex& i) const { return i.isValid() && i.internalId() == 0; }
    const std::string& claveGrupo(int grupo) const { return grupos_.at(static_cast<std::size_t>(grupo)).clave; }
    double totalGrupo(int grupo) const { return grupos_.at(static_cast<std::size_t>(grupo)).total; }
    int numFilas(int grupo) const { return static_cast<int>(grupos_.at(static_cast<std::size_t>(grupo)).filas.size()); }
    // The row's bookmark in the cursor; for a heading, that of its first row.
    std::optional<dbase::Cursor::Bookmark> marca(const QModelIndex& i) const;
    // The group value of a heading or of a row.
    std::optional<std::string> clave(const QModelIndex& i) const;
    QModelIndex indiceDeMarca(dbase::Cursor::Bookmark b) const;  // column 0
    QModelIndex indiceDeGrupo(const std::string& clave) const;
    // The text shown for a field of a row (for the tests and the window).
    std::string valor(const QModelIndex& fila, const std::string& campo) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setColores(const QColor& encabezados, const QColor& filas);

signals:
    // The copy was rebuilt from the table.
    void recargado();

private:
    struct Fila {
        dbase::Cursor::Bookmark marca = 0;
        std::size_t posicion = 0;          // in the cursor's order
        std::vector<std::string> valores;  // per column
    };
    struct Grupo {
        std::string clave;
        double total = 0;
        std::vector<Fila> filas;
    };
    void alCambiarTabla();
    bool leeGrupos(std::vector<Grupo>& grupos) const;
    void ordenaFilas(std::vector<Grupo>& grupos) const;
    bool columnaNumerica(int columna) const;
    int columnaTotal() const;
    int columnaEncabezado() const;

    dbase::Cursor* cursor_ = nullptr;
    int escucha_ = -1;
    VistaDefinida vista_;
    CalculaCampos calcula_;
    std::vector<Grupo> grupos_;
    int suspension_ = 0;
    bool pendiente_ = false;
    int columnaOrden_ = -1;
    Qt::SortOrder sentidoOrden_ = Qt::AscendingOrder;
    QColor colorEncabezados_, colorFilas_;
};

class VistaInforme : public QTreeView {
    Q_OBJECT
public:
    explicit VistaInforme(QWidget* parent = nullptr);
    ~VistaInforme() override;

    // ---- configuration ----------------------------------------------------
    void setCursor(dbase::Cursor* cursor);
    dbase::Cursor* cursorTabla() const { return modelo_->cursor(); }
    // The layouts; the first is shown until another is chosen.
    void setVistas(std::vector<VistaDefinida> vistas);
    const std::vector<VistaDefinida>& vistas() const { return vistas_; }
    // Shows the layout of that name; false when there is none.
    bool setVistaActiva(const std::string& nombre);
    const std::string& vistaActiva() const { return activa_; }
    void setCalculaCampos(CalculaCampos f) { modelo_->setCalculaCampos(std::move(f)); }
    void setColores(const QColor& encabezados, const QColor& filas);
    // Called by enumeraSeleccionadas() for each selected row.
    void setAlEnumerar(std::function<void(dbase::Cursor&)> f) { alEnumerar_ = std::move(f); }

    // ---- actions ----------------------------------------------------------
    // BeginUpdate / EndUpdate: the view holds still in between; the end
    // rebuilds it from the table once. They nest.
    void comienzaActualizacion();
    void terminaActualizacion();
    // Rebuilds from the table now (a begin and end of an update).
    void refresca();
    // true: every heading open; false: every heading closed, one line per group.
    void expandeTodo(bool expandir);
    // A click on the title of `columna`, as the user does it.
    void pulsaTitulo(int columna);

    // ---- what the user chose ---------------------------------------------
    bool hayFilaActual() const;        // the current item is a row
    bool hayEncabezadoActual() const;  // the current item is a heading
    // The group value of the current row or heading.
    std::optional<std::string> grupoActual() const;
    // The rows selected, each once, in the order shown: those selected
    // themselves and every row under a selected heading.
    std::vector<dbase::Cursor::Bookmark> marcasSeleccionadas() const;
    // Calls `f` (or the handler of setAlEnumerar) for each selected row with
    // the cursor on it. The rows may be edited and posted; the view is rebuilt
    // once at the end. Returns the number of rows visited.
    int enumeraSeleccionadas();
    int enumeraSeleccionadas(const std::function<void(dbase::Cursor&)>& f);
    // Makes a row (or the heading of a group) current, as a click does.
    bool irAMarca(dbase::Cursor::Bookmark b);
    bool irAGrupo(const std::string& clave);

    ModeloInforme* modelo() const { return modelo_; }

signals:
    void dobleClic();
    void entrada();       // the focus came into the view
    void ratonSoltado();  // a mouse button was released over the view
    void teclaSoltada();  // a key was released in the view
    void vistaCambiada(const QString& nombre);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    // Follows the current row up and down only: the wide text columns would
    // otherwise push the narrow ones out of sight at every click.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    void aplicaVista();
    void guardaEstado();
    void restauraEstado();
    void ponCursorEn(const QModelIndex& i);

    ModeloInforme* modelo_;
    std::vector<VistaDefinida> vistas_;
    std::string activa_;
    std::function<void(dbase::Cursor&)> alEnumerar_;
    // Kept across a rebuild: which headings were open and the current row.
    std::vector<std::string> abiertos_;
    std::optional<dbase::Cursor::Bookmark> marcaActual_;
    std::optional<std::string> grupoActualGuardado_;
    bool filaGuardada_ = false;
    bool olvidaEstado_ = false;  // a new cursor: nothing to keep
    bool ajustandoSeleccion_ = false;
    bool moviendoCursor_ = false;
};

// The combo box of a view's layouts. With recientes(n) > 0 the n layouts
// chosen last stand at the top of its list, the last one first; the others
// follow in their own order.
// Views held still while the work rewrites their tables' rows: each reads
// its table once when this ends, also when the work fails.
class Quietas {
public:
    explicit Quietas(std::initializer_list<VistaInforme*> vistas) : vistas_(vistas) {
        for (auto* v : vistas_) v->comienzaActualizacion();
    }
    ~Quietas() {
        for (auto* v : vistas_) v->terminaActualizacion();
    }
    Quietas(const Quietas&) = delete;
    Quietas& operator=(const Quietas&) = delete;

private:
    std::vector<VistaInforme*> vistas_;
};

class ComboVistas : public QComboBox {
    Q_OBJECT
public:
    explicit ComboVistas(QWidget* parent = nullptr);
    void setVista(VistaInforme* vista);
    void setRecientes(int n);
    int recientes() const { return recientes_; }
    // The layout names in the order the list shows them.
    std::vector<std::string> orden() const;

private:
    void rellena();
    void alElegir(int indice);
    void anotaUso(const std::string& nombre);

    VistaInforme* vista_ = nullptr;
    int recientes_ = 0;
    std::vector<std::string> usadas_;  // last used first
    bool rellenando_ = false;
};

}  // namespace widgets
