// The Spanish texts of the data grids and their dialogs, kept in one place so
// that every grid of both programs asks the same questions in the same words.
#pragma once

namespace widgets::textos {

inline constexpr const char* BorrarRegistro = "Borrar registro?";
// Two blanks after "los", as the users have always seen it.
inline constexpr const char* DesecharCambios = "¿Desechar los  cambios en el Registro?";
inline constexpr const char* BotonOK = "&OK";
inline constexpr const char* BotonCancelar = "Cancelar";
inline constexpr const char* TituloError = "Error";
inline constexpr const char* TituloAtencion = "Atención";

}  // namespace widgets::textos
