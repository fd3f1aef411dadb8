// Feature-file glyph names: keyword escapes and well-formedness.
#include "tessaron/opentype/FeaGlyphName.h"

#include "tessaron/opentype/GlyphNamesEngine.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace otl {

std::ostream* feaMessages = nullptr;

namespace {

const std::set<std::string>& keywords()
{
    static const std::set<std::string> k = {
        "anchor", "anchordef", "anon", "anonymous", "by", "contour", "cursive", "device", "enum", "enumerate",
        "exclude_dflt", "excludedflt", "feature", "from", "ignore", "ignorebaseglyphs", "ignoreligatures",
        "ignoremarks", "include", "include_dflt", "includedflt", "language", "languagesystem", "lookup",
        "lookupflag", "mark", "markattachmenttype", "markclass", "nameid", "null", "parameters", "pos",
        "position", "required", "righttoleft", "reversesub", "rsub", "script", "sub", "substitute", "subtable",
        "table", "usemarkfilteringset", "useextension", "valuerecorddef", "base", "gdef", "head", "hhea",
        "name", "os/2", "vhea", "vmtx"};
    return k;
}

bool nameChar(unsigned char c)
{
    return std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '+' || c == '*' || c == ':' || c == '^' ||
           c == '|' || c == '~';
}

bool wellFormed(const std::string& n)
{
    if (n == ".notdef")
        return true;
    const unsigned char c0 = static_cast<unsigned char>(n[0]);
    if (!(std::isalpha(c0) || c0 == '_'))
        return false;
    return std::all_of(n.begin(), n.end(), [](char c) { return nameChar(static_cast<unsigned char>(c)); });
}

} // namespace

std::string dumpFeaGlyphName(unsigned id)
{
    const std::string& n = _names.name(id);
    if (n.empty()) {
        if (feaMessages)
            *feaMessages << "Empty fea-syntax glyph name" << std::endl;
        return std::string();
    }
    if (!wellFormed(n)) {
        if (feaMessages)
            *feaMessages << "Wrong fea-syntax glyph name: " << n << std::endl;
        const unsigned char c0 = static_cast<unsigned char>(n[0]);
        if (!(std::isalpha(c0) || c0 == '_' || c0 == '.'))
            return std::string();
    }
    std::string lower(n);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (keywords().count(lower))
        return "\\" + n;
    return n;
}

void dumpFeaGlyphName(std::ostream& out, unsigned id) { out << dumpFeaGlyphName(id); }

} // namespace otl
