// The recount of the department's totals after an edit of a teacher's number
// of groups in a subject.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "selvardep/tablas.h"

namespace selvardep {

// Posts the pending change of `asigDeProf` (the cursor the user edits) and, if
// there was one, recounts every total:
//   - each subject's NGRUPOSUSADOS = sum of NGRUPOSPROF over the teacher rows;
//   - each teacher row's THORASPROF = NGRUPOSPROF x the subject's NHORAS;
//   - each teacher's THORAS = sum of THORASPROF over the teacher's rows.
// A row whose subject or teacher is not found (or is blank, as in a row just
// inserted from the keyboard) is left out of that half of the recount; a row
// whose subject is missing still adds its stored THORASPROF to its teacher.
// The given cursors keep their rows. Returns false when nothing was pending.
bool RecalculaTotales(const NombresTablas& nombres, dbase::Cursor& asigDeProf);

// The recount itself, without looking for a pending change. Every total is
// worked out before anything is written: when one does not fit its field,
// dbase::Error says which, and no total is changed.
void recuentaTotales(const NombresTablas& nombres);

// A teacher row as it would be posted: its record number (0 for a new row)
// and the values the recount reads.
struct FilaPendiente {
    std::uint32_t recNo = 0;
    std::string asignatura;
    long long grupos = 0;
    std::string profesor;
    long long horas = 0;  // its stored THORASPROF
};
FilaPendiente filaPendiente(const dbase::Cursor& asigDeProf);

// Throws dbase::Error, as the recount would, when posting `fila` would give
// a total that does not fit its field. Nothing is written.
void compruebaTotales(const NombresTablas& nombres, const FilaPendiente& fila);

}  // namespace selvardep
