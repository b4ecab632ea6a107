// libFuzzer harness: the input is an .mdx file given straight to the index
// reader (no table), then every key read is decoded and compared with its
// neighbour as the engine does when it walks a tag.
#include "dbase/mdx.h"
#include "fuzz_common.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto read = dbase::mdx::parseMdx(std::string_view(reinterpret_cast<const char*>(data), size), "FUZZ.MDX");
        for (const auto& tag : read.tags) {
            if (tag.keys.size() != tag.records.size()) std::abort();
            for (std::size_t i = 0; i < tag.keys.size(); ++i) {
                if (tag.info.type == dbase::mdx::KeyType::Numeric) (void)dbase::mdx::numericKeyValue(tag.keys[i]);
                if (i > 0) (void)dbase::mdx::compareKeys(tag.info.type, read.language, tag.keys[i - 1], tag.keys[i]);
            }
        }
    } catch (const dbase::Error& e) {
        // the expected outcome for a damaged file
        if (fuzz::mustOpen()) fuzz::notOpened(e.what());
    }
    return 0;
}
