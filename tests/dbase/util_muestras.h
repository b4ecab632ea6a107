// The sample tables' expected tag orders, as TDbf and Perl XBase walk them.
#pragma once

#include "tests/dbase/util_tmp.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace dbtest {

// expected-order.txt: "## TABLE" then "tag NAME expr=... desc=... order: 1 2 3  (n keys)".
// Table -> tag -> record numbers in tag order (deleted rows included).
inline std::map<std::string, std::map<std::string, std::vector<std::uint32_t>>> expectedOrders()
{
    std::map<std::string, std::map<std::string, std::vector<std::uint32_t>>> out;
    std::ifstream in(samplesDir() / "expected-order.txt");
    std::string line, table;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            table = line.substr(3);
        } else if (line.rfind("tag ", 0) == 0) {
            std::istringstream words(line.substr(4));
            std::string tag;
            words >> tag;
            const auto colon = line.find("order:");
            const auto paren = line.find('(', colon);
            std::istringstream numbers(line.substr(colon + 6, paren - colon - 6));
            std::vector<std::uint32_t> records;
            std::uint32_t r;
            while (numbers >> r)
                records.push_back(r);
            out[table][tag] = records;
        }
    }
    return out;
}

}  // namespace dbtest
