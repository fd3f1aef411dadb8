// Reads arbitrary bytes as VOLT project text, expands every coverage, writes the project and reads
// the written text again: reading never fails on what we wrote, and writing it again changes nothing.
#include "tessaron/opentype/l_volt.h"
#include "tessaron/support/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

void expand(const volt::VoltCoverages& list)
{
    for (const volt::VoltCoverage* c : list)
        (void)c->glyphSet();
}

std::string write(volt::VoltData& data)
{
    std::ostringstream out;
    data.dumpVoltTSIVTable(out);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static bool quiet = [] {
        ts::eLog.setstate(std::ios::badbit);
        return true;
    }();
    (void)quiet;
    std::istringstream in(std::string(reinterpret_cast<const char*>(bytes), size));
    volt::VoltData data;
    if (!data.getVoltTSIVTable(in))
        return 0;
    for (const auto& g : data.groups.getData())
        (void)g.second->glyphSet();
    for (const volt::LookupDefinition* l : data.lookups.getList()) {
        for (const volt::VoltContextDefinition* c : l->contexts) {
            expand(c->left);
            expand(c->right);
        }
        if (l->substitution)
            for (const auto& p : l->substitution->mapping)
                (void)p.first->glyphSet(), (void)p.second->glyphSet();
        std::ostringstream line;
        l->dumpTextUI(line);
    }
    const std::string text = write(data);
    std::istringstream again(text);
    volt::VoltData back;
    if (!back.getVoltTSIVTable(again))
        __builtin_trap();
    if (write(back) != text)
        __builtin_trap();
    return 0;
}
