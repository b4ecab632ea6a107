// libFuzzer harness: the input is the .dbt memo file of a valid table with
// memos (PEOPLE, with its index).
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto dbf = fuzz::fixedFile("PEOPLE.DBF");
    static const auto mdx = fuzz::fixedFile("PEOPLE.MDX");
    const auto& dir = fuzz::workDir();
    fuzz::put(dir / "PEOPLE.DBF", dbf);
    fuzz::put(dir / "PEOPLE.MDX", mdx);
    fuzz::put(dir / "PEOPLE.DBT", data, size);
    fuzz::walk(dir, "PEOPLE");
    fuzz::write(dir, "PEOPLE");
    return 0;
}
