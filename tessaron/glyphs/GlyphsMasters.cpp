// Masters, axes, locations, instances, custom parameters and user data of a Glyphs source.
#include "tessaron/glyphs/GlyphsParser.h"

#include "tessaron/core/Target.h"
#include "tessaron/support/Strings.h"
#include "tessaron/ufo/PListObj.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace glyphs {

// Copies the node tree read from a source's property list into masters, instances, zones, stems
// and parameters. The parse methods check the node's type, then walk its children through
// firstChild and nextSibling. parseFontMasters calls most of the others while it builds a master,
// and finishes names and origin once the master's entries are read. parseAxes has to run before
// parseLocation, which matches numbers to axes by index. CustomLocation lower-cases names when
// storing and when looking up, so the case used in the source does not matter.
void GlyphsParser::CustomLocation::setValue(const std::string& name, double value, bool overwrite)
{
    const std::string key = ts::stolower(name);
    // Without overwrite, the first value stored for a name stays: setting "Weight" to 400 and then
    // "WEIGHT" to 700 leaves 400.
    if (overwrite || !count(key))
        (*this)[key] = value;
}

// The fallback stands for a missing name, not for a zero: an axis stored at 0 returns 0.
double GlyphsParser::CustomLocation::value(const std::string& name, double fallback) const
{
    const auto it = find(ts::stolower(name));
    return it == end() ? fallback : it->second;
}

// Tells a missing axis apart from one whose value equals a fallback. On a miss, out keeps what the
// caller put there.
bool GlyphsParser::CustomLocation::hasValue(const std::string& name, double& out) const
{
    const auto it = find(ts::stolower(name));
    if (it == end())
        return false;
    out = it->second;
    return true;
}

// Serialises a node with its own write method, so nested dictionaries and lists can be kept as
// text. A null node gives an empty string.
std::string GlyphsParser::plistText(const ufo::PListObj* value, int indent)
{
    std::ostringstream out;
    if (value)
        value->write(out, indent, false, false);
    return out.str();
}

// Stores each entry as text through plistText, whatever its type. Entries already in data stay
// unless a key repeats, in which case the later text replaces the earlier one.
bool GlyphsParser::parseUserData(const ufo::PListObj* node, std::map<std::string, std::string>& data)
{
    if (!node || node->type != ufo::Dict)
        return false;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling)
        data[e->key] = plistText(e, 0);
    return true;
}

bool GlyphsParser::parseAxes(const ufo::PListObj* node)
{
    // A missing or mistyped axes node counts as success, unlike in the other parse methods, which
    // return false for it.
    if (!node || node->type != ufo::Array)
        return true;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        if (e->type != ufo::Dict)
            continue;
        CustomAxis axis;
        for (const ufo::PListObj* c = e->firstChild; c; c = c->nextSibling) {
            if (ts::iequals(c->key, "Name"))
                axis.name = c->value;
            else if (ts::iequals(c->key, "Tag"))
                axis.tag = c->value;
            else if (ts::iequals(c->key, "Hidden"))
                axis.hidden = std::atoi(c->value.c_str()) != 0;
        }
        // The place in axes is what parseLocation goes by, and it counts named axes only. New axes
        // are appended to those already there.
        if (!axis.name.empty())
            axes.push_back(axis);
    }
    return true;
}

// Pairs numbers with axes by position: with axes Weight and Width, the list 700, 85 stores weight
// = 700 and width = 85. A shorter list leaves the remaining axes as they were.
bool GlyphsParser::parseLocation(const ufo::PListObj* node, CustomLocation& location)
{
    if (!node || node->type != ufo::Array)
        return false;
    size_t i = 0;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling, ++i) {
        // Guards the index into axes. Values stored before the surplus one remain in location even
        // though the result is false.
        if (i >= axes.size())
            return false;
        location.setValue(axes[i].name, std::atof(e->value.c_str()), true);
    }
    return true;
}

bool GlyphsParser::parseInstances(const ufo::PListObj* node, std::vector<GlyphsInstance>& instances)
{
    if (!node || node->type != ufo::Array)
        return false;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        if (e->type != ufo::Dict)
            continue;
        GlyphsInstance in;
        // Format 2 starts from these two values, set before the entries are read so that
        // interpolationWeight and interpolationWidth can replace them. The keys are written
        // directly and are already in lower case, as the lookups need.
        if (formatVersion == 2) {
            in.location["wt"] = 100;
            in.location["wd"] = 100;
        }
        for (const ufo::PListObj* c = e->firstChild; c; c = c->nextSibling) {
            const std::string& key = c->key;
            const std::string& value = c->value;
            if (key == "name") {
                in.name = value;
            } else if (key == "axesValues") {
                parseLocation(c, in.location);
            } else if (key == "isBold") {
                in.bold = std::atoi(value.c_str()) != 0;
            } else if (key == "isItalic") {
                in.italic = std::atoi(value.c_str()) != 0;
            } else if (key == "userData") {
                // User data and the remaining custom parameters share one map, so for an equal key
                // the one read later wins.
                parseUserData(c, in.parameters);
            } else if (key == "interpolationWeight") {
                in.location["wt"] = std::atof(value.c_str());
            } else if (key == "interpolationWidth") {
                in.location["wd"] = std::atof(value.c_str());
            } else if (key == "interpolationCustom") {
                in.location["cm"] = std::atof(value.c_str());
            } else if (key == "weightClass") {
                // This key carries a class name, while a custom parameter also called weightClass
                // carries the number. They go to separate fields, as do the two forms of
                // widthClass.
                in.weightName = value;
            } else if (key == "widthClass") {
                in.widthName = value;
            } else if (key == "customParameters" && c->type == ufo::Array) {
                for (const ufo::PListObj* p = c->firstChild; p; p = p->nextSibling) {
                    if (p->type != ufo::Dict)
                        continue;
                    std::string name;
                    const ufo::PListObj* v = nullptr;
                    // Collects name and value in either order and yields one pair per dictionary.
                    // forEachParameter differs: it wants the value straight after the name and
                    // accepts several pairs.
                    for (const ufo::PListObj* f = p->firstChild; f; f = f->nextSibling) {
                        if (f->key == "name")
                            name = f->value;
                        else if (f->key == "value")
                            v = f;
                    }
                    // v is dereferenced below, so a parameter without a value entry has to be left
                    // out here.
                    if (name.empty() || !v)
                        continue;
                    if (name == "weightClass")
                        in.weightClass = std::atof(v->value.c_str());
                    else if (name == "widthClass")
                        in.widthClass = std::atof(v->value.c_str());
                    else
                        in.parameters[name] = plistText(v, 2);
                }
            }
        }
        // An instance without a name is dropped, whatever else it holds.
        if (!in.name.empty())
            instances.push_back(in);
    }
    return true;
}

// Turns the text of each list entry, a position and a signed width, into a zone and appends it.
// "700, 12" gives position 700, width 12, top true; "0, -12" gives position 0, width 12, top
// false.
bool GlyphsParser::parseZones(const ufo::PListObj* node, std::vector<ts::Zone>& zones)
{
    if (!node || node->type != ufo::Array)
        return false;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        const std::string text = _stripBrackets(e->value);
        if (text.empty())
            continue;
        const size_t comma = text.find(',');
        // Without a comma, find returns npos and substr takes the whole text as the position; the
        // width is then 0 and the zone counts as a top zone. atoi drops fractions, so "12.5" reads
        // as 12.
        const int position = std::atoi(text.substr(0, comma).c_str());
        const int width = comma == std::string::npos ? 0 : std::atoi(text.substr(comma + 1).c_str());
        ts::Zone z;
        z.position = position;
        // The sign moves into top and the stored width is not negative.
        z.width = width < 0 ? -static_cast<double>(width) : width;
        z.top = width >= 0;
        zones.push_back(z);
    }
    return true;
}

// Appends plain numbers to the t1 stem lists; the flag picks the list. parseTTFStems fills the
// separate stemsH and stemsV lists.
bool GlyphsParser::parseStems(const ufo::PListObj* node, ts::Font::Hinting& hinting, bool horizontal)
{
    if (!node || node->type != ufo::Array)
        return false;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        ts::Stem s;
        s.value = std::atof(e->value.c_str());
        (horizontal ? hinting.t1stemsH : hinting.t1stemsV).push_back(s);
    }
    return true;
}

bool GlyphsParser::parseFontMasters(const ufo::PListObj* node)
{
    if (!node || node->type != ufo::Array)
        return false;
    // Happens after the type check, so a missing or mistyped node leaves the earlier masters in
    // place.
    masters.clear();
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        if (e->type != ufo::Dict)
            continue;
        Master m;
        // Zero also means "not set yet" for lineGap: parseCustomParameters takes typoLineGap only
        // while it is 0.
        m.metrics.ascender = m.metrics.descender = m.metrics.lineGap = 0;
        m.metrics.safeTop = m.metrics.safeBottom = 0;
        // Width 5 and weight 400 go with the names "Normal" and "Regular" below, and hold for a
        // master without usable width and weight entries.
        m.metrics.width = 5;
        m.metrics.weight = 400;
        m.names.weight = "Regular";
        m.names.width = "Normal";
        for (const ufo::PListObj* c = e->firstChild; c; c = c->nextSibling) {
            const std::string& key = c->key;
            const std::string& value = c->value;
            // Computed for every entry before the key is known; text that is not a number simply
            // gives 0 and is used by the numeric keys alone.
            const double number = std::atof(value.c_str());
            if (key == "id") {
                m.id = value;
            } else if (key == "name") {
                m.name = value;
            } else if (key == "guides" || key == "guideLines") {
                parseGuidelines(c, m.guides);
            } else if (key == "axesValues") {
                parseLocation(c, m.location);
            } else if (key == "ascender") {
                m.metrics.ascender = number;
                // The flag belongs to the parser, not to this master, so typoAscender is ignored
                // from here on, in later masters too. A typoAscender read earlier in this master
                // has just been overwritten. descenderRead_ works the same way.
                ascenderRead_ = true;
            } else if (key == "descender") {
                m.metrics.descender = number;
                descenderRead_ = true;
            } else if (key == "capHeight") {
                m.metrics.capsHeight = number;
            } else if (key == "xHeight") {
                m.metrics.xHeight = number;
            } else if (key == "italicAngle") {
                // The sign is turned round: an italicAngle of 12 is stored as -12.
                m.metrics.italicAngle = -number;
            } else if (key == "weightValue") {
                m.weightValue = number;
            } else if (key == "widthValue") {
                m.widthValue = number;
            } else if (key == "custom") {
                m.custom = value;
            } else if (key == "customValue") {
                // Kept as text under a key of the names dictionary, since it may come before or
                // after the "custom" entry.
                m.names.dict["_custom_value"] = value;
            } else if (key == "weight") {
                m.names.weight = value;
                unsigned long length = 0;
                int cls = 0;
                // A negative result means the name is not known. The name is kept as written, but
                // the class stays at 400.
                if (ts::Font::knownWeight(value, length, cls) >= 0)
                    m.metrics.weight = cls;
            } else if (key == "width") {
                m.names.width = value;
                unsigned long length = 0;
                int cls = 0;
                if (ts::Font::knownWidth(value, length, cls) >= 0)
                    m.metrics.width = cls;
            } else if (key == "stemValues") {
                m.stemValues.clear();
                if (c->type == ufo::Array)
                    for (const ufo::PListObj* s = c->firstChild; s; s = s->nextSibling)
                        m.stemValues.push_back(std::atof(s->value.c_str()));
            } else if (key == "metricValues") {
                m.metricValues.clear();
                if (c->type == ufo::Array)
                    for (const ufo::PListObj* d = c->firstChild; d; d = d->nextSibling) {
                        if (d->type != ufo::Dict)
                            continue;
                        ts::Zone z;
                        // Unlike parseZones, this keeps the sign of "over" in width and leaves top
                        // true.
                        z.top = true;
                        for (const ufo::PListObj* f = d->firstChild; f; f = f->nextSibling) {
                            if (f->key == "pos")
                                z.position = std::atof(f->value.c_str());
                            else if (f->key == "over")
                                z.width = std::atof(f->value.c_str());
                        }
                        m.metricValues.push_back(z);
                    }
            } else if (key == "horizontalStems") {
                parseStems(c, m.hinting, true);
            } else if (key == "verticalStems") {
                parseStems(c, m.hinting, false);
            } else if (key == "alignmentZones") {
                parseZones(c, m.hinting.t1zones);
            } else if (key == "customParameters") {
                // Order matters inside a master: an "Axis Location" parameter clears the location,
                // so it discards axesValues read before it, while axesValues read after it are
                // written on top.
                parseCustomParameters(c, m);
            } else if (key == "userData") {
                parseUserData(c, m.lib);
            }
        }
        // The id is what originId refers to, so a master without one is dropped before it can
        // become the origin or claim a name.
        if (m.id.empty())
            continue;
        double customValue = 0;
        if (!m.custom.empty()) {
            m.names.dict["_custom_name"] = m.custom;
            const auto it = m.names.dict.find("_custom_value");
            customValue = it == m.names.dict.end() ? 0 : std::atof(it->second.c_str());
            m.names.other = m.custom;
        }
        (void)customValue;
        // Built after the loop because weight, width, custom name and angle may come in any order.
        // The values passed are the classes in metrics, not the master's weightValue and
        // widthValue.
        Target target;
        target.weight = m.names.weight;
        target.width = m.names.width;
        target.weightValue = m.metrics.weight;
        target.widthValue = m.metrics.width;
        target.other = m.custom;
        target.flags = m.metrics.italicAngle != 0 ? 1 : 0;
        m.names.tsn = target.makeTSN(31);
        // The first master of weight 400 becomes the origin. An originId that is already set is
        // kept, and a master whose weight name was not recognised still counts as 400.
        if (m.metrics.weight == 400 && originId.empty())
            originId = m.id;
        // The fallback name has to be set before the duplicate check below, so that generated
        // names are made unique as well.
        if (m.name.empty())
            m.name = ts::remove_spaces(m.names.tsn);
        const std::string base = m.name;
        // Numbers are appended to base, not to the last attempt: three masters called "Bold"
        // become "Bold", "Bold1" and "Bold2". The loop ends because masters is finite and each
        // attempt differs.
        for (int n = 1;; ++n) {
            bool taken = false;
            for (const Master& other : masters)
                taken = taken || other.name == m.name;
            if (!taken)
                break;
            m.name = base + std::to_string(n);
        }
        masters.push_back(m);
    }
    // With no master of weight 400, the first one kept becomes the origin. An empty list leaves
    // originId empty.
    if (originId.empty() && !masters.empty())
        originId = masters.front().id;
    return true;
}

namespace {

// Each "name" entry of a parameter dictionary with the "value" entry right after it; a dictionary
// may hold several such pairs. A name without a value straight after it is skipped.
template <class F> void forEachParameter(const ufo::PListObj* list, F apply)
{
    for (const ufo::PListObj* p = list->firstChild; p; p = p->nextSibling) {
        if (p->type != ufo::Dict)
            continue;
        for (const ufo::PListObj* e = p->firstChild; e; e = e->nextSibling) {
            if (e->key != "name")
                continue;
            const ufo::PListObj* value = e->nextSibling;
            // Ends the walk over this dictionary: stepping on with e set to null would dereference
            // it in the loop's increment.
            if (!value)
                break;
            if (value->key == "value")
                apply(e->value, value);
            // Moves on to the entry just examined, so that the loop's increment continues behind
            // it.
            e = value;
        }
    }
}

} // namespace

// Reads named stems from dictionaries. The direction is applied after the inner loop because the
// "horizontal" entry may follow the name and width; a stem counts as vertical unless that entry is
// exactly "1".
bool GlyphsParser::parseTTFStems(const ufo::PListObj* node, ts::Font::Hinting& hinting)
{
    if (!node || node->type != ufo::Array)
        return false;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        if (e->type != ufo::Dict)
            continue;
        ts::Stem s;
        bool horizontal = false;
        for (const ufo::PListObj* c = e->firstChild; c; c = c->nextSibling) {
            if (c->key == "name")
                s.name = c->value;
            else if (c->key == "width")
                s.value = std::atof(c->value.c_str());
            else if (c->key == "horizontal")
                horizontal = c->value == "1";
        }
        (horizontal ? hinting.stemsH : hinting.stemsV).push_back(s);
    }
    return true;
}

bool GlyphsParser::parseTTFZones(const ufo::PListObj* node, ts::Font::Hinting& hinting)
{
    if (!node || node->type != ufo::Array)
        return false;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        if (e->type != ufo::Dict)
            continue;
        ts::Zone z;
        // Holds for a zone without a size entry.
        z.top = true;
        for (const ufo::PListObj* c = e->firstChild; c; c = c->nextSibling) {
            if (c->key == "name") {
                z.name = c->value;
            } else if (c->key == "position") {
                z.position = std::atof(c->value.c_str());
            } else if (c->key == "size") {
                const double size = std::atof(c->value.c_str());
                // The sign of size gives the side: -15 becomes width 15 with top false. A size of
                // 0 also gives top false, whereas parseZones treats a width of 0 as top.
                z.width = std::fabs(size);
                z.top = size > 0;
            }
        }
        hinting.zones.push_back(z);
    }
    return true;
}

// Sorts a master's parameters by name: table names go to the metrics dictionary, known names to
// fields, guides, colours or hinting, and the rest to the master's lib as text. It reads
// ascenderRead_ and descenderRead_, which parseFontMasters sets.
bool GlyphsParser::parseCustomParameters(const ufo::PListObj* node, Master& master)
{
    if (!node || node->type != ufo::Array)
        return false;
    // Maps a parameter name to its key in metrics.dict. A name listed here returns early and does
    // not reach the comparisons below or the lib.
    static const std::pair<const char*, const char*> namedMetrics[] = {
        {"hheaAscender", "hhea_ascender"},
        {"hheaDescender", "hhea_descender"},
        {"hheaLineGap", "hhea_line_gap"},
        {"strikeoutPosition", "strikeout_position"},
        {"strikeoutSize", "strikeout_size"},
        {"subscriptXOffset", "subscript_x_offset"},
        {"subscriptXSize", "subscript_x_size"},
        {"subscriptYOffset", "subscript_y_offset"},
        {"subscriptYSize", "subscript_y_size"},
        {"superscriptXOffset", "superscript_x_offset"},
        {"superscriptXSize", "superscript_x_size"},
        {"superscriptYOffset", "superscript_y_offset"},
        {"superscriptYSize", "superscript_y_size"}};
    ts::Style::Metrics& metrics = master.metrics;
    forEachParameter(node, [&](const std::string& name, const ufo::PListObj* value) {
        const double number = std::atof(value->value.c_str());
        for (const auto& n : namedMetrics)
            if (name == n.first) {
                metrics.dict[n.second] = number;
                return;
            }
        if (name == "typoAscender") {
            // The master's own "ascender" key, in any master of the source, wins.
            if (!ascenderRead_)
                metrics.ascender = number;
        } else if (name == "typoDescender") {
            if (!descenderRead_)
                metrics.descender = number;
        } else if (name == "typoLineGap") {
            // The first non-zero line gap stays; a later typoLineGap does not replace it.
            if (metrics.lineGap == 0)
                metrics.lineGap = number;
        } else if (name == "winAscent") {
            metrics.safeTop = number;
        } else if (name == "winDescent") {
            metrics.safeBottom = number;
        } else if (name == "underlinePosition") {
            metrics.underlinePosition = number;
        } else if (name == "underlineThickness") {
            metrics.underlineThickness = number;
        } else if (ts::iequals(name, "Axis Location")) {
            // This parameter replaces the location as a whole. Its entries name their axes, so it
            // does not depend on axes being filled or on their order.
            master.location.clear();
            if (value->type != ufo::Array)
                return;
            for (const ufo::PListObj* a = value->firstChild; a; a = a->nextSibling) {
                if (a->type != ufo::Dict)
                    continue;
                std::string axis;
                // An entry that names an axis but gives no location is stored at 0.
                double location = 0;
                for (const ufo::PListObj* f = a->firstChild; f; f = f->nextSibling) {
                    if (ts::iequals(f->key, "Axis"))
                        axis = f->value;
                    else if (ts::iequals(f->key, "Location"))
                        location = std::atof(f->value.c_str());
                }
                if (!axis.empty())
                    master.location.setValue(axis, location, true);
            }
        } else if (ts::iequals(name, "Color Palettes")) {
            if (value->type != ufo::Array || !value->firstChild)
                return;
            // Only the first palette is used.
            const ufo::PListObj* list = value->firstChild->type == ufo::Array ? value->firstChild : value;
            for (const ufo::PListObj* c = list->firstChild; c; c = c->nextSibling) {
                ts::Color color(0, 0, 0, 0);
                // Entries that parseColor rejects are left out instead of being added as the
                // transparent default.
                if (parseColor(c, color))
                    master.palette.push_back(color);
            }
        } else if (name == "smallCapHeight") {
            // The small-cap height is stored as a guide named "smcp", not as a metric.
            ts::Guide g;
            g.init(number, true);
            g.name = "smcp";
            g.color = ts::Color(0.5, 0.5, 0.5, 1.0);
            master.guides.push_back(g);
        } else if (name == "TTFStems") {
            parseTTFStems(value, master.hinting);
        } else if (name == "TTFZones") {
            parseTTFZones(value, master.hinting);
        } else {
            // A number is stored twice, in metrics.dict under its plain name and in lib as text
            // under the prefixed name. Other values go to lib alone.
            if (ts::_is_number(value->value))
                metrics.dict[name] = number;
            master.lib["com.schriftgestaltung.fontMaster." + name] = plistText(value, 2);
        }
    });
    return true;
}

// The font-wide counterpart of parseCustomParameters: results go to the parser's own names_,
// flags_, familyZones_, glyphOrder and fontLib_. An "Axes" parameter fills axes, so it has to be
// handled before locations that are matched by index.
bool GlyphsParser::parseCustomFontParameters(const ufo::PListObj* node)
{
    if (!node || node->type != ufo::Array)
        return false;
    forEachParameter(node, [&](const std::string& name, const ufo::PListObj* value) {
        const std::string& text = value->value;
        if (name == "license") {
            names_.dict["license"] = text;
        } else if (name == "licenseURL") {
            names_.dict["url_license"] = text;
        } else if (name == "trademark") {
            names_.dict["trademark"] = text;
        } else if (name == "vendorID") {
            names_.dict["vendor_code"] = text;
        } else if (name == "note") {
            names_.dict["note"] = text;
        } else if (name == "fsType") {
            // The value is a set of bits. 260 is 0x104, so noSubsetting is true, bitmapOnly is
            // false and level becomes 2.
            const int n = std::atoi(text.c_str());
            ts::Embedding& e = flags_.embedding;
            e.noSubsetting = (n & 0x100) != 0;
            e.bitmapOnly = (n & 0x200) != 0;
            // The lower bits are tested from 2 upwards, so a value of 6 gives level 1. A low byte
            // with none of the tested bits leaves level unchanged.
            if ((n & 0xff) == 0)
                e.level = 0;
            else if (n & 2)
                e.level = 1;
            else if (n & 4)
                e.level = 2;
            else if (n & 8)
                e.level = 3;
        } else if (name == "Use Typo Metrics") {
            flags_.named["OS2UseTypoMetrics"] = std::atoi(text.c_str()) != 0;
        } else if (name == "Family Alignment Zones") {
            parseZones(value, familyZones_);
        } else if (ts::iequals(name, "glyphOrder")) {
            // The parameter replaces an order collected earlier, and it does so even if its value
            // is not a list.
            glyphOrder.clear();
            if (value->type == ufo::Array)
                for (const ufo::PListObj* g = value->firstChild; g; g = g->nextSibling)
                    if (g->type == ufo::String)
                        glyphOrder.push_back(g->value);
        } else if (ts::iequals(name, "Axes")) {
            // Appends to axes, since parseAxes does not clear them.
            parseAxes(value);
        } else {
            fontLib_["com.schriftgestaltung.font." + name] = plistText(value, 2);
        }
    });
    return true;
}

} // namespace glyphs
