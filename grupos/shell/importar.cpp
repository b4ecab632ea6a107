/*
 * Builds a data folder from the exchange tables. ImportarDatos asks for a name, turns it into a
 * path inside the program folder with CarpetaDentroDe, and checks that the exchange folder exists.
 * It then calls ImportaCarpeta under the hourglass. ImportaCarpeta first validates every exchange
 * table through tablasLeidas and compruebaTabla, then locks the old folder's tables and lets
 * ReemplazaCarpeta run CreaTablas, ImportaTablas and CapacidadesIniciales on the path it hands
 * over. The assistant state moves to the new folder only after all of this has returned without
 * throwing.
 */
#include "grupos/shell/importar.h"

#include "dbase/dbase.h"
#include "grupos/shell/capacidades.h"
#include "grupos/shell/carpetas.h"
#include "grupos/servicios/catalogo.h"
#include "grupos/servicios/aplicacion.h"
#include "grupos/shell/importar_comun.h"
#include "grupos/shell/intercambio.h"
#include "grupos/servicios/reemplazo.h"

#include <QString>

#include <cstdint>
#include <iterator>
#include <utility>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace vorazo {

namespace fs = std::filesystem;
using intercambio::abreIntercambio;
using intercambio::clave;
using intercambio::recorre;

namespace {

// The entry of `base` that is `parte` when letter case is ignored, or `parte`
// itself when there is none.
fs::path entradaSinMayusculas(const fs::path& base, const std::string& parte) {
    // The error_code overloads keep a filesystem failure from throwing: any failure falls through
    // to the plain `base / parte`.
    std::error_code ec;
    // An entry with exactly this spelling wins without a directory scan.
    if (fs::exists(base / parte, ec)) return base / parte;
    // When `base` itself is not an existing folder, there is nothing to scan, so this part and
    // every later one keep the spelling as typed.
    if (!fs::is_directory(base, ec)) return base / parte;
    const QString buscada = QString::fromStdString(parte);
    // The loop stops on the first iteration error, because increment sets `ec`.
    for (fs::directory_iterator it(base, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nombre = it->path().filename().string();
        // The first case-insensitive match in directory order is taken when several entries differ
        // only by case.
        if (QString::fromStdString(nombre).compare(buscada, Qt::CaseInsensitive) == 0) return it->path();
    }
    return base / parte;
}

// The data-folder files that an import replaces (the memo file of TIPGRUP2
// comes new with its table).
const char* const kFicherosImportados[] = {
    "NOMASG.DBF", "NOMASG.MDX", "ASIGCUR.DBF", "ASIGCUR.MDX", "CURSOS.DBF",  "CURSOS.MDX",
    "GRUPOS.DBF", "GRUPOS.MDX", "PROF.DBF",    "PROF.MDX",    "AULAS.DBF",   "AULAS.MDX",
    "ALUM.DBF",   "ALUM.MDX",   "TIPOS.DBF",   "TIPOS.MDX",   "TIPOS2.DBF",  "TIPOS2.MDX",
    "TIPGRUP.DBF", "TIPGRUP.MDX", "TIPGRUP2.DBF", "TIPGRUP2.MDX", "CONEX.DBF", "CONEX.MDX",
    "TIPGRUP2.DBT"};

// The kind of value the import reads from a field; compruebaTabla accepts a set of dbase field
// types for each kind.
enum class Clase { Texto, Numero, Logico };

// `requerida` false marks a table (grupt, aulat) that may be absent; CompruebaIntercambio then
// skips it.
struct TablaLeida {
    const char* nombre;
    bool requerida;
    std::vector<std::pair<std::string, Clase>> campos;
};

// The exchange tables as the import reads them.
const std::vector<TablaLeida>& tablasLeidas() {
    // Built once, on the first call, and shared by every later check.
    static const std::vector<TablaLeida> t = [] {
        auto textos = [](std::initializer_list<const char*> nombres) {
            std::vector<std::pair<std::string, Clase>> v;
            for (const char* n : nombres) v.emplace_back(n, Clase::Texto);
            return v;
        };
        std::vector<TablaLeida> r;
        r.push_back({"AsigNomt", true, textos({"COD", "NOMBRE", "CODLARGO"})});
        r.push_back({"Cursost", true, textos({"ABREV", "TURNO", "NIVEL", "CURSO"})});
        r.push_back({"Asigcurt", true, textos({"NIVEL", "CURSO", "ASIG"})});
        // HORAS follows the text fields as a number, so it is checked for numeric content.
        r.back().campos.emplace_back("HORAS", Clase::Numero);
        r.push_back({"grupt", false, textos({"ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO"})});
        r.push_back({"proft", true, textos({"ABREV", "NOMBRE", "DEPART"})});
        r.push_back({"aulat", false, textos({"ABREV", "NOMBRE", "EDIFICIO"})});
        r.push_back({"alumnost", true, textos({"EXPED", "NOMBRE", "TURNO", "NIVEL", "CURSO", "OPCION"})});
        // REPITE is logical, and the numbered ASIG fields follow it as text, matching the field
        // list ImportaTablas opens for alumnost.
        r.back().campos.emplace_back("REPITE", Clase::Logico);
        for (const auto& a : intercambio::nombresNumerados("ASIG")) r.back().campos.emplace_back(a, Clase::Texto);
        return r;
    }();
    return t;
}

// Names a field type in the wording of the error message; a type not listed here reads
// "desconocido".
const char* nombreTipo(dbase::FieldType t) {
    switch (t) {
        case dbase::FieldType::Character: return "de texto";
        case dbase::FieldType::Numeric:
        case dbase::FieldType::Float: return "numérico";
        case dbase::FieldType::Logical: return "lógico";
        case dbase::FieldType::Memo: return "memo";
        case dbase::FieldType::Date: return "de fecha";
    }
    return "desconocido";
}

void compruebaTabla(const fs::path& vtemp, const TablaLeida& t) {
    // A damaged table is reported by checkTable before a cursor is opened on it.
    dbase::checkTable(vtemp, t.nombre);
    dbase::Cursor c(vtemp, t.nombre, dbase::OpenMode::ReadOnly);
    c.setTag("");
    for (const auto& [campo, clase] : t.campos) {
        // A negative index means the table lacks the field.
        const int i = c.fieldIndex(campo);
        if (i < 0)
            throw dbase::Error("La tabla " + std::string(t.nombre) + " de la carpeta de intercambio no tiene el campo " +
                               campo);
        const dbase::FieldType tipo = c.fields()[static_cast<std::size_t>(i)].type;
        using FT = dbase::FieldType;
        bool bien = false;
        const char* debe = "";
        switch (clase) {
            case Clase::Texto:
                // A numeric field is accepted where text is read; date, logical and memo fields
                // are not.
                bien = tipo == FT::Character || tipo == FT::Numeric || tipo == FT::Float;
                debe = "un texto";
                break;
            case Clase::Numero:
                bien = tipo == FT::Numeric || tipo == FT::Float || tipo == FT::Character;
                debe = "un número";
                break;
            case Clase::Logico:
                // A character field is accepted for a logical value, besides a logical one.
                bien = tipo == FT::Logical || tipo == FT::Character;
                debe = "un valor lógico";
                break;
        }
        if (!bien)
            throw dbase::Error("La tabla " + std::string(t.nombre) + " de la carpeta de intercambio está dañada: su campo " +
                               campo + " es " + nombreTipo(tipo) + " y debe guardar " + debe);
        // Numbers kept as text must be numbers, row by row.
        if (clase == Clase::Numero && tipo == FT::Character)
            intercambio::recorre(c, [&] {
                // Every row's text is parsed; the first one that is no number throws with the
                // table, the field and its record number.
                intercambio::numeroDeTexto(c.getString(campo), t.nombre, campo, c.recNo());
            });
    }
}

// Sets NMAXAL1 to NMAXAL30 to 40 on the current record, so it must run between append and post.
void ponCuarentas(dbase::Cursor& c) {
    static const auto nombres = [] {
        std::vector<std::string> v;
        for (int n = 1; n <= 30; ++n) v.push_back("NMAXAL" + std::to_string(n));
        return v;
    }();
    for (const auto& campo : nombres) c.setInt(campo, 40);
}

}  // namespace

std::optional<fs::path> CarpetaDentroDe(const fs::path& dirPrograma, const std::string& nombre,
                                        std::string& motivo) {
    motivo.clear();
    // Any colon is refused, not only a drive prefix, as is a leading slash or backslash, e.g.
    // "C:\x" or "/x" set motivo.
    if (nombre.find(':') != std::string::npos || (!nombre.empty() && (nombre[0] == '/' || nombre[0] == '\\'))) {
        motivo = kAvisoCarpetaFuera;
        return std::nullopt;
    }
    std::vector<std::string> partes;
    std::string parte;
    // Empty parts are dropped, so "a//b\" gives the parts "a" and "b".
    auto cierraParte = [&] {
        if (!parte.empty()) partes.push_back(parte);
        parte.clear();
    };
    for (char ch : nombre) {
        if (ch == '/' || ch == '\\')
            cierraParte();
        else
            parte.push_back(ch);
    }
    cierraParte();

    bool soloBlancos = true;
    for (const auto& p : partes) {
        // A "." or ".." part is refused anywhere in the name, e.g. "a/../b".
        if (p == "." || p == "..") {
            motivo = kAvisoCarpetaFuera;
            return std::nullopt;
        }
        // The name counts as blank only when every part is spaces or tabs, e.g. " /\t"; "a/ "
        // keeps " " as a sub-folder name.
        if (p.find_first_not_of(" \t") != std::string::npos) soloBlancos = false;
    }
    if (partes.empty() || soloBlancos) return std::nullopt;

    fs::path carpeta = dirPrograma;
    // Each part is matched inside the folder already resolved, so letter case is taken from disk
    // at every level.
    for (const auto& p : partes) carpeta = entradaSinMayusculas(carpeta, p);
    return carpeta;
}

bool ImportarDatos(EstadoAsistente& estado, Dialogos& dialogos, const std::function<void()>& alTerminar) {
    const std::string propuesto = "Nueva Carpeta";
    // The box answers Cancel with the proposed name, and the import goes on with it.
    const auto respuesta = dialogos.pideTexto("Alojar los datos en carpeta ...", "Nombre de la carpeta:", propuesto);
    // An absent answer is read as the proposed name.
    const std::string nombre = respuesta ? *respuesta : propuesto;
    // An empty name typed by the user ends the import silently.
    if (nombre.empty()) return false;

    std::string motivo;
    const auto carpeta = CarpetaDentroDe(estado.DirPrograma, nombre, motivo);
    if (!carpeta) {
        // A blank name has no motivo and returns without a message.
        if (!motivo.empty()) dialogos.atencion(motivo);
        return false;
    }
    // An import that was interrupted there is finished or undone first, so
    // that the folder is seen as it really is.
    RecuperaCarpetas(carpeta->parent_path());
    std::error_code ec;
    // Declining for an existing folder returns false before anything has been flushed or written.
    if (fs::is_directory(*carpeta, ec) && !dialogos.confirma("Esta carpeta ya existe ¿Continuar?")) return false;

    // Without the exchange folder there is nothing to import: say so before
    // the tables of an existing folder are deleted.
    const fs::path vtemp = carpetaIntercambio();
    // Thrown before the flush and before any folder change, so a missing exchange folder leaves
    // everything as it was.
    if (!fs::is_directory(vtemp, ec))
        throw dbase::Error("No se encuentra la carpeta de intercambio " + vtemp.string());

    {
        // The hourglass lives only for this block, so it is gone before the final message, and
        // also when ImportaCarpeta throws.
        CursorEspera espera;
        // The tables of the open folder are written out, for the copy of the
        // ones the import keeps (the deposit) to be whole.
        dbase::flushAll();
        ImportaCarpeta(vtemp, *carpeta);
    }
    // The connection is open on the new folder now: the deposit belonged to the old one.
    estado.TablaDeposito.reset();
    estado.TablaActual = nullptr;
    estado.DirDatos = *carpeta;
    // Appending an empty part makes the stored path end in a separator.
    estado.RutaDatos = (*carpeta / "").string();
    if (alTerminar) alTerminar();
    dialogos.mensaje("Proceso terminado");
    return true;
}

void CompruebaIntercambio(const fs::path& vtemp) {
    // A required table goes through exigeTabla; an optional one is checked only when it exists.
    for (const auto& t : tablasLeidas()) {
        if (t.requerida)
            intercambio::exigeTabla(vtemp, t.nombre);
        else if (!dbase::tableExists(vtemp, t.nombre))
            continue;
        compruebaTabla(vtemp, t);
    }
}

void ImportaCarpeta(const fs::path& vtemp, const fs::path& carpeta) {
    CompruebaIntercambio(vtemp);
    // Only these files are replaced; every other file of an existing folder stays.
    std::vector<std::string> reemplazadas(std::begin(kFicherosImportados), std::end(kFicherosImportados));
    // Another program's open table of the old folder would lose its later
    // writes once the folder is replaced: its lock is taken first, and held.
    std::optional<dbase::TableLock> bloqueo;
    std::error_code ec;
    // A folder that does not exist yet has nothing to lock; the lock, once taken, is held until
    // this function returns, across the whole replacement.
    if (fs::is_directory(carpeta, ec)) {
        // A replacement of its tables cut off by a crash is completed, so
        // that neither its journal nor its side tables are copied along.
        RecuperaTablas(carpeta);
        std::vector<std::string> tablas;
        // Every catalogued table is locked, not only the replaced ones.
        for (const auto& t : catalogo()) tablas.push_back(t.base);
        bloqueo.emplace(carpeta, tablas);
    }
    // CreaTablas must run first so that ImportaTablas finds the empty tables; CapacidadesIniciales
    // runs on the filled ones.
    ReemplazaCarpeta(carpeta, reemplazadas, [&](const fs::path& nueva) {
        CreaTablas(nueva);
        ImportaTablas(vtemp, nueva);
        CapacidadesIniciales(nueva);
    });
}

void ImportaTablas(const fs::path& vtemp, const fs::path& dir) {
    using dbase::OpenMode;
    // These two lists are walked in parallel by index when students are written.
    const auto& asigs = intercambio::nombresNumerados("ASIG");
    const auto& divs = intercambio::nombresNumerados("DIV");

    {  // subject names
        auto t = abreIntercambio(vtemp, "AsigNomt", OpenMode::ReadOnly, {"COD", "NOMBRE", "CODLARGO"});
        dbase::Cursor d(dir, "NOMASG");
        // N numbers the new rows from 1 in the exchange table's record order.
        int n = 0;
        recorre(*t, [&] {
            d.append();
            d.setInt("N", n + 1);
            d.setString("NOMBRE", t->getString("NOMBRE"));
            d.setString("ABREV", t->getString("COD"));
            d.setString("ABREV8", t->getString("CODLARGO"));
            d.post();
            ++n;
        });
    }

    {  // courses, each with the hours of its level and year
        auto cursost = abreIntercambio(vtemp, "Cursost", OpenMode::ReadOnly, {"ABREV", "TURNO", "NIVEL", "CURSO"});
        dbase::Cursor cursos(dir, "Cursos");
        auto asigcurt =
            abreIntercambio(vtemp, "Asigcurt", OpenMode::ReadOnly, {"NIVEL", "CURSO", "ASIG", "HORAS"});
        dbase::Cursor asigcur(dir, "Asigcur");

        struct Horas {
            std::string asig, horas;
            // The record number is kept so that a bad HORAS, parsed later, names its Asigcurt row.
            std::uint32_t registro;
        };
        // The key leaves out TURNO: courses M/ESO/1 and T/ESO/1 both receive every Asigcurt row
        // keyed ESO, 1.
        std::unordered_map<std::string, std::vector<Horas>> porNivelCurso;  // in record order
        recorre(*asigcurt, [&] {
            porNivelCurso[clave({asigcurt->getString("NIVEL"), asigcurt->getString("CURSO")})].push_back(
                {asigcurt->getString("ASIG"), asigcurt->getString("HORAS"), asigcurt->recNo()});
        });

        // nAsig runs across all courses, so the N of Asigcur is continuous over the table.
        int n = 0, nAsig = 0;
        recorre(*cursost, [&] {
            const std::string turno = cursost->getString("TURNO");
            const std::string nivel = cursost->getString("NIVEL");
            const std::string curso = cursost->getString("CURSO");
            cursos.append();
            cursos.setInt("N", n + 1);
            cursos.setString("ABREV", cursost->getString("ABREV"));
            cursos.setString("TURNO", turno);
            cursos.setString("NIVEL", nivel);
            cursos.setString("CURSO", curso);
            // TNC joins the three values as read, e.g. "M", "ESO", "1" give "MESO1".
            cursos.setString("TNC", turno + nivel + curso);
            // Each new course starts with 5 groups and 40 students per group.
            cursos.setInt("NGRUP", 5);
            cursos.setInt("MAXALUM", 40);
            ponCuarentas(cursos);
            cursos.post();
            ++n;

            auto it = porNivelCurso.find(clave({nivel, curso}));
            // A course with no hours gets no Asigcur rows, and Asigcurt rows whose level and year
            // match no course are never written.
            if (it == porNivelCurso.end()) return;
            for (const auto& h : it->second) {
                const double horas = intercambio::numeroDeTexto(h.horas, "Asigcurt", "HORAS", h.registro);
                asigcur.append();
                asigcur.setInt("N", nAsig + 1);
                asigcur.setString("TNC", turno + nivel + curso);
                asigcur.setString("ASIG", h.asig);
                asigcur.setDouble("HORAS", horas);
                asigcur.setBool("CUENTA", true);
                asigcur.setBool("MOSTRAR", true);
                asigcur.setInt("TIPO", 1);
                ponCuarentas(asigcur);
                asigcur.post();
                ++nAsig;
            }
        });
    }

    // Without grupt, GRUPOS stays as CreaTablas created it.
    if (dbase::tableExists(vtemp, "grupt")) {  // groups, when the management program gives them
        auto t = abreIntercambio(vtemp, "grupt", OpenMode::ReadOnly, {"ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO"});
        dbase::Cursor d(dir, "GRUPOS");
        int n = 0;
        recorre(*t, [&] {
            const std::string tnc = t->getString("TURNO") + t->getString("NIVEL") + t->getString("CURSO");
            d.append();
            d.setInt("N", n + 1);
            for (const char* campo : {"ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO"})
                d.setString(campo, t->getString(campo));
            d.setString("TNC", tnc);
            // TNCG extends TNC with the group, e.g. "MESO1" and "A" give "MESO1A".
            d.setString("TNCG", tnc + t->getString("GRUPO"));
            d.post();
            ++n;
        });
    }

    {  // teachers
        auto t = abreIntercambio(vtemp, "proft", OpenMode::ReadOnly, {"ABREV", "NOMBRE", "DEPART"});
        dbase::Cursor d(dir, "PROF");
        int n = 0;
        recorre(*t, [&] {
            d.append();
            d.setInt("N", n + 1);
            for (const char* campo : {"ABREV", "NOMBRE", "DEPART"}) d.setString(campo, t->getString(campo));
            d.post();
            ++n;
        });
    }

    if (dbase::tableExists(vtemp, "aulat")) {  // rooms
        auto t = abreIntercambio(vtemp, "aulat", OpenMode::ReadOnly, {"ABREV", "NOMBRE", "EDIFICIO"});
        dbase::Cursor d(dir, "AULAS");
        int n = 0;
        recorre(*t, [&] {
            d.append();
            d.setInt("N", n + 1);
            for (const char* campo : {"ABREV", "NOMBRE", "EDIFICIO"}) d.setString(campo, t->getString(campo));
            d.post();
            ++n;
        });
    }

    {  // students
        // The fixed student fields come first, then the numbered ASIG fields.
        std::vector<std::string> campos = {"EXPED", "NOMBRE", "TURNO", "NIVEL", "CURSO", "OPCION", "REPITE"};
        campos.insert(campos.end(), asigs.begin(), asigs.end());
        auto t = abreIntercambio(vtemp, "alumnost", OpenMode::ReadOnly, campos);
        dbase::Cursor d(dir, "ALUM");
        int n = 0;
        recorre(*t, [&] {
            d.append();
            d.setInt("N", n + 1);
            d.setString("EXPED", t->getString("EXPED"));
            d.setString("NOMBRE", t->getString("NOMBRE"));
            d.setString("OPCION", t->getString("OPCION"));
            // Students arrive without a group, and each subject's DIV field is cleared to match.
            d.setString("GRUPO", "");
            d.setString("TNC", t->getString("TURNO") + t->getString("NIVEL") + t->getString("CURSO"));
            // REPITE goes through getBool even when the exchange field is a character field, which
            // compruebaTabla allows.
            d.setBool("REPITE", t->getBool("REPITE"));
            for (std::size_t i = 0; i < asigs.size(); ++i) {
                d.setString(asigs[i], t->getString(asigs[i]));
                d.setString(divs[i], "");
            }
            d.post();
            ++n;
        });
    }
}

}  // namespace vorazo
