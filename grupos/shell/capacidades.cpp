#include "grupos/shell/capacidades.h"

#include "dbase/dbase.h"
#include "grupos/shell/importar_comun.h"

#include <string>
#include <unordered_map>

namespace vorazo {

namespace {

constexpr int kPorGrupo = 30;

// Groups (or divisions) for a number of students: one more than the whole
// thirties, so 30 students already give two.
long long grupos(long long alumnos) { return alumnos / kPorGrupo + 1; }

void ponCapacidades(dbase::Cursor& c, long long k) {
    static const auto nombres = [] {
        std::vector<std::string> v;
        for (int n = 1; n <= 30; ++n) v.push_back("NMAXAL" + std::to_string(n));
        return v;
    }();
    for (int n = 1; n <= 30; ++n) c.setInt(nombres[n - 1], n <= k ? kPorGrupo : 0);
}

}  // namespace

void CapacidadesIniciales(const std::filesystem::path& dirDatos) {
    using intercambio::clave;
    using intercambio::recorre;

    dbase::Cursor cursos(dirDatos, "Cursos");
    dbase::Cursor alum(dirDatos, "ALUM");
    dbase::Cursor asigcur(dirDatos, "Asigcur");

    // One pass over the students counts, per course, the students (excluded
    // ones too) and the slots holding each subject code, exactly as written.
    std::unordered_map<std::string, long long> alumnosCurso;
    std::unordered_map<std::string, long long> plazasAsig;
    const auto& asigs = intercambio::nombresNumerados("ASIG");
    recorre(alum, [&] {
        const std::string tnc = alum.getString("TNC");
        ++alumnosCurso[tnc];
        for (const auto& campo : asigs) ++plazasAsig[clave({tnc, alum.getString(campo)})];
    });
    auto alumnosDe = [&](const std::string& tnc) {
        auto it = alumnosCurso.find(tnc);
        return it == alumnosCurso.end() ? 0LL : it->second;
    };

    recorre(cursos, [&] {
        const long long k = grupos(alumnosDe(cursos.getString("TNC")));
        cursos.edit();
        cursos.setInt("NGRUP", k);
        cursos.setInt("MAXALUM", kPorGrupo);
        ponCapacidades(cursos, k);
        cursos.post();
    });

    recorre(asigcur, [&] {
        const std::string tnc = asigcur.getString("TNC");
        const long long k = grupos(alumnosDe(tnc));
        auto it = plazasAsig.find(clave({tnc, asigcur.getString("ASIG")}));
        const long long d = grupos(it == plazasAsig.end() ? 0 : it->second);
        asigcur.edit();
        asigcur.setInt("NDIV", d);
        asigcur.setInt("MAXALUM", kPorGrupo);
        asigcur.setInt("NPROF", d);
        ponCapacidades(asigcur, k);
        asigcur.post();
    });
}

}  // namespace vorazo
