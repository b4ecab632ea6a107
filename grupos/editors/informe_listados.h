// The two student listings laid out as reports: the plain one (one block,
// column titles in the title band) and the one split by groups (a page per
// group, with the group's header on each of its pages).
#pragma once

#include "grupos/editors/informe.h"
#include "grupos/editors/listados_logica.h"

namespace vorazo {

informe::Informe InformeListadoSimple(const DatosListado& datos);
informe::Informe InformeListadoPorGrupos(const DatosListado& datos);

// The one that fits the data: split when it was read by groups.
informe::Informe InformeListado(const DatosListado& datos);

}  // namespace vorazo
