// libFuzzer harness: the input is a .dbf table (no memo file, no index beside it).
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& dir = fuzz::workDir();
    fuzz::put(dir / "FUZZ.DBF", data, size);
    fuzz::walk(dir, "FUZZ");
    fuzz::write(dir, "FUZZ");
    return 0;
}
