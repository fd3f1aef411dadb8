// Glyph entries of a Glyphs source: names, Unicode values, marks, groups, metrics keys and the
// glyph assembled from its layers.
#include "tessaron/glyphs/GlyphsParser.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TextDirection.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/support/Strings.h"
#include "tessaron/ufo/PListObj.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace glyphs {

namespace {

// A colour channel of 0 to 255 from any number a file may hold: out-of-range, infinite and
// not-a-number values are clamped before they become integers.
unsigned channel(double v)
{
    // The negated test also catches not-a-number, for which each ordered comparison is false.
    // Written as v <= 0, it would let that value through to the cast, where the conversion is
    // undefined.
    if (!(v > 0))
        return 0;
    if (v > 255)
        return 255;
    // The cast drops the fraction, so 254.9 gives 254.
    return static_cast<unsigned>(v);
}

// Trims blanks at both ends and folds each inner run to one space. A blank is only remembered, and
// the space is written once another character follows, so a trailing run leaves nothing behind.
std::string simplified(const std::string& s)
{
    std::string out;
    bool space = false;
    for (char c : s) {
        if (isBlank(static_cast<unsigned char>(c))) {
            // While out is still empty the flag stays false, which drops leading blanks.
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// compare() limits the range to the length of s, so a string shorter than the prefix is simply
// unequal and nothing is read past its end.
bool hasPrefix(const std::string& s, const char* p) { return s.compare(0, std::char_traits<char>::length(p), p) == 0; }

} // namespace

// Gives the mark number of a colour entry, 0 meaning no mark. An array is read as red, green and
// blue and reduced to its hue; other nodes are read as an index into a fixed table. Glyphs and
// layers both come through here.
int GlyphsParser::parseMark(const ufo::PListObj* node) const
{
    if (!node)
        return 0;
    if (node->type == ufo::Array) {
        std::vector<double> v;
        for (const ufo::PListObj* c = node->firstChild; c; c = c->nextSibling)
            v.push_back(std::atof(c->value.c_str()));
        if (v.size() < 3)
            return 0;
        // Values after the third are ignored and alpha is fixed at 1. The channels are whole
        // numbers, so the division has to be by 255.0 to keep the fraction.
        const ts::Color color(channel(v[0]) / 255.0, channel(v[1]) / 255.0, channel(v[2]) / 255.0, 1);
        // Black counts as no colour, and so does an array whose channels were all clamped or cut
        // down to 0.
        if (color.r == 0 && color.g == 0 && color.b == 0)
            return 0;
        // A grey has no hue of its own; it counts as hue 0 rather than as a division by zero.
        const double hue = (color.r == color.g && color.g == color.b) ? 0.0 : color.hue();
        // Adding 1 keeps a real colour apart from the 0 of no mark: hue 0 gives 1, and hue 0.5
        // gives 180.
        return static_cast<int>(hue * 358 + 1);
    }
    static const int marks[12] = {12, 34, 36, 60, 89, 120, 197, 238, 271, 328, 1200, 1100};
    const char* text = node->value.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older ERANGE would be
    // mistaken for one from this call.
    errno = 0;
    const long index = std::strtol(text, &end, 10);
    // A text without a number names no colour.
    if (end == text)
        return 0;
    // Keeps the index inside the table of twelve. Any other number gets the fixed mark 10, while
    // "7" reads marks[7], which is 238.
    if (errno == ERANGE || index < 0 || index > 11)
        return 10;
    return marks[index];
}

// Appends a glyph to a kerning group and creates the group at its first member. One right-to-left
// member turns the whole group right-to-left, and later left-to-right members do not turn it back.
void GlyphsParser::addEntry(std::map<std::string, KerningGroup>& groups, const std::string& groupName,
                            const std::string& glyphName)
{
    const unsigned id = otl::_names.id(glyphName);
    const bool rtl = ts::get_direction_name(otl::_names.name(id)) == ts::tdRightToLeft;
    auto it = groups.find(groupName);
    if (it == groups.end()) {
        KerningGroup g;
        g.ids.push_back(id);
        g.rtl = rtl;
        groups[groupName] = g;
        return;
    }
    it->second.ids.push_back(id);
    if (rtl)
        it->second.rtl = true;
}

// Turns a metrics key into the entry metricName of the layer's lib, or leaves the lib alone if the
// key is of no use. "=n" and "n" both store "n", "=50" stores "=50", and "+50" stores nothing.
// parseGlyph calls it for "lsb", "rsb" and "advance".
void _process_sb(ts::Layer& layer, const std::string& glyphName, const std::string& keyText,
                 const std::string& metricName)
{
    if (keyText.empty())
        return;
    // An automatic key takes the name of the first component as its reference; a layer without
    // components gets no entry.
    if (hasPrefix(keyText, "auto")) {
        if (!layer.components.empty())
            layer.lib[metricName] = layer.components.front().name;
        return;
    }
    if (keyText[0] == '=' || keyText[0] == '+') {
        std::string rest = keyText.substr(1);
        if (!rest.empty() && rest[0] == '+')
            rest.erase(0, 1);
        if (rest.empty())
            return;
        // A plain number keeps its equals sign in the lib, which tells a fixed value from a glyph
        // name. After a plus sign it is dropped.
        if (ts::_is_number(rest)) {
            if (keyText[0] == '=')
                layer.lib[metricName] = "=" + rest;
            return;
        }
        // The text before the first plus or minus should be a glyph name or a number. One that
        // begins with a digit without being a number, such as "2*n", is neither, and the key is
        // dropped.
        const std::string head = rest.substr(0, rest.find_first_of("+-"));
        if (!head.empty() && head[0] >= '0' && head[0] <= '9' && !ts::_is_number(head))
            return;
        // A glyph that takes its metric from itself would be a circular reference.
        if (rest == glyphName)
            return;
        layer.lib[metricName] = rest;
        return;
    }
    if (keyText == glyphName)
        return;
    layer.lib[metricName] = keyText;
}

// Puts the glyphs listed in order first, by their rank there, then the unlisted ones by name, and
// null pointers last. The order pointer must be set before the first comparison, as it is used
// unchecked.
bool GlyphsParser::sort_order::operator()(const ts::Glyph* a, const ts::Glyph* b) const
{
    // Testing a first makes two nulls compare false both ways, hence equivalent, as a strict weak
    // ordering requires.
    if (!a)
        return false;
    if (!b)
        return true;
    const auto ia = order->find(a->nameID), ib = order->find(b->nameID);
    if (ia != order->end() && ib != order->end())
        return ia->second < ib->second;
    if (ia != order->end())
        return true;
    if (ib != order->end())
        return false;
    return a->name < b->name;
}

// Sorts names with more dashes first and equal counts alphabetically: "a-b-c", then "a-b", then
// "ab". Only identical strings are equivalent, so no two different names collapse in a set or map
// that uses this.
bool GlyphsParser::compare_dash::operator()(const std::string& a, const std::string& b) const
{
    const auto da = std::count(a.begin(), a.end(), '-'), db = std::count(b.begin(), b.end(), '-');
    if (da != db)
        return da > db;
    return a < b;
}

// Reads one glyph dictionary in two phases. The loop only collects values in a template, since
// keys may come in any order and layers refer to each other by ID; the glyph is built after it.
// False means the node was no dictionary; a glyph the font does not accept still returns true.
bool GlyphsParser::parseGlyph(const ufo::PListObj* node)
{
    if (!node || node->type != ufo::Dict)
        return false;
    GlyphTemplate t;
    for (const ufo::PListObj* c = node->firstChild; c; c = c->nextSibling) {
        const std::string& key = c->key;
        const std::string& value = c->value;
        if (key == "glyphname") {
            t.name = value;
        } else if (key == "partsSettings") {
            if (c->type != ufo::Array)
                continue;
            for (const ufo::PListObj* p = c->firstChild; p; p = p->nextSibling) {
                if (p->type != ufo::Dict)
                    continue;
                std::string name;
                // A part that gives no limits of its own ranges from 0 to 100.
                double bottom = 0, top = 100;
                for (const ufo::PListObj* e = p->firstChild; e; e = e->nextSibling) {
                    if (e->key == "name")
                        name = e->value;
                    else if (e->key == "bottomValue")
                        bottom = std::atof(e->value.c_str());
                    else if (e->key == "topValue")
                        top = std::atof(e->value.c_str());
                }
                if (!name.empty())
                    t.partsSettings[ts::stolower(name)] = RangeValueTemplate<double>{true, bottom, top};
            }
        } else if (key == "color") {
            t.mark = parseMark(c);
        } else if (key == "layers") {
            for (const ufo::PListObj* l = c->firstChild; l; l = l->nextSibling) {
                // This layer is only working space: parseLayer files its own copy in t under the
                // layer ID, and a layer without an ID is not kept.
                ts::Layer layer;
                parseLayer(l, &t, layer);
            }
        } else if (key == "leftMetricsKey") {
            t.leftKey = value;
        } else if (key == "rightMetricsKey") {
            t.rightKey = value;
        } else if (key == "widthMetricsKey") {
            t.widthKey = value;
        } else if (key == "leftKerningGroup" || key == "kernLeft") {
            t.leftGroup = value;
        } else if (key == "rightKerningGroup" || key == "kernRight") {
            t.rightGroup = value;
        } else if (key == "export") {
            if (value == "0")
                t.noExport = true;
        } else if (key == "tags") {
            if (c->type == ufo::Array)
                for (const ufo::PListObj* e = c->firstChild; e; e = e->nextSibling)
                    t.tags.push_back(e->value);
        } else if (key == "unicode") {
            // Version 3 writes code points in decimal, as a list or a single value. Other versions
            // write hexadecimal in one comma-separated string, so "0041,00C5" gives 65 and 197.
            if (formatVersion == 3) {
                if (c->type == ufo::Array) {
                    for (const ufo::PListObj* e = c->firstChild; e; e = e->nextSibling)
                        t.unicodes.push_back(static_cast<uint32_t>(std::atoi(e->value.c_str())));
                } else {
                    t.unicodes.push_back(static_cast<uint32_t>(std::atoi(value.c_str())));
                }
            } else {
                std::list<std::string> parts;
                ts::str_split(value, parts, ",", false);
                for (const std::string& part : parts) {
                    const std::string p = simplified(part);
                    char* end = nullptr;
                    errno = 0;
                    const unsigned long u = std::strtoul(p.c_str(), &end, 16);
                    // The whole part must be a hexadecimal number that fits 32 bits. Signs are
                    // refused separately because strtoul accepts them and would wrap "-1" to a
                    // huge value. A bad part is skipped and the others still count.
                    if (p.empty() || *end || errno == ERANGE || u > 0xffffffffUL || p[0] == '-' || p[0] == '+')
                        continue;
                    t.unicodes.push_back(static_cast<uint32_t>(u));
                }
            }
        } else if (key == "userData") {
            parseUserData(c, t.userData);
        }
    }

    // A ".uvNNN" suffix names the variation sequence the glyph stands for.
    int sequence = 0;
    // Wider than a code point, so that -1 can mean "none" without clashing with a 32-bit value.
    int64_t base = -1;
    // The size check guarantees three characters after the dot, so the substr at dot + 4 starts at
    // most at the end of the name. For "x.uv001" the dot is at 1, the digits are "01" and the
    // sequence is 1.
    for (size_t dot = t.name.find('.'); dot != std::string::npos && dot + 3 < t.name.size();
         dot = t.name.find('.', dot + 1)) {
        if (t.name.compare(dot + 1, 3, "uv0") != 0)
            continue;
        const std::string digits = t.name.substr(dot + 4);
        if (ts::_is_integer(digits)) {
            const long n = std::strtol(digits.c_str(), nullptr, 10);
            if (n > 0 && n < 1000000) {
                sequence = static_cast<int>(n);
                // The base character comes from the name before the dot. If the name table has no
                // value for it, base stays -1 and no variation is added below.
                const uint32_t u = ts::Nametable::T.unc(t.name.substr(0, dot));
                base = u == uint32_t(-1) ? -1 : int64_t(u);
            }
        }
        break;
    }

    std::string name = t.name;
    // Glyph names must be unique across calls, so a second "a" becomes "a1" and a third "a2". The
    // kerning groups and part templates further down still use the name as read.
    for (int n = 1; glyphNames_.count(name); ++n)
        name = t.name + std::to_string(n);
    glyphNames_.insert(name);

    ts::Glyph* glyph = new ts::Glyph(name);
    if (sequence != 0 && base >= 0) {
        ts::VariationPair pair;
        pair.base = static_cast<unsigned>(base);
        pair.selector = ts::VariationPair::index2var(sequence);
        glyph->variations.push_back(pair);
    }
    ts::TessaronData* data = glyph->tsDataCreate();

    // Palette layers of a master become coloured shapes of its layer; the former shapes stay in a
    // black-and-white companion.
    std::map<std::string, std::map<int, std::string>> palettes;
    // These layers are erased only after their shapes have been copied to the master's layer.
    std::vector<std::string> removed;
    for (auto& entry : t.layers) {
        ts::Layer& layer = entry.second;
        auto root = layer.lib.find("__root");
        // parseLayer leaves "__root" on layers that belong to another, known master. It is taken
        // out here so that it does not end up in the finished layer's lib.
        if (root == layer.lib.end())
            continue;
        const std::string masterName = root->second;
        layer.lib.erase(root);
        if (hasPrefix(layer.name, "mask"))
            continue;
        if (hasPrefix(layer.name, "Color ")) {
            const int n = std::atoi(layer.name.c_str() + 6);
            const auto owner = t.owners.find(entry.first);
            const Master* m = owner == t.owners.end() ? nullptr : findMaster(owner->second);
            // The colour layer is used only if its master is known, the number lies within that
            // master's palette and the master has a layer in this glyph. Otherwise it stays an
            // ordinary layer under its own name.
            if (m && n >= 0 && n < static_cast<int>(m->palette.size()) && t.layers.count(m->id)) {
                const std::string bwKey = m->id + ".bw";
                // Done for a master's first colour layer only. A second pass would copy the
                // already emptied layer over the companion and lose the shapes.
                if (!palettes.count(m->id)) {
                    ts::Layer bw = t.layers[m->id];
                    bw.name = "bw." + bw.name;
                    t.layers[bwKey] = bw;
                    t.owners[bwKey] = m->id;
                    t.layers[m->id].shapes.clear();
                }
                palettes[m->id][n] = entry.first;
                removed.push_back(entry.first);
                continue;
            }
            continue;
        }
        layer.name = masterName + "." + layer.name;
    }
    for (const auto& p : palettes) {
        const Master* m = findMaster(p.first);
        ts::Layer& target = t.layers[p.first];
        for (const auto& n : p.second) {
            // Neither the master nor the index needs another check, since only pairs tested above
            // were entered in palettes.
            const ts::Color& color = m->palette[static_cast<size_t>(n.first)];
            for (const ts::Shape& s : t.layers[n.second].shapes) {
                ts::Shape copy = s;
                copy.body = ts::Shape::defaultBody();
                copy.body.kind = ts::Brush::Solid;
                copy.body.solid = color;
                // Numbers are visited in ascending order and each shape goes to the front, so the
                // shapes of the highest palette number end up first.
                target.shapes.push_front(copy);
            }
        }
    }
    for (const std::string& k : removed) {
        t.layers.erase(k);
        t.owners.erase(k);
    }

    glyph->unicodes = t.unicodes;
    glyph->info.insert(t.userData.begin(), t.userData.end());
    glyph->mark = t.mark;

    for (auto& entry : t.layers) {
        const std::string& key = entry.first;
        const auto owner = t.owners.find(key);
        // A layer that belongs to another one is not placed on its own; it is brought in below,
        // when its owner's turn comes.
        if (owner != t.owners.end() && owner->second != key)
            continue;
        Master* m = nullptr;
        for (Master& candidate : masters)
            if (candidate.id == key)
                m = &candidate;
        if (m && m->styleName.empty())
            m->styleName = entry.second.name;
        data->layers.push_back(entry.second);
        // This reference is still used after the push_front calls below, so layers must be a
        // container that keeps references valid when it grows; a std::vector would not do.
        ts::Layer& copy = data->layers.back();
        if (m) {
            // The master's name replaces the front part and the suffix from the first of # : @ is
            // kept, so ":wt=120" in master "Bold" becomes "Bold:wt=120".
            const size_t cut = copy.name.find_first_of("#:@");
            copy.name = m->name + (cut == std::string::npos ? std::string() : copy.name.substr(cut));
        }
        copy.visible = false;
        copy.active = key == originId;
        for (const auto& o : t.owners)
            if (o.second == key && o.first != key && t.layers.count(o.first))
                data->layers.push_front(t.layers[o.first]);
        const auto w = t.layerWidths.find(key);
        // A layer without a recorded width gets 0, and so does one with a negative width.
        const double width = w == t.layerWidths.end() ? 0 : std::max(0.0, w->second);
        copy.advanceWidth = width;
        copy.hasAdvanceWidth = true;
        if (copy.active)
            glyph->advanceWidth = width;
        const struct {
            const std::map<std::string, std::string>& own;
            const std::string& glyphKey;
            const char* metric;
        } keys[] = {{t.layerLeftKeys, t.leftKey, "lsb"},
                    {t.layerRightKeys, t.rightKey, "rsb"},
                    {t.layerWidthKeys, t.widthKey, "advance"}};
        // A key set on the layer wins over the glyph's key, which is the fallback for layers
        // without an entry of their own.
        for (const auto& k : keys) {
            const auto own = k.own.find(key);
            const std::string& text = own != k.own.end() ? own->second : k.glyphKey;
            if (!text.empty())
                _process_sb(copy, name, text, k.metric);
        }
        copy.mark = glyph->mark;
    }
    glyph->sortMaskLayers(false, nullptr);
    for (const std::string& tag : t.tags)
        glyph->tags[tag] = "";
    if (t.noExport)
        glyph->flags["no_export"] = true;

    if (!font_)
        font_ = new ts::Font;
    // The font takes over the glyph's one reference.
    if (!font_->addGlyph(glyph))
        glyph->remove();

    // Stored under the name as read, so a later glyph of the same name replaces the earlier
    // template.
    if (!t.partsSettings.empty())
        templates_[t.name] = t;
    if (!t.leftGroup.empty())
        addEntry(leftGroups_, t.leftGroup, t.name);
    if (!t.rightGroup.empty())
        addEntry(rightGroups_, t.rightGroup, t.name);
    return true;
}

} // namespace glyphs
