// Shared by the fuzz harnesses: a private folder for the files of one input,
// and a walk over everything a program may read from a table.
#pragma once

#include "dbase/dbase.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fuzz {

namespace fs = std::filesystem;

class WorkDir {
public:
    WorkDir() {
        std::string tmpl = (fs::temp_directory_path() / "dbase-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
    }
    ~WorkDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline const fs::path& workDir() {
    static WorkDir dir;
    return dir.path();
}

inline void put(const fs::path& file, const std::uint8_t* data, std::size_t size) {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!f) std::abort();
}

inline void put(const fs::path& file, const std::vector<std::uint8_t>& bytes) { put(file, bytes.data(), bytes.size()); }

inline void put(const fs::path& file, std::string_view bytes) {
    put(file, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

inline void remove(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

// A table input may carry its memo file: the .dbf bytes, this separator, then
// the .dbt bytes. Without the separator the table has no memo file.
inline constexpr std::string_view kMemoSeparator = "\n--FUZZ.DBT--\n";

struct TableInput {
    std::string_view dbf;
    std::optional<std::string_view> dbt;
};

inline TableInput splitTable(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t at = all.find(kMemoSeparator);
    if (at == std::string_view::npos) return {all, std::nullopt};
    return {all.substr(0, at), all.substr(at + kMemoSeparator.size())};
}

// Set by run.sh while it runs the valid starting files before fuzzing: each
// must open and be walked completely, so that fuzzing starts from inputs that
// reach past the first check. An error is then reported and stops the run.
inline bool mustOpen() {
    static const bool set = std::getenv("DBASE_FUZZ_MUST_OPEN") != nullptr;
    return set;
}

[[noreturn]] inline void notOpened(const std::string& why) {
    std::fprintf(stderr, "FALLO: un fichero de partida válido no se recorre entero: %s\n", why.c_str());
    std::abort();
}

// A valid file kept beside the fuzzed one (from tests/dbase/fuzz/fixed/).
inline std::vector<std::uint8_t> fixedFile(const char* name) {
    std::ifstream f(fs::path(DBASE_FUZZ_FIXED) / name, std::ios::binary);
    if (!f) std::abort();
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Checks the table as the import does, then opens it read-only and reads every field of every row in record
// order and in every tag's order, looks each tag's first key up again and
// walks backwards once. A damaged file may only end in dbase::Error.
inline void walk(const fs::path& dir, const char* table) {
    // The check the import runs on a table made by another program.
    try {
        dbase::checkTable(dir, table);
    } catch (const dbase::Error&) {
        // the expected outcome for a damaged file
    }
    try {
        dbase::Cursor c(dir, table, dbase::OpenMode::ReadOnly);
        std::vector<std::string> orders = c.tagNames();
        orders.insert(orders.begin(), std::string());
        for (const std::string& tag : orders) {
            c.setTag(tag);
            std::size_t forwards = 0, backwards = 0;
            for (c.first(); !c.eof(); c.next()) {
                ++forwards;
                (void)c.recNo();
                (void)c.position();
                for (const dbase::FieldDef& f : c.fields()) {
                    (void)c.getString(f.name);
                    (void)c.isBlank(f.name);
                    if (f.type == dbase::FieldType::Numeric || f.type == dbase::FieldType::Float)
                        (void)c.getDouble(f.name);
                    else if (f.type == dbase::FieldType::Logical)
                        (void)c.getBool(f.name);
                }
            }
            for (c.last(); !c.bof(); c.prior()) {
                ++backwards;
                (void)c.recNo();
            }
            const std::size_t count = c.recordCount();
            if (mustOpen() && (forwards != count || backwards != count))
                notOpened("el orden «" + tag + "» recorre " + std::to_string(forwards) + " filas hacia delante y " +
                          std::to_string(backwards) + " hacia atrás de " + std::to_string(count));
            // Our tags are named after their field: look the first key up again.
            if (!tag.empty() && c.hasField(tag)) {
                c.first();
                if (!c.eof()) (void)c.findKey(c.getString(tag));
            }
        }
    } catch (const dbase::Error& e) {
        // the expected outcome for a damaged file
        if (mustOpen()) notOpened(e.what());
    }
}

// Then writes to it as a program would: changes the first row (every
// character and memo field, a memo long enough to need new blocks) and
// appends one. A damaged file may refuse with dbase::Error, nothing else.
inline void write(const fs::path& dir, const char* table) {
    try {
        dbase::Cursor c(dir, table, dbase::OpenMode::Shared);
        if (c.readOnly()) return;
        auto fill = [&c](const char* text) {
            for (const dbase::FieldDef& f : c.fields()) {
                if (f.type == dbase::FieldType::Character) c.setString(f.name, text);
                else if (f.type == dbase::FieldType::Memo) c.setString(f.name, std::string(700, text[0]));
                else if (f.type == dbase::FieldType::Numeric || f.type == dbase::FieldType::Float)
                    c.setInt(f.name, 1);
                else if (f.type == dbase::FieldType::Logical)
                    c.setBool(f.name, true);
            }
        };
        c.first();
        if (!c.eof()) {
            c.edit();
            fill("Cambiado");
            c.post();
        }
        c.append();
        fill("Nuevo");
        c.post();
    } catch (const dbase::Error&) {
        // the expected outcome for a damaged file
    }
}

}  // namespace fuzz
