// "Salvar datos &como": the open data folder copied into another folder of
// the program folder, which then becomes the open data folder.
#pragma once

#include "grupos/servicios/dialogos.h"
#include "grupos/servicios/estado.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vorazo {

inline constexpr const char* kTituloSalvar = "Alojar los datos en carpeta ...";
inline constexpr const char* kEtiquetaSalvar = "Nombre de la carpeta:";
inline constexpr const char* kPropuestaSalvar = "Nuevos datos";
inline constexpr const char* kAvisoSinNombre = "Debe escribir un nombre para la carpeta.";
inline constexpr const char* kPreguntaCarpetaExiste = "Esta carpeta ya existe ¿Continuar?";

// Copies the tables of `origen` (every .dbf, .mdx and .dbt file, any letter
// case) into `destino`, byte for byte. A file of the same name in `destino`
// is replaced whatever the letter case of its name there. Returns the names
// that could not be copied.
// The base names (lower case) of the tables whose files CopiaTablas copies.
std::vector<std::string> TablasCopiadas(const std::filesystem::path& origen);

std::vector<std::string> CopiaTablas(const std::filesystem::path& origen, const std::filesystem::path& destino);

struct PasosSalvar {
    std::function<void()> cierraPaso;   // leave the current step (its closing handler runs); throws if it stays
    std::function<void()> muestraPaso;  // enter the current step again
    std::function<void(const std::string&)> ponTitulo;  // the main window's caption
};

// The whole command. True when the data moved to the new folder; the main
// window's caption then becomes TituloSalvado(estado) before the step is
// entered again.
bool SalvarDatosComo(EstadoAsistente& estado, Dialogos& dialogos, const PasosSalvar& pasos);

// "Datos [" + RutaDatos + "] " + CursoSel
std::string TituloSalvado(const EstadoAsistente& estado);

// The main window's caption: the open data folder (and the selected course),
// as TituloSalvado gives it; the program's title while no folder is open.
std::string TituloPrincipal(const EstadoAsistente& estado);

}  // namespace vorazo
