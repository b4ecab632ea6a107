// libFuzzer harness: the input is a .dbf table, with its .dbt memo file after a
// separator when it has memos (see fuzz::splitTable); no index beside it.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& dir = fuzz::workDir();
    const auto [dbf, dbt] = fuzz::splitTable(data, size);
    fuzz::put(dir / "FUZZ.DBF", dbf);
    if (dbt)
        fuzz::put(dir / "FUZZ.DBT", *dbt);
    else
        fuzz::remove(dir / "FUZZ.DBT");
    fuzz::walk(dir, "FUZZ");
    fuzz::write(dir, "FUZZ");
    return 0;
}
