// The post table.
#include "tessaron/sfnt/Post.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/support/Strings.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_map>

namespace ot {

// Reads the post table, answers glyph names from it and builds it anew from the glyphs. get keeps
// the names in the form their version stores, and getName interprets that form by the same version
// number. For writing, recalc collects one name per glyph, setNames turns the list into
// glyphNameIndex and stringData, and put writes these two as they stand. In version 2.0 an index
// below 258 is a position in this array, so its order is part of the file format; indexes from 258
// up count through the custom names.
char const* const tPost::macname[258] = {
    ".notdef", "NULL", "CR", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent",
    "ampersand", "quotesingle", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen",
    "period", "slash", "zero", "one", "two", "three", "four", "five", "six", "seven", "eight",
    "nine", "colon", "semicolon", "less", "equal", "greater", "question", "at", "A", "B", "C", "D",
    "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore", "grave",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s",
    "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", "Adieresis",
    "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis", "Udieresis", "aacute", "agrave",
    "acircumflex", "adieresis", "atilde", "aring", "ccedilla", "eacute", "egrave", "ecircumflex",
    "edieresis", "iacute", "igrave", "icircumflex", "idieresis", "ntilde", "oacute", "ograve",
    "ocircumflex", "odieresis", "otilde", "uacute", "ugrave", "ucircumflex", "udieresis", "dagger",
    "degree", "cent", "sterling", "section", "bullet", "paragraph", "germandbls", "registered",
    "copyright", "trademark", "acute", "dieresis", "notequal", "AE", "Oslash", "infinity",
    "plusminus", "lessequal", "greaterequal", "yen", "mu", "partialdiff", "summation", "product",
    "pi", "integral", "ordfeminine", "ordmasculine", "Omega", "ae", "oslash", "questiondown",
    "exclamdown", "logicalnot", "radical", "florin", "approxequal", "Delta", "guillemotleft",
    "guillemotright", "ellipsis", "nonbreakingspace", "Agrave", "Atilde", "Otilde", "OE", "oe",
    "endash", "emdash", "quotedblleft", "quotedblright", "quoteleft", "quoteright", "divide",
    "lozenge", "ydieresis", "Ydieresis", "fraction", "currency", "guilsinglleft", "guilsinglright",
    "fi", "fl", "daggerdbl", "periodcentered", "quotesinglbase", "quotedblbase", "perthousand",
    "Acircumflex", "Ecircumflex", "Aacute", "Edieresis", "Egrave", "Iacute", "Icircumflex",
    "Idieresis", "Igrave", "Oacute", "Ocircumflex", "apple", "Ograve", "Uacute", "Ucircumflex",
    "Ugrave", "dotlessi", "circumflex", "tilde", "macron", "breve", "dotaccent", "ring", "cedilla",
    "hungarumlaut", "ogonek", "caron", "Lslash", "lslash", "Scaron", "scaron", "Zcaron", "zcaron",
    "brokenbar", "Eth", "eth", "Yacute", "yacute", "Thorn", "thorn", "minus", "multiply",
    "onesuperior", "twosuperior", "threesuperior", "onehalf", "onequarter", "threequarters",
    "franc", "Gbreve", "gbreve", "Idotaccent", "Scedilla", "scedilla", "Cacute", "cacute", "Ccaron",
    "ccaron", "dcroat",
};

namespace {

// Version and angle take 4 bytes each, the two underline values 2 each, fixed pitch 4 and the four
// memory values 4 each: 32 in all. Name data starts right behind.
uint32_t const kHeaderSize = 32;

// Gives -1 for a name that is not in macname. The map is built on the first call and shared by
// later ones.
int standardIndex(std::string const& name)
{
    static std::unordered_map<std::string, int> const map = [] {
        std::unordered_map<std::string, int> m;
        for (int i = 0; i < 258; ++i) m.emplace(tPost::macname[i], i);
        return m;
    }();
    auto it = map.find(name);
    return it == map.end() ? -1 : it->second;
}

} // namespace

// A name without "#" comes back whole; one that begins with it gives an empty string.
std::string cutDash(std::string const& name)
{
    size_t p = name.find('#');
    return p == std::string::npos ? name : name.substr(0, p);
}

tPost::tPost()
{
    init();
}

// Goes back to an empty version 2.0 table. The place in the file and the owning file are not
// touched.
void tPost::init()
{
    version = 0x00020000;
    italicAngle = 0;
    underlinePosition = underlineThickness = 0;
    isFixedPitch = false;
    minMemType42 = maxMemType42 = minMemType1 = maxMemType1 = 0;
    nameCount = 0;
    names.clear();
    glyphNameIndex.clear();
    stringData.clear();
    state = StateInitialised;
}

void tPost::get(Stream* in)
{
    Stream* s = input(in);
    s->seekg(offset);
    version = s->ul();
    italicAngle = s->ul();
    underlinePosition = s->s();
    underlineThickness = s->s();
    isFixedPitch = s->ul() != 0;
    minMemType42 = s->ul();
    maxMemType42 = s->ul();
    minMemType1 = s->ul();
    maxMemType1 = s->ul();
    // Set before the names are read, so a table too short for a name count returns below as
    // loaded, with no names.
    state = StateLoaded;
    names.clear();
    glyphNameIndex.clear();
    stringData.clear();
    nameCount = 0;
    // Everything after the header stays inside the table: a count or a string length that
    // reaches further is cut at the table's end.
    uint32_t const rest = length > kHeaderSize ? length - kHeaderSize : 0;
    if (version == 0x00020000) {
        if (rest < 2) return;
        unsigned n = s->us();
        unsigned fit = (rest - 2) / 2;
        // With a length of 132, rest is 100 and 49 indexes fit behind the count, so a stated 60
        // becomes 49. The strings then get 100 - 2 - 98 = 0 bytes.
        if (n > fit) n = fit;
        glyphNameIndex.resize(n);
        for (auto& v : glyphNameIndex) v = s->us();
        if (!s->in || !s->in->good()) throw Exception(2);
        uint32_t const size = rest - 2 - 2 * n;
        std::vector<char> data(size);
        if (size) s->read(data.data(), size);
        size_t p = 0;
        while (p < data.size()) {
            // Each string is a length byte followed by that many characters. A length of 0 still
            // adds an empty name, because the names are numbered by their position.
            size_t len = static_cast<uint8_t>(data[p++]);
            // If 5 bytes are left and the length byte says 9, the name gets those 5 and the loop
            // ends.
            if (len > data.size() - p) len = data.size() - p;
            names.emplace_back(data.data() + p, len);
            p += len;
        }
        // A table that is written back without new names writes what it read.
        nameCount = n;
        stringData.swap(data);
    } else if (version == 0x00025000) {
        if (rest < 2) return;
        unsigned n = s->us();
        // Version 2.5 stores one byte per glyph behind the 2-byte count.
        if (n > rest - 2) n = rest - 2;
        glyphNameIndex.resize(n);
        // The sign has to survive the unsigned vector: byte 0xFE is -2 and is kept as 0xFFFE,
        // which getName turns back into -2.
        for (auto& v : glyphNameIndex) v = static_cast<uint16_t>(static_cast<int8_t>(s->b()));
    } else if (version == 0x00040000) {
        auto* maxp = file ? dynamic_cast<tMaxp*>(file->getTable(Tag("maxp"), true)) : nullptr;
        if (!maxp) throw Exception(12);
        // Here names holds one entry per glyph, without glyphNameIndex in between. Glyphs whose
        // codes lie past the table's end keep an empty name.
        names.assign(maxp->numGlyphs, std::string());
        unsigned n = std::min<unsigned>(maxp->numGlyphs, rest / 2);
        for (unsigned i = 0; i < n; ++i) {
            uint16_t code = s->us();
            // 0xFFFF marks a glyph without a code, and its name stays empty.
            if (code != 0xFFFF) {
                char buf[8];
                // Code 0x20 gives "a0020". The letter, four hex digits and the closing zero need 6
                // of the 8 bytes.
                std::snprintf(buf, sizeof buf, "a%.4X", code);
                names[i] = buf;
            }
        }
    }
}

// Glyph 0 is ".notdef" whatever the table says. Versions 1.0, 2.0 and 2.5 throw for an index they
// cannot resolve, while 4.0 and versions without names answer with an empty string.
std::string tPost::getName(uint16_t index) const
{
    if (index == 0) return ".notdef";
    switch (version) {
    case 0x00010000:
        if (index < 258) return macname[index];
        throw Exception(21);
    case 0x00025000: {
        if (index >= glyphNameIndex.size()) throw Exception(21);
        // The stored value is a distance from the glyph's own index: glyph 40 with -2 gives 38,
        // which is "C".
        int v = int(index) + static_cast<int16_t>(glyphNameIndex[index]);
        if (v < 0 || v > 257) throw Exception(21);
        return macname[v];
    }
    case 0x00020000: {
        if (index >= glyphNameIndex.size()) throw Exception(21);
        unsigned ni = glyphNameIndex[index];
        // Index 0 belongs to ".notdef", so another glyph that carries it counts as unnamed.
        // setNames writes 0 for an empty name, which reads back as "_".
        if (ni == 0) return "_";
        if (ni < 258) return macname[ni];
        // Index 300 means names[42].
        if (ni - 258 >= names.size()) throw Exception(21);
        return cutDash(names[ni - 258]);
    }
    case 0x00040000:
        return index < names.size() ? cutDash(names[index]) : std::string();
    default:
        return std::string();
    }
}

// Works in two passes: the first gives every name a unique spelling and an index, the second
// stores the custom strings. Empty names keep index 0.
void tPost::setNames(std::vector<std::string> const& list)
{
    nameCount = static_cast<uint32_t>(list.size());
    glyphNameIndex.assign(list.size(), 0);
    std::set<std::string> used;
    std::vector<std::string> stored(list.size());
    unsigned nextCustom = 0;
    bool full = false;
    for (size_t i = 0; i < list.size() && !full; ++i) {
        if (list[i].empty()) continue;
        std::string n = list[i];
        // Repeated names get a counter in list order: "A", "A", "A" become "A", "A.1", "A.2". The
        // loop goes on until the result is unused, so it also avoids a name such as "A.1" that
        // came earlier in the list.
        for (int counter = 1; used.count(n); ++counter) n = list[i] + "." + std::to_string(counter);
        used.insert(n);
        int idx;
        // "null" and ".null" are not spelled that way in macname, so the lookup alone would make
        // them custom names. The same holds for "nonmarkingreturn" below.
        if (n == "null" || n == "NULL" || n == ".null")
            idx = 1;
        else if (n == "nonmarkingreturn" || n == "CR")
            idx = 2;
        else
            idx = standardIndex(n);
        if (idx < 0) {
            // An index has 16 bits, which leaves room for 65278 custom names (258 to 65535). At
            // the next one the loop stops, and the remaining glyphs keep index 0.
            if (nextCustom + 258 > 65535) {
                full = true;
                break;
            }
            idx = static_cast<int>(nextCustom + 258);
            ++nextCustom;
        }
        glyphNameIndex[i] = static_cast<uint16_t>(idx);
        stored[i] = n;
    }
    stringData.clear();
    // Goes in the same order in which custom indexes were handed out, so the first string stored
    // belongs to 258, the second to 259. Another order would give glyphs each other's names.
    for (size_t i = 0; i < list.size(); ++i) {
        if (glyphNameIndex[i] <= 257) continue;
        // The length byte cannot say more than 255: a longer name is cut there.
        std::string const& n = stored[i];
        size_t len = std::min<size_t>(n.size(), 255);
        stringData.push_back(static_cast<char>(len));
        stringData.insert(stringData.end(), n.begin(), n.begin() + static_cast<std::ptrdiff_t>(len));
    }
    state = StateRecalculated;
}

// Writes the fields as they are, without computing anything, so names have to be ready from get or
// setNames. Only version 2.0 puts name data behind the header.
void tPost::put(Stream* out)
{
    Stream* s = output(out);
    s->ul(version);
    s->ul(italicAngle);
    s->s(underlinePosition);
    s->s(underlineThickness);
    s->ul(uint32_t(isFixedPitch ? 1 : 0));
    s->ul(minMemType42);
    s->ul(maxMemType42);
    s->ul(minMemType1);
    s->ul(maxMemType1);
    if (version == 0x00020000) {
        s->us(static_cast<uint16_t>(nameCount));
        for (uint32_t i = 0; i < nameCount && i < glyphNameIndex.size(); ++i) s->us(glyphNameIndex[i]);
        s->write(stringData.data(), stringData.size());
    }
    state = StateWritten;
}

} // namespace ot

namespace ot {

// Rebuilds the names from the font's glyphs, for version 2.0 only. The header values stay as they
// are.
void tPost::recalc()
{
    nameCount = 0;
    std::vector<ts::Glyph*>* glyphs = file ? file->glyphs() : nullptr;
    if (!glyphs) {
        // Without glyphs there is nothing to name, and version 1.0 consists of the header alone.
        version = 0x00010000;
        state = StateRecalculated;
        return;
    }
    if (version == 0x00020000) {
        std::vector<std::string> list;
        list.reserve(glyphs->size());
        for (ts::Glyph const* g : *glyphs) {
            // An empty slot still takes its place in the list, because the position is the glyph
            // index.
            if (!g) {
                list.emplace_back();
                continue;
            }
            std::string n = g->name;
            int const mode = file->exportGlyphNames;
            // In this mode the name is worked out from the current name and the glyph's first
            // code, or from kNoCode if it has none.
            if (mode == 2) {
                uint32_t code = g->unicodes.empty() ? ts::Nametable::kNoCode : g->unicodes.front();
                n = ts::Nametable::T.niceName(n, code, 3, false);
            }
            // CID-keyed names are no production names: "cid00123" becomes "_00123", or no name at
            // all when the export asks for other than the current names.
            if (n.size() >= 4 && n.compare(0, 3, "cid") == 0 && ts::_is_number(n.substr(3)))
                n = (mode == 0 || mode == 1) ? "_" + n.substr(3) : std::string();
            list.push_back(n);
        }
        setNames(list);
    }
    state = StateRecalculated;
}

} // namespace ot
