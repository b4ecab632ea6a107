// Small table layouts shared by the engine's tests.
#pragma once

#include "dbase/dbase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dbtest {

// A student-like table: text, small integers, a float, logicals and a memo.
inline dbase::TableDef alumDef(bool withMemo = false)
{
    // Seven fields with the memo, six without. NOTA is numeric with width 8 and 2 decimals, and
    // the NOTAD tag sorts it descending.
    dbase::TableDef d;
    d.fields = {dbase::smallIntField("N"), dbase::charField("NOMBRE", 10), dbase::charField("GRUPO", 2),
                dbase::floatField("HORAS"), dbase::logicalField("REPITE"),
                dbase::FieldDef{"NOTA", dbase::FieldType::Numeric, 8, 2}};
    if (withMemo)
        d.fields.push_back(dbase::memoField("OBS"));
    d.tags = {{"N", "N", false}, {"NOMBRE", "NOMBRE", false}, {"NOTAD", "NOTA", true}};
    return d;
}

// Four values in braces leave repite false.
struct Fila {
    int n;
    std::string nombre;
    std::string grupo;
    double nota;
    bool repite = false;
};

// One append and post per row. HORAS and any memo are never set, so they stay blank.
inline void addRows(dbase::Cursor& c, const std::vector<Fila>& rows)
{
    for (const Fila& f : rows) {
        c.append();
        c.setInt("N", f.n);
        c.setString("NOMBRE", f.nombre);
        c.setString("GRUPO", f.grupo);
        c.setDouble("NOTA", f.nota);
        c.setBool("REPITE", f.repite);
        c.post();
    }
}

// Record numbers in the cursor's current order; the cursor is left at eof.
inline std::vector<std::uint32_t> walk(dbase::Cursor& c)
{
    std::vector<std::uint32_t> out;
    for (c.first(); !c.eof(); c.next())
        out.push_back(c.recNo());
    return out;
}

inline std::uint32_t le32(const std::string& b, std::size_t at)
{
    // Each byte goes through uint8_t first, so a char of 0x80 or more does not sign-extend into
    // the higher bytes.
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

inline std::uint16_t le16(const std::string& b, std::size_t at)
{
    // Low byte first, as in the file's header.
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}

}  // namespace dbtest
