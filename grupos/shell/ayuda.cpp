/*
 * Finds the help file in the program folder and hands it to the caller's opener, warning the user
 * when the file is missing or no program opens it; it also builds the out-of-memory text.
 */
#include "grupos/shell/ayuda.h"

#include "dbase/dbase.h"

namespace vorazo {

void MuestraAyuda(const std::filesystem::path& dirPrograma, Dialogos& dialogos,
                  const std::function<bool(const std::filesystem::path&)>& abre) {
    const auto fichero = dbase::findFile(dirPrograma, kFicheroAyuda);
    if (!fichero) {
        dialogos.atencion("No se encuentra el fichero de ayuda " + (dirPrograma / kFicheroAyuda).string() + ".");
        return;
    }
    if (!abre(*fichero))
        dialogos.atencion("No se puede abrir el fichero de ayuda " + fichero->string() +
                          ": no hay ningún programa para mostrarlo.");
}

// A null place gives the bare prefix, trailing space included.
std::string TextoMemInsuf(const char* lugar) { return std::string("MEMORIA INSUFICIENTE ") + (lugar ? lugar : ""); }

}  // namespace vorazo
