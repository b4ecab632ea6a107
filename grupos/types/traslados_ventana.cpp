// The types window's handlers of the moves and of the two editors: they read
// the current line of a view, run the dialog or the editor, and leave the
// work to the plain routines of traslados.h while the views hold still.
#include "grupos/servicios/aplicacion.h"
#include "grupos/servicios/estado.h"
#include "grupos/types/editipgrup2.h"
#include "grupos/types/editipos2.h"
#include "grupos/types/tipos.h"
#include "grupos/types/trasladar.h"
#include "grupos/types/traslados.h"
#include "widgets/vista_informe.h"

#include <QGuiApplication>
#include <QScreen>

#include <vector>

namespace vorazo {

using widgets::Quietas;

namespace {

QRect pantallaDe(const QWidget* w) {
    const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

void TTiposForm::BAbajoClick() {
    const auto linea = lineaActual(ODBRVTipos);
    const auto grupo = grupoSeleccionado();
    tipos::Traslados traslados(*logica_);
    const auto peticion = traslados.PreparaAbajo(linea);
    std::optional<tipos::RespuestaTraslado> respuesta;
    if (peticion) respuesta = PreguntaTraslado(this, *peticion);
    CursorEspera hourglass;
    {
        Quietas quietas{ODBRVTipos, ODBRVTipGrup, ODBRVConex};
        if (peticion && respuesta) traslados.EjecutaAbajo(*peticion, *respuesta);
        traslados.RecalculaAbajo(grupo);
    }
    muestraRejillas();
    habilitaArriba(grupo);
    ODBRVTipos->expandeTodo(false);
    ODBRVTipGrup->expandeTodo(false);
}

void TTiposForm::BArribaClick() {
    const auto linea = lineaActual(ODBRVTipGrup);
    const auto grupo = grupoSeleccionado();
    tipos::Traslados traslados(*logica_);
    const auto peticion = traslados.PreparaArriba(linea);
    std::optional<tipos::RespuestaTraslado> respuesta;
    if (peticion) respuesta = PreguntaTraslado(this, *peticion);
    CursorEspera hourglass;
    {
        Quietas quietas{ODBRVTipos, ODBRVTipGrup, ODBRVConex};
        if (peticion && respuesta) traslados.EjecutaArriba(*peticion, *respuesta);
        traslados.RecalculaArriba(grupo);
    }
    muestraRejillas();
    habilitaArriba(grupo);
    ODBRVTipos->expandeTodo(false);
    ODBRVTipGrup->expandeTodo(false);
}

void TTiposForm::ODBRVTipGrupDblClick() {
    // The group of the current line's row; a row gone since the view was
    // drawn opens nothing, no current line opens the editor all the same.
    const bool hayLinea = ODBRVTipGrup->hayFilaActual() || ODBRVTipGrup->hayEncabezadoActual();
    const auto linea = lineaActual(ODBRVTipGrup);
    dbase::Cursor* tabla = TTipGrup();
    if (hayLinea) {
        if (!linea || !tabla) return;
        if (!tabla->findKey(static_cast<double>(linea->N))) return;
    }
    const std::string grupoEditor = tabla && !tabla->isEmpty() ? tabla->getString("GRUPO") : std::string();
    const auto grupo = grupoSeleccionado();
    {
        TEdiTipGrupForm2 editor(this, logica_->dirDatos(), grupoEditor);
        // Over the upper part of this window, leaving the groups view visible.
        const QRect p = pantallaDe(this);
        const int marco = frameGeometry().height() - geometry().height();
        editor.ponColocacion(QRect(p.left() + 20, frameGeometry().top(), p.width() - 50,
                                   marco + ODBRVTipos->height() + Panel7->height()));
        EjecutaModal(editor);
    }
    CursorEspera hourglass;
    {
        Quietas quietas{ODBRVTipos, ODBRVTipGrup, ODBRVConex};
        tipos::RecalculaTrasEditarTipGrup(*logica_, grupo);
    }
    muestraRejillas();
    habilitaArriba(grupo);
    ODBRVTipGrup->expandeTodo(false);
}

void TTiposForm::ODBRVTiposDblClick() {
    // The description of the current line's row (the row the table stands on
    // when there is no line).
    lineaActual(ODBRVTipos);
    dbase::Cursor* tabla = TTipos();
    const std::string descripcion = tabla && !tabla->isEmpty() ? tabla->getString("ASIGS") : std::string();
    {
        TEdiTiposForm2 editor(this, logica_->dirDatos(), estado_.TNCSel, descripcion);
        // Over the lower part of this window, leaving the types view visible.
        const QRect p = pantallaDe(this);
        const int marco = frameGeometry().height() - geometry().height();
        editor.ponColocacion(QRect(p.left() + 20, frameGeometry().top() + marco + ODBRVTipos->height(), p.width() - 50,
                                   Panel7->height() + ODBRVTipGrup->height()));
        EjecutaModal(editor);
    }
    CursorEspera hourglass;
    {
        Quietas quietas{ODBRVTipos, ODBRVTipGrup, ODBRVConex};
        tipos::RecalculaTrasEditarTipos(*logica_);
    }
    muestraRejillas();
    ODBRVTipGrup->expandeTodo(false);
}

}  // namespace vorazo
