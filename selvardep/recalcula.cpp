#include "selvardep/recalcula.h"

namespace selvardep {

bool RecalculaTotales(const NombresTablas& nombres, dbase::Cursor& asigDeProf) {
    if (asigDeProf.state() == dbase::Cursor::State::Browse) return false;
    asigDeProf.post();
    recuentaTotales(nombres);
    return true;
}

void recuentaTotales(const NombresTablas& nombres) {
    // Own cursors: the windows' cursors share the tables' state, so they see
    // every post at once and stay on their rows.
    auto asigDepart = abreTabla(nombres.dir, nombres.asigDepart, kFicheroAsigDepart, "ASIGTEXT",
                                {"ASIGTEXT", kNGruposUsados, "NHORAS"});
    auto profes = abreTabla(nombres.dir, nombres.profes, kFicheroProfes, "ABREV", {"ABREV", "THORAS"});
    auto filas = abreTabla(nombres.dir, nombres.asigDeProf, kFicheroAsigDeProf, "",
                           {"ASIGTEXT", kNGruposProf, "THORASPROF", "PROF"});

    for (asigDepart->first(); !asigDepart->eof() && !asigDepart->isEmpty(); asigDepart->next()) {
        asigDepart->edit();
        asigDepart->setInt(kNGruposUsados, 0);
        asigDepart->post();
    }
    for (profes->first(); !profes->eof() && !profes->isEmpty(); profes->next()) {
        profes->edit();
        profes->setInt("THORAS", 0);
        profes->post();
    }

    for (filas->first(); !filas->eof() && !filas->isEmpty(); filas->next()) {
        const std::string asignatura = filas->getString("ASIGTEXT");
        const long long grupos = filas->getInt(kNGruposProf);
        if (!asignatura.empty() && asigDepart->findKey(asignatura)) {
            asigDepart->edit();
            asigDepart->setInt(kNGruposUsados, asigDepart->getInt(kNGruposUsados) + grupos);
            asigDepart->post();
            const long long horas = grupos * asigDepart->getInt("NHORAS");
            if (filas->getInt("THORASPROF") != horas || filas->isBlank("THORASPROF")) {
                filas->edit();
                filas->setInt("THORASPROF", horas);
                filas->post();
            }
        }
        const std::string profesor = filas->getString("PROF");
        if (!profesor.empty() && profes->findKey(profesor)) {
            profes->edit();
            profes->setInt("THORAS", profes->getInt("THORAS") + filas->getInt("THORASPROF"));
            profes->post();
        }
    }
}

}  // namespace selvardep
