// The finished SFD record tree into the font and style of a package: glyphs, tables and font info.
#include "tessaron/sfd/SfdDumpFea.h"
#include "tessaron/sfd/SfdKerning.h"
#include "tessaron/sfd/SfdParser.h"
#include "tessaron/sfd/SfdMath.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Stream.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>

namespace fontforge_sfd {

// Searches in order, so the first of two equal keys wins. The result points into the dictionary
// and holds only while that is unchanged; null means no dictionary or no such key.
const std::string* PSDictHasEntry(const psdict* dict, const char* key) {
    if (!dict)
        return nullptr;
    for (size_t i = 0; i < dict->keys.size() && i < dict->values.size(); ++i)
        if (dict->keys[i] == key)
            return &dict->values[i];
    return nullptr;
}

namespace {

// One token of a private-dictionary value: a second "." ends what is kept of a number.
std::string token(const char*& p) {
    while (*p == ' ' || *p == '[')
        ++p;
    std::string out;
    int dots = 0;
    for (; *p && *p != ' ' && *p != ']'; ++p) {
        if (*p == '.')
            ++dots;
        // The characters after a second dot are left out, yet the pointer still passes them:
        // "1.2.3 4" returns "1.2" and stops before the blank, ready for the 4.
        if (dots < 2)
            out += *p;
    }
    return out;
}

} // namespace

// Appends to out without clearing it, so callers pass an empty vector. "[-15 0 700]" gives -15, 0
// and 700; a bare number without brackets works as well.
bool PListAddPrivateArray(const char* key, const psdict* dict, std::vector<double>& out) {
    const std::string* value = PSDictHasEntry(dict, key);
    if (!value)
        return false;
    const char* p = value->c_str();
    while (*p == ' ' || *p == '[')
        ++p;
    for (;;) {
        const std::string t = token(p);
        out.push_back(std::atof(t.c_str()));
        while (*p == ' ')
            ++p;
        if (!*p || *p == ']')
            break;
    }
    return true;
}

// Keeps the first token only, so an array yields its first element. False covers a missing key and
// a value without a token, and in the latter case out has been emptied.
bool PListAddPrivateThing(const psdict* dict, const char* key, std::string& out) {
    const std::string* value = PSDictHasEntry(dict, key);
    if (!value)
        return false;
    const char* p = value->c_str();
    out = token(p);
    return !out.empty();
}

double AngleFromPoints(BasePoint from, BasePoint to) {
    return std::atan2(to.y - from.y, to.x - from.x);
}

// Only the two end points count; points between them are ignored. A contour that is missing,
// closed or a single point has no direction and is refused.
bool SplineToGuideline(SplineFont*, SplinePointList* contour, GuidelineSetElem& guide) {
    if (!contour || !contour->first_point || !contour->last_point || contour->first_point == contour->last_point)
        return false;
    const BasePoint a = contour->first_point->position;
    const BasePoint b = contour->last_point->position;
    guide.x = (a.x + b.x) / 2;
    guide.y = (a.y + b.y) / 2;
    // Radians become degrees, and fmod keeps the sign: (0,0) to (100,100) gives 45 at the midpoint
    // (50,50), while a line straight down gives -90.
    guide.angle = std::fmod(AngleFromPoints(a, b) * 180 / M_PI, 360);
    if (!contour->first_point->point_name.empty())
        guide.name = contour->first_point->point_name;
    return true;
}

const std::string* PListAddNameString(const char*, const SplineFont* sf, int nameId) {
    const std::string* found = nullptr;
    for (const ttflangname& l : sf->lang_names) {
        const std::string* s = l.names[nameId].get();
        if (!s)
            continue;
        if (l.lang == 0x409)
            return s;
        found = s;
    }
    if (nameId == 0 && !sf->copyright.empty())
        return &sf->copyright;
    return found;
}

// Leaves -1 for a part that is not found. "2.10" gives 2 and 10, "3 beta" gives 3 alone, and
// "Version 1.0" gives neither because it does not begin with a number.
void extractNumericVersion(const char* text, int* major, int* minor) {
    *major = *minor = -1;
    if (!text)
        return;
    char* end = nullptr;
    const long first = std::strtol(text, &end, 10);
    if (first == -1 || end == text)
        return;
    // The number must end at a blank, a dot or the end of the text, so "2b" has no major version.
    if (*end != 0 && *end != ' ' && *end != '.')
        return;
    long second = -1;
    bool haveSecond = false;
    if (*end == '.' || *end == ' ') {
        char* end2 = nullptr;
        second = std::strtol(end + 1, &end2, 10);
        // The minor part has to end cleanly too: "1.5b" keeps major 1 and leaves minor at -1.
        haveSecond = end2 != end + 1 && second != -1 && (*end2 == 0 || *end2 == ' ' || *end2 == '.');
    }
    if (first >= 0)
        *major = int(first);
    if (haveSecond && second >= 0)
        *minor = int(second);
}

// Copies the direct fields of the record first and the localized names after them, so a name
// record for family or style overrides what was set earlier. Optional groups are written only when
// their own flag says the file gave them.
void SfdParserImpl::SFD_2_TS_FontInfo(SplineFont* sf, ts::Font* font, ts::Style* style) {
    ts::Style::Names& names = style->names;
    ts::Style::Metrics& metrics = style->metrics;
    names.tfn = sf->family_name;
    names.version = sf->version;
    names.msn = sf->fond_name;
    if (sf->has_style_map_family_name)
        names.sgn = sf->style_map_family_name;
    if (!sf->fontstyle_names.empty())
        setstring(names.tsn, sf->fontstyle_names);
    names.weight = sf->weight;
    names.ffn = sf->full_name;
    names.psn = sf->font_name;
    if (!sf->copyright.empty())
        names.dict["copyright"] = sf->copyright;
    if (!sf->comments.empty())
        names.dict["note"] = sf->comments;
    metrics.italicAngle = sf->italic_angle;
    metrics.underlinePosition = sf->underline_position;
    metrics.underlineThickness = sf->underline_width;
    // The em of an SFD font is its ascent plus its descent; a style left at another em would
    // write every outline at the wrong scale.
    if (sf->ascent + sf->descent > 0)
        metrics.upm = double(sf->ascent + sf->descent);
    metrics.ascender = double(sf->ascent);
    // The record holds the descent as a positive depth, while the metrics want a coordinate:
    // ascent 800 and descent 200 give an em of 1000 and a descender of -200.
    metrics.descender = double(-sf->descent);

    std::string word;
    switch (sf->style_map) {
    case 1: word = "italic"; break;
    case 32: word = "bold"; break;
    case 33: word = "bold italic"; break;
    case 64: word = "regular"; break;
    // With no style map given, weight and slant decide. The combined test must come first, or a
    // bold italic would end as plain italic. An upright weight of 600 matches nothing and becomes
    // "Regular" below.
    case -1:
        if (sf->os2_weight == 700 && sf->italic_angle < 0)
            word = "bold italic";
        else if (sf->italic_angle < 0)
            word = "italic";
        else if (sf->os2_weight == 700)
            word = "bold";
        else if (sf->os2_weight == 400)
            word = "regular";
        break;
    default: break;
    }
    if (word == "bold") {
        names.sln = "Bold";
        style->flags.bold = true;
    } else if (word == "italic") {
        names.sln = "Italic";
        style->flags.italic = true;
    } else if (word == "bold italic" || word == "bolditalic") {
        names.sln = "Bold Italic";
        style->flags.bold = style->flags.italic = true;
    } else {
        names.sln = "Regular";
    }
    if (!sf->version.empty()) {
        int major = -1, minor = -1;
        extractNumericVersion(sf->version.c_str(), &major, &minor);
        if (major >= 0)
            names.versionMajor = major;
        if (minor >= 0)
            names.versionMinor = minor;
    }
    // Writes the key only when a name is found, so missing names leave no empty entries and do not
    // overwrite older ones.
    auto localized = [sf, &names](int id, const char* key) {
        if (const std::string* s = PListAddNameString(key, sf, id))
            names.dict[key] = *s;
    };
    if (sf->copyright.empty())
        localized(0, "copyright");
    localized(7, "trademark");
    if (sf->os2_capheight != 0)
        metrics.capsHeight = sf->os2_capheight;
    if (sf->os2_xheight != 0)
        metrics.xHeight = sf->os2_xheight;
    const std::time_t created = std::time_t(sf->creation_time);
    std::tm broken{};
    // The conversion is in UTC. If the time cannot be represented, the font keeps the creation
    // date it had.
    if (gmtime_r(&created, &broken))
        font->created = broken;
    // An offset is not an absolute height, so the value is stored only when the record says it is
    // absolute.
    if (!sf->hhead_ascent_is_offset)
        metrics.dict["hhea_ascender"] = sf->hhead_ascent;
    if (!sf->hhead_descent_is_offset)
        metrics.dict["hhea_descender"] = sf->hhead_descent;
    metrics.dict["hhea_line_gap"] = sf->line_gap;
    localized(9, "designer");
    localized(12, "url_designer");
    localized(8, "source");
    localized(11, "url_vendor");
    localized(13, "license");
    localized(14, "url_license");
    localized(3, "uid");
    localized(10, "description");
    if (const std::string* family = PListAddNameString("family", sf, 16)) {
        if (names.tfn.empty()) {
            names.tfn = *family;
        } else if (names.tfn != *family) {
            // The earlier family name moves to sgn before it is replaced: "Foo Light" with a name
            // 16 of "Foo" ends as sgn "Foo Light" and tfn "Foo". A style map family name set above
            // is overwritten by this.
            names.sgn = names.tfn;
            names.tfn = *family;
        }
    }
    if (const std::string* s = PListAddNameString("style", sf, 17))
        names.tsn = *s;
    if (const std::string* s = PListAddNameString("mac", sf, 18))
        names.mrn = *s;
    localized(19, "sample_text");
    localized(21, "wws_family");
    localized(22, "wws_subfamily");
    if (sf->panose_set) {
        std::string text;
        for (int i = 0; i < 10; ++i)
            text += (i ? " " : "") + std::to_string(unsigned(sf->panose[i]));
        names.dict["panose"] = text;
    }
    if (sf->pfm_set) {
        metrics.weight = sf->os2_weight;
        metrics.width = sf->os2_width;
        // The vendor code is four bytes that need no terminator, so the length is limited before
        // the string is built.
        names.dict["vendor_code"] = std::string(sf->os2_vendor, strnlen(sf->os2_vendor, 4));
        style->values["ibm_family_class"] = sf->os2_family_class;
        if (sf->fs_type != -1) {
            int level = 0;
            const uint16_t fs = uint16_t(sf->fs_type);
            // Bits are visited from low to high, so the highest of bits 1 to 3 sets the level. For
            // 0x0108, bit 3 gives level 3 and bit 8 forbids subsetting; a value of 0 gives level
            // 0.
            for (int bit = 0; bit < 16; ++bit) {
                if (!(fs & (1u << bit)))
                    continue;
                if (bit == 1 && level == 0)
                    level = 1;
                else if (bit == 2 && level != 3)
                    level = 2;
                else if (bit == 3)
                    level = 3;
                else if (bit == 8)
                    style->flags.embedding.noSubsetting = true;
                else if (bit == 9)
                    style->flags.embedding.bitmapOnly = true;
            }
            style->flags.embedding.level = level;
        }
    }
    if (sf->subsuper_set) {
        metrics.dict["subscript_x_size"] = sf->os2_subxsize;
        metrics.dict["subscript_y_size"] = sf->os2_subysize;
        metrics.dict["subscript_x_offset"] = sf->os2_subxoff;
        metrics.dict["subscript_y_offset"] = sf->os2_subyoff;
        metrics.dict["superscript_x_size"] = sf->os2_supxsize;
        metrics.dict["superscript_y_size"] = sf->os2_supysize;
        metrics.dict["superscript_x_offset"] = sf->os2_supxoff;
        metrics.dict["superscript_y_offset"] = sf->os2_supyoff;
        metrics.dict["strikeout_size"] = sf->os2_strikeysize;
        metrics.dict["strikeout_position"] = sf->os2_strikeypos;
    }
    // Flattens the words into one list: bit 5 of word 1 becomes index 37. If no bit is set, the
    // output is left as it was instead of being filled with false.
    auto bits = [](const uint32_t* words, int count, std::vector<bool>& out) {
        std::vector<int> set;
        for (int k = 0; k < count; ++k)
            for (int b = 0; b < 32; ++b)
                if (words[k] & (1u << b))
                    set.push_back(32 * k + b);
        if (set.empty())
            return;
        out.assign(size_t(32 * count), false);
        for (int b : set)
            out[size_t(b)] = true;
    };
    if (sf->unicode_ranges_set)
        bits(sf->unicode_ranges, 4, style->coding.unicodeRanges);
    if (sf->codepages_set)
        bits(sf->codepages, 2, style->coding.codepageRanges);

    // The PostScript private dictionary.
    if (const psdict* dict = sf->private_dict.get()) {
        ts::Font::Hinting& h = font->hinting;
        auto zones = [dict](const char* key, bool primary, std::vector<ts::Zone>& out) {
            std::vector<double> v;
            if (!PListAddPrivateArray(key, dict, v) || v.size() < 2)
                return;
            // Values are taken in pairs, and an odd last one is ignored. In a primary list the
            // first pair is a bottom zone placed at its upper edge and the rest are top zones
            // placed at their lower edge: "-15 0 700 715" gives position 0 and position 700, both
            // 15 wide.
            for (size_t i = 0; i + 1 < v.size(); i += 2) {
                ts::Zone z;
                z.width = v[i + 1] - v[i];
                z.top = primary && i > 0;
                z.position = z.top ? v[i] : v[i + 1];
                out.push_back(z);
            }
        };
        zones("BlueValues", true, h.t1zones);
        // Appends to the same list as BlueValues; with primary false, every pair counts as a
        // bottom zone.
        zones("OtherBlues", false, h.t1zones);
        zones("FamilyBlues", true, h.familyZones);
        zones("FamilyOtherBlues", false, h.familyZones);
        auto stems = [dict](const char* key, std::vector<ts::Stem>& out) {
            std::vector<double> v;
            if (!PListAddPrivateArray(key, dict, v))
                return;
            for (double d : v) {
                ts::Stem s;
                s.value = d;
                out.push_back(s);
            }
        };
        stems("StemSnapH", h.t1stemsH);
        stems("StemSnapV", h.t1stemsV);
        std::string t;
        if (PListAddPrivateThing(dict, "BlueFuzz", t))
            h.blueFuzz = unsigned(std::atoi(t.c_str()));
        if (PListAddPrivateThing(dict, "BlueShift", t))
            h.blueShift = unsigned(std::atoi(t.c_str()));
        if (PListAddPrivateThing(dict, "BlueScale", t))
            h.blueScale = std::atof(t.c_str());
        // The value is PostScript text, so finding "true" in it decides. Without the key the
        // existing setting stays.
        if (const std::string* v = PSDictHasEntry(dict, "ForceBold"))
            h.forceBold = v->find("true") != std::string::npos;
    }
    // The guide layer's lines become the font's guides.
    for (SplinePointList* c = sf->grid.contours; c; c = c->next_list) {
        GuidelineSetElem g;
        if (!SplineToGuideline(sf, c, g))
            continue;
        ts::Guide guide;
        guide.p0 = ts::Point(g.x, g.y);
        const double a = g.angle * M_PI / 180;
        // A guide is held as two points, so the second is placed 100 units along the angle; at 0
        // degrees it is (x + 100, y).
        guide.p1 = ts::Point(g.x + 100 * std::cos(a), g.y + 100 * std::sin(a));
        guide.name = g.name;
        guide.color.setHue(0, 1, 0.5, 1);
        font->master.guides.push_back(guide);
    }
}

// Fills the font in dependency order: font info, glyphs, instruction tables, feature text, then
// groups and kerning. The glyphs are moved out of sf, so a second call on the same record would
// find none. An exception ends the remaining steps, while everything added before it stays in the
// font.
void SfdParserImpl::SFD_2_TS(SplineFont* sf, ts::Font* font, ts::Style* style) {
    try {
        SFD_2_TS_FontInfo(sf, font, style);
        // The announced count and the real size both bound the loop, since the two may differ.
        for (int i = 0; i < sf->gasp_count && size_t(i) < sf->gasp.size(); ++i) {
            ts::GaspRecord r;
            r.set(sf->gasp[size_t(i)].flags);
            r.rangeMaxPPEM = sf->gasp[size_t(i)].ppem;
            font->hinting.gasp.push_back(r);
        }
        // A CID-keyed font keeps its glyphs in its subfonts; they join the font in subfont order.
        std::list<ts::Glyph*> glyphs;
        // Splicing moves the list nodes and leaves the source lists empty, so each glyph has a
        // single owner at any time.
        glyphs.splice(glyphs.end(), sf->converted_glyphs);
        for (auto& sub : sf->subfonts)
            glyphs.splice(glyphs.end(), sub->converted_glyphs);
        while (!glyphs.empty()) {
            ts::Glyph* g = glyphs.front();
            glyphs.pop_front();
            // The glyph has already left the list, so one that the font refuses has no other owner
            // and is deleted here.
            if (!font->addGlyph(g))
                delete g;
        }
        for (const TtfTable& t : sf->tt_tables) {
            // Unpacks the tag with its highest byte first, so 0x63767420 reads "cvt " with its
            // blank. The fifth byte ends the string for strcmp.
            const char tag[5] = {char(t.tag >> 24), char(t.tag >> 16), char(t.tag >> 8), char(t.tag), 0};
            // The smaller of the stated length and the bytes really held, so a wrong length cannot
            // read past the data.
            const size_t n = size_t(t.length) < t.data.size() ? size_t(t.length) : t.data.size();
            const char* bytes = reinterpret_cast<const char*>(t.data.data());
            // The bytes are appended, so a table that appears twice is joined to the first rather
            // than replacing it.
            if (std::strcmp(tag, "cvt ") == 0) {
                font->hinting.cvt.insert(font->hinting.cvt.end(), bytes, bytes + n);
            } else if (std::strcmp(tag, "prep") == 0) {
                font->hinting.prep.insert(font->hinting.prep.end(), bytes, bytes + n);
            } else if (std::strcmp(tag, "fpgm") == 0) {
                font->hinting.fpgm.insert(font->hinting.fpgm.end(), bytes, bytes + n);
            } else if (std::strcmp(tag, "maxp") == 0) {
                std::istringstream in(std::string(bytes, n));
                ot::Stream stream(&in);
                ot::tMaxp maxp;
                // Fields are set to their defaults first, then read from the table bytes. Only the
                // six limits that concern instructions are copied to the font.
                maxp.init();
                maxp.get(&stream);
                font->hinting.maxp.maxZones = maxp.maxZones;
                font->hinting.maxp.maxTwilightPoints = maxp.maxTwilightPoints;
                font->hinting.maxp.maxStorage = maxp.maxStorage;
                font->hinting.maxp.maxFunctionDefs = maxp.maxFunctionDefs;
                font->hinting.maxp.maxInstructionDefs = maxp.maxInstructionDefs;
                font->hinting.maxp.maxStackElements = maxp.maxStackElements;
            }
        }
        {
            std::stringstream text(std::ios::in | std::ios::out);
            SfdDumpFeaImpl writer;
            // The text reaches the font only if the writer succeeded and the font supplies a
            // layout object; otherwise its features stay as they were.
            if (writer.go(&text, sf))
                if (otl::LayoutFea* fea = font->getLayoutFea())
                    fea->setFeaText(text, false, true);
        }
        // Groups must exist before the two kerning passes, which differ only in their last
        // argument.
        SFDOutputGroups(sf, font);
        SFDOutputKerning(sf, font, 0);
        SFDOutputKerning(sf, font, 1);
        // The glyphs' own group links follow the groups just made.
        font->updateKerningInfo(&font->kerning);
        otf_dump_math(sf, font);
    } catch (const SfdParserAssertException& e) {
        // The parser's own exception reports itself; any other is dropped, so nothing thrown by
        // the conversion reaches the caller.
        e.say();
    } catch (...) {
    }
}

} // namespace fontforge_sfd
