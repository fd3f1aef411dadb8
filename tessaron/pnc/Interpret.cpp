// A decoded Pennacrafter document into a font package: the outline font's names, metrics and
// kerning, and its characters as glyphs with contours, components, hints, guides and pictures.
#include "tessaron/pnc/ReaderImpl.h"

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/geometry/Guide.h"
#include "tessaron/geometry/Hint.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Stem.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/StyleFlags.h"
#include "tessaron/core/Zone.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace pnc;

uint32_t tag(const char* name) { return tagIndex(name); }

// The value of an entry: 16.16 fixed for type word 2, the number itself otherwise.
double value(const pnc_TagDict& d, size_t i) { return d.kinds[i] == 2 ? d.numbers[i] / 65536.0 : d.numbers[i]; }

// Kind 4 counts as 0, and a 16.16 value loses its fraction, so 1.75 gives 1.
int32_t integerValue(const pnc_TagDict& d, size_t i)
{
    if (d.kinds[i] == 4)
        return 0;
    return d.kinds[i] == 2 ? (d.numbers[i] >> 16) : d.numbers[i];
}

// Cuts toward zero, so -12.7 becomes -12, and does not round.
int16_t truncate16(double v) { return int16_t(int32_t(std::trunc(v))); }

// Points into the atom itself, so it is valid only while the atom lives. Null, or an atom that is
// not a name, gives null, which callers test before using the text.
const std::string* text(const pnc_Atom* a)
{
    auto* n = dynamic_cast<const pnc_MName*>(a);
    return n ? &n->text : nullptr;
}

template <class T> const T* as(const pnc_Atom* a, int klass)
{
    return a && a->classIndex == klass ? dynamic_cast<const T*>(a) : nullptr;
}

} // namespace

// Goes in two steps, from character number to glyph position through charTable and from position
// to glyph through glyphIndex. It finds nothing until interpreteOutlineFont has filled both and
// set maxChar. A number out of range, without a glyph or with a negative position gives null.
ts::Glyph* pnc_ReaderImpl::getGlyph(int character) const
{
    auto c = charTable.find(character);
    if (character < 0 || character > maxChar || c == charTable.end() || c->second < 0)
        return nullptr;
    auto it = glyphIndex.find(c->second);
    return it == glyphIndex.end() ? nullptr : it->second;
}

// Entries are handled in the order of the document. Kerning classes and metric equations need the
// character table, so they are skipped unless the font entry came before them. Masks and bitmap
// layers wait until after the loop, when the outline glyphs they attach to exist. The result is
// that of the outline font alone; the other parts do not change it.
bool pnc_ReaderImpl::interpreteFontDoc(ts::Package& package)
{
    if (!package.font || !package.style || !document || document->classIndex != cPncDoc)
        return false;
    ts::Font& font = *package.font;
    // The temporary fonts and the guides glyph live only for this reading.
    auto release = [](ts::Object* o) {
        if (o)
            o->remove();
    };
    std::unique_ptr<ts::Font, decltype(release)> background(nullptr, release);
    std::map<int, std::unique_ptr<ts::Font, decltype(release)>> bitmapFonts;
    std::unique_ptr<ts::Glyph, decltype(release)> guides(nullptr, release);
    bool result = false;
    for (size_t i = 0; i < document->keys.size(); ++i) {
        const uint32_t k = document->keys[i];
        const pnc_Atom* item = document->items[i];
        if (k == tag("background")) {
            if (auto* d = as<pnc_TagDict>(item, cBackgroundFont))
                background.reset(interpreteBackgroundFont(*d));
        } else if (k == tag("bitmapFonts")) {
            if (auto* list = as<pnc_List>(item, cMListExt))
                for (const pnc_Atom* a : list->items)
                    if (auto* d = as<pnc_TagDict>(a, cBitmapFont)) {
                        // The call sets ppm, so it must run before the number is used as a key.
                        // The erase lets a later font of the same size replace the earlier one, as
                        // emplace keeps an existing entry.
                        int ppm = 0;
                        std::unique_ptr<ts::Font, decltype(release)> f(interpreteBitmapFont(*d, ppm), release);
                        bitmapFonts.erase(ppm);
                        bitmapFonts.emplace(ppm, std::move(f));
                    }
        } else if (k == tag("font")) {
            if (auto* d = as<pnc_TagDict>(item, cOutlineFont))
                result = interpreteOutlineFont(package, *d);
        } else if (k == tag("guides")) {
            if (auto* d = as<pnc_TagDict>(item, cGuidesCharacter))
                guides.reset(interpreteCharacter(*d));
        } else if (k == tag("KernEqu1") || k == tag("KernEqu2")) {
            auto* list = as<pnc_List>(item, cMListExt);
            // createClass finds the key glyph by character number, which works only once the table
            // is built.
            if (!list || !charTableBuilt)
                continue;
            const ts::GlyphGroupMode mode = k == tag("KernEqu1") ? ts::KernLeftGroupMode : ts::KernRightGroupMode;
            for (const pnc_Atom* a : list->items) {
                std::string name;
                std::list<std::string> members;
                if (!createClass(name, members, font, a, '_'))
                    continue;
                // Groups hold name identifiers, so the member names are turned into them first.
                std::list<unsigned> ids;
                for (const std::string& m : members)
                    ids.push_back(otl::_names.id(m));
                font.addGroup(name, ids, mode);
            }
        } else if (k == tag("MetEqu")) {
            if (auto* list = as<pnc_List>(item, cMListExt))
                if (charTableBuilt)
                    interpreteMetricEquations(font, *list);
        }
    }
    // Done after the loop, so the position of the guides entry among the others does not matter.
    // Without a body layer the master stays as it was.
    if (guides)
        if (const ts::TessaronData* data = guides->tsData())
            if (const ts::Layer* body = data->bodyLayer())
                font.master = *body;
    guides.reset();

    if (background && charTableBuilt) {
        // Background outlines were read at backgroundScale; this factor brings them to the current
        // scale. Read at 1 with the scale now 8, they grow eight times.
        const double f = scale / backgroundScale;
        for (ts::Glyph* g : background->glyphs) {
            const ts::TessaronData* data = g ? g->tsData() : nullptr;
            const ts::Layer* body = data ? data->bodyLayer() : nullptr;
            if (!body || body->shapes.empty())
                continue;
            // interpreteBackgroundFont named the glyph by its character number. A name that is no
            // number reads as 0, and 0 is passed over.
            const int n = std::atoi(g->name.c_str());
            if (n == 0)
                continue;
            // The character number leads to a glyph position and that to the glyph, as in
            // getGlyph; a background character without an outline glyph adds no mask.
            auto slot = charTable.find(n);
            if (slot == charTable.end() || slot->second < 0)
                continue;
            auto target = glyphIndex.find(slot->second);
            if (target == glyphIndex.end())
                continue;
            ts::Layer mask = body->transformed(ts::Matrix(f, 0, 0, f, 0, 0), true);
            mask.name = "mask";
            mask.service = true;
            mask.wireframe = true;
            target->second->tsDataCreate()->layers.push_back(mask);
        }
    }
    background.reset();

    for (auto& entry : bitmapFonts) {
        const int ppm = entry.first;
        // Brings one pixel to package units: 1000 units per em at 20 pixels give 50. A size of 0
        // would divide by zero, so it keeps the factor 1.
        const double f = ppm != 0 ? package.style->metrics.upm / double(ppm) : 1.0;
        for (ts::Glyph* g : entry.second->glyphs) {
            const ts::TessaronData* data = g ? g->tsData() : nullptr;
            const ts::Layer* body = data ? data->bodyLayer() : nullptr;
            if (!body || !body->hasPictures(false))
                continue;
            // Bitmap glyphs are named by their place in the dictionary, so the number is looked up
            // as a glyph position directly. Masks differ: they go by character number through
            // charTable.
            auto target = glyphIndex.find(std::atoi(g->name.c_str()));
            if (target == glyphIndex.end())
                continue;
            ts::Layer picture = body->transformed(ts::Matrix(f, 0, 0, f, 0, 0), false);
            // The size goes into the layer name, such as "ppm.20", so pictures of several sizes
            // can stay apart on one glyph. They start hidden.
            picture.name = "ppm." + std::to_string(ppm);
            picture.visible = false;
            target->second->tsDataCreate()->layers.push_back(picture);
        }
    }
    return result;
}

// Characters are read at whatever scale is current, and backgroundScale remembers it so that
// interpreteFontDoc can rescale the masks later. The caller owns the font returned.
ts::Font* pnc_ReaderImpl::interpreteBackgroundFont(const pnc_TagDict& d)
{
    auto* font = new ts::Font;
    font->rebuildMaps();
    backgroundScale = scale;
    for (size_t i = 0; i < d.items.size() && i < d.keys.size(); ++i)
        if (auto* c = as<pnc_TagDict>(d.items[i], cBackgroundCharacter)) {
            // The dictionary key replaces any name interpreteCharacter gave, because the masks are
            // later matched by reading this name as a number.
            ts::Glyph* g = interpreteCharacter(*c);
            g->setName(std::to_string(d.keys[i]));
            font->addGlyph(g);
        }
    return font;
}

// Takes two passes, since em and UserEm may come after the characters but the scale must be known
// before any is read. The scale member is shared by the whole reader and keeps this font's value
// after the return. The caller owns the font and gets its size in pixelsPerEm.
ts::Font* pnc_ReaderImpl::interpreteBitmapFont(const pnc_TagDict& d, int& pixelsPerEm)
{
    auto* font = new ts::Font;
    font->rebuildMaps();
    double em = 125, units = 1000;
    for (size_t i = 0; i < d.keys.size(); ++i) {
        if (d.keys[i] == tag("em"))
            em = std::trunc(value(d, i));
        else if (d.keys[i] == tag("UserEm"))
            units = integerValue(d, i);
    }
    // The em was cut to a whole number, so 12.7 gives 12 pixels. Units over em is the scale, 1000
    // over 125 giving 8, and an em of 0 falls back to 1.
    pixelsPerEm = int(em);
    scale = em != 0 ? units / em : 1.0;
    for (size_t i = 0; i < d.keys.size(); ++i) {
        if (d.keys[i] != tag("chars"))
            continue;
        auto* chars = as<pnc_TagDict>(d.items[i], cLODict);
        if (!chars)
            continue;
        for (size_t e = 0; e < chars->items.size(); ++e)
            if (auto* c = as<pnc_TagDict>(chars->items[e], cBitmapCharacter)) {
                ts::Glyph* g = interpreteCharacter(*c);
                // The name is the place in the dictionary, not the key, and interpreteFontDoc
                // reads it back as a glyph position.
                g->setName(std::to_string(e));
                font->addGlyph(g);
            }
    }
    return font;
}

// Works in stages because later ones rest on earlier ones: units per em, then the scale, then the
// entries, and last the names, components, character table and kerning. The entries can therefore
// stand in any order, with Encoding before or after chars.
bool pnc_ReaderImpl::interpreteOutlineFont(ts::Package& package, const pnc_TagDict& d)
{
    ts::Font& font = *package.font;
    ts::Style& style = *package.style;
    for (size_t i = 0; i < d.keys.size(); ++i)
        if (d.keys[i] == tag("UserEm"))
            style.metrics.setUPM(integerValue(d, i));
    double em = 125;
    for (size_t i = 0; i < d.keys.size(); ++i)
        if (d.keys[i] == tag("em"))
            em = std::trunc(value(d, i));
    // File units to package units: 1000 units over an em of 125 give 8. An em of 0 gives 1 and
    // avoids the division.
    scale = em != 0 ? style.metrics.upm / em : 1.0;

    std::map<int, std::string> encoding;
    // Holds character numbers, not glyphs. The kerning entry may come before the characters, so
    // pairs are collected first and resolved once the table is built.
    struct Pair {
        uint16_t left, right;
        int32_t value;
    };
    std::vector<Pair> pairs;
    for (size_t i = 0; i < d.keys.size(); ++i) {
        const uint32_t k = d.keys[i];
        const double v = value(d, i), s = v * scale;
        const pnc_Atom* item = d.items[i];
        // Distances are scaled and cut to whole numbers. The descent changes sign, 25 at scale 8
        // giving -200, while maxDescent keeps its own. A Finfo entry that comes later can replace
        // several of these values, so the order of entries decides which stay.
        if (k == tag("ascent"))
            style.metrics.ascender = truncate16(s);
        else if (k == tag("descent"))
            style.metrics.descender = -truncate16(s);
        else if (k == tag("leading"))
            style.metrics.lineGap = truncate16(s);
        else if (k == tag("maxAscent"))
            style.metrics.safeTop = truncate16(s);
        else if (k == tag("maxDescent"))
            style.metrics.safeBottom = truncate16(s);
        else if (k == tag("UnderlinePosition"))
            style.metrics.underlinePosition = truncate16(s);
        else if (k == tag("UnderlineThickness"))
            style.metrics.underlineThickness = truncate16(s);
        else if (k == tag("ItalicAngle"))
            style.metrics.italicAngle = d.numbers[i] / 65536.0;
        else if (k == tag("Weight"))
            style.metrics.weight = v;
        else if (k == tag("FamilyName") && text(item))
            style.names.tfn = *text(item);
        else if (k == tag("menuName") && text(item))
            style.names.sgn = *text(item);
        else if (k == tag("StyleName") && text(item))
            style.names.sln = *text(item);
        else if (k == tag("name") && text(item))
            style.names.ffn = *text(item);
        else if (k == tag("Notice") && text(item))
            style.names.dict["copyright"] = *text(item);
        else if (k == tag("UniqueID"))
            style.values["postscriptUniqueID"] = d.numbers[i];
        else if (k == tag("Encoding")) {
            if (auto* list = as<pnc_List>(item, cPSArray))
                for (size_t e = 0; e < list->items.size(); ++e)
                    if (list->items[e] && list->items[e]->classIndex == cMName)
                        encoding[int(e)] = *text(list->items[e]);
        } else if (k == tag("kernPairs")) {
            // A key packs two character numbers, the left in the high 16 bits and the right in the
            // low: 0x00410056 is 65 and 86. The amount is 16.16, so -2.5 at scale 8 becomes -20.
            // Keys without an amount are left out.
            if (auto* kern = as<pnc_TagDict>(item, cKerning))
                for (const pnc_Atom* a : kern->items)
                    if (auto* ll = as<pnc_LLDict>(a, cLLDict))
                        for (size_t j = 0; j < ll->firsts.size() && j < ll->seconds.size(); ++j)
                            pairs.push_back({uint16_t(uint32_t(ll->firsts[j]) >> 16), uint16_t(ll->firsts[j] & 0xFFFF),
                                             int32_t(std::trunc(ll->seconds[j] / 65536.0 * scale))});
        } else if (k == tag("chars")) {
            if (auto* chars = as<pnc_TagDict>(item, cLODict)) {
                // With current maps a glyph joins the font by its identifier, not by a scan of the
                // list: a key list may repeat one character object a million times.
                font.rebuildMaps();
                // Maps a glyph's position in the font to its character number, with -1 for none.
                charOfGlyph.assign(chars->items.size(), -1);
                for (size_t e = 0; e < chars->items.size(); ++e) {
                    auto* c = as<pnc_TagDict>(chars->items[e], cOutlineCharacter);
                    if (!c)
                        continue;
                    ts::Glyph* g = interpreteCharacter(*c);
                    // The position is taken before the glyph is added, so it is the place the
                    // glyph is about to get. If the font already held glyphs, it can pass the end
                    // of the table, which then grows.
                    const size_t n = font.glyphs.size();
                    if (n >= charOfGlyph.size())
                        charOfGlyph.resize(n + 1, -1);
                    charOfGlyph[n] = int(chars->keys[e]);
                    glyphIndex[int(n)] = g;
                    font.addGlyph(g);
                }
            }
        } else if (k == tag("UserStemSnapH") || k == tag("UserStemSnapV")) {
            // Values of zero or less are not stems and are dropped; the rest are scaled like other
            // distances.
            if (auto* stems = as<pnc_MRealArray>(item, cMRealArray))
                for (int32_t e : stems->values)
                    if (e / 65536.0 > 0) {
                        ts::Stem stem;
                        stem.value = e / 65536.0 * scale;
                        (k == tag("UserStemSnapH") ? font.hinting.stemsH : font.hinting.stemsV).push_back(stem);
                    }
        } else if (k == tag("yZones")) {
            // Value 0 carries the top flag in its lowest bit, values 1 and 2 the two edges. Edges
            // 100 and 102 at scale 8 give position 800 and width 16. The subtraction is done in
            // double, so distant edges do not overflow an integer.
            if (auto* zones = as<pnc_BlueZone>(item, cBlueZone))
                for (const pnc_BlueZoneRecord& r : zones->records) {
                    ts::Zone zone;
                    zone.position = r.values[1] / 65536.0 * scale;
                    zone.width = (double(r.values[2]) - r.values[1]) / 65536.0 * scale;
                    zone.top = (r.values[0] & 1) != 0;
                    font.hinting.zones.push_back(zone);
                }
        } else if (k == tag("Finfo")) {
            if (auto* info = dynamic_cast<const pnc_TagDict*>(item))
                interpreteFontInfo(package, *info);
        }
    }
    // maxChar is the upper limit getGlyph checks, so it must be set before the kerning below.
    // Glyphs without a character number do not count, and one whose number is not in the encoding
    // keeps the name it has.
    maxChar = 0;
    for (auto& entry : glyphIndex) {
        const int c = size_t(entry.first) < charOfGlyph.size() ? charOfGlyph[size_t(entry.first)] : -1;
        if (c < 0)
            continue;
        auto name = encoding.find(c);
        if (name != encoding.end())
            entry.second->setName(name->second);
        maxChar = std::max(maxChar, c);
    }
    // Waits for the full encoding, because a component may refer to any character, including one
    // read later. Every layer is converted, or the glyph's own components when it has no layer
    // data.
    for (auto& entry : glyphIndex) {
        ts::TessaronData* data = entry.second->tsData();
        if (!data) {
            processComponents(entry.second->components, encoding);
            continue;
        }
        for (ts::Layer& layer : data->layers)
            processComponents(layer.components, encoding);
    }
    // The glyphs were renamed after joining the font, so the maps still hold the old names. They
    // must be rebuilt before the lookups by name that follow, such as those of the metric
    // equations.
    font.mapsValid = false;
    font.rebuildMaps();
    font.generateUnicodes(true);
    // The reverse of charOfGlyph. If two glyphs share a character number, the later one takes it.
    charTable.clear();
    for (size_t i = 0; i < charOfGlyph.size(); ++i)
        if (charOfGlyph[i] >= 0 && charOfGlyph[i] <= maxChar)
            charTable[charOfGlyph[i]] = int(i);
    // From this point interpreteFontDoc accepts kerning classes, metric equations and background
    // masks.
    charTableBuilt = true;
    // Kerning is stored under name identifiers, so it has to follow the renaming. A pair missing
    // either glyph is dropped.
    for (const Pair& p : pairs) {
        ts::Glyph* left = getGlyph(p.left);
        ts::Glyph* right = getGlyph(p.right);
        if (left && right)
            font.kerning.setKerningValue(otl::_names.id(left->name), otl::_names.id(right->name), double(p.value), true);
    }
    return true;
}

// Turns the character number that interpreteCharacter wrote as text into the encoding's name, or
// into an empty name if the number is not listed. Run it once for each list: a second pass would
// read a name such as "A" as number 0.
void pnc_ReaderImpl::processComponents(std::list<ts::Component>& components, const std::map<int, std::string>& encoding)
{
    for (ts::Component& c : components) {
        auto name = encoding.find(std::atoi(c.name.c_str()));
        c.name = name == encoding.end() ? std::string() : name->second;
    }
}

// Matches entries by the text of their tag, looked up in tagNames. Values go in as whole numbers
// without the working scale, unlike the distances of the outline font. Returns -4 only when the
// package has no style.
int pnc_ReaderImpl::interpreteFontInfo(ts::Package& package, const pnc_TagDict& d)
{
    if (!package.style)
        return -4;
    ts::Style& style = *package.style;
    // These metrics are copied unchanged under another key, so a new one of this kind needs just a
    // row in the table.
    static const std::map<std::string, std::string> metricKeys = {
        {"FinfoAverageWidth", "average_width"},
        {"FinfoyStrikeoutPosition", "strikeout_position"},
        {"FinfoyStrikeoutSize", "strikeout_size"},
        {"FinfoySubscriptXOffset", "subscript_x_offset"},
        {"FinfoySubscriptXSize", "subscript_x_size"},
        {"FinfoySubscriptYOffset", "subscript_y_offset"},
        {"FinfoySubscriptYSize", "subscript_y_size"},
        {"FinfoySuperscriptXOffset", "superscript_x_offset"},
        {"FinfoySuperscriptXSize", "superscript_x_size"},
        {"FinfoySuperscriptYOffset", "superscript_y_offset"},
        {"FinfoySuperscriptYSize", "superscript_y_size"}};
    const auto& names = tagNames();
    for (size_t i = 0; i < d.keys.size(); ++i) {
        // Keys from lastTag on have no name, so they are skipped before the names are indexed.
        if (d.keys[i] >= lastTag)
            continue;
        const std::string& key = names[d.keys[i]];
        const int32_t b = integerValue(d, i);
        const double K = b;
        const std::string* t = text(d.items[i]);
        auto metric = metricKeys.find(key);
        if (metric != metricKeys.end())
            style.metrics.dict[metric->second] = K;
        else if (key == "FinfoFamily")
            style.values["ibm_family_class"] = b;
        else if (key == "FinfoMinPixelsPerEm")
            style.values["ftagHEAD_LOWESTRECPPEM"] = b;
        else if (key == "FinfoTradeMarkName" && t)
            style.names.dict["copyright"] = *t;
        else if (key == "FinfoUniqueName" && t)
            style.names.dict["uid"] = *t;
        else if (key == "FinfoVersionName" && t)
            style.names.dict["tt_version"] = *t;
        else if (key == "FinfoVendorID") {
            std::string code;
            // Reads four characters packed in one number, the highest byte first, and stops at the
            // first zero byte: 0x41424300 gives "ABC".
            for (int shift = 24; shift >= 0; shift -= 8) {
                const char c = char((uint32_t(d.numbers[i]) >> shift) & 0xFF);
                if (!c)
                    break;
                code.push_back(c);
            }
            // Spaces around the code are cut off; a code that is empty or all spaces is stored as
            // an empty string.
            const size_t first = code.find_first_not_of(' '), last = code.find_last_not_of(' ');
            style.names.dict["vendor_code"] = first == std::string::npos ? std::string() : code.substr(first, last - first + 1);
        } else if (key == "FinfoTypographicAscender")
            style.metrics.ascender = K;
        else if (key == "FinfoTypographicDescender")
            style.metrics.descender = K;
        else if (key == "FinfoTypographicLineGap")
            style.metrics.lineGap = K;
        else if (key == "FinfoWindowsAscender")
            style.metrics.safeTop = K;
        else if (key == "FinfoWindowsDescender")
            style.metrics.safeBottom = K;
        else if (key == "FinfoWeight")
            style.metrics.weight = d.numbers[i];
        else if (key == "FinfoMacStyle") {
            // Only the low 16 bits are style flags, and of those just bold and italic are carried
            // over to the package style.
            ts::FlagsMacStyle mac;
            mac.init(uint16_t(d.numbers[i] & 0xFFFF));
            style.flags.bold = mac.bold;
            style.flags.italic = mac.italic;
        }
    }
    return 0;
}
