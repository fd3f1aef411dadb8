// Packed glyph payloads of the writer: outlines, metrics, hints and their links, guides and their
// names, components, pair values, TrueType data, the picture and the OpenType data.
#include "tessaron/ykb/YkbWriter.h"

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/ykb/PackedImage.h"
#include "tessaron/ykb/PackedIn.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ykb {

namespace {

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, so mirrored outlines
// round symmetrically.
int rounded(double v) { return int(v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5)); }
// Drops the fraction toward zero, so 3.7 gives 3 and -3.7 gives -3. The value must fit an int.
int truncated(double v) { return int(v); }

// Only the signs of the two scales count: one negative scale mirrors, two cancel out. The skew
// terms are not looked at.
bool mtx_flip(ts::Matrix const& m) { return m.xScale * m.yScale < 0; }

// The comparison is strict, so an exact diagonal or two coincident points count as vertical.
// packGuides sorts by the same rule on the direction, and the numbers written by packGuideNames
// rely on both agreeing.
bool guideHorizontal(ts::Guide const& g) { return std::fabs(g.p1.x - g.p0.x) > std::fabs(g.p1.y - g.p0.y); }

// The signed area as it stands once the shape's own matrix is applied: a mirroring matrix turns
// the winding round, so the sign is swapped.
double orientation(ts::Shape const& s) { return mtx_flip(s.matrix) ? -s.area() : s.area(); }

// A node name as the C conversion "%i" reads it; -1 when it does not read.
int linkNumber(std::string const& name)
{
    if (name.empty()) return -1;
    int v = 0;
    // "%i" picks the base from the prefix and stops at the first character that does not fit:
    // "010" reads as 8, "0x10" as 16 and "12a" as 12.
    return std::sscanf(name.c_str(), "%i", &v) == 1 ? v : -1;
}

} // namespace

// Turns each contour into commands in a side buffer, because the size and the count stand before
// them in the record. A null shape returns false with nothing written.
bool YkbWriter::packContours(ts::Packed& pa, ts::Shape const* shape) const
{
    if (!shape) return false;
    OwnedPacked commands;
    commands.init(256);
    commands.autoExpand = true;
    // The pen position that the next delta starts from. It holds rounded absolute values, so
    // rounding errors do not add up: 10.4 then 20.8 writes 10 and 11. It carries over from one
    // contour to the next.
    int runX = 0;
    int runY = 0;
    int count = 0;
    // A nominal size, 6 for a single point and 14 for a curve, independent of the bytes that land
    // in the buffer. A start, a line and a curve give 26 with a count of 3.
    int size = 0;
    auto point = [&](ts::Point const& p) {
        int const x = rounded(p.x);
        int const y = rounded(p.y);
        commands.addInteger(x - runX);
        commands.addInteger(y - runY);
        runX = x;
        runY = y;
    };
    for (ts::Contour const& c : shape->contours) {
        std::vector<ts::Node const*> nodes;
        for (ts::Node const& n : c.nodes) nodes.push_back(&n);
        size_t const n = nodes.size();
        // No step in the loop header: a single point uses one node and a curve uses three.
        for (size_t i = 0; i < n;) {
            ts::Node const& node = *nodes[i];
            unsigned char flags = node.smooth ? 16 : 0;
            // The first node opens the contour with a start command whatever its kind, since a
            // curve needs a point to leave from.
            if (i == 0 || node.kind != ts::Node::Curve) {
                unsigned char command = 1;
                if (i == 0) {
                    command = 0;
                    if (c.open) flags |= 0x80;
                } else if (node.kind == ts::Node::Move) {
                    command = 0;
                } else if (node.kind == ts::Node::Off) {
                    command = 4;
                }
                // The low bits hold the command and the high ones the flags: a smooth line point
                // is 1 | 16 = 17, a smooth start of an open contour is 0x90.
                commands.addByte(command | flags);
                point(node.point);
                size += 6;
                ++i;
            } else {
                // A cubic curve: two control points, then its end, which closes on the first node
                // when the control points end the contour.
                ts::Node const& second = i + 1 < n ? *nodes[i + 1] : node;
                // With the nodes on-curve, control, control, the curve starts at i = 1 and i + 2
                // is past the end, so node 0 serves as its end.
                ts::Node const& end = i + 2 < n ? *nodes[i + 2] : *nodes[0];
                // The smooth flag of a curve also comes from its end node, which gets no command
                // of its own unless it is the contour's first node.
                if (end.smooth) flags |= 16;
                commands.addByte(3 | flags);
                int const ex = rounded(end.point.x);
                int const ey = rounded(end.point.y);
                int const c1x = rounded(node.point.x);
                int const c1y = rounded(node.point.y);
                int const c2x = rounded(second.point.x);
                int const c2y = rounded(second.point.y);
                // The end goes first, then the first control point relative to the end, then the
                // second relative to the first. From pen (0,0) with controls (10,0), (20,10) and
                // end (20,30) this writes 20 30, -10 -30, 10 10.
                commands.addInteger(ex - runX);
                commands.addInteger(ey - runY);
                commands.addInteger(c1x - ex);
                commands.addInteger(c1y - ey);
                commands.addInteger(c2x - c1x);
                commands.addInteger(c2y - c1y);
                // The pen stays at the second control point, the last one written, not at the
                // curve's end. The next delta is measured from there.
                runX = c2x;
                runY = c2y;
                size += 14;
                i += 3;
            }
            ++count;
        }
    }
    pa.addInteger(1);
    pa.addInteger(size);
    pa.addInteger(count);
    if (size > 0) pa.addBlock(commands.data, int(commands.used()));
    return true;
}

// Merges the shapes of a layer into one outline and hands it to the other overload. A null layer
// or one without nodes writes 1, 0, 0, the same record an outline without commands gives.
bool YkbWriter::packContours(ts::Packed& pa, ts::Glyph const*, ts::Layer const* layer) const
{
    if (!layer || layer->countNodes() == 0) {
        pa.addInteger(1);
        pa.addInteger(0);
        pa.addInteger(0);
        return true;
    }
    ts::Shape merged;
    // The first shape sets the winding for the whole glyph. A reference of zero makes the product
    // below zero too, so no contour is reversed.
    double const reference = layer->shapes.empty() ? 0 : orientation(layer->shapes.front());
    bool first = true;
    for (ts::Shape const& s : layer->shapes) {
        if (s.contours.empty()) {
            first = false;
            continue;
        }
        ts::Matrix const m = s.matrix * layer->matrix;
        // With a reference of 500, a shape of area 200 under a mirroring matrix has orientation
        // -200; the product is negative and its contours are reversed.
        bool const reverse = !first && orientation(s) * reference < 0;
        for (ts::Contour const& c : s.contours) {
            // Works on a copy, so neither the transform nor the reversal touches the layer.
            ts::Contour copy = c.transformed(m);
            if (reverse) copy.reverse();
            merged.contours.push_back(std::move(copy));
        }
        first = false;
    }
    return packContours(pa, &merged);
}

bool YkbWriter::packMetrics(ts::Packed& pa, ts::Glyph const* glyph) const
{
    pa.addInteger(truncated(glyph->layerAdvanceWidth("")));
    pa.addInteger(truncated(glyph->layerAdvanceHeight("")));
    return true;
}

// Writes the horizontal stems, the vertical stems, then the hint program. The program's indices
// refer to the layer's mixed lists and are translated to the written order through the maps built
// first.
bool YkbWriter::packHints(ts::Packed& pa, ts::Layer const* layer) const
{
    std::map<int, int> ordinal;
    int index = 0;
    int on = 0;
    for (ts::Shape const& s : layer->shapes)
        for (ts::Contour const& c : s.contours)
            for (ts::Node const& n : c.nodes) {
                // Move and On nodes alone get a number, while every node advances the index. For
                // On, Curve, Curve, On the map holds 0 to 0 and 3 to 1.
                if (n.kind == ts::Node::Move || n.kind == ts::Node::On) ordinal[index] = on++;
                ++index;
            }
    std::vector<ts::Hint const*> horizontal, vertical;
    std::map<int, int> positionH, positionV;
    for (size_t i = 0; i < layer->hints.size(); ++i) {
        ts::Hint const& h = layer->hints[i];
        // A hint that names a first point is a link; packLinks handles those, so it takes no
        // position here.
        if (!h.point0.empty()) continue;
        if (h.horizontal) {
            // Maps the place in the layer's list to the place in the horizontal list. With hints
            // vertical, horizontal, horizontal, index 2 becomes 1.
            positionH[int(i)] = int(horizontal.size());
            horizontal.push_back(&h);
        } else {
            positionV[int(i)] = int(vertical.size());
            vertical.push_back(&h);
        }
    }
    for (auto const* list : {&horizontal, &vertical}) {
        pa.addInteger(int(list->size()));
        for (ts::Hint const* h : *list) {
            pa.addInteger(truncated(h->v));
            pa.addInteger(truncated(h->dv));
        }
    }
    // The count precedes the commands, so this test must accept exactly the codes that the writing
    // loop below handles.
    int r = 0;
    for (ts::HintCommand const& cmd : layer->hintsProgram)
        if (cmd.code == ts::HintCommand::hintH || cmd.code == ts::HintCommand::hintV ||
            cmd.code == ts::HintCommand::replace)
            ++r;
    pa.addInteger(r);
    auto lookup = [](std::map<int, int> const& m, int k) {
        auto it = m.find(k);
        // An index with no entry, such as one that refers to a link, is written as 0.
        return it == m.end() ? 0 : it->second;
    };
    for (ts::HintCommand const& cmd : layer->hintsProgram) {
        if (cmd.code == ts::HintCommand::hintH) {
            pa.addByte(1);
            pa.addInteger(lookup(positionH, cmd.index));
        } else if (cmd.code == ts::HintCommand::hintV) {
            pa.addByte(2);
            pa.addInteger(lookup(positionV, cmd.index));
        } else if (cmd.code == ts::HintCommand::replace) {
            pa.addByte(255);
            pa.addInteger(lookup(ordinal, cmd.index));
        }
    }
    return true;
}

// Stores each guide as the point where its line crosses an axis plus its slope times 10000,
// horizontal guides first.
bool YkbWriter::packGuides(ts::Packed& pa, ts::Layer const* layer) const
{
    std::vector<std::pair<int, int>> horizontal, vertical;
    for (ts::Guide const& g : layer->guides) {
        ts::Point const d = (g.p1 - g.p0).direction();
        if (std::fabs(d.x) > std::fabs(d.y)) {
            // The height at x = 0. A guide through (100, 200) that rises one unit in two gives
            // position 150 and slope 5000. The branch condition keeps d.x from being zero.
            double const position = g.p0.y - g.p0.x * d.y / d.x;
            horizontal.emplace_back(truncated(position), truncated(d.y * 10000 / d.x));
        } else if (d.y != 0) {
            // The same with the axes swapped: the x at y = 0, and the slope as x per unit of y.
            double const position = g.p0.x - g.p0.y * d.x / d.y;
            vertical.emplace_back(truncated(position), truncated(d.x * 10000 / d.y));
        } else {
            // Two coincident points give no direction: a plain vertical line through them.
            vertical.emplace_back(truncated(g.p0.x), 0);
        }
    }
    for (auto const* list : {&horizontal, &vertical}) {
        pa.addInteger(int(list->size()));
        for (auto const& v : *list) {
            pa.addInteger(v.first);
            pa.addInteger(v.second);
        }
    }
    return true;
}

// Sections tagged 41 to 44, closed by 40, all written even when their lists are empty. The pointer
// is used unchecked; packGlyph calls this only when there is data.
bool YkbWriter::packTTData(ts::Packed& pa, ts::TrueTypeData const* data) const
{
    pa.addByte(41);
    for (int v : {int(data->advanceWidth), int(data->leftSideBearing), int(data->advanceHeight),
                  int(data->topSideBearing), int(data->yPels), int(data->xMin), int(data->yMin), int(data->xMax),
                  int(data->yMax)})
        pa.addInteger(v);
    pa.addByte(42);
    pa.addInteger(int(data->endpoint.size()));
    for (uint16_t e : data->endpoint) pa.addInteger(e);
    pa.addInteger(int(data->points.size()));
    int16_t x = 0;
    int16_t y = 0;
    for (ts::TrueTypePoint const& p : data->points) {
        // The delta wraps to 16 bits. From -30000 to 30000 it is written as -5536, and adding that
        // in 16-bit arithmetic gives 30000 again.
        pa.addInteger(int16_t(p.x - x));
        pa.addInteger(int16_t(p.y - y));
        pa.addByte(p.flags);
        x = p.x;
        y = p.y;
    }
    pa.addByte(43);
    pa.addInteger(int(data->instructions.size()));
    if (!data->instructions.empty())
        pa.addBlock(reinterpret_cast<unsigned char const*>(data->instructions.data()), int(data->instructions.size()));
    pa.addByte(44);
    pa.addInteger(int(data->hdmx.size()));
    // Only the second value of each pair goes out, as one byte, in the container's order.
    for (auto const& h : data->hdmx) pa.addByte(static_cast<unsigned char>(h.second));
    pa.addByte(40);
    return true;
}

// Fills the table from layer node index to point number in an outline where a whole curve counts
// as one point. Control nodes take the number of the point their curve ends on. Returns the node
// count; at 0 the table is left untouched.
int YkbWriter::_build_remap(std::vector<int>& remap, ts::Layer const* layer)
{
    int const count = layer->countNodes();
    if (count == 0) return 0;
    remap.assign(size_t(count), 0);
    int n = 0;
    size_t index = 0;
    for (ts::Shape const& s : layer->shapes)
        for (ts::Contour const& c : s.contours) {
            size_t const first = index;
            for (ts::Node const& node : c.nodes) {
                if (index < remap.size()) remap[index] = n;
                if (!node.isCubic()) ++n;
                ++index;
            }
            // A closed contour that ends in control nodes returns to its start, which adds a
            // closing point, and the first node is renumbered to it. On, two controls, On, two
            // controls gives 2, 1, 1, 1, 2, 2, and the next contour starts at 3.
            if (!c.open && !c.nodes.empty() && c.nodes.back().isCubic()) {
                if (first < remap.size()) remap[first] = n;
                ++n;
            }
        }
    return count;
}

bool YkbWriter::packLinks(ts::Packed& pa, ts::Layer const* layer) const
{
    std::vector<std::pair<int, int>> horizontal, vertical;
    for (ts::Hint const& h : layer->hints) {
        int const a = linkNumber(h.point0);
        int const b = linkNumber(h.point1);
        // One readable end is enough to keep a link; the other is then written as the negative
        // number it read as.
        if (a < 0 && b < 0) continue;
        (h.horizontal ? horizontal : vertical).emplace_back(a, b);
    }
    std::vector<int> remap;
    int const count = _build_remap(remap, layer);
    // Numbers outside the layer, negative ones included, pass through unchanged, which also keeps
    // the empty table from being indexed.
    auto map = [&](int v) { return v >= 0 && v < count ? remap[size_t(v)] : v; };
    for (auto const* list : {&horizontal, &vertical}) {
        pa.addInteger(int(list->size()));
        for (auto const& l : *list) {
            pa.addInteger(map(l.first));
            pa.addInteger(map(l.second));
        }
    }
    return true;
}

// Accepts only one-bit pictures with content; anything else returns false before a byte is
// written.
bool YkbWriter::packBitmap(ts::Packed& pa, ts::Shape const* shape, bool) const
{
    ts::Bitmap const& source = shape->picture;
    if (source.bpp != 1 || source.empty()) return false;
    uint32_t const w = source.width;
    uint32_t const h = source.height;
    // Rows are padded to whole 16-bit words: a width of 17 takes 4 bytes. Source rows may have
    // another stride, so only the shorter length is copied and the rest stays zero.
    uint32_t const r = (w + 15) / 16 * 2;
    std::vector<unsigned char> rows(size_t(r) * h, 0);
    uint32_t const copy = std::min(r, source.bytes);
    for (uint32_t i = 0; i < h; ++i) {
        // Stops at the first row that would run past the source data, leaving the remaining rows
        // zero. The 64-bit product keeps the check from overflowing.
        if (uint64_t(i) * source.bytes + copy > source.size) break;
        // Reverses the row order: source row 0 lands in the last output row.
        std::memcpy(&rows[size_t(h - 1 - i) * r], source.data + size_t(i) * source.bytes, copy);
    }
    // The picture's place is given by two opposite corners, (0, 0) and (w, h), taken through the
    // shape's matrix.
    ts::Point const a = ts::Point(0, 0).transformed(shape->matrix);
    ts::Point const b = ts::Point(w, h).transformed(shape->matrix);
    pa.addInteger(truncated(a.x));
    pa.addInteger(truncated(a.y));
    pa.addInteger(truncated(b.x));
    pa.addInteger(truncated(b.y));
    std::vector<unsigned char> const packed = PackedImage::pack(rows.data(), rows.size());
    pa.addInteger(int(w));
    pa.addInteger(int(h));
    pa.addInteger(int(packed.size()));
    pa.addBlock(packed.data(), int(packed.size()));
    return true;
}

// Writes the class, the anchors, the carets and the class list, each list after its count. A null
// layer still writes an anchor count of 0, so the fields that follow keep their place.
bool YkbWriter::packGlyphOtData(ts::Packed& pa, ts::Glyph const* glyph, ts::Layer const* layer) const
{
    pa.addInteger(glyph->otGlyphClass);
    pa.addInteger(layer ? int(layer->anchors.size()) : 0);
    if (layer)
        for (ts::Anchor const& a : layer->anchors) {
            pa.addString(a.name);
            pa.addInteger(truncated(a.x.value));
            pa.addInteger(a.x.link);
            pa.addInteger(truncated(a.y.value));
            pa.addInteger(a.y.link);
        }
    pa.addInteger(int(glyph->carets.size()));
    for (ts::Caret const& c : glyph->carets) {
        pa.addInteger(truncated(c.value.value));
        pa.addInteger(c.value.link);
    }
    // The class list holds 16-bit values; entries that are no number have no place in the record.
    std::vector<int> values;
    for (std::string const& s : glyph->otClasses) {
        char* end = nullptr;
        long const v = std::strtol(s.c_str(), &end, 10);
        // The whole string has to be read, so "12a" is dropped. The empty test is needed because
        // strtol then stops at the terminator and would pass as 0. Values wrap to 16 bits: "-1"
        // becomes 65535.
        if (!s.empty() && end && *end == 0) values.push_back(int(uint16_t(v)));
    }
    pa.addInteger(int(values.size()));
    for (int v : values) pa.addInteger(v);
    return true;
}

// Carries no names or positions; the entries follow the same layer order as the anchors in
// packGlyphOtData, so they pair up by index. The layer must not be null.
bool YkbWriter::packAnchors(ts::Packed& pa, ts::Layer const* layer) const
{
    pa.addInteger(int(layer->anchors.size()));
    for (ts::Anchor const& a : layer->anchors) {
        pa.addInteger(int(a.mark));
        pa.addInteger(int(a.data));
    }
    return true;
}

// Red sits in the lowest byte, then green, then blue: (1, 0.5, 0) gives 255 + 128 * 256 = 33023. A
// fully transparent colour gives -1, and any other alpha is ignored.
int YkbWriter::color2COLORREF(ts::Guide const& guide)
{
    ts::Color const& c = guide.color;
    if (c.a == 0) return -1;
    auto component = [](double v) { return v < 0 ? 0 : v > 1 ? 255 : rounded(v * 255); };
    return component(c.r) + component(c.g) * 256 + component(c.b) * 65536;
}

// Writes the horizontal guides, then the vertical ones. Numbers start at 1 within each direction,
// which leaves 0 free to end each run.
bool YkbWriter::packGuideNames(ts::Packed& pa, ts::Layer const* layer) const
{
    for (bool horizontal : {true, false}) {
        int index = 0;
        for (ts::Guide const& g : layer->guides) {
            if (guideHorizontal(g) != horizontal) continue;
            pa.addInteger(++index);
            pa.addInteger(color2COLORREF(g));
            pa.addString(g.name);
        }
        pa.addInteger(0);
    }
    return true;
}

// Weights become fixed point with eight decimals, 0.25 as 25000000. The product must fit an int,
// so a weight has to stay below about 21.47.
bool YkbWriter::packWeightVector(ts::Packed& pa, std::vector<double> const& weights)
{
    pa.addInteger(int(weights.size()));
    for (double w : weights) pa.addInteger(int(w * 100000000));
    return true;
}

// Writes the glyph as tagged sections closed by 15; optional ones are left out altogether, tag
// included. A null glyph returns false, while a null layer gives an empty outline and no hints or
// guides.
bool YkbWriter::packGlyph(ts::Packed& pa, ts::Glyph const* glyph, ts::Layer const* layer) const
{
    if (!glyph) return false;
    for (unsigned char b : {1, 9, 7, 1}) pa.addByte(b);
    pa.addByte(1);
    pa.addString(glyph->name);
    pa.addByte(8);
    packContours(pa, glyph, layer);
    pa.addByte(2);
    packMetrics(pa, glyph);
    // Links sit in the same list, so a layer that holds nothing but links still gets this section,
    // with both stem counts 0.
    if (layer && !layer->hints.empty()) {
        pa.addByte(3);
        packHints(pa, layer);
    }
    if (layer && !layer->guides.empty()) {
        pa.addByte(4);
        packGuides(pa, layer);
    }
    if (!glyph->components.empty()) {
        // Components whose glyph is not found are dropped before the count is written, so the
        // count matches the entries that follow.
        std::vector<std::pair<int, ts::Component const*>> kept;
        for (ts::Component const& c : glyph->components) {
            int const i = getGlyphIndexByName(c.name);
            if (i >= 0) kept.emplace_back(i, &c);
        }
        pa.addByte(5);
        pa.addInteger(int(kept.size()));
        for (auto const& k : kept) {
            pa.addInteger(k.first);
            pa.addInteger(truncated(k.second->matrix.xOffset));
            pa.addInteger(truncated(k.second->matrix.yOffset));
            // Offsets lose their fraction, but the scales are kept as doubles, since truncating
            // 0.5 would leave 0.
            pa.addDouble(k.second->matrix.xScale);
            pa.addDouble(k.second->matrix.yScale);
        }
    }
    // Pair values are keyed by name id, so the glyph's name is turned into its id here, and each
    // partner id goes back through its name to a glyph index.
    auto row = flatKerning_.find(otl::_names.id(glyph->name));
    if (row != flatKerning_.end() && !row->second.empty()) {
        std::vector<std::pair<int, float>> kept;
        for (auto const& p : row->second) {
            int const i = getGlyphIndexByName(otl::_names.name(p.first));
            if (i >= 0) kept.emplace_back(i, p.second);
        }
        pa.addByte(6);
        pa.addInteger(int(kept.size()));
        for (auto const& k : kept) {
            pa.addInteger(k.first);
            pa.addInteger(truncated(k.second));
        }
    }
    if (ts::TrueTypeData const* tt = glyph->ttData()) {
        pa.addByte(9);
        packTTData(pa, tt);
    }
    if (layer && !layer->tthData.empty()) {
        pa.addByte(10);
        pa.addInteger(int(layer->tthData.size()));
        pa.addBlock(reinterpret_cast<unsigned char const*>(layer->tthData.data()), int(layer->tthData.size()));
    }
    pa.addByte(15);
    return true;
}

} // namespace ykb
