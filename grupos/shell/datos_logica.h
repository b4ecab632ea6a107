// The work of the data dialog (step 1): testing the format of a chosen data
// folder, converting an M2 folder, creating missing tables and opening it.
#pragma once

#include "grupos/servicios/dialogos.h"
#include "grupos/servicios/estado.h"

#include <filesystem>
#include <string>

namespace vorazo {

inline constexpr const char* kFormatoDesconocido = "Formato de datos desconocido";
inline constexpr const char* kPreguntaM2 = "Datos versión M2 ¿Transformar?";

enum class FormatoDatos { Actual, M2, Desconocido };

// Told by the field count of the folder's CURSOS: 38 current, 6 M2; any other
// count, or no CURSOS, is unknown.
FormatoDatos FormatoCarpeta(const std::filesystem::path& dir);

// "Datos [" + RutaDatos + "] " + TNCSel
std::string TituloDatos(const EstadoAsistente& estado);

// "&Seleccionar datos" once the folder `nombre` of the program folder was
// chosen. On success the folder is the open data folder (DirDatos, RutaDatos)
// with every table of the catalogue present, and the result is true. A
// refused folder leaves no data folder open and RutaDatos as it was; an error
// of the data layer does the same and is passed on.
bool SeleccionaDatos(EstadoAsistente& estado, Dialogos& dialogos, const std::string& nombre);

// After the data dialog closed with a data folder open: the extra tags of ALUM.
void TrasDialogoDatos(EstadoAsistente& estado);

}  // namespace vorazo
