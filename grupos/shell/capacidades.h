// Default numbers of groups, divisions, teachers and capacities of every
// course and course subject, from the students' counts (30 per group).
#pragma once

#include <filesystem>

namespace vorazo {

void CapacidadesIniciales(const std::filesystem::path& dirDatos);

}  // namespace vorazo
