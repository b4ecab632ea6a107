// libFuzzer harness: the input is an .mdx file whose tags' trees are walked
// node by node, as a table opened on the clean-close mark walks its tag:
// first to last, last to first, then seeks to entries met on the way. A
// tree that does not hold together ends a walk with WalkError; a walk that
// ends without one must have gone both ways over the same entries, and a
// seek to one of them must land on it.
#include "dbase/recorrido.h"
#include "fuzz_common.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzz::workDir() / "FUZZ.MDX";
    fuzz::put(file, data, size);
    dbase::mdx::MdxRead read;
    try {
        // The headers only: the trees are for the walk.
        read = dbase::mdx::parseMdxPart(std::string_view(reinterpret_cast<const char*>(data), size), "FUZZ.MDX",
                                        [](std::size_t, std::size_t) {}, -1, 0);
    } catch (const dbase::Error& e) {
        if (fuzz::mustOpen()) fuzz::notOpened(e.what());
        return 0;
    }
    for (const auto& tag : read.tags) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) std::abort();
        try {
            dbase::mdx::TreeWalk walk(fd, size, tag.shape, tag.info, read.language, 1u << 20,
                                      [](int) { return true; });
            std::vector<std::pair<std::string, std::uint32_t>> met;
            std::size_t forwards = 0, backwards = 0;
            for (bool on = walk.first(); on; on = walk.next(), ++forwards)
                if (forwards % 7 == 0 && met.size() < 16) met.emplace_back(std::string(walk.key()), walk.record());
            for (bool on = walk.last(); on; on = walk.prior()) ++backwards;
            if (forwards != backwards) {
                std::fprintf(stderr, "la etiqueta %s da %zu entradas hacia delante y %zu hacia atrás\n",
                             tag.info.name.c_str(), forwards, backwards);
                std::abort();
            }
            for (const auto& [key, record] : met)
                if (!walk.seek(key, record) || walk.record() != record) {
                    std::fprintf(stderr, "en la etiqueta %s la búsqueda del registro %u no llega a él\n",
                                 tag.info.name.c_str(), record);
                    std::abort();
                }
        } catch (const dbase::mdx::WalkError& e) {
            if (fuzz::mustOpen()) fuzz::notOpened(e.what());
        }
    }
    return 0;
}
