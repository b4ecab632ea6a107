/*
 * Builds the table layouts of a data folder once (fields and index tags of twelve tables), finds a
 * layout by its file base name, and brings a folder's files in line with the layouts. CreaTablas
 * works in three passes: it first decides for each table whether to create it, index it again or
 * leave it, then locks every table to be replaced and opens every table to be indexed again for
 * exclusive use, and only then creates tables or adds missing tags, in catalogue order.
 * AnadeIndicesAlum and BorraTablaSiEsta each act on a single table.
 */
#include "grupos/servicios/catalogo.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

namespace vorazo {

using dbase::charField;
using dbase::floatField;
using dbase::logicalField;
using dbase::memoField;
using dbase::smallIntField;
using dbase::TagDef;

namespace {

// The tag takes its field's name and is keyed on that field alone; `descendente` gives the
// descending order used for counts such as CONTADOR and NALUM.
TagDef tag(const std::string& campo, bool descendente = false) { return TagDef{campo, campo, descendente}; }

// Appends NMAXAL1 to NMAXAL30, 30 small integer fields, at the end of the fields so far. Both
// cursos and asigcur call it, so these columns have the same names in both tables.
void anadeCapacidades(std::vector<dbase::FieldDef>& campos) {
    for (int n = 1; n <= 30; ++n) campos.push_back(smallIntField("NMAXAL" + std::to_string(n)));
}

// The order of the push_back calls is the creation order that catalogo() exposes. A fourth member
// set to true marks a working table (tipos2, tipgrup2, conex), which CreaTablas creates again,
// empty, on every call.
std::vector<TablaCatalogo> construyeCatalogo() {
    std::vector<TablaCatalogo> t;

    // This is the only table whose creation name differs from its base name: it is created as
    // "NomAsg" and looked for on disk as "nomasg".
    t.push_back({"nomasg", "NomAsg",
                 {{smallIntField("N"), charField("ABREV", 4), charField("ABREV8", 8), charField("NOMBRE", 40)},
                  {tag("N"), tag("ABREV")}}});

    {
        dbase::TableDef d;
        d.fields = {smallIntField("N"),      charField("ABREV", 3), charField("TURNO", 1),
                    charField("NIVEL", 5),   charField("CURSO", 3), charField("TNC", 9),
                    smallIntField("NGRUP"), smallIntField("MAXALUM")};
        // The capacity fields follow MAXALUM, giving cursos 8 + 30 = 38 fields.
        anadeCapacidades(d.fields);
        d.tags = {tag("N"), tag("TNC"), tag("ABREV")};
        t.push_back({"cursos", "cursos", d});
    }

    t.push_back({"grupos", "grupos",
                 {{smallIntField("N"), charField("ABREV", 4), charField("TURNO", 1), charField("NIVEL", 5),
                   charField("CURSO", 3), charField("GRUPO", 1), charField("TNC", 9), charField("TNCG", 11)},
                  {tag("N"), tag("TNC"), tag("TNCG")}}});

    t.push_back({"prof", "prof",
                 {{smallIntField("N"), charField("ABREV", 4), charField("NOMBRE", 40), charField("DEPART", 40)},
                  {tag("N"), tag("ABREV")}}});

    t.push_back({"aulas", "aulas",
                 {{smallIntField("N"), charField("ABREV", 4), charField("NOMBRE", 40), charField("EDIFICIO", 1)},
                  {tag("N"), tag("ABREV")}}});

    {
        dbase::TableDef d;
        d.fields = {smallIntField("N"),       charField("TNC", 9),      charField("ASIG", 4),
                    floatField("HORAS"),      logicalField("CUENTA"),   logicalField("MOSTRAR"),
                    smallIntField("CONTADOR"), smallIntField("NDIV"),   smallIntField("MAXALUM"),
                    smallIntField("NPROF"),   smallIntField("BLOPT"),   smallIntField("NASALUM"),
                    smallIntField("TIPO")};
        anadeCapacidades(d.fields);
        d.tags = {tag("N"), tag("TNC"), tag("ASIG"), tag("CONTADOR", true)};
        t.push_back({"asigcur", "asigcur", d});
    }

    {
        dbase::TableDef d;
        d.fields = {smallIntField("N"),    charField("EXPED", 20), charField("NOMBRE", 50),
                    charField("GRUPO", 2), charField("TNC", 9),    charField("OPCION", 1),
                    logicalField("REPITE"), logicalField("ANULAR")};
        // The slots interleave as ASIG1, DIV1, ASIG2, DIV2 and so on: 8 + 40 = 48 fields in alum.
        for (int n = 1; n <= 20; ++n) {
            d.fields.push_back(charField("ASIG" + std::to_string(n), 4));
            d.fields.push_back(charField("DIV" + std::to_string(n), 1));
        }
        d.tags = {tag("N"), tag("EXPED"), tag("NOMBRE"), tag("TNC")};
        t.push_back({"alum", "alum", d});
    }

    // Each call returns a fresh vector, so tipos and tipos2 begin with the same five fields and
    // then grow apart.
    auto camposTipos = [] {
        return std::vector<dbase::FieldDef>{smallIntField("N"), smallIntField("NALUM"), charField("TNC", 9),
                                            charField("OPCION", 1), logicalField("REPITE")};
    };
    auto asigs = [](std::vector<dbase::FieldDef>& campos) {
        for (int n = 1; n <= 20; ++n) campos.push_back(charField("ASIG" + std::to_string(n), 4));
    };

    {
        dbase::TableDef d;
        d.fields = camposTipos();
        asigs(d.fields);
        d.tags = {tag("N"), tag("TNC"), tag("NALUM", true)};
        t.push_back({"tipos", "tipos", d});
    }
    {
        dbase::TableDef d;
        d.fields = camposTipos();
        // In tipos2 the four 254-character fields and SELEC come between the common fields and
        // ASIG1..ASIG20, making 5 + 4 + 1 + 20 = 30 fields.
        for (const char* c : {"ASIGS", "ASIGSCOL", "ASIGSCU", "ASIGSCUCOL"}) d.fields.push_back(charField(c, 254));
        d.fields.push_back(logicalField("SELEC"));
        asigs(d.fields);
        d.tags = {tag("N"), tag("TNC"), tag("NALUM", true)};
        t.push_back({"tipos2", "tipos2", d, true});
    }

    auto primerosTipGrup = [] {
        return std::vector<dbase::FieldDef>{smallIntField("N"),     smallIntField("NALUM"), charField("TNC", 9),
                                            charField("TNCG", 11),  charField("GRUPO", 2),  charField("OPCION", 1),
                                            logicalField("REPITE")};
    };
    // Each slot adds three fields, ASIGn, DIVn and CONn, so the 20 slots add 60 fields; tipgrup
    // has 7 + 60 = 67.
    auto ranuras = [](std::vector<dbase::FieldDef>& campos) {
        for (int n = 1; n <= 20; ++n) {
            campos.push_back(charField("ASIG" + std::to_string(n), 4));
            campos.push_back(charField("DIV" + std::to_string(n), 1));
            campos.push_back(charField("CON" + std::to_string(n), 3));
        }
    };
    {
        dbase::TableDef d;
        d.fields = primerosTipGrup();
        ranuras(d.fields);
        d.tags = {tag("N"), tag("TNC"), tag("TNCG"), tag("NALUM", true)};
        t.push_back({"tipgrup", "tipgrup", d});
    }
    {
        dbase::TableDef d;
        d.fields = primerosTipGrup();
        // The four memo fields go between the seven leading fields and the slots, so tipgrup2's
        // slot fields sit four positions later than in tipgrup.
        for (const char* c : {"ASIGSDCM", "ASIGSDCM1", "ASIGSDCM2", "ASIGSDCM3"}) d.fields.push_back(memoField(c));
        ranuras(d.fields);
        d.tags = {tag("N"), tag("TNC"), tag("TNCG"), tag("NALUM", true)};
        t.push_back({"tipgrup2", "tipgrup2", d, true});
    }

    // conex has no N field and no N tag, unlike every other table here.
    t.push_back({"conex", "conex",
                 {{charField("TNC", 9), charField("TNCCON", 12), charField("CON", 3), charField("GRUPO", 2),
                   charField("ASIGDIV", 6), smallIntField("NALUM1"), smallIntField("NALUM2"), smallIntField("NCON")},
                  {tag("TNC"), tag("TNCCON")}},
                 true});
    return t;
}

}  // namespace

const std::vector<TablaCatalogo>& catalogo() {
    // Built on the first call only; the returned reference stays valid for the rest of the run.
    static const std::vector<TablaCatalogo> c = construyeCatalogo();
    return c;
}

const TablaCatalogo& tablaCatalogo(const std::string& base) {
    for (const auto& t : catalogo())
        if (t.base == base) return t;
    // The base name must match exactly, letter case included; an unknown name throws
    // std::out_of_range rather than returning anything.
    throw std::out_of_range("tabla desconocida: " + base);
}

void CreaTablas(const std::filesystem::path& dirDatos) {
    enum class Accion { Nada, Crea, Reindexa };
    std::vector<Accion> acciones;
    std::vector<std::string> reemplazadas;
    // This first pass only looks for files; nothing is opened or changed yet.
    for (const auto& t : catalogo()) {
        const bool dbf = dbase::findFile(dirDatos, t.base + ".dbf").has_value();
        const bool mdx = dbase::findFile(dirDatos, t.base + ".mdx").has_value();
        Accion a = Accion::Nada;
        // A working table is always created, and so is any table without a .dbf, whatever its
        // .mdx. For example, cursos with a .dbf but no .mdx is indexed again, while tipos2 with
        // both files is created again and goes into `reemplazadas`.
        if (t.trabajo || !dbf) a = Accion::Crea;
        else if (!mdx) a = Accion::Reindexa;  // the rows are kept; only the index is made again
        acciones.push_back(a);
        // Only tables whose .dbf already exists are locked; a table that is created from nothing
        // has no files to lock.
        if (a == Accion::Crea && dbf) reemplazadas.push_back(t.base);
    }
    // Every table to be replaced is locked, and every table to be indexed
    // again is opened for exclusive use, before anything changes: one that
    // another program holds open stops the whole call with nothing touched.
    dbase::TableLock bloqueo(dirDatos, reemplazadas);
    // Indexed by catalogue position, so the third pass finds each table's cursor at the same
    // index; the entries of tables that are not indexed again stay null.
    std::vector<std::unique_ptr<dbase::Cursor>> reindexadas(catalogo().size());
    for (std::size_t i = 0; i < catalogo().size(); ++i) {
        if (acciones[i] != Accion::Reindexa) continue;
        dbase::checkTable(dirDatos, catalogo()[i].base);
        reindexadas[i] = std::make_unique<dbase::Cursor>(dirDatos, catalogo()[i].base, dbase::OpenMode::Exclusive);
    }
    for (std::size_t i = 0; i < catalogo().size(); ++i) {
        const auto& t = catalogo()[i];
        if (acciones[i] == Accion::Crea) {
            dbase::createTable(dirDatos, t.nombre, t.def);
        } else if (acciones[i] == Accion::Reindexa) {
            dbase::Cursor& c = *reindexadas[i];
            // Tags already in the file are kept. Only the catalogue's tags whose exact names are
            // absent from the file are added, built from the rows the table already holds.
            const auto tiene = c.tagNames();
            for (const auto& tag : t.def.tags)
                if (std::find(tiene.begin(), tiene.end(), tag.name) == tiene.end()) c.addTag(tag);
            // Each exclusive cursor closes as soon as its tags are made; any others still open
            // close when the vector goes out of scope.
            reindexadas[i].reset();
        }
    }
}

void AnadeIndicesAlum(const std::filesystem::path& dirDatos) {
    dbase::Cursor alum(dirDatos, "Alum", dbase::OpenMode::Exclusive);
    auto nombres = alum.tagNames();
    // Tag names are compared without regard to letter case, as the index file does.
    auto tiene = [&](const std::string& n) {
        for (const auto& x : nombres) {
            if (x.size() != n.size()) continue;
            bool igual = true;
            for (std::size_t i = 0; i < x.size() && igual; ++i)
                igual = std::toupper(static_cast<unsigned char>(x[i])) == static_cast<unsigned char>(n[i]);
            if (igual) return true;
        }
        return false;
    };
    if (!tiene("GRUPO")) alum.addTag(TagDef{"GRUPO", "GRUPO", false});
    if (!tiene("OPCION")) alum.addTag(TagDef{"OPCION", "OPCION", false});
}

void BorraTablaSiEsta(const std::filesystem::path& dir, const std::string& nombre) {
    // A lone .mdx is enough for deleteTable to be called, so an index left without its .dbf is
    // removed too.
    if (dbase::findFile(dir, nombre + ".dbf") || dbase::findFile(dir, nombre + ".mdx")) dbase::deleteTable(dir, nombre);
}

}  // namespace vorazo
