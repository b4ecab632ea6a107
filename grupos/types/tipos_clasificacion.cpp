// The classification of the course's students into subtypes ("&Calcular
// Tipos") and the write-back of groups and divisions onto them.
#include "grupos/types/tipos_comun.h"
#include "grupos/types/tipos_logica.h"

#include "grupos/servicios/dialogos.h"
#include "grupos/servicios/estado.h"

#include <algorithm>
#include <unordered_map>

namespace vorazo::tipos {

using namespace detalle;

namespace {

// The option letter: blanks and control characters removed at both ends.
std::string letraOpcion(std::string_view s) {
    std::size_t a = 0, b = s.size();
    auto fuera = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (a < b && fuera(s[a])) ++a;
    while (b > a && fuera(s[b - 1])) --b;
    return std::string(s.substr(a, b - a));
}

// The key of a subject set for the quick match: the codes in small letters,
// sorted. For a list without repeated codes (letter case ignored) the set
// test (mismoConjunto) holds exactly when both keys are equal; a list with a
// repeated code goes through the set test itself.
struct ClaveConjunto {
    std::string clave;
    bool repetidos = false;
};
ClaveConjunto claveConjunto(const std::vector<std::string>& lista) {
    std::vector<std::string> v;
    v.reserve(lista.size());
    for (const auto& a : lista) v.push_back(minusculas(a));
    std::sort(v.begin(), v.end());
    ClaveConjunto r;
    r.repetidos = std::adjacent_find(v.begin(), v.end()) != v.end();
    for (const auto& a : v) {
        r.clave += a;
        r.clave += '\0';
    }
    return r;
}

}  // namespace

// ---- Classification --------------------------------------------------------------

RespuestaBorrar LogicaTipos::ClasificarAlumnos() {
    const std::string& tncSel = estado_.TNCSel;
    RespuestaBorrar respuesta = RespuestaBorrar::Si;
    {
        const bool hayFilas = !dbase::Cursor(dir_, "tipgrup2", dbase::OpenMode::ReadOnly).isEmpty() ||
                              !dbase::Cursor(dir_, "tipos2", dbase::OpenMode::ReadOnly).isEmpty();
        if (hayFilas) {
            switch (dialogos_.preguntaSiNoCancelar("Borrar tipos?")) {
            case Dialogos::SiNoCancelar::Si: respuesta = RespuestaBorrar::Si; break;
            case Dialogos::SiNoCancelar::No: respuesta = RespuestaBorrar::No; break;
            case Dialogos::SiNoCancelar::Cancelar: return RespuestaBorrar::Cancelar;
            }
            if (respuesta == RespuestaBorrar::Si) {
                vacia(dir_, "tipos2");
                vacia(dir_, "tipgrup2");
                vacia(dir_, "conex");
            }
        }
    }

    dbase::Cursor tipos(dir_, "tipos2");
    tipos.setTag("");
    std::vector<Subtipo> filas;
    recorre(tipos, [&](dbase::Cursor& c) { filas.push_back(leeSubtipo(c)); });
    std::vector<std::vector<std::string>> listas;
    // First row (stored order) of each flag, option and set key.
    std::unordered_map<std::string, std::size_t> primeraDe;
    auto claveFila = [](bool repite, const std::string& opcion, const std::string& conjunto) {
        return std::string(repite ? "T" : "F") + opcion + '\x01' + conjunto;
    };
    for (std::size_t i = 0; i < filas.size(); ++i) {
        listas.push_back(filas[i].lista());
        primeraDe.emplace(claveFila(filas[i].REPITE, filas[i].OPCION, claveConjunto(listas.back()).clave), i);
    }
    const std::size_t existentes = filas.size();
    std::vector<int> alumnosAnadidos(filas.size(), 0);

    // New subtypes take numbers from 10000 up, above every renumbered master row
    // and never one that a working or master row already holds.
    NumerosLibres libres(dir_, "tipos2", "tipos");
    int siguiente = std::max(10000, UltimoNTipos + 1);
    auto nuevoNumero = [&]() {
        siguiente = libres.Toma(siguiente);
        return siguiente++;
    };

    {
        dbase::Cursor alum(dir_, "alum", dbase::OpenMode::ReadOnly);
        for (const Alumno& a : leeAlumnos(tncSel, alum)) {
            if (a.anular) continue;
            const auto lista = a.lista();
            const ClaveConjunto conjunto = claveConjunto(lista);
            std::size_t i = 0;
            if (!conjunto.repetidos) {
                auto it = primeraDe.find(claveFila(a.repite, a.opcion, conjunto.clave));
                i = it == primeraDe.end() ? filas.size() : it->second;
            } else {
                for (; i < filas.size(); ++i) {
                    const Subtipo& f = filas[i];
                    if (f.REPITE == a.repite && f.OPCION == a.opcion && mismoConjunto(lista, listas[i])) break;
                }
            }
            if (i < filas.size()) {
                ++filas[i].NALUM;
                if (i < existentes) ++alumnosAnadidos[i];
                continue;
            }
            Subtipo s;
            s.N = nuevoNumero();
            s.NALUM = 1;
            s.TNC = tncSel;  // the student's own TNC, which the filter makes equal
            s.REPITE = a.repite;
            s.OPCION = a.opcion;
            for (std::size_t k = 0; k < lista.size(); ++k) s.asig[k] = lista[k];
            primeraDe.emplace(claveFila(s.REPITE, s.OPCION, claveConjunto(lista).clave), filas.size());
            filas.push_back(s);
            listas.push_back(lista);
        }
    }

    for (std::size_t i = 0; i < existentes; ++i) {
        if (!alumnosAnadidos[i]) continue;
        if (!tipos.gotoBookmark(filas[i].marca)) continue;
        tipos.edit();
        tipos.setInt("NALUM", filas[i].NALUM);
        tipos.post();
    }
    for (std::size_t i = existentes; i < filas.size(); ++i) {
        const Subtipo& s = filas[i];
        tipos.append();
        tipos.setInt("N", s.N);
        tipos.setInt("NALUM", s.NALUM);
        tipos.setString("TNC", s.TNC);
        tipos.setBool("REPITE", s.REPITE);
        tipos.setString("OPCION", s.OPCION);
        for (int k = 0; k < kSlots; ++k)
            if (!s.asig[static_cast<std::size_t>(k)].empty())
                tipos.setString(kAsig[static_cast<std::size_t>(k)], s.asig[static_cast<std::size_t>(k)]);
        tipos.post();
    }
    return respuesta;
}

// ---- Write-back onto the students ------------------------------------------------------

void LogicaTipos::AsignarGruposAlumnos(bool limpiar) { escribeGruposAlumnos(limpiar, true); }

void LogicaTipos::AlumnosAlDia() {
    // In step, ALUM is not even opened for writing.
    if (cargado_ && escribeGruposAlumnos(true, false)) AsignarGruposAlumnos(true);
}

bool LogicaTipos::escribeGruposAlumnos(bool limpiar, bool escribir) {
    const std::string& tncSel = estado_.TNCSel;
    std::vector<TipGrup> filas;
    {
        dbase::Cursor tg(dir_, "tipgrup2", dbase::OpenMode::ReadOnly);
        tg.setTag("");
        tg.setFilter({{"TNC", tncSel}});
        recorre(tg, [&](dbase::Cursor& c) { filas.push_back(leeTipGrup(c)); });
    }
    // Without group subtypes step 5 has placed nobody: the groups the students
    // hold then are the user's own (typed in the students' list, or brought
    // from an older folder), never out of step, kept until step 5 places them.
    if (!escribir && filas.empty()) return false;
    ordenaPorN(filas);
    // The room of each row, as long as the rows are: no fixed limit.
    std::vector<int> plazas;
    std::vector<std::vector<std::string>> listas;
    std::vector<std::string> opciones;
    plazas.reserve(filas.size());
    // The rows (N order) of each flag, option and set key, for the students without repeated codes.
    std::unordered_map<std::string, std::vector<std::size_t>> filasDe;
    auto claveFila = [](bool repite, const std::string& opcion, const std::string& conjunto) {
        return std::string(repite ? "T" : "F") + opcion + '\x01' + conjunto;
    };
    for (std::size_t i = 0; i < filas.size(); ++i) {
        const auto& f = filas[i];
        plazas.push_back(f.NALUM);
        listas.push_back(f.lista());
        opciones.push_back(letraOpcion(f.OPCION));
        filasDe[claveFila(f.REPITE, opciones.back(), claveConjunto(listas.back()).clave)].push_back(i);
    }
    std::vector<std::size_t> todas(filas.size());
    for (std::size_t i = 0; i < todas.size(); ++i) todas[i] = i;
    const std::vector<std::size_t> ninguna;

    // The row's division of a student's subject: the slot with the same code,
    // or else with the code in other letter case (the row was matched so).
    auto divisionDe = [](const TipGrup& f, const std::string& s) -> const std::string* {
        for (int j = 0; j < kSlots; ++j)
            if (f.asig[static_cast<std::size_t>(j)] == s) return &f.div[static_cast<std::size_t>(j)];
        for (int j = 0; j < kSlots; ++j)
            if (igualSinMayusculas(f.asig[static_cast<std::size_t>(j)], s)) return &f.div[static_cast<std::size_t>(j)];
        return nullptr;
    };

    dbase::Cursor alum(dir_, "alum", escribir ? dbase::OpenMode::Shared : dbase::OpenMode::ReadOnly);
    const std::vector<Alumno> alumnos = leeAlumnos(tncSel, alum);
    bool cambia = false;
    auto asigna = [&](const Alumno& a) {
        if (cambia && !escribir) return;  // one difference answers the question
        std::string grupo;
        std::array<std::string, kSlots> div;
        if (!limpiar) {
            grupo = a.grupo;
            div = a.div;
        }
        const std::string opcion = letraOpcion(a.opcion);
        const auto lista = a.lista();
        const ClaveConjunto conjunto = claveConjunto(lista);
        const std::vector<std::size_t>* candidatas = &todas;
        if (!conjunto.repetidos) {
            auto it = filasDe.find(claveFila(a.repite, opcion, conjunto.clave));
            candidatas = it == filasDe.end() ? &ninguna : &it->second;
        }
        for (std::size_t i : *candidatas) {
            if (plazas[i] <= 0) continue;  // a negative count gives no place either
            const TipGrup& f = filas[i];
            if (opciones[i] != opcion || f.REPITE != a.repite || !mismoConjunto(lista, listas[i])) continue;
            --plazas[i];
            grupo = f.GRUPO;
            for (int k = 0; k < kSlots; ++k) {
                const std::string& s = a.asig[static_cast<std::size_t>(k)];
                if (s.empty()) continue;
                if (const std::string* d = divisionDe(f, s)) div[static_cast<std::size_t>(k)] = *d;
            }
            break;
        }
        // Only the rows whose values change are written.
        if (grupo == a.grupo && div == a.div) return;
        cambia = true;
        if (!escribir) return;
        if (!alum.gotoBookmark(a.marca)) return;
        alum.edit();
        alum.setString("GRUPO", grupo);
        for (int k = 0; k < kSlots; ++k)
            if (div[static_cast<std::size_t>(k)] != a.div[static_cast<std::size_t>(k)])
                alum.setString(kDiv[static_cast<std::size_t>(k)], div[static_cast<std::size_t>(k)]);
        alum.post();
    };
    // The subtypes count only the students who are not excluded, so the places
    // are theirs: they are served first, each in stored order, and an excluded
    // student takes a place only where one is left.
    for (const bool excluidos : {false, true})
        for (const Alumno& a : alumnos)
            if (a.anular == excluidos) asigna(a);
    return cambia;
}

}  // namespace vorazo::tipos
