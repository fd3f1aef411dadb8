// Layer entries of a Glyphs glyph: outlines, anchors, annotations, guides, widths and keys, and the
// layer's place among the masters.
#include "tessaron/glyphs/GlyphsParser.h"

#include "tessaron/support/Strings.h"
#include "tessaron/ufo/PListObj.h"

#include <QUuid>

#include <cmath>
#include <cstdlib>

namespace glyphs {

namespace {

// Pi divided by 180, for the cosine and sine calls that expect radians.
constexpr double degree = 0.017453292519943295;

// Strips spaces and control characters from both ends. The cast matters where char is signed:
// bytes of UTF-8 letters would be negative there and be stripped as well.
std::string trimControl(std::string s)
{
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32)
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= 32)
        ++i;
    return s.substr(i);
}

} // namespace

// Adds one anchor for each list element, even one that is not a dictionary, which leaves an anchor
// with default values. The anchors already in the layer stay.
bool GlyphsParser::parseAnchors(const ufo::PListObj* node, ts::Layer* layer)
{
    if (!node || !layer || node->type != ufo::Array)
        return false;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        layer->anchors.emplace_back();
        ts::Anchor& a = layer->anchors.back();
        if (e->type != ufo::Dict)
            continue;
        for (const ufo::PListObj* c = e->firstChild; c; c = c->nextSibling) {
            if (c->key == "position" || c->key == "pos") {
                const ts::Point p = parsePosition(c, nullptr);
                a.x = ts::OtValue(p.x);
                a.y = ts::OtValue(p.y);
            } else if (c->key == "name") {
                a.name = c->value;
            }
        }
    }
    return true;
}

bool GlyphsParser::parseGuidelines(const ufo::PListObj* node, ts::Layer* layer)
{
    // The null check comes first, so a missing layer returns false before its guides are touched.
    return layer && parseGuidelines(node, layer->guides);
}

bool GlyphsParser::parseGuidelines(const ufo::PListObj* node, std::vector<ts::Guide>& guides)
{
    if (!node || node->type != ufo::Array)
        return false;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        guides.emplace_back();
        // The reference holds only until the next emplace_back, which may move the vector's
        // elements, so it is taken anew for each guide.
        ts::Guide& g = guides.back();
        double angle = 0;
        for (const ufo::PListObj* c = e->type == ufo::Dict ? e->firstChild : nullptr; c; c = c->nextSibling) {
            if (c->key == "position" || c->key == "pos")
                g.p0 = parsePosition(c, nullptr);
            else if (c->key == "name")
                g.name = c->value;
            else if (c->key == "angle")
                angle = std::atof(c->value.c_str());
            else if (c->key == "locked")
                g.flag1 = c->value == "1";
            else if (c->key == "showMeasurement")
                g.flag0 = std::atoi(c->value.c_str()) != 0;
        }
        // Worked out after the loop, because angle and position may come in either order. The
        // second point lies 100 units along the angle: from (50, 200) at 90 degrees it is (50,
        // 300), up to rounding.
        g.p1 = ts::Point(g.p0.x + 100 * std::cos(angle * degree), g.p0.y + 100 * std::sin(angle * degree));
    }
    return true;
}

// Joins the part settings into one text of name=value pairs separated by semicolons. Values are
// stored as a distance from 1 in thousandths, so 1 becomes 0 and 1.5 becomes 500. Text is cleared
// first, so it is empty on failure.
bool GlyphsParser::parseParts(const ufo::PListObj* node, std::string& text)
{
    text.clear();
    if (!node || node->type != ufo::Dict)
        return false;
    for (const ufo::PListObj* c = node->firstChild; c; c = c->nextSibling) {
        std::string part = c->key;
        // Blanks in a part name become underscores, which keeps each name in one piece inside the
        // joined text.
        for (char& ch : part)
            if (static_cast<unsigned char>(ch) <= 32)
                ch = '_';
        const double v = std::atof(c->value.c_str());
        if (!text.empty())
            text += ";";
        text += ts::stolower(part) + "=" + ts::__vv((v - 1) * 1000, 1);
    }
    return true;
}

// Reads one layer in full, then settles its hints, owner and name, and files a copy in the
// template under its ID. The name depends on the master, the parts and the owner, so it is decided
// after the loop. Without a template only the layer argument is filled.
bool GlyphsParser::parseLayer(const ufo::PListObj* node, GlyphTemplate* tpl, ts::Layer& layer)
{
    if (!node || node->type != ufo::Dict)
        return false;
    std::string layerId, masterId, processed, leftKey, rightKey, widthKey, parts;
    double width = 0;
    ts::Layer background;
    std::vector<gHint> hints;
    for (const ufo::PListObj* c = node->firstChild; c; c = c->nextSibling) {
        const std::string& key = c->key;
        const std::string& value = c->value;
        if (key == "hints") {
            parseHints(c, &layer, hints);
        } else if (key == "color") {
            layer.mark = parseMark(c);
        } else if (key == "background") {
            // The null template keeps the background from being filed as a layer of its own; it is
            // added at the end, once the name of its layer is known.
            parseLayer(c, nullptr, background);
        } else if (key == "layerId") {
            layerId = value;
        } else if (key == "associatedMasterId") {
            masterId = value;
        } else if (key == "leftMetricsKey") {
            leftKey = value;
        } else if (key == "rightMetricsKey") {
            rightKey = value;
        } else if (key == "widthMetricsKey") {
            widthKey = value;
        } else if (key == "anchors") {
            parseAnchors(c, &layer);
        } else if (key == "guideLines" || key == "guides") {
            parseGuidelines(c, &layer);
        } else if (key == "name") {
            std::string text = trimControl(value);
            // A name with braces holds axis values and is rewritten, dropping the text before the
            // brace: "Bold {120,80}" becomes ":wt=120,wd=80". Any other name is only remembered in
            // processed, as a fallback.
            const size_t open = text.find('{');
            if (open != std::string::npos) {
                const size_t close = text.find('}', open);
                if (close != std::string::npos) {
                    // The closing brace goes first, since the replacement changes the length and
                    // would make its position stale.
                    text.erase(close, 1);
                    text.replace(0, open + 1, ":wt=");
                    const size_t comma = text.find(',', 4);
                    if (comma != std::string::npos)
                        text.insert(comma + 1, "wd=");
                }
                layer.name = text;
            }
            processed = text;
        } else if (key == "width") {
            width = std::atof(value.c_str());
            layer.advanceWidth = width < 0 ? 0 : width;
            layer.hasAdvanceWidth = true;
        } else if (key == "partSelection") {
            parseParts(c, parts);
        } else if (key == "shapes") {
            parseShapes(c, layer);
        } else if (key == "paths") {
            layer.shapes.emplace_back();
            parsePaths(c, &layer.shapes.back());
        } else if (key == "components") {
            parseComponents(c, layer.components);
        } else if (key == "userData") {
            parseUserData(c, layer.lib);
        }
    }
    // Placed after the loop because hints may precede the paths they refer to, and before the
    // return below so that backgrounds have theirs resolved too.
    resolveHints(layer, hints);
    if (layerId.empty())
        return true;

    layer.visible = true;
    // A layer whose master ID is its own ID is the master layer and has no owner.
    if (!masterId.empty() && masterId != layerId) {
        if (tpl)
            tpl->owners[layerId] = masterId;
        layer.visible = false;
        // A note for parseGlyph, which puts this name in front of the layer's name and removes the
        // entry.
        if (const Master* m = findMaster(masterId))
            layer.lib["__root"] = m->name;
        // Layers with part settings, colours or axis values in their name are real variants; the
        // remaining non-master layers are marked as service layers.
        if (parts.empty() && !layer.hasColors() && (layer.name.empty() || layer.name[0] != ':'))
            layer.service = true;
    }
    if (layer.name.empty()) {
        if (!masters.empty()) {
            const Master* m = findMaster(layerId);
            // The name comes from the master with this ID, then from the file, and finally from a
            // running number: with two layers filed, the next is "Layer3".
            if (m)
                layer.name = m->name;
            else if (!processed.empty())
                layer.name = processed;
            else
                layer.name = "Layer" + std::to_string((tpl ? tpl->layers.size() : 0) + 1);
        } else {
            layer.name = processed.empty() ? "Body" : processed;
        }
    }
    if (!parts.empty()) {
        const size_t comma = layer.name.find(',');
        if (comma != std::string::npos)
            layer.name.erase(comma);
        layer.name += ":" + parts;
    }
    if (!tpl)
        return true;
    tpl->layers[layerId] = layer;
    // The width is kept as read, even if negative; parseGlyph limits it when it builds the glyph.
    tpl->layerWidths[layerId] = width;
    // Empty keys are not entered, because parseGlyph takes any entry as the layer's own and would
    // then ignore the glyph's key.
    if (!leftKey.empty())
        tpl->layerLeftKeys[layerId] = leftKey;
    if (!rightKey.empty())
        tpl->layerRightKeys[layerId] = rightKey;
    if (!widthKey.empty())
        tpl->layerWidthKeys[layerId] = widthKey;
    // A background without nodes is not kept. One with nodes becomes a separate layer under a
    // fresh unique key, as it has no usable ID, and the owner entry ties it to this layer.
    // parseGlyph recognises the "mask" at the start of the name and does not rename it.
    if (background.countNodes() > 0) {
        background.name = "mask." + layer.name;
        background.visible = false;
        background.service = true;
        background.wireframe = true;
        const std::string key = QUuid::createUuid().toString().toStdString();
        tpl->layers[key] = background;
        tpl->owners[key] = layerId;
    }
    return true;
}

} // namespace glyphs
