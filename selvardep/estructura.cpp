/*
 * Builds the field layouts of the department's four tables and creates them, empty, in a folder.
 * Each def function returns a TableDef made of a field list (character fields with their width,
 * and small integers) and an index list pairing an index name with its key field; the department
 * table has no index. CUAD1 and CUAD2 are 200 characters wide, the amount the preference grid
 * stores in each.
 */
#include "selvardep/estructura.h"

#include "selvardep/tablas.h"

namespace selvardep {

using dbase::charField;
using dbase::smallIntField;

dbase::TableDef defDepart() {
    return {{charField("DEPART", 40), smallIntField("NDIAS"), smallIntField("NHORAS"), smallIntField("USARMH")}, {}};
}

dbase::TableDef defProfes() {
    return {{charField("ABREV", 6), charField("NOMBRE", 45), smallIntField("THORAS"), charField("CUAD1", 200),
             charField("CUAD2", 200)},
            {{"ABREV", "ABREV"}}};
}

dbase::TableDef defAsigDeProf() {
    return {{charField("ASIGTEXT", 45), smallIntField(kNGruposProf), smallIntField("THORASPROF"), charField("PROF", 6)},
            {{"ASIGTEXT", "ASIGTEXT"}}};
}

dbase::TableDef defAsigDepart() {
    return {{charField("ASIGTEXT", 45), smallIntField("NGRUPOS"), smallIntField(kNGruposUsados), smallIntField("NHORAS"),
             smallIntField("THORAS")},
            {{"ASIGTEXT", "ASIGTEXT"}}};
}

void creaTablasDepartamento(const std::filesystem::path& dir) {
    // Base names without the extension: the engine adds ".dbf".
    dbase::createTable(dir, "Depart", defDepart());
    dbase::createTable(dir, "Profe", defProfes());
    dbase::createTable(dir, "AsigDeProf", defAsigDeProf());
    dbase::createTable(dir, "asigdepart", defAsigDepart());
}

}  // namespace selvardep
