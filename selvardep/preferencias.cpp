/*
 * Holds the rules of the preference grid: the four cell states with their cycle and colours, the
 * mapping from table cells to positions in the stored string, the size limits, and the Cuadro that
 * keeps one teacher's cells. Calls run in this order: prepara (size and limits, and it clears the
 * cells), then carga for each teacher row, then pulsa for each key. pulsa rewrites CUAD1 and CUAD2
 * of the current row through Cuadro::partes and guardaPartes. A refused grid, whose message is in
 * aviso_, leaves the cells empty and makes celda and pulsa do nothing.
 */
#include "selvardep/preferencias.h"

#include <algorithm>

#include "dbase/dbase.h"

namespace selvardep {

bool esEstado(char c) { return c == kDisponible || c == kPosibleNoUsar || c == kNoUsar || c == kNoHayClase; }

char siguienteEstado(char c) {
    switch (c) {
        case kDisponible: return kPosibleNoUsar;
        case kPosibleNoUsar: return kNoUsar;
        case kNoUsar: return kNoHayClase;
        case kNoHayClase: return kDisponible;
        default: return c;
    }
}

int colorEstado(char c) {
    switch (c) {
        case kDisponible: return 12632256;    // silver
        case kPosibleNoUsar: return 8421504;  // grey
        case kNoUsar: return 255;             // red
        case kNoHayClase: return 8388736;     // purple
        default: return -1;
    }
}

bool Dimensiones::columnaVisible(int k) const {
    if (k < 1 || k > 2 * kMaxDias) return false;
    // Without half hours, the even columns (the second half of each hour) are hidden; with nDias =
    // 5, every column past 10 is hidden too.
    if (usarMH == 0 && k % 2 == 0) return false;
    return k <= 2 * nDias;
}

// Each day takes nHoras × 2 positions. For h = 2, k = 3 and seven hours, the position is (3 / 2) ×
// 14 + 2 × 2 + 1 = 19.
int IndiceCelda(int h, int k, int nHoras) { return (k / 2) * nHoras * 2 + h * 2 + (k % 2); }

std::optional<std::string> compruebaLimites(const Dimensiones& d, int anchoCuad1, int anchoCuad2) {
    const std::string cifras = " (días: " + std::to_string(d.nDias) + ", horas: " + std::to_string(d.nHoras) + ")";
    if (d.nDias < 1 || d.nHoras < 1)
        return "El departamento debe tener al menos un día y una hora en \"Depart.dbf\"" + cifras +
               ". No se puede usar el cuadro de preferencias.";
    if (d.nDias > kMaxDias)
        return "El departamento tiene más de " + std::to_string(kMaxDias) + " días" + cifras +
               ". No se puede usar el cuadro de preferencias.";
    // Checked without multiplying first, so that absurd hour counts cannot overflow.
    if (d.nHoras > kMaxCeldas / 2 || d.celdas() > kMaxCeldas)
        return "El cuadro de preferencias del departamento tendría más de " + std::to_string(kMaxCeldas) +
               " celdas" + cifras + ". No se puede usar.";
    const int n = d.celdas();
    // CUAD1 must hold the first 200 cells and CUAD2 the rest. Five days of seven hours make 70
    // cells, so a CUAD1 narrower than 70 refuses the grid and CUAD2 needs nothing.
    const int necesita1 = std::min(n, kAnchoCuad);
    const int necesita2 = std::max(0, n - kAnchoCuad);
    if ((anchoCuad1 > 0 && anchoCuad1 < necesita1) || (necesita2 > 0 && anchoCuad2 > 0 && anchoCuad2 < necesita2))
        return "Los campos CUAD1 y CUAD2 de \"Profe.DBF\" no tienen espacio para las " + std::to_string(n) +
               " celdas del cuadro de preferencias" + cifras + ". No se puede usar.";
    return std::nullopt;
}

CadenaDividida divideCadena(std::string_view cadena) {
    CadenaDividida r;
    // Splits by bytes at position 200; a string of 200 bytes or fewer leaves cuad2 empty.
    r.cuad1 = std::string(cadena.substr(0, std::min<std::size_t>(cadena.size(), kAnchoCuad)));
    if (cadena.size() > kAnchoCuad) r.cuad2 = std::string(cadena.substr(kAnchoCuad));
    return r;
}

void Cuadro::pon(int i, char c) {
    if (i < 0 || i >= kTamCuadro) return;
    celdas_[static_cast<std::size_t>(i)] = c;
    // Dropping the saved letter keeps celda() from returning it for a cell that now holds a state.
    otras_.erase(i);
}

namespace {

// Bytes of the UTF-8 letter starting at s[i]: 1 for ASCII and for a byte that
// starts no well-formed letter.
std::size_t largoLetra(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte picks the length, so 0xC3 followed by 0xA9 gives 2. Any lead below 0xC2, and
    // any letter cut short or with a bad continuation byte, counts as one byte.
    const std::size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 1;
    if (b < 0xC2 || i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

}  // namespace

void Cuadro::carga(int n, std::string_view cuad1, std::string_view cuad2) {
    limpia();
    // The clamp keeps the fill within the 500 cells.
    n = std::clamp(n, 0, kTamCuadro);
    const auto llena = [&](std::string_view campo, int desde, int hasta) {
        int i = desde;
        for (std::size_t b = 0; i < hasta && b < campo.size(); ++i) {
            const std::size_t largo = largoLetra(campo, b);
            // A single byte below 0x80 is stored as itself. A longer letter, or a lone byte of
            // 0x80 or above, becomes kOtraLetra with its bytes kept in otras_, so a save writes
            // them back unchanged.
            if (largo == 1 && static_cast<unsigned char>(campo[b]) < 0x80) {
                celdas_[static_cast<std::size_t>(i)] = campo[b];
            } else {
                celdas_[static_cast<std::size_t>(i)] = kOtraLetra;
                otras_[i] = std::string(campo.substr(b, largo));
            }
            b += largo;
        }
    };
    llena(cuad1, 0, std::min(n, kAnchoCuad));
    // CUAD2 starts at position 200 whatever CUAD1 held; when n is 200 or less, this fills nothing.
    llena(cuad2, kAnchoCuad, n);
}

std::string Cuadro::celda(int i) const {
    const char c = celdas_[static_cast<std::size_t>(i)];
    if (c == kOtraLetra) {
        // A kOtraLetra cell with no saved letter is returned as that byte.
        if (const auto it = otras_.find(i); it != otras_.end()) return it->second;
    }
    return std::string(1, c);
}

std::string Cuadro::cadena(int n) const {
    n = std::clamp(n, 0, kTamCuadro);
    std::string s;
    for (int i = 0; i < n && celdas_[static_cast<std::size_t>(i)] != '\0'; ++i) s += celda(i);
    return s;
}

CadenaDividida Cuadro::partes(int n) const {
    n = std::clamp(n, 0, kTamCuadro);
    auto mitad = [&](int desde, int hasta) {
        int fin = hasta;
        while (fin > desde && celdas_[static_cast<std::size_t>(fin - 1)] == '\0') --fin;
        std::string s;
        for (int i = desde; i < fin; ++i) s += celdas_[static_cast<std::size_t>(i)] == '\0' ? std::string(" ") : celda(i);
        return s;
    };
    CadenaDividida r;
    r.cuad1 = mitad(0, std::min(n, kAnchoCuad));
    if (n > kAnchoCuad) r.cuad2 = mitad(kAnchoCuad, n);
    return r;
}

Celda siguienteCelda(Celda activa, const Dimensiones& d) {
    const int ultima = d.ultimaColumna();
    Celda c = activa;
    // Wraps from the last column to column 1 of the next row, and from the last row to the first,
    // skipping hidden columns; the loop stops on the start cell if no other cell is shown. With
    // five days and no half hours the last column is 9, so (3, 9) moves to (4, 1).
    do {
        if (c.columna < ultima) {
            ++c.columna;
        } else {
            c.columna = 1;
            c.fila = c.fila < d.nHoras ? c.fila + 1 : 1;
        }
    } while (!d.columnaVisible(c.columna) && !(c == activa));
    return c;
}

Dimensiones leeDimensiones(dbase::Cursor& depart) {
    Dimensiones d;
    depart.first();
    // first() runs before the test; an empty table keeps the defaults of five days and seven
    // hours.
    if (depart.isEmpty()) return d;
    // The clamp keeps the value within int range; compruebaLimites then refuses any such value as
    // too large or below 1.
    d.nDias = static_cast<int>(std::clamp<long long>(depart.getInt("NDIAS"), -1000000, 1000000));
    d.nHoras = static_cast<int>(std::clamp<long long>(depart.getInt("NHORAS"), -1000000, 1000000));
    d.usarMH = depart.getInt("USARMH") != 0 ? 1 : 0;
    return d;
}

void guardaCadena(dbase::Cursor& profes, std::string_view cadena) { guardaPartes(profes, divideCadena(cadena)); }

void guardaPartes(dbase::Cursor& profes, const CadenaDividida& partes) {
    profes.edit();
    try {
        profes.setString("CUAD1", partes.cuad1);
        profes.setString("CUAD2", partes.cuad2);
        profes.post();
    } catch (...) {
        // Cancelling takes the cursor out of edit mode before the error goes on.
        profes.cancel();
        throw;
    }
}

void Preferencias::prepara(dbase::Cursor& depart, const dbase::Cursor& profes) {
    auto ancho = [&](std::string_view campo) {
        const int i = profes.fieldIndex(campo);
        // A missing field gives a width of 0, which compruebaLimites does not check.
        return i < 0 ? 0 : profes.fields()[static_cast<std::size_t>(i)].width;
    };
    prepara(leeDimensiones(depart), ancho("CUAD1"), ancho("CUAD2"));
}

void Preferencias::prepara(const Dimensiones& d, int anchoCuad1, int anchoCuad2) {
    dim_ = d;
    aviso_ = compruebaLimites(d, anchoCuad1, anchoCuad2);
    // Cells of the old size are dropped, so carga must run again before any cells show.
    cuadro_.limpia();
}

void Preferencias::carga(dbase::Cursor& profes) {
    cuadro_.limpia();
    // A record number of 0 counts as no teacher.
    hayProfesor_ = !profes.isEmpty() && profes.recNo() != 0;
    if (!hayProfesor_ || !enUso()) return;
    cuadro_.carga(dim_.celdas(), profes.getString("CUAD1"), profes.getString("CUAD2"));
}

char Preferencias::celda(int fila, int columna) const {
    if (!enUso() || fila < 1 || fila > dim_.nHoras || columna < 1 || columna > 2 * dim_.nDias) return '\0';
    return cuadro_.en(IndiceCelda(fila - 1, columna - 1, dim_.nHoras));
}

Celda Preferencias::pulsa(Tecla tecla, Celda activa, dbase::Cursor& profes) {
    if (!enUso() || !hayProfesor_ || profes.isEmpty()) return activa;
    // editando_ is set for the length of the key and cleared only by Space, so after Enter or
    // another character it stays true.
    editando_ = true;
    Celda nueva = activa;
    if (tecla == Tecla::Espacio) {
        // Only a cell already in a state advances. NUL, blanks and other letters are left as they
        // are, but the string is still saved.
        if (esEstado(celda(activa.fila, activa.columna))) {
            const int i = IndiceCelda(activa.fila - 1, activa.columna - 1, dim_.nHoras);
            cuadro_.pon(i, siguienteEstado(cuadro_.en(i)));
        }
        editando_ = false;
    } else if (tecla == Tecla::Intro) {
        nueva = siguienteCelda(activa, dim_);
    }
    // guardando_ is true only while the save runs, and it is reset before any error goes on.
    guardando_ = true;
    try {
        guardaPartes(profes, cuadro_.partes(dim_.celdas()));
    } catch (...) {
        guardando_ = false;
        throw;
    }
    guardando_ = false;
    return nueva;
}

}  // namespace selvardep
