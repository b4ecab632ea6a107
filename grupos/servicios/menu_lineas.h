// The line menu of the list grids ("&Insertar línea", "&Suprimir línea",
// "&Recuperar línea") and its deposit table "Deposito.dbf", which keeps the
// last deleted line so that it can be brought back, also in another place of
// the same list or in another list of the same layout.
#pragma once

#include "grupos/servicios/dialogos.h"
#include "grupos/servicios/estado.h"

class QMenu;
class QWidget;

namespace dbase {
class Cursor;
}
namespace widgets {
class RejillaDatos;
}

namespace vorazo {

// Builds PopupMenu1, acting on estado.TablaActual. Its actions carry the
// shortcuts Ins, Ctrl+S and Ctrl+R, active in the grids the menu is given to
// (EnlazaRejillaLista).
QMenu* CreaMenuLineas(QWidget* owner, EstadoAsistente& estado, Dialogos& dialogos);

// Wires a list window's grid to the line menu: the menu becomes its context
// menu, the grid's focus makes its table TablaActual, and TablaActual is
// cleared when the grid is destroyed (with its window).
void EnlazaRejillaLista(widgets::RejillaDatos* rejilla, EstadoAsistente& estado, QMenu* menu);

// Clears TablaActual when it is `tabla`; windows that free a list table
// without a grid tied by EnlazaRejillaLista call it before freeing it.
void SueltaTablaActual(EstadoAsistente& estado, const dbase::Cursor* tabla);

// ---- the work of the three items, without windows --------------------------
// Each one first finishes the row being edited in TablaActual (posted, or
// cancelled when it is a new row left untouched) and does nothing while
// TablaActual is empty or that post is refused.

// NGuardado := N of the current row (0 when the table is empty), then a new
// row at the cursor, numbered by the table's new-record handler; in the grid
// showing the table when there is one.
void InsertarLinea(EstadoAsistente& estado);

enum class ResultadoSupresion { SinTabla, TablaVacia, Suprimida, NuevaDescartada };
// Copies the current row into a freshly made deposit table alike to
// TablaActual, then deletes the row (no question asked). TablaVacia means the
// menu must disable "&Recuperar línea"; Suprimida, enable it. On a line being
// inserted it only drops that line (NuevaDescartada), as it is not stored yet.
ResultadoSupresion SuprimirLinea(EstadoAsistente& estado);

// Inserts the deposited line again at the cursor, numbered with N of the
// current row. Does nothing (false) before any deletion of the run, when the
// deposit belongs to another data folder, or when it is not alike to
// TablaActual. The deposit keeps its line.
bool RecuperarLinea(EstadoAsistente& estado);

// Re-creates "Deposito.dbf" in TablaActual's folder alike to TablaActual,
// empty, and opens it in estado.TablaDeposito.
void PreparaDeposito(EstadoAsistente& estado);

// True when the two tables are not alike: another number of fields, or at
// some position a field of another kind or size.
bool DepositoDistinto(const dbase::Cursor& tabla, const dbase::Cursor& deposito);

}  // namespace vorazo
