// Helpers of the feature-code tests: files named per process, and fontTools' reading of the
// table bytes we compile.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace featest {

inline std::string tempPath(const std::string& name)
{
    return testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

inline void writeFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary);
    out << data;
}

inline std::string run(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// fontTools' XML of one table, decompiled against the glyph order.
inline std::string dumpTable(const std::string& tag, const std::string& bytes, const std::vector<std::string>& order)
{
    const std::string table = tempPath("table_" + tag + ".bin"), names = tempPath("order.txt");
    writeFile(table, bytes);
    std::string list;
    for (const std::string& n : order)
        list += n + "\n";
    writeFile(names, list);
    const std::string out = run(std::string(ORVANTA_PYTHON) + " " + ORVANTA_SOURCE_DIR + "/tools/fea_table_dump.py '" +
                                tag + "' '" + table + "' '" + names + "'");
    std::remove(table.c_str());
    std::remove(names.c_str());
    return out;
}

} // namespace featest
