// Checking a table made by another program before its rows are used.
#include "dbase/tabla.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>

namespace dbase {

namespace fs = std::filesystem;

// Opens the table read-only, walks every complete row and every field, and throws an Error naming
// the file, the field and the row at the first value its type cannot hold; character fields are
// taken as they are.
void checkTable(const fs::path& dir, std::string_view tableName)
{
    auto t = TableState::acquire(dir, tableName, OpenMode::ReadOnly, true);
    // acquire leaves the table counted as one more cursor, and this guard gives that count back on
    // every exit, including the throws of damaged.
    struct Release {
        TableState& t;
        ~Release() { --t.cursors; }
    } release{*t};
    const std::string file = t->dbfPath.filename().string();
    auto damaged = [&](const std::string& what) {
        throw Error("La tabla " + file + " de " + dirText(t->dbfPath.parent_path()) + " está dañada: " + what);
    };
    // declaredCount comes from the header and count only covers whole rows. A header saying 100
    // rows over a file holding 97 complete ones is reported before any row is read.
    if (t->declaredCount > t->count)
        damaged("el fichero acaba antes de su último registro (la cabecera dice " +
                std::to_string(t->declaredCount) + " filas y solo hay " + std::to_string(t->count) + " completas)");
    for (std::uint32_t r = 1; r <= t->count; ++r) {
        const char* row = t->rec(r);
        for (std::size_t f = 0; f < t->fields.size(); ++f) {
            const FieldDef& fd = t->fields[f];
            const std::string_view v = t->raw(row, int(f));
            auto bad = [&](const std::string& what) {
                damaged("el campo " + fd.name + " de la fila " + std::to_string(r) + " " + what);
            };
            switch (fd.type) {
            case FieldType::Character: break;
            case FieldType::Numeric:
            case FieldType::Float: {
                // parseNumber takes an all-blank value as zero, so an empty numeric field is not
                // damage.
                double x = 0;
                if (!parseNumber(v, x))
                    bad("no es un número («" + std::string(trimBlanks(v)) + "»)");
                break;
            }
            case FieldType::Date: {
                const std::string_view d = trimBlanks(v);
                // A date is either blank or exactly eight digits, so "2024013" fails. The digits
                // are not checked as a real calendar day.
                bool ok = d.empty() || d.size() == 8;
                for (char c : d)
                    ok = ok && c >= '0' && c <= '9';
                if (!ok)
                    bad("no es una fecha («" + std::string(d) + "»)");
                break;
            }
            case FieldType::Logical:
                // v[0] is the field's single byte: blank, '?', or T, F, Y, N in either case.
                if (std::string_view(" ?TtFfYyNn").find(v[0]) == std::string_view::npos)
                    bad("no es un valor lógico («" + std::string(1, v[0]) + "»)");
                break;
            case FieldType::Memo: {
                const std::string_view p = trimBlanks(v);
                // After trimming, the memo pointer must be all digits. Block 0, which also covers
                // an all-blank pointer, means the row has no memo.
                std::uint64_t block = 0;
                for (char c : p) {
                    if (c < '0' || c > '9')
                        bad("no es una referencia de memo («" + std::string(p) + "»)");
                    block = block * 10 + std::uint64_t(c - '0');
                }
                if (block == 0)
                    break;
                if (t->memo.fd < 0)
                    bad("apunta a un memo y falta el fichero de memos");
                // The block number times the block size gives the byte offset. For example, block
                // 3 with 512-byte blocks points at 1536, which must lie inside the memo file.
                const std::uint64_t off = block * t->memo.blockSize;
                if (off >= t->memo.size)
                    bad("apunta al bloque " + std::to_string(block) + ", fuera del fichero de memos");
                char h[8];
                // Only a dBASE IV block that starts with FF FF 08 00 has its 32-bit length
                // checked. Any other block content is accepted without further checks.
                if (t->memo.dbase4 && off + 8 <= t->memo.size && preadAll(t->memo.fd, h, 8, off) &&
                    std::uint8_t(h[0]) == 0xFF && std::uint8_t(h[1]) == 0xFF && h[2] == 0x08 && h[3] == 0x00) {
                    const std::uint32_t len = get32(h + 4);
                    // The length counts the 8-byte header itself, so anything below 8 cannot be a
                    // valid block.
                    if (len < 8 || off + len > t->memo.size)
                        bad("apunta a un memo de " + std::to_string(len) +
                            " bytes que no cabe en el fichero de memos");
                }
                break;
            }
            }
        }
    }
}

}  // namespace dbase
