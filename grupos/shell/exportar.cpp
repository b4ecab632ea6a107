/*
 * Writes the open data folder's subjects, courses with their hours, groups, teachers, rooms and
 * students into the tables of the exchange folder, and copies TIPGRUP and CONEX there. Exporta
 * first runs LetrasQueNoCaben, a read-only pass over the same rows, to find values an exchange
 * table's code page cannot hold, and asks before going on. ExportaTablas then rebuilds the groups
 * and updates each exchange table that exists, matching rows by key through a PrimeraFila index
 * loaded from the table's current rows. TExportarForm is the dialog that starts it.
 */
#include "grupos/shell/exportar.h"

#include "dbase/dbase.h"
#include "grupos/servicios/copia_fichero.h"
#include "grupos/servicios/aplicacion.h"
#include "grupos/shell/importar_comun.h"
#include "grupos/shell/intercambio.h"
#include "grupos/servicios/regenera_grupos.h"
#include "widgets/panel_gradiente.h"
#include "widgets/teclado.h"

#include <QPushButton>
#include <QTextEdit>

#include <charconv>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorazo {

namespace fs = std::filesystem;
using dbase::OpenMode;
using intercambio::abreIntercambio;
using intercambio::clave;
using intercambio::PrimeraFila;
using intercambio::recorre;

namespace {

// A colour given as a Windows colour value (0x00BBGGRR).
QColor colorWindows(unsigned v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

// Writes hours into the exchange table's HORAS, numeric or text as the other
// program made it.
void ponHoras(dbase::Cursor& c, double horas) {
    // Character HORAS gets the number as text; any other field type gets it as a number.
    const int i = c.fieldIndex("HORAS");
    if (c.fields()[i].type != dbase::FieldType::Character) {
        c.setDouble("HORAS", horas);
        return;
    }
    char texto[32];
    // to_chars with no format writes the shortest text that reads back the same value: 2.5 becomes
    // "2.5" and 3.0 becomes "3". Any double fits in 32 chars.
    auto r = std::to_chars(texto, texto + sizeof texto, horas);
    c.setString("HORAS", std::string_view(texto, r.ptr - texto));
}

// Update-or-append of a list table whose exchange rows are found by one field.
// `campos` pairs exchange fields with the data-folder fields they receive.
void exportaLista(const fs::path& vtemp, std::string_view tablaInt, const fs::path& dirDatos,
                  std::string_view tablaDatos, const std::string& claveInt, const std::string& claveDatos,
                  const std::vector<std::pair<std::string, std::string>>& campos) {
    // The key and every receiving field must be present in the exchange table it opens.
    std::vector<std::string> necesarios = {claveInt};
    for (const auto& c : campos) necesarios.push_back(c.first);
    auto t = abreIntercambio(vtemp, tablaInt, OpenMode::Shared, necesarios);
    dbase::Cursor d(dirDatos, tablaDatos);

    PrimeraFila indice;
    // Keys of the rows already in the exchange table, so a data row with a matching key edits that
    // row instead of adding one.
    indice.carga(*t, [&] { return t->getString(claveInt); });
    recorre(d, [&] {
        const std::string k = d.getString(claveDatos);
        const bool nueva = !indice.busca(*t, k);
        if (nueva) {
            t->append();
            t->setString(claveInt, k);
        } else {
            t->edit();
        }
        // Mapped fields are overwritten as text on new and existing rows alike; exchange fields
        // not in `campos` keep their values.
        for (const auto& [ci, cd] : campos) t->setString(ci, d.getString(cd));
        t->post();
        // The appended row enters the index, so a later data row with the same key edits it rather
        // than appending a duplicate.
        if (nueva) indice.anade(t->getString(claveInt), t->bookmark());
    });
}

void exportaCursosYHoras(const fs::path& vtemp, const fs::path& dirDatos) {
    auto cursost = abreIntercambio(vtemp, "Cursost", OpenMode::Shared, {"ABREV", "TURNO", "NIVEL", "CURSO"});
    dbase::Cursor cursos(dirDatos, "Cursos");
    auto asigcurt = abreIntercambio(vtemp, "Asigcurt", OpenMode::Shared, {"NIVEL", "CURSO", "ASIG", "HORAS"});
    dbase::Cursor asigcur(dirDatos, "Asigcur");

    // The course subjects by course key, in record order; nothing here writes them.
    std::unordered_map<std::string, std::vector<std::pair<std::string, double>>> porCurso;
    // Each ASIGCUR row is filed under its TNC with its subject and hours.
    recorre(asigcur, [&] {
        porCurso[asigcur.getString("TNC")].emplace_back(asigcur.getString("ASIG"), asigcur.getDouble("HORAS"));
    });

    PrimeraFila filasCurso, filasHoras;
    filasCurso.carga(*cursost, [&] { return cursost->getString("ABREV"); });
    filasHoras.carga(*asigcurt, [&] {
        return clave({asigcurt->getString("NIVEL"), asigcurt->getString("CURSO"), asigcurt->getString("ASIG")});
    });

    recorre(cursos, [&] {
        const std::string abrev = cursos.getString("ABREV");
        const bool nuevo = !filasCurso.busca(*cursost, abrev);
        if (nuevo) {
            cursost->append();
            cursost->setString("ABREV", abrev);
        } else {
            cursost->edit();
        }
        for (const char* campo : {"TURNO", "NIVEL", "CURSO"}) cursost->setString(campo, cursos.getString(campo));
        cursost->post();
        if (nuevo) filasCurso.anade(cursost->getString("ABREV"), cursost->bookmark());

        // The hours go under the level and year as the exchange row holds them.
        const std::string nivel = cursost->getString("NIVEL");
        const std::string curso = cursost->getString("CURSO");
        // The key is the plain join of shift, level and year. For TURNO "M", NIVEL "ESO", CURSO
        // "1" it is "MESO1", and it finds subjects only where ASIGCUR's TNC equals that text.
        auto it = porCurso.find(cursost->getString("TURNO") + nivel + curso);
        // A course with no subjects still gets its course row, just no hours rows.
        if (it == porCurso.end()) return;
        for (const auto& [asig, horas] : it->second) {
            // An existing hours row keeps its key fields; only HORAS is rewritten.
            const bool nueva = !filasHoras.busca(*asigcurt, clave({nivel, curso, asig}));
            if (nueva) {
                asigcurt->append();
                asigcurt->setString("NIVEL", nivel);
                asigcurt->setString("CURSO", curso);
                asigcurt->setString("ASIG", asig);
            } else {
                asigcurt->edit();
            }
            ponHoras(*asigcurt, horas);
            asigcurt->post();
            if (nueva)
                filasHoras.anade(clave({asigcurt->getString("NIVEL"), asigcurt->getString("CURSO"),
                                        asigcurt->getString("ASIG")}),
                                 asigcurt->bookmark());
        }
    });
}

void exportaGrupos(const fs::path& vtemp, const fs::path& dirDatos) {
    static const char* const campos[] = {"ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO"};
    // Needs the same five fields that are copied below.
    auto t = abreIntercambio(vtemp, "grupost", OpenMode::Shared, {"ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO"});
    dbase::Cursor grupos(dirDatos, "GRUPOS");
    t->first();
    // Every existing row is removed first, so grupost ends holding exactly the rows of GRUPOS, not
    // a merge.
    while (!t->isEmpty()) {
        t->remove();
        t->first();
    }
    recorre(grupos, [&] {
        t->append();
        for (const char* campo : campos) t->setString(campo, grupos.getString(campo));
        t->post();
    });
}

void exportaAlumnos(const fs::path& vtemp, const fs::path& dirDatos) {
    const auto& asigs = intercambio::nombresNumerados("ASIG");
    const auto& divs = intercambio::nombresNumerados("DIV");
    std::vector<std::string> necesarios = {"EXPED", "NOMBRE", "TURNO", "NIVEL", "CURSO", "GRUPO", "OPCION", "REPITE"};
    necesarios.insert(necesarios.end(), asigs.begin(), asigs.end());
    necesarios.insert(necesarios.end(), divs.begin(), divs.end());
    auto t = abreIntercambio(vtemp, "alumnost", OpenMode::Shared, necesarios);
    dbase::Cursor alum(dirDatos, "ALUM");
    dbase::Cursor cursos(dirDatos, "Cursos");
    // The TNC tag makes findKey below search CURSOS by a student's TNC.
    cursos.setTag("TNC");

    PrimeraFila indice;
    indice.carga(*t, [&] { return t->getString("EXPED"); });
    recorre(alum, [&] {
        const std::string exped = alum.getString("EXPED");
        const bool nuevo = !indice.busca(*t, exped);
        if (nuevo) {
            t->append();
            t->setString("EXPED", exped);
            // A new student takes the shift, level and year of the course;
            // an existing one keeps those of the exchange row.
            if (cursos.findKey(alum.getString("TNC")))
                for (const char* campo : {"TURNO", "NIVEL", "CURSO"}) t->setString(campo, cursos.getString(campo));
        } else {
            t->edit();
        }
        t->setString("NOMBRE", alum.getString("NOMBRE"));
        t->setString("GRUPO", alum.getString("GRUPO"));
        t->setString("OPCION", alum.getString("OPCION"));
        t->setBool("REPITE", alum.getBool("REPITE"));
        // Each numbered ASIG name is paired with the DIV name of the same position, so divs must
        // have at least as many names as asigs.
        for (std::size_t i = 0; i < asigs.size(); ++i) {
            t->setString(asigs[i], alum.getString(asigs[i]));
            t->setString(divs[i], alum.getString(divs[i]));
        }
        t->post();
        if (nuevo) indice.anade(t->getString("EXPED"), t->bookmark());
    });
}

void copiaTablas(const fs::path& vtemp, const fs::path& dirDatos) {
    dbase::flushAll();  // the copies must hold every posted row and an index that matches
    for (const char* nombre : {"TIPGRUP.DBF", "TIPGRUP.MDX", "CONEX.DBF", "CONEX.MDX"}) {
        const auto origen = dbase::findFile(dirDatos, nombre);
        // A table file missing from the data folder is skipped without error.
        if (!origen) continue;
        // A file of that name already in the exchange folder is replaced at the path findFile
        // returns; otherwise the copy is made under nombre.
        const fs::path destino = dbase::findFile(vtemp, nombre).value_or(vtemp / nombre);
        if (!CopiaFichero(destino, *origen))
            throw dbase::Error("No se puede copiar el fichero " + origen->string() + " en " + destino.string());
    }
}

// The values of one exchange field that its table's code page cannot hold.
struct LetrasPerdidas {
    // The exchange table and field whose code page lacks some letter.
    std::string tabla, campo;
    // The number of values found for that table and field, which may be more than the examples
    // kept.
    int filas = 0;
    // At most three examples, each as "<row label>: «value»".
    std::vector<std::string> ejemplos;
};

// Gathers, per exchange table and field, the values that would be stored with
// '?' in place of some letter.
class BuscaLetras {
public:
    void mira(const dbase::Cursor& t, const std::string& campo, const std::string& valor, const std::string& fila) {
        // A value the exchange table can store unchanged is not recorded.
        if (t.fitsCodePage(valor)) return;
        const std::string k = clave({t.tableName(), campo});
        // indice_ maps the table-and-field key to its position in perdidas_, so the report lists
        // fields in the order they were first found.
        auto [it, nuevo] = indice_.try_emplace(k, perdidas_.size());
        if (nuevo) perdidas_.push_back({t.tableName(), campo, 0, {}});
        LetrasPerdidas& p = perdidas_[it->second];
        ++p.filas;
        // Past three examples only the count grows: a fourth value makes filas 4 and leaves three
        // examples, and the report then adds "; ...".
        if (p.ejemplos.size() < 3) p.ejemplos.push_back(fila + ": «" + valor + "»");
    }
    const std::vector<LetrasPerdidas>& perdidas() const { return perdidas_; }

private:
    std::vector<LetrasPerdidas> perdidas_;
    std::unordered_map<std::string, std::size_t> indice_;
};

// Mirrors exportaLista read-only, checking the key and every mapped field of each data row against
// the exchange table that would receive it.
void buscaEnLista(BuscaLetras& b, const fs::path& vtemp, std::string_view tablaInt, const fs::path& dirDatos,
                  std::string_view tablaDatos, const std::string& claveInt, const std::string& claveDatos,
                  const std::vector<std::pair<std::string, std::string>>& campos) {
    std::vector<std::string> necesarios = {claveInt};
    for (const auto& c : campos) necesarios.push_back(c.first);
    auto t = abreIntercambio(vtemp, tablaInt, OpenMode::ReadOnly, necesarios);
    dbase::Cursor d(dirDatos, tablaDatos, OpenMode::ReadOnly);
    recorre(d, [&] {
        // Rows are labelled by their key field, e.g. "ABREV X".
        const std::string fila = claveDatos + " " + d.getString(claveDatos);
        b.mira(*t, claveInt, d.getString(claveDatos), fila);
        for (const auto& [ci, cd] : campos) b.mira(*t, ci, d.getString(cd), fila);
    });
}

// Mirrors exportaCursosYHoras. It checks the course fields of every course and the level, year and
// subject for courses that have subjects; HORAS is not checked.
void buscaEnCursos(BuscaLetras& b, const fs::path& vtemp, const fs::path& dirDatos) {
    auto cursost = abreIntercambio(vtemp, "Cursost", OpenMode::ReadOnly, {"ABREV", "TURNO", "NIVEL", "CURSO"});
    auto asigcurt = abreIntercambio(vtemp, "Asigcurt", OpenMode::ReadOnly, {"NIVEL", "CURSO", "ASIG", "HORAS"});
    dbase::Cursor cursos(dirDatos, "Cursos", OpenMode::ReadOnly);
    dbase::Cursor asigcur(dirDatos, "Asigcur", OpenMode::ReadOnly);
    std::unordered_map<std::string, std::vector<std::string>> porCurso;
    recorre(asigcur, [&] { porCurso[asigcur.getString("TNC")].push_back(asigcur.getString("ASIG")); });
    recorre(cursos, [&] {
        const std::string fila = "ABREV " + cursos.getString("ABREV");
        for (const char* campo : {"ABREV", "TURNO", "NIVEL", "CURSO"}) b.mira(*cursost, campo, cursos.getString(campo), fila);
        auto it = porCurso.find(cursos.getString("TURNO") + cursos.getString("NIVEL") + cursos.getString("CURSO"));
        if (it == porCurso.end()) return;
        for (const char* campo : {"NIVEL", "CURSO"}) b.mira(*asigcurt, campo, cursos.getString(campo), fila);
        for (const auto& asig : it->second) b.mira(*asigcurt, "ASIG", asig, fila);
    });
}

// The rows the group rebuild will write: one per group of TIPGRUP whose
// course is listed, as RegeneraGrupos makes them.
void buscaEnGrupos(BuscaLetras& b, const fs::path& vtemp, const fs::path& dirDatos) {
    // The scan runs before ExportaTablas calls RegeneraGrupos, so the group rows are derived here
    // from TIPGRUP and CURSOS instead of being read from GRUPOS.
    auto t = abreIntercambio(vtemp, "grupost", OpenMode::ReadOnly, {"ABREV", "TURNO", "NIVEL", "CURSO", "GRUPO"});
    dbase::Cursor tipgrup(dirDatos, "TIPGRUP", OpenMode::ReadOnly);
    dbase::Cursor cursos(dirDatos, "CURSOS", OpenMode::ReadOnly);
    cursos.setTag("TNC");
    std::unordered_map<std::string, bool> vistos;
    recorre(tipgrup, [&] {
        // Only the first TIPGRUP row of each TNCG counts; later rows with the same TNCG are
        // skipped.
        if (!vistos.try_emplace(tipgrup.getString("TNCG"), true).second) return;
        if (!cursos.findKey(tipgrup.getString("TNC"))) return;
        const std::string grupo = tipgrup.getString("GRUPO");
        // The group's label joins the course's ABREV and the group: ABREV "ESO1" and GRUPO "B"
        // give "ESO1B".
        const std::string abrev = cursos.getString("ABREV") + grupo;
        const std::string fila = "ABREV " + abrev;
        b.mira(*t, "ABREV", abrev, fila);
        for (const char* campo : {"TURNO", "NIVEL", "CURSO"}) b.mira(*t, campo, cursos.getString(campo), fila);
        b.mira(*t, "GRUPO", grupo, fila);
    });
}

void buscaEnAlumnos(BuscaLetras& b, const fs::path& vtemp, const fs::path& dirDatos) {
    const auto& asigs = intercambio::nombresNumerados("ASIG");
    const auto& divs = intercambio::nombresNumerados("DIV");
    std::vector<std::string> necesarios = {"EXPED", "NOMBRE", "TURNO", "NIVEL", "CURSO", "GRUPO", "OPCION", "REPITE"};
    necesarios.insert(necesarios.end(), asigs.begin(), asigs.end());
    necesarios.insert(necesarios.end(), divs.begin(), divs.end());
    auto t = abreIntercambio(vtemp, "alumnost", OpenMode::ReadOnly, necesarios);
    std::unordered_map<std::string, bool> existentes;
    // The students already in alumnost, so the new-student rule below matches exportaAlumnos.
    recorre(*t, [&] { existentes.emplace(t->getString("EXPED"), true); });
    dbase::Cursor alum(dirDatos, "ALUM", OpenMode::ReadOnly);
    dbase::Cursor cursos(dirDatos, "Cursos", OpenMode::ReadOnly);
    cursos.setTag("TNC");
    recorre(alum, [&] {
        const std::string exped = alum.getString("EXPED");
        const std::string fila = "EXPED " + exped;
        b.mira(*t, "EXPED", exped, fila);
        // Only a new student takes the shift, level and year of the course.
        if (!existentes.count(exped) && cursos.findKey(alum.getString("TNC")))
            for (const char* campo : {"TURNO", "NIVEL", "CURSO"}) b.mira(*t, campo, cursos.getString(campo), fila);
        // REPITE is stored as a logical value and has no letters to lose.
        for (const char* campo : {"NOMBRE", "GRUPO", "OPCION"}) b.mira(*t, campo, alum.getString(campo), fila);
        for (std::size_t i = 0; i < asigs.size(); ++i) {
            b.mira(*t, asigs[i], alum.getString(asigs[i]), fila);
            b.mira(*t, divs[i], alum.getString(divs[i]), fila);
        }
    });
}

}  // namespace

// Returns an empty text when the exchange folder is missing or nothing would be lost; otherwise
// returns the report shown before the export. Each check runs under the same table-existence test
// as its export step in ExportaTablas.
std::string LetrasQueNoCaben(const fs::path& dirDatos, const fs::path& vtemp) {
    std::error_code ec;
    // An empty answer here lets ExportaTablas raise the missing-folder error.
    if (!fs::is_directory(vtemp, ec)) return {};  // the export itself reports it
    BuscaLetras b;
    if (dbase::tableExists(vtemp, "AsigNomt"))
        buscaEnLista(b, vtemp, "AsigNomt", dirDatos, "NOMASG", "COD", "ABREV",
                     {{"NOMBRE", "NOMBRE"}, {"CODLARGO", "ABREV8"}});
    if (dbase::tableExists(vtemp, "ASIGCURt") && dbase::tableExists(vtemp, "CURSOSt")) buscaEnCursos(b, vtemp, dirDatos);
    if (dbase::tableExists(vtemp, "GRUPOST")) buscaEnGrupos(b, vtemp, dirDatos);
    if (dbase::tableExists(vtemp, "PROFT"))
        buscaEnLista(b, vtemp, "proft", dirDatos, "PROF", "ABREV", "ABREV", {{"NOMBRE", "NOMBRE"}, {"DEPART", "DEPART"}});
    if (dbase::tableExists(vtemp, "AULAT"))
        buscaEnLista(b, vtemp, "aulat", dirDatos, "AULAS", "ABREV", "ABREV",
                     {{"NOMBRE", "NOMBRE"}, {"EDIFICIO", "EDIFICIO"}});
    if (dbase::tableExists(vtemp, "ALUMNOST")) buscaEnAlumnos(b, vtemp, dirDatos);
    if (b.perdidas().empty()) return {};

    std::string texto =
        "Algunas tablas de la carpeta de intercambio guardan sus textos en una página de códigos que no tiene "
        "todas las letras de estos datos; en ellas esas letras se escribirían como \"?\":\n";
    for (const LetrasPerdidas& p : b.perdidas()) {
        // Each field gives one line, e.g. "- Tabla proft, campo NOMBRE: 5 filas (three examples;
        // ...)".
        texto += "\n- Tabla " + p.tabla + ", campo " + p.campo + ": " + std::to_string(p.filas) +
                 (p.filas == 1 ? " fila" : " filas") + " (";
        for (std::size_t i = 0; i < p.ejemplos.size(); ++i) texto += (i ? "; " : "") + p.ejemplos[i];
        // "..." marks that there were more values than the examples shown.
        if (p.filas > int(p.ejemplos.size())) texto += "; ...";
        texto += ")";
    }
    return texto;
}

void ExportaTablas(const fs::path& dirDatos, const fs::path& vtemp) {
    std::error_code ec;
    // The missing folder is an error; ExportaTablas never creates it.
    if (!fs::is_directory(vtemp, ec)) throw dbase::Error("No se encuentra la carpeta de intercambio " + vtemp.string());
    dbase::removeTemporaryFiles(vtemp);  // what an export cut off by a crash left behind

    // GRUPOS is rebuilt before exportaGrupos copies it, so the exported groups follow TIPGRUP.
    RegeneraGrupos(dirDatos);
    if (dbase::tableExists(vtemp, "AsigNomt"))
        exportaLista(vtemp, "AsigNomt", dirDatos, "NOMASG", "COD", "ABREV",
                     {{"NOMBRE", "NOMBRE"}, {"CODLARGO", "ABREV8"}});
    if (dbase::tableExists(vtemp, "ASIGCURt") && dbase::tableExists(vtemp, "CURSOSt"))
        exportaCursosYHoras(vtemp, dirDatos);
    if (dbase::tableExists(vtemp, "GRUPOST")) exportaGrupos(vtemp, dirDatos);
    if (dbase::tableExists(vtemp, "PROFT"))
        exportaLista(vtemp, "proft", dirDatos, "PROF", "ABREV", "ABREV", {{"NOMBRE", "NOMBRE"}, {"DEPART", "DEPART"}});
    if (dbase::tableExists(vtemp, "AULAT"))
        exportaLista(vtemp, "aulat", dirDatos, "AULAS", "ABREV", "ABREV",
                     {{"NOMBRE", "NOMBRE"}, {"EDIFICIO", "EDIFICIO"}});
    if (dbase::tableExists(vtemp, "ALUMNOST")) exportaAlumnos(vtemp, dirDatos);
    // Runs last, after every table has been written; its flushAll covers those writes.
    copiaTablas(vtemp, dirDatos);
}

bool Exporta(const EstadoAsistente& estado, Dialogos& dialogos) {
    // A closed data folder is an error, not a false result.
    if (!estado.hayDatos()) throw dbase::Error("No hay ninguna carpeta de datos abierta");
    const fs::path vtemp = carpetaIntercambio();
    {
        std::string perdidas;
        {
            CursorEspera espera;
            perdidas = LetrasQueNoCaben(estado.DirDatos, vtemp);
        }
        if (!perdidas.empty() &&
            !dialogos.confirma(perdidas + "\n\n¿Exportar de todos modos, con esas letras cambiadas por \"?\"? "
                                          "Con \"Cancelar\" no se exporta nada."))
            return false;
    }
    // This CursorEspera lasts through the export; if ExportaTablas throws, it is destroyed during
    // unwinding before BOKClick's handler shows the error.
    CursorEspera espera;
    ExportaTablas(estado.DirDatos, vtemp);
    return true;
}

TExportarForm::TExportarForm(QWidget* owner, EstadoAsistente& estado, Dialogos& dialogos)
    : QDialog(owner), estado_(estado), dialogos_(dialogos) {
    setWindowTitle("Exportar");
    setFixedSize(388, 174);
    // The folder shown is the one carpetaIntercambio gives when the dialog is built.
    setProperty("contextoAyuda", 2000);

    Draw3D1 = new widgets::PanelGradiente(this);
    Draw3D1->setGeometry(0, 0, 388, 174);
    Draw3D1->setColores(colorWindows(16744576), colorWindows(12639424));

    RichEdit1 = new QTextEdit(Draw3D1);
    RichEdit1->setObjectName("RichEdit1");
    RichEdit1->setGeometry(8, 8, 372, 116);
    RichEdit1->setReadOnly(true);
    RichEdit1->setFocusPolicy(Qt::NoFocus);
    RichEdit1->setStyleSheet(QString("background-color: %1;").arg(colorWindows(8454143).name()));
    RichEdit1->setPlainText(
        QString::fromUtf8("Pulsando \"Exportar\" los datos se exportarán a la carpeta\n%1\n\n"
                          "Los datos situados allí pueden ser utilizados por el programa de horarios para "
                          "crear la estructura básica del horario, y por el programa de gestión del centro para "
                          "asignar automáticamente los alumnos a los grupos.")
            .arg(QString::fromStdString(carpetaIntercambio().string())));

    BOK = new QPushButton(QString::fromUtf8("&Exportar"), Draw3D1);
    BOK->setObjectName("BOK");
    BOK->setGeometry(96, 136, 90, 28);
    BOK->setDefault(true);
    BOK->setAutoDefault(true);
    connect(BOK, &QPushButton::clicked, this, &TExportarForm::BOKClick);

    BCancelar = new QPushButton(QString::fromUtf8("&Cancelar"), Draw3D1);
    BCancelar->setObjectName("BCancelar");
    BCancelar->setGeometry(202, 136, 90, 28);
    // With autoDefault off, Enter presses "Exportar" even when the focus is on "Cancelar".
    BCancelar->setAutoDefault(false);
    connect(BCancelar, &QPushButton::clicked, this, &QDialog::reject);
    widgets::TecladoWindows(this);
}

void TExportarForm::BOKClick() {
    // Whatever happens, the dialog closes with OK once the export is over; an
    // error is shown first, after the normal cursor is back.
    try {
        // The false of a refused confirmation is not looked at; the dialog closes with OK then
        // too.
        Exporta(estado_, dialogos_);
    } catch (const std::exception& e) {
        dialogos_.error(e.what());
    }
    accept();
}

void MuestraExportar(QWidget* owner, EstadoAsistente& estado, Dialogos& dialogos) {
    // The dialog lives on the stack for the length of exec, and its result is ignored.
    TExportarForm ExportarForm(owner, estado, dialogos);
    ExportarForm.exec();
}

}  // namespace vorazo
