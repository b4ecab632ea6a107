// libFuzzer harness: the input is the production index (.mdx) of a valid
// table (PEOPLE: character, numeric and descending tags; memo file beside it).
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto dbf = fuzz::fixedFile("PEOPLE.DBF");
    static const auto dbt = fuzz::fixedFile("PEOPLE.DBT");
    const auto& dir = fuzz::workDir();
    fuzz::put(dir / "PEOPLE.DBF", dbf);
    fuzz::put(dir / "PEOPLE.DBT", dbt);
    fuzz::put(dir / "PEOPLE.MDX", data, size);
    fuzz::walk(dir, "PEOPLE");
    fuzz::write(dir, "PEOPLE");
    return 0;
}
