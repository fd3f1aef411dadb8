/*
 * Finds which scripts a font's glyphs belong to and lists the language systems and script coverage
 * that follow from them. A coverage table maps the last code point of a range to a four-byte tag,
 * filled from the built-in rows or from a text stream. Constructing a font looks up the code
 * points of its characters, gathers the tags in a set and turns them into language system pairs
 * and coverage elements, placed after the DFLT and latn defaults. The merged coverage string and
 * the glyph name set are built on first request and then kept.
 */
#include "tessaron/opentype/OTFont.h"

#include <cstdlib>
#include <cstring>
#include <istream>

namespace OTFeatures {

namespace {

struct Range {
    uint32_t last;
    const char* tag;
};

// The last code point of each range and its script; "unkn" for none.
const Range table[] = {
    {0x0022, "unkn"},
    {0x0024, "latn"},
    {0x0025, "unkn"},
    {0x0027, "latn"},
    {0x002B, "unkn"},
    {0x002C, "latn"},
    {0x003A, "unkn"},
    {0x003C, "latn"},
    {0x003D, "unkn"},
    {0x005A, "latn"},
    {0x005B, "unkn"},
    {0x005C, "latn"},
    {0x005D, "unkn"},
    {0x007E, "latn"},
    {0x009F, "unkn"},
    {0x00B1, "latn"},
    {0x00B3, "unkn"},
    {0x00B8, "latn"},
    {0x00B9, "unkn"},
    {0x02FF, "latn"},
    {0x0362, "unkn"},
    {0x036F, "latn"},
    {0x03FF, "grek"},
    {0x0482, "cyrl"},
    {0x0489, "latn"},
    {0x052F, "cyrl"},
    {0x058F, "armn"},
    {0x05FF, "hebr"},
    {0x06FF, "arab"},
    {0x070E, "syrc"},
    {0x070F, "latn"},
    {0x074F, "syrc"},
    {0x077F, "arab"},
    {0x07BF, "thaa"},
    {0x08AF, "arab"},
    {0x08FF, "latn"},
    {0x097F, "deva"},
    {0x09FF, "beng"},
    {0x0A7F, "guru"},
    {0x0AFF, "gujr"},
    {0x0B7F, "orya"},
    {0x0BFF, "taml"},
    {0x0C7F, "telu"},
    {0x0CFF, "knda"},
    {0x0D7F, "mlym"},
    {0x0DFF, "sinh"},
    {0x0E7F, "thai"},
    {0x0EFF, "lao "},
    {0x0FFF, "tibt"},
    {0x109F, "mymr"},
    {0x10FF, "geor"},
    {0x11FF, "hang"},
    {0x139F, "ethi"},
    {0x13FF, "cher"},
    {0x167F, "cans"},
    {0x1680, "unkn"},
    {0x169F, "ogam"},
    {0x16FF, "runr"},
    {0x177F, "latn"},
    {0x17FF, "khmr"},
    {0x18AF, "mong"},
    {0x19DF, "latn"},
    {0x19FF, "khmr"},
    {0x1D25, "latn"},
    {0x1D2A, "grek"},
    {0x1D2B, "cyrl"},
    {0x1D5C, "latn"},
    {0x1D61, "grek"},
    {0x1D65, "latn"},
    {0x1D6A, "grek"},
    {0x1D77, "latn"},
    {0x1D78, "cyrl"},
    {0x1DBF, "latn"},
    {0x1DC9, "unkn"},
    {0x1DCA, "latn"},
    {0x1DFF, "unkn"},
    {0x1EFF, "latn"},
    {0x1FFF, "grek"},
    {0x200A, "unkn"},
    {0x200D, "latn"},
    {0x200F, "unkn"},
    {0x2027, "latn"},
    {0x202F, "unkn"},
    {0x2043, "latn"},
    {0x2044, "unkn"},
    {0x2069, "latn"},
    {0x2070, "unkn"},
    {0x2071, "latn"},
    {0x2079, "unkn"},
    {0x207F, "latn"},
    {0x2089, "unkn"},
    {0x20A9, "latn"},
    {0x20AA, "hebr"},
    {0x20CF, "latn"},
    {0x20FF, "unkn"},
    {0x2211, "latn"},
    {0x2212, "unkn"},
    {0x2487, "latn"},
    {0x249B, "unkn"},
    {0x27FF, "latn"},
    {0x28FF, "brai"},
    {0x2CFF, "latn"},
    {0x2D2F, "geor"},
    {0x2D7F, "latn"},
    {0x2DDF, "ethi"},
    {0x2E7F, "latn"},
    {0x303F, "hani"},
    {0x30FF, "kana"},
    {0x312F, "bopo"},
    {0x318F, "hang"},
    {0x319F, "hani"},
    {0x31BF, "bopo"},
    {0x31EF, "latn"},
    {0x31FF, "kana"},
    {0x321F, "hang"},
    {0x325F, "hani"},
    {0x327F, "hang"},
    {0x4DBF, "hani"},
    {0x4DFF, "latn"},
    {0x9FFF, "hani"},
    {0xA4FF, "yi  "},
    {0xABFF, "latn"},
    {0xD7FF, "hang"},
    {0xF8FF, "unkn"},
    {0xFAFF, "hani"},
    {0xFB12, "latn"},
    {0xFB1C, "armn"},
    {0xFB4F, "hebr"},
    {0xFD3D, "latn"},
    {0xFD3F, "arab"},
    {0xFDCF, "latn"},
    {0xFDEF, "unkn"},
    {0xFDFC, "latn"},
    {0xFDFD, "arab"},
    {0xFDFF, "latn"},
    {0xFE2F, "unkn"},
    {0xFE6F, "hani"},
    {0xFF00, "latn"},
    {0xFF0F, "hani"},
    {0xFF19, "unkn"},
    {0xFF64, "hani"},
    {0xFF9F, "kana"},
    {0xFFDC, "hang"},
    {0xFFDF, "latn"},
    {0xFFE6, "hani"},
    {0xFFE7, "latn"},
    {0xFFEE, "hani"},
    {0xFFFD, "latn"},
    {0xFFFE, "unkn"},
};

} // namespace

struct CoverageTable::Impl {
    static const uint32_t tagUnknown;
    // Keyed by the last code point of a range; GetScriptTag relies on the ascending key order for
    // its search.
    std::map<uint32_t, uint32_t> ranges;

    void Initialize()
    {
        // StringToTag reads four bytes, so shorter script names in the rows are padded with
        // spaces, as in "yi  ".
        for (const Range& r : table)
            ranges.emplace(r.last, StringToTag(r.tag));
    }
};

const uint32_t CoverageTable::Impl::tagUnknown = StringToTag("unkn");

void DisposeCharacter(Character* character) { delete character; }

// A Font built from this list has its own copy of the pointers, which clearing the list here does
// not empty.
void DisposeCharacterSource(std::vector<Character*>& characters)
{
    for (Character* c : characters)
        delete c;
    characters.clear();
}

// Reads four bytes without looking for a terminator, so the text must have at least four. "latn"
// gives 0x6E74616C, with 'l' (0x6C) lowest.
unsigned int StringToTag(const char* text)
{
    // Bytes of 0x80 and above would be sign-extended where char is signed and would overwrite the
    // higher bytes of the tag.
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    return unsigned(t[0]) | unsigned(t[1]) << 8 | unsigned(t[2]) << 16 | unsigned(t[3]) << 24;
}

// Padding spaces stay in the text, so the tag of "lao " comes back with its trailing space.
void TagToString(unsigned int tag, std::string& out)
{
    out.clear();
    for (int i = 0; i < 4; ++i) {
        const char c = char((tag >> (8 * i)) & 0xFF);
        if (c == 0)
            break;
        out += c;
    }
}

void MergeList(const std::vector<std::string>& list, std::string& out)
{
    out.clear();
    for (const std::string& s : list)
        out += s;
}

CoverageTable::CoverageTable() : impl(new Impl) { impl->Initialize(); }

// Starts from an empty map without the built-in rows; if the stream yields nothing, GetScriptTag
// answers unknown for every code point.
CoverageTable::CoverageTable(std::istream* stream) : impl(new Impl) { ReadTable(stream); }

CoverageTable::~CoverageTable() { delete impl; }

// Adds to the ranges already held and returns the size of the whole map, not the number of lines
// read. A null or unready stream returns 0 and changes nothing.
uint32_t CoverageTable::ReadTable(std::istream* stream)
{
    if (!stream || !stream->good())
        return 0;
    // Room for 12 characters and the terminator, enough for "65535=latn;" with its 11. A longer
    // line sets the fail bit, which ends the reading.
    char buffer[13];
    for (;;) {
        stream->getline(buffer, sizeof buffer);
        // Tested before the line is parsed, so a line counts only when its newline was found
        // within the buffer.
        if (stream->eof() || stream->fail() || stream->bad())
            break;
        std::vector<std::string> tokens;
        std::string token;
        for (const char* p = buffer; *p; ++p) {
            // Both separators end a token and empty tokens are dropped: "90=latn;" splits into
            // "90" and "latn".
            if (*p == '=' || *p == ';') {
                if (!token.empty())
                    tokens.push_back(token);
                token.clear();
            } else {
                token += *p;
            }
        }
        if (!token.empty())
            tokens.push_back(token);
        // A line without a tag names no range.
        if (tokens.size() < 2)
            continue;
        const uint32_t last = uint32_t(std::strtoul(tokens[0].c_str(), nullptr, 10));
        // Cut or padded to exactly four characters to match the built-in tags: "yi" becomes "yi
        // ".
        std::string tag = tokens[1].substr(0, 4);
        tag.resize(4, ' ');
        // emplace leaves an existing key alone, so the first tag given for a last code point wins.
        impl->ranges.emplace(last, StringToTag(tag.c_str()));
    }
    return uint32_t(impl->ranges.size());
}

uint32_t CoverageTable::GetSize() const { return uint32_t(impl->ranges.size()); }

uint32_t CoverageTable::GetScriptTag(uint32_t codepoint) const
{
    // Neither value stands for a usable character. Without this test, 0 would fall into the first
    // range, which in a table read from a stream may name a real script.
    if (codepoint == 0 || codepoint == 0xFFFFFFFFu)
        return Impl::tagUnknown;
    // The first key not below the code point closes its range. With the built-in rows, 0x41 finds
    // key 0x5A and gives "latn", while 0x10000 lies past the last key, 0xFFFE, and is unknown.
    auto r = impl->ranges.lower_bound(codepoint);
    return r == impl->ranges.end() ? Impl::tagUnknown : r->second;
}

uint32_t CoverageTable::UnknownTag() { return Impl::tagUnknown; }

// Equals the merged coverage of a font whose characters add no script beyond the defaults.
const std::string Font::defScriptCoverage = "DFLTlatn";

// Copies the pointers, not the characters. The coverage table is a member and so is already filled
// when the body starts looking up code points.
Font::Font(const std::vector<Character*>& c) : characters(c) { GetScriptLangData(); }

void Font::SetDefaultScriptLangData()
{
    languageSystems.insert({"DFLT", "dflt"});
    languageSystems.insert({"latn", "dflt"});
    scriptCoverageElements.push_back("DFLT");
    scriptCoverageElements.push_back("latn");
}

// A character with several code points can add several scripts; one without code points adds none.
void Font::GetScript(const Character& character)
{
    for (unsigned int u : character.GetUnicodes())
        scriptTags.insert(coverage.GetScriptTag(u));
}

void Font::ProcessScriptTag(uint32_t tag)
{
    std::string text;
    TagToString(tag, text);
    scriptCoverageElements.push_back(text);
    languageSystems.insert({text, "dflt"});
}

// Rebuilds both lists from the defaults, which also drops systems added through
// AppendLanguageSystem. Null characters are skipped.
void Font::GetScriptLangData()
{
    languageSystems.clear();
    scriptCoverageElements.clear();
    SetDefaultScriptLangData();
    for (const Character* c : characters)
        if (c)
            GetScript(*c);
    // Latin is among the defaults already.
    scriptTags.erase(CoverageTable::UnknownTag());
    scriptTags.erase(StringToTag("latn"));
    // The set runs in numeric order, where the last letter of a tag weighs most: "grek" comes
    // before "cyrl" because 'k' is below 'l', giving DFLT, latn, grek, cyrl.
    for (uint32_t tag : scriptTags)
        ProcessScriptTag(tag);
}

const std::string& Font::GetScriptCoverageString() const
{
    // The element list holds at least the two defaults, so an empty string means that it has not
    // been merged yet.
    if (scriptCoverageString.empty())
        MergeList(scriptCoverageElements, scriptCoverageString);
    return scriptCoverageString;
}

const std::set<std::string>& Font::GetGlyphNames() const
{
    // Characters sharing a name leave one entry. A font without characters scans again on each
    // call, at no cost.
    if (glyphNames.empty())
        for (const Character* c : characters)
            if (c)
                glyphNames.insert(c->GetName());
    return glyphNames;
}

} // namespace OTFeatures
