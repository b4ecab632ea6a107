/*
 * Recounts the department's derived totals. Each subject gets the groups chosen over all teacher
 * rows; each teacher row gets its groups × the subject's NHORAS; each teacher gets the sum of the
 * hours of their rows. calcula walks the teacher rows with newly opened cursors, checks each total
 * against its field width and throws before anything is written. recuentaTotales then writes only
 * the values that differ. compruebaTotales runs the same walk with an unsaved row in place of its
 * stored one, and RecalculaTotales posts a pending edit before recounting.
 */
#include "selvardep/recalcula.h"

#include <map>
#include <vector>

namespace selvardep {

namespace {

struct Cursores {
    std::unique_ptr<dbase::Cursor> asigDepart, profes, filas;
};

Cursores abre(const NombresTablas& nombres) {
    // Own cursors: the windows' cursors share the tables' state, so they see
    // every post at once and stay on their rows.
    return {abreTabla(nombres.dir, nombres.asigDepart, kFicheroAsigDepart, "ASIGTEXT",
                      {"ASIGTEXT", kNGruposUsados, "NHORAS"}),
            abreTabla(nombres.dir, nombres.profes, kFicheroProfes, "ABREV", {"ABREV", "THORAS"}),
            abreTabla(nombres.dir, nombres.asigDeProf, kFicheroAsigDeProf, "",
                      {"ASIGTEXT", kNGruposProf, "THORASPROF", "PROF"})};
}

// Every total, by record number.
struct Totales {
    std::map<std::uint32_t, long long> grupos;      // subject -> NGRUPOSUSADOS
    std::map<std::uint32_t, long long> horas;       // teacher -> THORAS
    std::map<std::uint32_t, long long> horasFila;   // teacher row -> THORASPROF, when its subject exists
};

// `que` says whose total it is, as the start of the message.
void compruebaCabe(const dbase::Cursor& c, const char* fichero, const char* campo, long long valor,
                   const std::string& que) {
    // A field the table lacks is not checked.
    const int i = c.fieldIndex(campo);
    if (i < 0) return;
    const dbase::FieldDef& f = c.fields()[static_cast<std::size_t>(i)];
    // The room needed is the digits and any sign, plus a point and the decimals. 123 needs 3
    // characters, or 5 with one decimal, so in a field of width 2 it throws.
    std::size_t largo = std::to_string(valor).size();
    if (f.decimals > 0) largo += 1 + static_cast<std::size_t>(f.decimals);
    if (largo > static_cast<std::size_t>(f.width))
        throw dbase::Error(que + " (" + std::to_string(valor) + ") no cabe en el campo " + campo + " de \"" +
                           fichero + "\", de " + std::to_string(f.width) +
                           " caracteres. No se ha cambiado ningún total.");
}

// The walk of the recount over the teacher rows, in record order, with
// `pendiente` standing for the row it names (or added after the others when
// it is new). Checks that every total fits its field.
Totales calcula(Cursores& c, const FilaPendiente* pendiente) {
    Totales t;
    std::map<std::uint32_t, std::string> asignaturas, profesores;
    auto suma = [&](const FilaPendiente& fila) {
        long long horas = fila.horas;
        // When its subject is found, the row's hours are recomputed as groups × NHORAS (3 groups
        // of 4 hours give 12) in place of its stored THORASPROF. Otherwise the stored hours count
        // for the teacher. A row with no subject or no teacher adds nothing to that total.
        if (!fila.asignatura.empty() && c.asigDepart->findKey(fila.asignatura)) {
            t.grupos[c.asigDepart->recNo()] += fila.grupos;
            asignaturas[c.asigDepart->recNo()] = fila.asignatura;
            horas = fila.grupos * c.asigDepart->getInt("NHORAS");
            compruebaCabe(*c.filas, kFicheroAsigDeProf, "THORASPROF", horas,
                          "El total de horas de \"" + fila.asignatura + "\" del profesor " + fila.profesor);
            // A new row, with record number 0, has no stored row to update.
            if (fila.recNo != 0) t.horasFila[fila.recNo] = horas;
        }
        if (!fila.profesor.empty() && c.profes->findKey(fila.profesor)) {
            t.horas[c.profes->recNo()] += horas;
            profesores[c.profes->recNo()] = fila.profesor;
        }
    };
    bool vista = false;
    // The isEmpty test keeps an empty table from being read.
    for (c.filas->first(); !c.filas->eof() && !c.filas->isEmpty(); c.filas->next()) {
        // The pending row replaces the stored row with the same number; a new pending row is
        // counted after all the stored rows.
        if (pendiente && pendiente->recNo == c.filas->recNo()) {
            suma(*pendiente);
            vista = true;
            continue;
        }
        suma(filaPendiente(*c.filas));
    }
    if (pendiente && !vista) suma(*pendiente);
    for (const auto& [rec, v] : t.grupos)
        compruebaCabe(*c.asigDepart, kFicheroAsigDepart, kNGruposUsados, v,
                      "El total de grupos elegidos de \"" + asignaturas[rec] + "\"");
    for (const auto& [rec, v] : t.horas)
        compruebaCabe(*c.profes, kFicheroProfes, "THORAS", v, "El total de horas del profesor " + profesores[rec]);
    return t;
}

// A record missing from a map totals 0, so a subject or teacher without rows is set to 0.
long long de(const std::map<std::uint32_t, long long>& m, std::uint32_t rec) {
    const auto it = m.find(rec);
    return it == m.end() ? 0 : it->second;
}

}  // namespace

FilaPendiente filaPendiente(const dbase::Cursor& asigDeProf) {
    FilaPendiente f;
    // A row being inserted has no record yet, so calcula counts it as new.
    f.recNo = asigDeProf.state() == dbase::Cursor::State::Insert ? 0 : asigDeProf.recNo();
    f.asignatura = asigDeProf.getString("ASIGTEXT");
    f.grupos = asigDeProf.getInt(kNGruposProf);
    f.profesor = asigDeProf.getString("PROF");
    f.horas = asigDeProf.getInt("THORASPROF");
    return f;
}

void compruebaTotales(const NombresTablas& nombres, const FilaPendiente& fila) {
    Cursores c = abre(nombres);
    calcula(c, &fila);
}

bool RecalculaTotales(const NombresTablas& nombres, dbase::Cursor& asigDeProf) {
    // In browse state nothing is pending, so there is nothing to post or recount.
    if (asigDeProf.state() == dbase::Cursor::State::Browse) return false;
    asigDeProf.post();
    recuentaTotales(nombres);
    return true;
}

void recuentaTotales(const NombresTablas& nombres) {
    Cursores c = abre(nombres);
    // Worked out whole first: a total that does not fit must not leave the
    // others half counted.
    const Totales t = calcula(c, nullptr);

    for (c.asigDepart->first(); !c.asigDepart->eof() && !c.asigDepart->isEmpty(); c.asigDepart->next()) {
        const long long v = de(t.grupos, c.asigDepart->recNo());
        // A blank field is written even when it reads as the total, so each record ends up holding
        // a number; unchanged records are not posted.
        if (c.asigDepart->getInt(kNGruposUsados) == v && !c.asigDepart->isBlank(kNGruposUsados)) continue;
        c.asigDepart->edit();
        c.asigDepart->setInt(kNGruposUsados, v);
        c.asigDepart->post();
    }
    for (c.profes->first(); !c.profes->eof() && !c.profes->isEmpty(); c.profes->next()) {
        const long long v = de(t.horas, c.profes->recNo());
        if (c.profes->getInt("THORAS") == v && !c.profes->isBlank("THORAS")) continue;
        c.profes->edit();
        c.profes->setInt("THORAS", v);
        c.profes->post();
    }
    for (c.filas->first(); !c.filas->eof() && !c.filas->isEmpty(); c.filas->next()) {
        const auto it = t.horasFila.find(c.filas->recNo());
        // Rows whose subject was not found have no computed hours and keep their own.
        if (it == t.horasFila.end()) continue;
        if (c.filas->getInt("THORASPROF") == it->second && !c.filas->isBlank("THORASPROF")) continue;
        c.filas->edit();
        c.filas->setInt("THORASPROF", it->second);
        c.filas->post();
    }
}

}  // namespace selvardep
