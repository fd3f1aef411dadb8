// Metric equations and kerning equivalence classes of a Pennacrafter database: both name their
// target glyphs by Mac OS Roman codes and their source glyph by character number.
#include "tessaron/pnc/ReaderImpl.h"

#include "tessaron/core/BuiltinEncodings.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <cstdio>

namespace {

// Only the low 16 bits are the code, so 0x00010041 is looked up as 0x41. Callers skip an empty
// name.
std::string macRomanName(int32_t element) { return ts::EncodingMacRoman::T.name(int(element & 0xFFFF)); }

std::string formatted(const char* format, double x)
{
    char text[512];
    std::snprintf(text, sizeof text, format, x);
    return text;
}

} // namespace

// Source glyphs are found through getGlyph, so the character table must be built first. Items
// whose source is missing are skipped, as are targets the font lacks.
void pnc_ReaderImpl::interpreteMetricEquations(ts::Font& font, const pnc_List& items)
{
    for (const pnc_Atom* a : items.items) {
        auto* item = a && a->classIndex == pnc::cMEItem ? dynamic_cast<const pnc_MEItem*>(a) : nullptr;
        if (!item)
            continue;
        const ts::Glyph* source = getGlyph(item->first);
        if (!source)
            continue;
        const int32_t flags = item->second;
        double x = item->third / 65536.0;
        std::string suffix;
        // With this bit the number is a factor, otherwise a distance to be scaled: for a source
        // named "A", 0.5 gives "A*0.500000", and 10 at scale 8 gives "A+80.000000". Zero leaves
        // the bare name in both cases.
        if (flags & 0x2) {
            if (x != 0)
                suffix = formatted("*%f", x);
        } else {
            x *= scale;
            // The format writes the minus itself, so the value is negated first.
            if (x < 0)
                suffix = formatted("-%f", -x);
            else if (x > 0)
                suffix = formatted("+%f", x);
        }
        const std::string expression = source->name + suffix;
        for (int32_t element : item->values) {
            const std::string name = macRomanName(element);
            ts::Glyph* target = name.empty() ? nullptr : font.findName(name);
            if (!target)
                continue;
            // The bits are tested separately, so one item can set several metrics of the same
            // target.
            if (flags & 0x400)
                target->info["lsb"] = expression;
            if (flags & 0x800)
                target->info["rsb"] = expression;
            if (flags & 0x1000)
                target->info["width"] = expression;
        }
    }
}

// The first value is the key's character number and the others are Mac OS Roman codes of the
// members, so at least two values are needed. Use the name and members only when the result is
// true.
bool pnc_ReaderImpl::createClass(std::string& name, std::list<std::string>& members, ts::Font& font,
                                 const pnc_Atom* a, char prefix)
{
    name.clear();
    members.clear();
    auto* item = a && a->classIndex == pnc::cMEItem ? dynamic_cast<const pnc_MEItem*>(a) : nullptr;
    if (!item || item->values.size() < 2)
        return false;
    const int key = int(item->values[0] & 0xFFFF);
    if (key > maxChar)
        return false;
    const ts::Glyph* keyGlyph = getGlyph(key);
    if (!keyGlyph || keyGlyph->name.empty())
        return false;
    const std::string base = std::string(1, prefix) + keyGlyph->name;
    name = base;
    // Tries "_A", then "_A1", "_A2" and so on until no group has the name. The caller must add
    // each group before asking for the next, or two classes could get the same name.
    ts::NamedGlyphGroup taken;
    for (int n = 1; font.findGroup(otl::_names.id(name), taken); ++n)
        name = base + std::to_string(n);
    for (size_t i = 1; i < item->values.size(); ++i) {
        const std::string member = macRomanName(item->values[i]);
        if (!member.empty())
            members.push_back(member);
    }
    return !members.empty();
}
