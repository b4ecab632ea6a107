// Small department folders for the tests: a fresh temporary folder with the
// four tables, filled from plain lists.
#pragma once

#include "comun/carpeta_temporal.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "dbase/dbase.h"
#include "selvardep/estructura.h"
#include "selvardep/tablas.h"

namespace prueba {

// One Profe row. cuad1 and cuad2 are written as given, so tests can store strings of any length,
// including empty ones.
struct Profesor {
    std::string abrev{}, nombre{};
    std::string cuad1{}, cuad2{};
    int thoras = 0;
};
struct AsigDepart {
    std::string asig{};
    int ngrupos = 0, nhoras = 0;
};
struct AsigDeProf {
    std::string asig{};
    int ngrupos = 0;
    std::string prof{};
    int thorasprof = 0;
};

struct Departamento {
    // The defaults are a 5-day, 7-hour week with no half hours. Departamento{} gives a department
    // with no teachers.
    int nDias = 5, nHoras = 7, usarMH = 0;
    std::vector<Profesor> profes;
    std::vector<AsigDepart> asignaturas;
    std::vector<AsigDeProf> filas;
};

class Carpeta : public prueba::CarpetaTemporal {
public:
    Carpeta() : prueba::CarpetaTemporal("selvardep") {}

    // The tables are created, then one Depart row named Lengua and one row per list entry, in list
    // order. Each cursor lives in its own block, so it is gone before the next table is opened.
    void crea(const Departamento& d) {
        selvardep::creaTablasDepartamento(dir());
        {
            dbase::Cursor c(dir(), "Depart");
            c.append();
            c.setString("DEPART", "Lengua");
            c.setInt("NDIAS", d.nDias);
            c.setInt("NHORAS", d.nHoras);
            c.setInt("USARMH", d.usarMH);
            c.post();
        }
        {
            dbase::Cursor c(dir(), "Profe");
            for (const Profesor& p : d.profes) {
                c.append();
                c.setString("ABREV", p.abrev);
                c.setString("NOMBRE", p.nombre);
                c.setString("CUAD1", p.cuad1);
                c.setString("CUAD2", p.cuad2);
                c.setInt("THORAS", p.thoras);
                c.post();
            }
        }
        {
            dbase::Cursor c(dir(), "asigdepart");
            for (const AsigDepart& a : d.asignaturas) {
                c.append();
                c.setString("ASIGTEXT", a.asig);
                c.setInt("NGRUPOS", a.ngrupos);
                c.setInt("NHORAS", a.nhoras);
                c.post();
            }
        }
        {
            dbase::Cursor c(dir(), "AsigDeProf");
            for (const AsigDeProf& f : d.filas) {
                c.append();
                c.setString("ASIGTEXT", f.asig);
                // The groups column of AsigDeProf is written under the name kNGruposProf.
                c.setInt(selvardep::kNGruposProf, f.ngrupos);
                c.setString("PROF", f.prof);
                c.setInt("THORASPROF", f.thorasprof);
                c.post();
            }
        }
    }
};

// A value of the row whose `clave` field equals `valor`, read through a fresh cursor.
inline long long entero(const std::filesystem::path& dir, const std::string& tabla, const std::string& clave,
                        const std::string& valor, const std::string& campo) {
    dbase::Cursor c(dir, tabla);
    // The scan stops at the end or on an empty table. The first row whose key matches wins, and
    // -999 means no row matched.
    for (c.first(); !c.eof() && !c.isEmpty(); c.next())
        if (c.getString(clave) == valor) return c.getInt(campo);
    return -999;
}

inline std::string texto(const std::filesystem::path& dir, const std::string& tabla, const std::string& clave,
                         const std::string& valor, const std::string& campo) {
    dbase::Cursor c(dir, tabla);
    // "<no hay fila>" keeps a missing row apart from an empty field, which the tests compare with
    // "".
    for (c.first(); !c.eof() && !c.isEmpty(); c.next())
        if (c.getString(clave) == valor) return c.getString(campo);
    return "<no hay fila>";
}

}  // namespace prueba
