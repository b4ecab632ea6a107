// A school's exchange folder as the school-management program leaves it:
// subject names, courses, hours of each level and year, groups, teachers,
// rooms and students with their chosen subjects, plus an empty grupost.
//
// Used by the demo generator (tools/demo_escuela.cpp), the exchange benchmark
// and the tests, so it is header-only. The exchange tables get widths of their
// own and one field the organiser does not know, as the other programs' do.
#pragma once

#include "dbase/dbase.h"
#include "grupos/editors/asigcur_logica.h"
#include "grupos/shell/capacidades.h"
#include "grupos/servicios/catalogo.h"
#include "grupos/servicios/estado.h"
#include "grupos/shell/importar.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace demo {

// One row of AsigNomt. COD is the short code that Asigcurt and the students' ASIGn fields refer
// to, CODLARGO a longer code and DEPARTAM the department name.
struct AsignaturaDemo {
    std::string cod, codlargo, nombre, departam;
};
// One row of Cursost. abrev names the course and prefixes its groups' abbreviations; nivel with
// curso is the key under which Asigcurt hours are shared.
struct CursoDemo {
    std::string abrev, turno, nivel, curso, nombre;
};
struct HorasDemo {
    std::string nivel, curso, asig;
    // A double because HORAS keeps one decimal, so 3.5 hours is stored as is.
    double horas = 0;
};
// One row of grupt. abrev is the course abbreviation plus the group letter, e.g. 1EMA.
struct GrupoDemo {
    std::string abrev, turno, nivel, curso, grupo, tutor;
};
struct ProfesorDemo {
    std::string abrev, nombre, depart, email;
};
struct AulaDemo {
    std::string abrev, nombre, edificio;
    int plazas = 0;
};
struct AlumnoDemo {
    // Both generators leave grupo empty. opcion holds an option letter, or stays empty for courses
    // without options.
    std::string exped, nombre, turno, nivel, curso, grupo, opcion, telefono;
    bool repite = false;
    // Codes beyond the twentieth are not written, since the table has only ASIG1 to ASIG20.
    std::vector<std::string> asigs;  // at most 20
    // When divs is shorter than asigs, subjects past its end get no DIV value written.
    std::vector<std::string> divs;   // empty, or one per subject
};

// The whole school in memory: escuelaDemo and escuelaGrande fill it, and escribeIntercambio writes
// each vector to its own table.
struct EscuelaDemo {
    std::vector<AsignaturaDemo> asignaturas;
    std::vector<CursoDemo> cursos;
    std::vector<HorasDemo> horas;
    std::vector<GrupoDemo> grupos;
    std::vector<ProfesorDemo> profesores;
    std::vector<AulaDemo> aulas;
    std::vector<AlumnoDemo> alumnos;
};

// A small fixed sequence of numbers, the same on every machine.
class Azar {
public:
    // The seed is mixed by one multiply-add before use. The same seed therefore yields the same
    // sequence on any machine, which keeps the demo school identical between runs.
    explicit Azar(std::uint64_t semilla) : s_(semilla * 6364136223846793005ULL + 1442695040888963407ULL) {}
    std::uint32_t siguiente() {
        // Three shift-and-xor steps on the 64-bit state; the result is bits 11 to 42 of the new
        // state.
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return static_cast<std::uint32_t>(s_ >> 11);
    }
    int entre(int desde, int hasta) {  // both included
        // Maps a draw into the range by remainder: entre(1, 100) returns 1 + draw % 100, so
        // entre(1, 100) <= 8 holds for 8 of the 100 possible values.
        return desde + static_cast<int>(siguiente() % static_cast<std::uint32_t>(hasta - desde + 1));
    }
    template <class T>
    const T& uno(const std::vector<T>& v) {
        // v must not be empty. Each call consumes one draw, so the order of calls decides every
        // later value.
        return v[siguiente() % v.size()];
    }

private:
    std::uint64_t s_;
};

// ---- Table layouts of the exchange folder ------------------------------------

inline dbase::FieldDef texto(const char* nombre, int ancho) { return dbase::charField(nombre, ancho); }
inline dbase::FieldDef numero(const char* nombre, int ancho, int decimales) {
    // A numeric field with total width and decimals: numero("HORAS", 5, 1) holds values such as
    // 3.5.
    return dbase::FieldDef{nombre, dbase::FieldType::Numeric, ancho, decimales};
}

// Each layout is the field list plus an empty second member.
inline dbase::TableDef defAsigNomt() {
    return {{texto("COD", 6), texto("NOMBRE", 40), texto("CODLARGO", 10), texto("DEPARTAM", 30)}, {}};
}
inline dbase::TableDef defCursost() {
    return {{texto("ABREV", 5), texto("TURNO", 1), texto("NIVEL", 5), texto("CURSO", 3), texto("NOMBRE", 40)}, {}};
}
inline dbase::TableDef defAsigcurt() {
    return {{texto("NIVEL", 5), texto("CURSO", 3), texto("ASIG", 6), numero("HORAS", 5, 1), texto("OBSERV", 20)}, {}};
}
// Shared by grupt and grupost, so the two tables have the same fields.
inline dbase::TableDef defGrupos() {  // grupt and grupost
    return {{texto("ABREV", 6), texto("TURNO", 1), texto("NIVEL", 5), texto("CURSO", 3), texto("GRUPO", 2),
             texto("TUTOR", 6)},
            {}};
}
inline dbase::TableDef defProft() {
    return {{texto("ABREV", 6), texto("NOMBRE", 40), texto("DEPART", 40), texto("EMAIL", 40)}, {}};
}
inline dbase::TableDef defAulat() {
    return {{texto("ABREV", 6), texto("NOMBRE", 30), texto("EDIFICIO", 1), numero("PLAZAS", 3, 0)}, {}};
}
inline dbase::TableDef defAlumnost() {
    dbase::TableDef d;
    // Eight fixed fields come first, then the subject pairs, then TELEFONO at the end: 8 + 40 + 1
    // = 49 fields.
    d.fields = {texto("EXPED", 10), texto("NOMBRE", 50), texto("TURNO", 1),  texto("NIVEL", 5),
                texto("CURSO", 3),  texto("GRUPO", 2),   texto("OPCION", 1), dbase::logicalField("REPITE")};
    // The pairs are interleaved as ASIG1, DIV1, ASIG2, DIV2 and so on. ASIGn is four characters
    // wide, enough for codes such as REFL or MAT1.
    for (int n = 1; n <= 20; ++n) {
        d.fields.push_back(dbase::charField("ASIG" + std::to_string(n), 4));
        d.fields.push_back(dbase::charField("DIV" + std::to_string(n), 1));
    }
    d.fields.push_back(texto("TELEFONO", 12));
    return d;
}

// Writes every table of the school into `dir` (created when missing),
// replacing tables of the same names. grupost is created empty.
inline void escribeIntercambio(const EscuelaDemo& e, const std::filesystem::path& dir) {
    // Tables are written in a fixed order. Each is created first, then filled through a cursor
    // kept in its own block, so the cursor goes out of scope before the next table is created.
    std::filesystem::create_directories(dir);
    {
        dbase::createTable(dir, "AsigNomt", defAsigNomt());
        dbase::Cursor c(dir, "AsigNomt");
        for (const auto& a : e.asignaturas) {
            c.append();
            c.setString("COD", a.cod);
            c.setString("NOMBRE", a.nombre);
            c.setString("CODLARGO", a.codlargo);
            c.setString("DEPARTAM", a.departam);
            c.post();
        }
    }
    {
        dbase::createTable(dir, "Cursost", defCursost());
        dbase::Cursor c(dir, "Cursost");
        for (const auto& x : e.cursos) {
            c.append();
            c.setString("ABREV", x.abrev);
            c.setString("TURNO", x.turno);
            c.setString("NIVEL", x.nivel);
            c.setString("CURSO", x.curso);
            c.setString("NOMBRE", x.nombre);
            c.post();
        }
    }
    {
        dbase::createTable(dir, "Asigcurt", defAsigcurt());
        dbase::Cursor c(dir, "Asigcurt");
        for (const auto& h : e.horas) {
            c.append();
            c.setString("NIVEL", h.nivel);
            c.setString("CURSO", h.curso);
            c.setString("ASIG", h.asig);
            c.setDouble("HORAS", h.horas);
            // Every hours row gets the same OBSERV text.
            c.setString("OBSERV", "LOMLOE");
            c.post();
        }
    }
    // grupost gets only its layout and no rows.
    dbase::createTable(dir, "grupost", defGrupos());
    {
        dbase::createTable(dir, "grupt", defGrupos());
        dbase::Cursor c(dir, "grupt");
        for (const auto& g : e.grupos) {
            c.append();
            c.setString("ABREV", g.abrev);
            c.setString("TURNO", g.turno);
            c.setString("NIVEL", g.nivel);
            c.setString("CURSO", g.curso);
            c.setString("GRUPO", g.grupo);
            c.setString("TUTOR", g.tutor);
            c.post();
        }
    }
    {
        dbase::createTable(dir, "proft", defProft());
        dbase::Cursor c(dir, "proft");
        for (const auto& p : e.profesores) {
            c.append();
            c.setString("ABREV", p.abrev);
            c.setString("NOMBRE", p.nombre);
            c.setString("DEPART", p.depart);
            c.setString("EMAIL", p.email);
            c.post();
        }
    }
    {
        dbase::createTable(dir, "aulat", defAulat());
        dbase::Cursor c(dir, "aulat");
        for (const auto& a : e.aulas) {
            c.append();
            c.setString("ABREV", a.abrev);
            c.setString("NOMBRE", a.nombre);
            c.setString("EDIFICIO", a.edificio);
            c.setInt("PLAZAS", a.plazas);
            c.post();
        }
    }
    {
        dbase::createTable(dir, "alumnost", defAlumnost());
        dbase::Cursor c(dir, "alumnost");
        for (const auto& a : e.alumnos) {
            c.append();
            c.setString("EXPED", a.exped);
            c.setString("NOMBRE", a.nombre);
            c.setString("TURNO", a.turno);
            c.setString("NIVEL", a.nivel);
            c.setString("CURSO", a.curso);
            c.setString("GRUPO", a.grupo);
            c.setString("OPCION", a.opcion);
            c.setBool("REPITE", a.repite);
            // Writes at most 20 subjects. DIVn is set only when divs has an entry at that
            // position, so an empty divs leaves every DIV field unset.
            for (std::size_t i = 0; i < a.asigs.size() && i < 20; ++i) {
                c.setString("ASIG" + std::to_string(i + 1), a.asigs[i]);
                if (i < a.divs.size()) c.setString("DIV" + std::to_string(i + 1), a.divs[i]);
            }
            c.setString("TELEFONO", a.telefono);
            c.post();
        }
    }
}

// ---- The demo school -----------------------------------------------------------

namespace detalle {

// Function-local statics: each list is built once, on first use, and shared by every later call.
inline const std::vector<std::string>& nombresPila() {
    static const std::vector<std::string> v = {
        "María José", "Lucía",  "Álvaro",  "Sofía",  "Martín",   "Íñigo",   "Begoña",  "Raúl",    "Inés",
        "Jesús",      "Ángela", "Óscar",   "Nuria",  "Adrián",   "Rocío",   "Andrés",  "Joaquín", "Noemí",
        "Zoe",        "Hugo",   "Daniel",  "Pablo",  "Alba",     "Irene",   "Marta",   "Ramón",   "Mónica",
        "Sebastián",  "Aitana", "Iván",    "Lorena", "Nicolás",  "Carmen",  "Tomás",   "Elena",   "Verónica",
        "Germán",     "Julia",  "Héctor",  "Paula",  "Jorge",    "Nerea",   "Rubén",   "Claudia", "Ainhoa"};
    return v;
}
inline const std::vector<std::string>& apellidos() {
    static const std::vector<std::string> v = {
        "García",   "Martínez", "López",   "Sánchez",  "Pérez",     "Gómez",     "Martín",   "Jiménez", "Ruiz",
        "Hernández", "Díaz",    "Moreno",  "Muñoz",    "Álvarez",   "Romero",    "Alonso",   "Gutiérrez",
        "Navarro",  "Torres",   "Domínguez", "Vázquez", "Ramos",    "Gil",       "Ramírez",  "Serrano", "Blanco",
        "Molina",   "Morales",  "Suárez",  "Ortega",   "Delgado",   "Castro",    "Ortiz",    "Rubio",   "Marín",
        "Sanz",     "Núñez",    "Iglesias", "Medina",  "Garrido",   "Cortés",    "Castillo", "Santos",  "Lozano",
        "Peña",     "Cabrera",  "Fernández", "Rodríguez", "González", "Ibáñez",  "Echevarría", "Muñiz", "Belén"};
    return v;
}

inline std::string nombreAlumno(Azar& azar) {
    // Builds a name in the form "surname surname, given name"; each call takes three draws from
    // azar.
    return azar.uno(apellidos()) + " " + azar.uno(apellidos()) + ", " + azar.uno(nombresPila());
}

// The recipe for one course: how many students it gets, its group letters, and which subjects they
// take.
struct PlanCurso {
    CursoDemo curso;
    int alumnos;
    std::vector<std::string> grupos;                     // group letters
    std::vector<std::string> comunes;                    // taken by everyone of the course (or of the option)
    std::vector<std::pair<std::string, std::vector<std::string>>> opciones;  // option letter -> subjects
    std::vector<std::vector<std::string>> bloques;       // each student takes one subject of each block
};

}  // namespace detalle

// The large course of the demo school (4º ESO in the morning).
inline constexpr int kAlumnosCursoGrande = 100;
// The TNC value the large course carries in the imported alum and asigcur rows; preparaDatosDemo
// filters both tables on it.
inline const char* const kTncCursoGrande = "MESO4";

// A secondary school with eight courses in two shifts and about 250 students.
inline EscuelaDemo escuelaDemo() {
    using detalle::PlanCurso;
    EscuelaDemo e;
    // COD is the code that Asigcurt and the students use, and every COD here fits the
    // four-character ASIGn fields.
    e.asignaturas = {
        {"LCL", "LCL", "Lengua Castellana y Literatura", "Lengua Castellana y Literatura"},
        {"MAT", "MAT", "Matemáticas", "Matemáticas"},
        {"MAA", "MATACA", "Matemáticas orientadas a las enseñanzas académicas", "Matemáticas"},
        {"MAP", "MATAPL", "Matemáticas orientadas a las enseñanzas aplicadas", "Matemáticas"},
        {"ING", "INGLES", "Inglés", "Inglés"},
        {"GEH", "GEOHIS", "Geografía e Historia", "Geografía e Historia"},
        {"BYG", "BIOGEO", "Biología y Geología", "Biología y Geología"},
        {"FYQ", "FISQUI", "Física y Química", "Física y Química"},
        {"EF", "EDFIS", "Educación Física", "Educación Física"},
        {"MUS", "MUSICA", "Música", "Música"},
        {"EPV", "PLASTICA", "Educación Plástica, Visual y Audiovisual", "Dibujo"},
        {"TEC", "TECNO", "Tecnología y Digitalización", "Tecnología"},
        {"REL", "RELIGION", "Religión", "Religión"},
        {"AEV", "ATEDUCV", "Atención Educativa", "Filosofía"},
        {"FRA", "FRANCES", "Francés (segunda lengua extranjera)", "Francés"},
        {"REFL", "REFLENG", "Refuerzo de Lengua", "Lengua Castellana y Literatura"},
        {"REFM", "REFMAT", "Refuerzo de Matemáticas", "Matemáticas"},
        {"CUC", "CULTCLAS", "Cultura Clásica", "Latín y Griego"},
        {"LAT", "LATIN", "Latín", "Latín y Griego"},
        {"ECO", "ECONOMIA", "Economía y Emprendimiento", "Economía"},
        {"TIC", "TIC", "Tecnologías de la Información y la Comunicación", "Tecnología"},
        {"FIL", "FILOSOF", "Filosofía", "Filosofía"},
        {"MAT1", "MATEM1", "Matemáticas I", "Matemáticas"},
        {"MCS1", "MATCCSS1", "Matemáticas Aplicadas a las Ciencias Sociales I", "Matemáticas"},
        {"DT1", "DIBTEC1", "Dibujo Técnico I", "Dibujo"},
        {"HMC", "HMC", "Historia del Mundo Contemporáneo", "Geografía e Historia"},
        {"GRI", "GRIEGO1", "Griego I", "Latín y Griego"},
        {"ANA", "ANATOMIA", "Anatomía Aplicada", "Biología y Geología"},
        {"HES", "HISTESP", "Historia de España", "Geografía e Historia"},
        {"MAT2", "MATEM2", "Matemáticas II", "Matemáticas"},
        {"QUI", "QUIMICA", "Química", "Física y Química"},
        {"BIO", "BIOLOGIA", "Biología", "Biología y Geología"},
        {"MCS2", "MATCCSS2", "Matemáticas Aplicadas a las Ciencias Sociales II", "Matemáticas"},
        {"EMP", "EMPRESA", "Empresa y Diseño de Modelos de Negocio", "Economía"},
        {"HFI", "HISTFIL", "Historia de la Filosofía", "Filosofía"},
    };

    // Eight courses with 26 + 24 + 22 + 20 + 22 + 16 + 20 + 100 = 250 students and 13 groups in
    // all.
    const std::vector<PlanCurso> planes = {
        {{"1EM", "M", "ESO", "1", "1º ESO (mañana)"}, 26, {"A", "B"},
         {"LCL", "MAT", "ING", "GEH", "BYG", "EF", "MUS", "EPV"}, {}, {{"REL", "AEV"}, {"FRA", "REFL"}}},
        {{"2EM", "M", "ESO", "2", "2º ESO (mañana)"}, 24, {"A", "B"},
         {"LCL", "MAT", "ING", "GEH", "FYQ", "EF", "MUS", "TEC"}, {}, {{"REL", "AEV"}, {"FRA", "REFM"}}},
        {{"3ET", "T", "ESO", "3", "3º ESO (tarde)"}, 22, {"A"},
         {"LCL", "ING", "GEH", "BYG", "FYQ", "EF", "TEC"}, {{"A", {"MAA"}}, {"P", {"MAP"}}},
         {{"REL", "AEV"}, {"FRA", "CUC", "EPV"}}},
        {{"4ET", "T", "ESO", "4", "4º ESO (tarde)"}, 20, {"A"},
         {"LCL", "ING", "GEH", "EF"}, {{"A", {"MAA", "FYQ", "BYG"}}, {"P", {"MAP", "TEC", "ECO"}}},
         {{"REL", "AEV"}, {"FRA", "TIC", "MUS", "LAT"}}},
        {{"1BM", "M", "BACH", "1", "1º Bachillerato (mañana)"}, 22, {"A"},
         {"LCL", "ING", "FIL", "EF"},
         {{"C", {"MAT1", "FYQ"}}, {"S", {"MCS1", "HMC", "ECO"}}, {"H", {"LAT", "GRI", "HMC"}}},
         {{"DT1", "ANA", "TIC", "FRA"}}},
        {{"1BT", "T", "BACH", "1", "1º Bachillerato (tarde)"}, 16, {"A"},
         {"LCL", "ING", "FIL", "EF"}, {{"C", {"MAT1", "FYQ"}}, {"S", {"MCS1", "HMC", "ECO"}}},
         {{"DT1", "ANA", "TIC", "FRA"}}},
        {{"2BM", "M", "BACH", "2", "2º Bachillerato (mañana)"}, 20, {"A"},
         {"LCL", "ING", "HES", "HFI"}, {{"C", {"MAT2", "QUI", "BIO"}}, {"S", {"MCS2", "EMP"}}},
         {{"FRA", "TIC"}}},
        // Large enough for four groups, with two options and two blocks: the
        // course on which step 5 and the organiser have something to show.
        {{"4EM", "M", "ESO", "4", "4º ESO (mañana)"}, kAlumnosCursoGrande, {"A", "B", "C", "D"},
         {"LCL", "ING", "GEH", "EF"}, {{"A", {"MAA", "FYQ", "BYG"}}, {"P", {"MAP", "TEC", "ECO"}}},
         {{"REL", "AEV"}, {"FRA", "TIC", "MUS", "LAT"}}},
    };

    // Hours of each subject, by level and year.
    auto horasDe = [](const std::string& asig) -> double {
        // LCL and every mathematics subject get 4 hours, ING gets 3.5, REL and AEV get 1, and EF,
        // MUS, REFL and REFM get 2. Anything else gets 3, e.g. FYQ.
        if (asig == "LCL" || asig == "MAT" || asig == "MAA" || asig == "MAP" || asig == "MAT1" ||
            asig == "MAT2" || asig == "MCS1" || asig == "MCS2")
            return 4;
        if (asig == "ING") return 3.5;
        if (asig == "EF" || asig == "REL" || asig == "AEV" || asig == "MUS" || asig == "REFL" ||
            asig == "REFM")
            return asig == "REL" || asig == "AEV" ? 1 : 2;
        return 3;
    };

    // A fixed seed, so names, repeaters, phones and choices come out the same on every run. Any
    // change to the order of the draws below changes every later student.
    Azar azar(2026);
    // Record numbers run on across all courses, 24001 to 24250 for the 250 students.
    int exped = 24001;
    const std::vector<std::string> tutores = {"MGR", "JLP", "ASN", "PRM", "CGA", "LDV", "EMT", "RSF", "IBQ", "NOC"};
    // The counter runs across all courses, so the ten tutors are handed out in turn. With 13
    // groups, the last three groups of the large course get MGR, JLP and ASN again.
    std::size_t tutor = 0;
    for (const auto& p : planes) {
        e.cursos.push_back(p.curso);
        // The hours: once per level and year (the afternoon 1º Bachillerato shares them).
        bool yaEstan = false;
        // Only the first course of each level and year writes hours. 1BT reuses 1BM's, and 4EM
        // reuses 4ET's, whose subjects are the same.
        for (const auto& h : e.horas)
            if (h.nivel == p.curso.nivel && h.curso == p.curso.curso) yaEstan = true;
        if (!yaEstan) {
            std::vector<std::string> todas = p.comunes;
            for (const auto& [letra, asigs] : p.opciones)
                for (const auto& a : asigs) todas.push_back(a);
            for (const auto& b : p.bloques)
                for (const auto& a : b) todas.push_back(a);
            // Keeps only each subject's first appearance, so a subject listed in two options, such
            // as HMC in 1BM's S and H options, gets one hours row.
            std::vector<std::string> vistas;
            for (const auto& a : todas) {
                bool repetida = false;
                for (const auto& v : vistas) repetida = repetida || v == a;
                if (repetida) continue;
                vistas.push_back(a);
                e.horas.push_back({p.curso.nivel, p.curso.curso, a, horasDe(a)});
            }
        }
        // A group's abbreviation is the course's plus the letter, e.g. 1EM + A = 1EMA.
        for (const auto& g : p.grupos)
            e.grupos.push_back({p.curso.abrev + g, p.curso.turno, p.curso.nivel, p.curso.curso, g,
                                tutores[tutor++ % tutores.size()]});
        // Draws per student, in this order: three for the name, one for repite, one for the phone,
        // one for the option when the course has options, and one per block.
        for (int i = 0; i < p.alumnos; ++i) {
            AlumnoDemo a;
            a.exped = std::to_string(exped++);
            a.nombre = detalle::nombreAlumno(azar);
            a.turno = p.curso.turno;
            a.nivel = p.curso.nivel;
            a.curso = p.curso.curso;
            a.repite = azar.entre(1, 100) <= 8;
            // A 6 followed by eight digits, from 610000000 to 699999999.
            a.telefono = "6" + std::to_string(10000000 + azar.entre(0, 89999999));
            // Starts from the common subjects; option subjects already present are not added
            // twice.
            a.asigs = p.comunes;
            if (!p.opciones.empty()) {
                // Every option has the same chance. Its letter goes to opcion, which stays empty
                // for courses without options.
                const auto& [letra, asigs] = p.opciones[azar.siguiente() % p.opciones.size()];
                a.opcion = letra;
                for (const auto& x : asigs)
                    if (std::find(a.asigs.begin(), a.asigs.end(), x) == a.asigs.end()) a.asigs.push_back(x);
            }
            for (const auto& b : p.bloques) {
                std::string elegida = azar.uno(b);
                // If the drawn subject is already taken, the block's first subject is used
                // instead. If that one is taken too, the block adds nothing.
                if (std::find(a.asigs.begin(), a.asigs.end(), elegida) != a.asigs.end()) elegida = b.front();
                if (std::find(a.asigs.begin(), a.asigs.end(), elegida) == a.asigs.end()) a.asigs.push_back(elegida);
            }
            e.alumnos.push_back(std::move(a));
        }
    }

    // The first ten abbreviations are the ones handed out as tutors above.
    e.profesores = {
        {"MGR", "Gómez Ruiz, María", "Lengua Castellana y Literatura", "mgomez@ies-ejemplo.es"},
        {"JLP", "López Peña, José Luis", "Matemáticas", "jlopez@ies-ejemplo.es"},
        {"ASN", "Sánchez Núñez, Ana", "Inglés", "asanchez@ies-ejemplo.es"},
        {"PRM", "Romero Marín, Pedro", "Geografía e Historia", "promero@ies-ejemplo.es"},
        {"CGA", "García Álvarez, Carmen", "Biología y Geología", "cgarcia@ies-ejemplo.es"},
        {"LDV", "Díaz Vázquez, Luis", "Física y Química", "ldiaz@ies-ejemplo.es"},
        {"EMT", "Martín Torres, Elena", "Educación Física", "emartin@ies-ejemplo.es"},
        {"RSF", "Sanz Fernández, Raúl", "Música", "rsanz@ies-ejemplo.es"},
        {"IBQ", "Blanco Quintana, Inés", "Dibujo", "iblanco@ies-ejemplo.es"},
        {"NOC", "Ortega Castro, Nicolás", "Tecnología", "nortega@ies-ejemplo.es"},
        {"BMI", "Muñoz Iglesias, Begoña", "Francés", "bmunoz@ies-ejemplo.es"},
        {"JJR", "Jiménez Ramos, Jesús", "Religión", "jjimenez@ies-ejemplo.es"},
        {"AHS", "Hernández Serrano, Ángela", "Filosofía", "ahernandez@ies-ejemplo.es"},
        {"OMG", "Molina Gil, Óscar", "Latín y Griego", "omolina@ies-ejemplo.es"},
        {"SCL", "Castillo Lozano, Sofía", "Economía", "scastillo@ies-ejemplo.es"},
        {"APG", "Prieto Garrido, Andrés", "Matemáticas", "aprieto@ies-ejemplo.es"},
        {"RMC", "Medina Cortés, Rocío", "Lengua Castellana y Literatura", "rmedina@ies-ejemplo.es"},
        {"HSO", "Santos Ortiz, Héctor", "Inglés", "hsantos@ies-ejemplo.es"},
    };
    e.aulas = {
        {"A11", "Aula 1.1", "A", 30}, {"A12", "Aula 1.2", "A", 30},  {"A13", "Aula 1.3", "A", 30},
        {"A21", "Aula 2.1", "A", 32}, {"A22", "Aula 2.2", "A", 32},  {"B01", "Aula B-01", "B", 28},
        {"B02", "Aula B-02", "B", 28}, {"LAB", "Laboratorio de Ciencias", "B", 24},
        {"INF", "Aula de Informática", "B", 25}, {"MUS", "Aula de Música", "A", 30},
        {"PLA", "Aula de Plástica", "A", 26},  {"GIM", "Gimnasio", "C", 60},
    };
    return e;
}

// A ready data folder of the demo school, imported from `vtemp` as "&Importar
// datos" does, in which the large course has gone through steps 3 and 4: a few
// students excluded, and its subjects sorted with every optional subject
// counted, in an option block and with its divisions and capacities filled.
inline void preparaDatosDemo(const std::filesystem::path& vtemp, const std::filesystem::path& dir) {
    // Runs the import in this order: tables created, exchange tables imported from vtemp, initial
    // capacities set, then student indexes added. The edits below work on the imported alum and
    // asigcur rows.
    std::filesystem::create_directories(dir);
    vorazo::CreaTablas(dir);
    vorazo::ImportaTablas(vtemp, dir);
    vorazo::CapacidadesIniciales(dir);
    vorazo::AnadeIndicesAlum(dir);
    {
        // Step 3: every thirtieth student of the course, from the fifteenth, is excluded.
        dbase::Cursor alum(dir, "alum");
        // The empty tag and a TNC filter make the loop walk only the large course's students.
        alum.setTag("");
        alum.setFilter({{"TNC", std::string(kTncCursoGrande)}});
        int i = 0;
        // i counts the visited rows, and isEmpty guards a filter that matches nothing. With the
        // course's 100 students, positions 14, 44 and 74 (counting from zero) are marked, so three
        // students are excluded.
        for (alum.first(); !alum.isEmpty() && !alum.eof(); alum.next(), ++i) {
            if (i % 30 != 14) continue;
            alum.edit();
            alum.setBool("ANULAR", true);
            alum.post();
        }
    }
    // Step 4: the opening sorts the subjects; the blocks: religion, the second
    // subject, and the three pairs of the options' subjects.
    vorazo::EstadoAsistente estado;
    estado.DirDatos = dir;
    estado.TNCSel = kTncCursoGrande;
    // Opened before the asigcur rows are edited and closed after them, so the edits fall between
    // abre and cierra.
    vorazo::editores::LogicaAsigCur asigcur(dir, estado);
    asigcur.abre();
    // Block numbers by subject: REL and AEV share block 1 and the second subjects share block 2.
    // In blocks 3 to 5, each option A subject is paired with one of option P.
    const std::vector<std::pair<std::string, int>> bloques = {
        {"REL", 1}, {"AEV", 1}, {"FRA", 2}, {"TIC", 2}, {"MUS", 2}, {"LAT", 2}, {"MAA", 3},
        {"MAP", 3}, {"FYQ", 4}, {"TEC", 4}, {"BYG", 5}, {"ECO", 5}};
    {
        dbase::Cursor a(dir, "asigcur");
        a.setTag("");
        a.setFilter({{"TNC", std::string(kTncCursoGrande)}});
        for (a.first(); !a.isEmpty() && !a.eof(); a.next()) {
            // Only optional subjects are touched. One that is not listed above still gets CUENTA,
            // but with BLOPT 0 and NASALUM 0.
            if (a.getInt("TIPO") != vorazo::editores::Optativa) continue;
            int bloque = 0;
            for (const auto& [asig, b] : bloques)
                if (asig == a.getString("ASIG")) bloque = b;
            a.edit();
            a.setBool("CUENTA", true);
            a.setInt("BLOPT", bloque);
            // NASALUM is 1 only for a subject that was given a block.
            a.setInt("NASALUM", bloque ? 1 : 0);
            a.post();
        }
    }
    asigcur.cierra();
}

// A large school for measurements: `nCursos` courses (two shifts of each
// level and year), `nAlumnos` students spread over them, and Asigcurt rows so
// that the courses have `nAsigCurso` course subjects in all.
inline EscuelaDemo escuelaGrande(int nCursos, int nAlumnos, int nAsigCurso) {
    EscuelaDemo e;
    Azar azar(77);
    const int pares = nCursos / 2;
    // Example: nCursos 8 and nAsigCurso 100 give pares 4, porPar 12 and resto 50 - 48 = 2. The
    // pairs then get 13, 13, 12 and 12 subjects, each shared by two courses, so 100 course
    // subjects in all.
    const int porPar = nAsigCurso / nCursos;  // subjects of each level and year
    int resto = nAsigCurso / 2 - porPar * pares;
    int siguienteAsig = 1;
    std::vector<std::vector<std::string>> asigsPar(static_cast<std::size_t>(pares));
    for (int p = 0; p < pares; ++p) {
        // Pairs map to level and year as N10 year 1, N10 year 2, N11 year 1 and so on.
        const std::string nivel = "N" + std::to_string(10 + p / 2);
        const std::string curso = std::to_string(1 + p % 2);
        // The extra subjects counted by resto go to the first pairs. The cap of 20 matches the
        // ASIG1 to ASIG20 fields.
        const int cuantas = std::min(20, porPar + (resto-- > 0 ? 1 : 0));
        for (int i = 0; i < cuantas; ++i) {
            char cod[16];
            // Codes are numbered across all pairs (S001, S002 and on), so no two pairs share a
            // subject; hours cycle through 1, 2, 3 and 4.
            std::snprintf(cod, sizeof cod, "S%03d", siguienteAsig++);
            e.asignaturas.push_back({cod, std::string(cod) + "L", std::string("Asignatura ") + cod, "Departamento"});
            e.horas.push_back({nivel, curso, cod, static_cast<double>(1 + i % 4)});
            asigsPar[static_cast<std::size_t>(p)].push_back(cod);
        }
        // Each pair yields a morning course and an afternoon course, pushed in that order, so
        // course k belongs to pair k / 2.
        for (const char* turno : {"M", "T"}) {
            const std::string abrev = std::to_string(p) + turno;
            e.cursos.push_back({abrev, turno, nivel, curso, "Curso " + abrev});
            for (const char* g : {"A", "B", "C", "D"})
                e.grupos.push_back({abrev + g, turno, nivel, curso, g, "T" + std::to_string(p)});
        }
    }
    // 200 teachers and 100 rooms with generated names and no email; these counts are the same
    // whatever the arguments.
    for (int i = 0; i < 200; ++i)
        e.profesores.push_back({"P" + std::to_string(i), detalle::nombreAlumno(azar), "Departamento", ""});
    for (int i = 0; i < 100; ++i) e.aulas.push_back({"R" + std::to_string(i), "Aula " + std::to_string(i), "A", 30});
    for (int i = 0; i < nAlumnos; ++i) {
        // Students go round the courses in turn. Each takes every subject of its course's pair,
        // with no DIV values, phone or group.
        const auto& c = e.cursos[static_cast<std::size_t>(i % nCursos)];
        AlumnoDemo a;
        a.exped = std::to_string(100000 + i);
        a.nombre = detalle::nombreAlumno(azar);
        a.turno = c.turno;
        a.nivel = c.nivel;
        a.curso = c.curso;
        a.opcion = azar.entre(0, 1) ? "A" : "B";
        a.repite = azar.entre(1, 100) <= 8;
        a.asigs = asigsPar[static_cast<std::size_t>((i % nCursos) / 2)];
        e.alumnos.push_back(std::move(a));
    }
    return e;
}

}  // namespace demo
