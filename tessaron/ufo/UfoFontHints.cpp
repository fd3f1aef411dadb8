/*
 * Moves font-wide TrueType hinting between a font's hinting record and two stored forms. The
 * dictionary form is read in one pass over a finished tree, while the XML form arrives as start
 * and end events that build one zone or stem at a time. Both readers gather top and bottom zones
 * apart and append them top first, and both keep horizontal and vertical stems in separate lists.
 * Writing goes through an interpreter that must first be loaded with the style's metrics and the
 * font's hinting and have its names prepared.
 */
#include "tessaron/ufo/UfoFontHints.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"
#include "tessaron/hinting/TtInterpreter.h"
#include "tessaron/ufo/PListObj.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace ufo {

namespace {

int leadingInt(const std::string& s) { return std::atoi(s.c_str()); }

// Gives the first entry with the key, whatever its type, so callers check the type themselves
// before using the value.
const PListObj* entry(const PListObj& dict, const char* key)
{
    for (const PListObj* e = dict.firstChild; e; e = e->nextSibling)
        if (e->key == key)
            return e;
    return nullptr;
}

// A number item: an integer, replaced by a real when there is one.
double numberOf(const PListObj& dict, const char* key)
{
    // Two passes let a real win over an integer wherever the two stand. Within one type the last
    // entry counts, and 0 remains when there is neither.
    double v = 0;
    for (const PListObj* e = dict.firstChild; e; e = e->nextSibling)
        if (e->key == key && e->type == Integer)
            v = std::atof(e->value.c_str());
    for (const PListObj* e = dict.firstChild; e; e = e->nextSibling)
        if (e->key == key && e->type == Real)
            v = std::atof(e->value.c_str());
    return v;
}

// A missing entry is not false, so the flags read through this default to true.
bool isFalse(const PListObj& dict, const char* key)
{
    const PListObj* e = entry(dict, key);
    return e && e->type == False;
}

// The array alternates names and values and ends with a null name, hence the step of two. A null
// array gives null, like an absent name.
const char* attr(const char** a, const char* name)
{
    for (; a && a[0]; a += 2)
        if (std::strcmp(a[0], name) == 0)
            return a[1];
    return nullptr;
}

// An absent attribute and one without a leading number both give 0; callers that must tell absence
// apart ask attr first.
int intAttr(const char** a, const char* name)
{
    const char* v = attr(a, name);
    return v ? std::atoi(v) : 0;
}

} // namespace

// Entries that are absent or of another type leave the font's present settings alone. Zones and
// stems are appended to what the record already holds, so reading twice adds them twice.
void parseHintsPList(const PListObj& dict, ts::Font& font)
{
    ts::FontHinting& h = font.hinting;
    if (const PListObj* e = entry(dict, "stemsnaplimit"); e && e->type == Integer)
        h.stemSnapLimit = unsigned(leadingInt(e->value));
    if (const PListObj* e = entry(dict, "codeppm"); e && e->type == Integer)
        h.codePPM = unsigned(leadingInt(e->value));
    if (const PListObj* e = entry(dict, "zoneppm"); e && e->type == Integer)
        h.zonePPM = unsigned(leadingInt(e->value));
    if (const PListObj* zones = entry(dict, "zones"); zones && zones->type == Dict) {
        // Collected apart because the record takes all top zones of this dictionary before its
        // bottom ones, whatever their order in the source.
        std::vector<ts::Zone> top, bottom;
        for (const PListObj* z = zones->firstChild; z; z = z->nextSibling) {
            ts::Zone zone;
            zone.name = z->key;
            zone.position = numberOf(*z, "position");
            zone.width = numberOf(*z, "width");
            zone.top = !isFalse(*z, "top");
            // Each delta entry has the ppm as its key and the shift as its value, the same pairing
            // as the ppm and value attributes of the XML form.
            if (const PListObj* d = entry(*z, "delta"); d && d->type == Dict)
                for (const PListObj* p = d->firstChild; p; p = p->nextSibling)
                    zone.program[static_cast<unsigned short>(leadingInt(p->key))] =
                        static_cast<short>(leadingInt(p->value));
            (zone.top ? top : bottom).push_back(zone);
        }
        h.zones.insert(h.zones.end(), top.begin(), top.end());
        h.zones.insert(h.zones.end(), bottom.begin(), bottom.end());
    }
    if (const PListObj* stems = entry(dict, "stems"); stems && stems->type == Dict) {
        for (const PListObj* s = stems->firstChild; s; s = s->nextSibling) {
            ts::Stem stem;
            stem.name = s->key;
            stem.value = numberOf(*s, "width");
            // Here the pairing is turned round: the entry's value indexes the program and its key
            // is stored. A key of 2 with the value 80 gives program[80] = 2, and a later entry
            // with the same value replaces it.
            if (const PListObj* r = entry(*s, "round"); r && r->type == Dict)
                for (const PListObj* p = r->firstChild; p; p = p->nextSibling)
                    stem.program[static_cast<unsigned short>(leadingInt(p->value))] =
                        static_cast<short>(leadingInt(p->key));
            (isFalse(*s, "horizontal") ? h.stemsV : h.stemsH).push_back(stem);
        }
    }
}

// Attributes are copied into the pending zone_ or stem_, which nested delta and round elements
// then extend; endElement files the finished item. The inZones_ and inStems_ flags keep these
// elements from counting outside their lists.
void FontHintsXMLParser::startElement(const char* name, const char** a)
{
    if (!font_)
        return;
    const std::string el = name;
    ts::FontHinting& h = font_->hinting;
    if (el == "tthinting") {
        // Each threshold is tested for presence first, since intAttr would turn an absent one into
        // 0 and overwrite the current setting.
        if (attr(a, "stemsnaplimit"))
            h.stemSnapLimit = unsigned(intAttr(a, "stemsnaplimit"));
        if (attr(a, "codeppm"))
            h.codePPM = unsigned(intAttr(a, "codeppm"));
        if (attr(a, "zoneppm"))
            h.zonePPM = unsigned(intAttr(a, "zoneppm"));
    } else if (el == "zones") {
        inZones_ = true;
    } else if (el == "stems") {
        inStems_ = true;
    } else if (el == "zone" && inZones_) {
        if (const char* n = attr(a, "name"))
            zone_.name = n;
        if (const char* p = attr(a, "position"))
            zone_.position = std::atof(p);
        if (const char* w = attr(a, "width"))
            zone_.width = std::atof(w);
        const char* loc = attr(a, "location");
        // Only the exact word "bottom" makes a bottom zone; a missing or different location means
        // top.
        zone_.top = !(loc && std::strcmp(loc, "bottom") == 0);
    } else if (el == "delta" && inZones_) {
        zone_.program[static_cast<unsigned short>(intAttr(a, "ppm"))] = static_cast<short>(intAttr(a, "value"));
    } else if (el == "stem" && inStems_) {
        if (const char* n = attr(a, "name"))
            stem_.name = n;
        if (const char* w = attr(a, "width"))
            stem_.value = std::atof(w);
        const char* o = attr(a, "orientation");
        // Horizontal unless the orientation is exactly "vertical", matching the default of the
        // dictionary form.
        stemHorizontal_ = !(o && std::strcmp(o, "vertical") == 0);
    } else if (el == "round" && inStems_) {
        stem_.program[static_cast<unsigned short>(intAttr(a, "width"))] = static_cast<short>(intAttr(a, "ppm"));
    }
}

void FontHintsXMLParser::endElement(const char* name)
{
    if (!font_)
        return;
    const std::string el = name;
    ts::FontHinting& h = font_->hinting;
    if (el == "zone" && inZones_) {
        (zone_.top ? top_ : bottom_).push_back(zone_);
        // The pending zone starts afresh, so a next zone that omits an attribute or has no deltas
        // does not inherit them from this one.
        zone_ = ts::Zone();
        zone_.top = true;
    } else if (el == "stem" && inStems_) {
        (stemHorizontal_ ? h_ : v_).push_back(stem_);
        stem_ = ts::Stem();
        stemHorizontal_ = true;
    } else if (el == "zones") {
        inZones_ = false;
        // Zones reach the font only when their list closes, which is what lets the top ones go in
        // first. The holding lists are then emptied so that a second list does not add them again.
        h.zones.insert(h.zones.end(), top_.begin(), top_.end());
        h.zones.insert(h.zones.end(), bottom_.begin(), bottom_.end());
        top_.clear();
        bottom_.clear();
    } else if (el == "stems") {
        inStems_ = false;
        h.stemsH.insert(h.stemsH.end(), h_.begin(), h_.end());
        h.stemsV.insert(h.stemsV.end(), v_.begin(), v_.end());
        h_.clear();
        v_.clear();
    }
}

// The order matters: names are prepared last, because unnamed zones and stems are named by their
// place among those already loaded.
void loadHintingNames(ts::ttInterpreter& itp, const ts::Font& font, const ts::Style& style)
{
    itp.font_begin(std::string(), -1);
    style.metrics.send(itp);
    font.hinting.send(itp);
    itp.prepareHintingNames();
}

std::string fontHintsPListText(const ts::Font& font, const ts::Style& style)
{
    ts::ttInterpreter itp;
    loadHintingNames(itp, font, style);
    return fontHintsPListText(font, itp);
}

// Only the thresholds come from the font; zones and stems come from the interpreter, so it must
// have been loaded from this same font.
std::string fontHintsPListText(const ts::Font& font, ts::ttInterpreter& itp)
{
    const ts::FontHinting& h = font.hinting;
    // A freshly made record supplies the default thresholds, so a change of defaults there also
    // changes which keys are written here.
    const ts::FontHinting defaults;
    std::ostringstream out;
    const std::string I = "    ";
    if (h.stemSnapLimit != defaults.stemSnapLimit)
        out << I << "<key>stemsnaplimit</key>\n" << I << "<integer>" << h.stemSnapLimit << "</integer>\n";
    if (h.codePPM != defaults.codePPM)
        out << I << "<key>codeppm</key>\n" << I << "<integer>" << h.codePPM << "</integer>\n";
    if (h.zonePPM != defaults.zonePPM)
        out << I << "<key>zoneppm</key>\n" << I << "<integer>" << h.zonePPM << "</integer>\n";
    itp.renderHintingPlist(out, 4);
    return out.str();
}

} // namespace ufo
