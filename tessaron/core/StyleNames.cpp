// Style names: defaults, the mirrored dictionary keys, streaming and the XML dump.
#include "tessaron/core/StyleNames.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/geometry/Transfer.h"
#include "tessaron/support/Strings.h"

#include <cstdio>

namespace ts {

// Holds the names of a style in two forms, plain fields and a dictionary keyed by name ID strings,
// and writes both out. syncDict copies five fields into the dictionary, and getName reads only the
// dictionary, so a changed field shows up there only after the next syncDict. Output sends or
// dumps the fields first and the dictionary after them.
void StyleNames::init()
{
    for (std::string* s : {&tfn, &tsn, &sgn, &sln, &ffn, &psn, &msn, &mrn, &slope, &weight, &width, &other})
        s->clear();
    version = "Version 1.000";
    versionMajor = 1;
    versionMinor = 0;
    dict.clear();
    localized.clear();
}

void StyleNames::syncDict()
{
    // Existing entries are overwritten, even by an empty field, while entries under other keys are
    // kept.
    dict[Font::nameKey(17)] = tsn;
    dict[Font::nameKey(16)] = tfn;
    dict[Font::nameKey(18)] = mrn;
    dict[Font::nameKey(1)] = sgn;
    dict[Font::nameKey(2)] = sln;
}

std::string StyleNames::calculateVersion() const
{
    char buf[64];
    // The minor number is padded to three digits: 1 and 5 give "Version 1.005". The version field
    // itself is not changed.
    std::snprintf(buf, sizeof buf, "Version %d.%03d", versionMajor, versionMinor);
    return buf;
}

std::string StyleNames::getName(unsigned id) const
{
    return getName(Font::nameKey(id));
}

std::string StyleNames::getName(const std::string& key) const
{
    if (key.empty())
        return std::string();
    auto it = dict.find(key);
    return it == dict.end() ? std::string() : it->second;
}

void StyleNames::send(Transfer& t) const
{
    const std::pair<int, const std::string*> plain[] = {
        {0, &tfn}, {1, &tsn}, {2, &sgn}, {3, &sln},   {4, &ffn},    {5, &psn},
        {7, &msn}, {8, &mrn}, {10, &weight}, {9, &width}, {11, &slope}, {12, &other}};
    for (const auto& p : plain)
        if (!p.second->empty())
            t.font_name(p.first, *p.second);
    // Unlike the plain fields above, dictionary and localised entries are sent even when their
    // text is empty.
    for (const auto& entry : dict)
        t.font_name(entry.first, entry.second);
    for (const auto& entry : localized)
        t.font_name(entry.first, entry.second.name, entry.second.languageID);
}

void StyleNames::xml(std::ostream& out) const
{
    out << "<names";
    const std::pair<const char*, const std::string*> fields[] = {
        {"tfn", &tfn}, {"tsn", &tsn}, {"sgn", &sgn},     {"sln", &sln},       {"ffn", &ffn},     {"psn", &psn},
        {"msn", &msn}, {"mrn", &mrn}, {"slope", &slope}, {"weight", &weight}, {"width", &width}, {"other", &other}};
    for (const auto& f : fields)
        if (!f.second->empty())
            out << __s(f.first, *f.second);
    out << ">\n";
    Glyph::xml_dict("dict", out, dict);
    out << "</names>\n";
}

} // namespace ts
