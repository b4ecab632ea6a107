/*
 * Rebuilds GRUPOS by deleting its rows, then walking TIPGRUP in TNCG order and appending one row
 * for each new TNCG whose TNC is found in CURSOS, taking that course's fields.
 */
#include "grupos/servicios/regenera_grupos.h"

#include "dbase/dbase.h"
#include "grupos/servicios/recorre.h"

#include <string>
#include <unordered_set>

namespace vorazo {

void RegeneraGrupos(const std::filesystem::path& dirDatos) {
    dbase::Cursor tipgrup(dirDatos, "TIPGRUP");
    tipgrup.setTag("TNCG");

    dbase::Cursor grupos(dirDatos, "GRUPOS");
    grupos.setTag("TNCG");
    grupos.first();
    // Returning to first() after each remove keeps the cursor on a live row until none are left.
    while (!grupos.isEmpty()) {
        grupos.remove();
        grupos.first();
    }

    dbase::Cursor cursos(dirDatos, "CURSOS");
    cursos.setTag("TNC");

    // GRUPOS starts empty, so "already listed" means appended in this rebuild.
    std::unordered_set<std::string> listados;
    int contador = 0;
    recorre(tipgrup, [&] {
        const std::string tncg = tipgrup.getString("TNCG");
        if (listados.count(tncg)) return;
        const std::string tnc = tipgrup.getString("TNC");
        // A successful findKey on the TNC tag leaves cursos on that course, which the getString
        // calls below read.
        if (!cursos.findKey(tnc)) return;  // course no longer in the list: its groups are left out
        const std::string grupo = tipgrup.getString("GRUPO");
        grupos.append();
        // contador counts only appended rows, so skipped subtypes leave no gaps: three subtypes,
        // the second without a course, give N 1 and 2.
        grupos.setInt("N", contador + 1);
        grupos.setString("ABREV", cursos.getString("ABREV") + grupo);
        grupos.setString("TURNO", cursos.getString("TURNO"));
        grupos.setString("NIVEL", cursos.getString("NIVEL"));
        grupos.setString("CURSO", cursos.getString("CURSO"));
        grupos.setString("GRUPO", grupo);
        grupos.setString("TNC", tnc);
        grupos.setString("TNCG", tncg);
        grupos.post();
        listados.insert(grupos.getString("TNCG"));
        ++contador;
    });
}

}  // namespace vorazo
