// Fixtures of the exchange tests: temporary folders, scripted user answers, a
// small school in the exchange folder and a plain read of any table.
#pragma once

#include "comun/carpeta_temporal.h"
#include "comun/ficheros.h"

#include "dbase/dbase.h"
#include "grupos/servicios/dialogos.h"
#include "grupos/shell/dialogos_prueba.h"
#include "tools/demo_escuela.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace prueba_intercambio {

namespace fs = std::filesystem;

using CarpetaTemporal = prueba::CarpetaTemporal;

// The user of the exchange tests: Yes to every question and "Curso 2026" for
// every folder name, unless the test says otherwise.
struct DialogosGuion : prueba::DialogosPrueba {
    DialogosGuion() {
        respuestaPorDefecto = true;
        textoPorDefecto = "Curso 2026";
    }
};

using Fila = std::map<std::string, std::string>;

// Every visible row in record order, every field as text ("T"/"F" for logicals).
inline std::vector<Fila> filas(const fs::path& dir, const std::string& tabla) {
    dbase::Cursor c(dir, tabla, dbase::OpenMode::ReadOnly);
    std::vector<Fila> v;
    c.first();
    if (c.isEmpty()) return v;
    while (!c.eof()) {
        Fila f;
        for (const auto& campo : c.fields())
            f[campo.name] = campo.type == dbase::FieldType::Logical ? (c.getBool(campo.name) ? "T" : "F")
                                                                    : c.getString(campo.name);
        v.push_back(std::move(f));
        c.next();
    }
    return v;
}

// One field of every visible row, in record order.
inline std::vector<std::string> columna(const fs::path& dir, const std::string& tabla, const std::string& campo) {
    std::vector<std::string> v;
    for (const auto& f : filas(dir, tabla)) v.push_back(f.at(campo));
    return v;
}

// A file's bytes (the shared helper).
inline constexpr auto& bytes = prueba::leeFichero;

// A school small enough to check by hand:
// - AsigNomt: LCL, MATEM (longer than the 4 characters of NOMASG.ABREV), ING.
// - Cursost: 1EM (M ESO 1), 1ET (T ESO 1, same level and year), 2BM (M BACH 2, no hours).
// - Asigcurt: ESO 1 LCL 4, BACH 1 FIL 3 (no such course), ESO 1 MATE 3.5.
// - grupt: 1EMA with the two-character group code "AB".
// - two teachers, one room, three students (one repeating, one in 1ET).
inline demo::EscuelaDemo escuelaPequena() {
    demo::EscuelaDemo e;
    e.asignaturas = {{"LCL", "LENGUA", "Lengua Castellana y Literatura", "Lengua"},
                     {"MATEM", "MATES", "Matemáticas", "Matemáticas"},
                     {"ING", "INGLES", "Inglés", "Inglés"}};
    e.cursos = {{"1EM", "M", "ESO", "1", "1º ESO mañana"},
                {"1ET", "T", "ESO", "1", "1º ESO tarde"},
                {"2BM", "M", "BACH", "2", "2º Bachillerato"}};
    e.horas = {{"ESO", "1", "LCL", 4}, {"BACH", "1", "FIL", 3}, {"ESO", "1", "MATE", 3.5}};
    e.grupos = {{"1EMA", "M", "ESO", "1", "AB", "JLP"}};
    e.profesores = {{"MGR", "Gómez Ruiz, María", "Lengua", "mgr@ies.es"},
                    {"JLP", "López Peña, José Luis", "Matemáticas", "jlp@ies.es"}};
    e.aulas = {{"A11", "Aula 1.1", "A", 30}};
    auto alumno = [](std::string exped, std::string nombre, std::string turno, bool repite,
                     std::vector<std::string> asigs) {
        demo::AlumnoDemo a;
        a.exped = std::move(exped);
        a.nombre = std::move(nombre);
        a.turno = std::move(turno);
        a.nivel = "ESO";
        a.curso = "1";
        a.grupo = "Z";  // the import does not read it
        a.opcion = "A";
        a.repite = repite;
        a.asigs = std::move(asigs);
        a.divs = std::vector<std::string>(a.asigs.size(), "Q");  // nor these
        a.telefono = "600000000";
        return a;
    };
    e.alumnos = {alumno("1001", "Núñez Ibáñez, Íñigo", "M", false, {"LCL", "MATE"}),
                 alumno("1002", "Peña Álvarez, Lucía", "M", true, {"LCL", "ING", "MATE"}),
                 alumno("1003", "Sánchez Ruiz, Óscar", "T", false, {"LCL"})};
    return e;
}

// Points the exchange folder at `dir` for the life of the object.
class IntercambioEn {
public:
    explicit IntercambioEn(const fs::path& dir) {
        if (const char* v = std::getenv("VORAZO_VTEMP")) anterior_ = v;
        ::setenv("VORAZO_VTEMP", dir.c_str(), 1);
    }
    ~IntercambioEn() {
        if (anterior_)
            ::setenv("VORAZO_VTEMP", anterior_->c_str(), 1);
        else
            ::unsetenv("VORAZO_VTEMP");
    }

private:
    std::optional<std::string> anterior_;
};

}  // namespace prueba_intercambio
