// Decoding of packed glyph records: outlines, metrics, hints, guides, components, pair values and
// TrueType data, for one master or for every master.
#include "tessaron/ykb/ImportYkb.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/ykb/Records.h"

#include <algorithm>
#include <cmath>

namespace ykb {

namespace {

// Decodes one packed glyph, either for a selected master (unpackGlyph) or for the whole set
// (unpackGlyphMM). Both check a four-byte signature, then read key bytes and hand each record to
// its decoder until an unlisted key ends the glyph. The outline record sets the master count,
// which the metrics, hint, guide, component and pair records use to know how many values to read.
// Hint programs number nodes as the file does, so they need the outline in place before
// _recount_index can translate them. Values of masters that are not wanted are still read, to keep
// the reader in step.
bool signatureOk(unsigned char const (&b)[4]) { return b[0] == 1 && b[1] == 9 && b[2] == 7 && b[3] == 1; }

// Negative numbers are folded: -1 becomes 0 and -3 becomes 2. The 64-bit step keeps the lowest int
// from overflowing; it becomes 2147483647.
int fromFileIndex(int n) { return n < 0 ? int(-int64_t(n) - 1) : n; }

std::string readName(PackedIn& pa)
{
    int const n = pa.integer();
    std::string name;
    bool ended = false;
    for (int i = 0; i < n && !pa.past(); ++i) {
        unsigned char const c = pa.byte();
        if (c == 0) ended = true;
        // Bytes after a zero byte or beyond 255 characters are dropped but still consumed, so the
        // next byte read is a key.
        if (!ended && name.size() < 255) name += char(c);
    }
    return name;
}

void appendCommandNodes(ts::Contour& c, int command, bool smooth, ts::Point const* points, bool smoothControls)
{
    switch (command) {
    case 0: c.nodes.emplace_back(ts::Node::Move, points[0], smooth); break;
    case 1: c.nodes.emplace_back(ts::Node::On, points[0], smooth); break;
    case 4: c.nodes.emplace_back(ts::Node::Off, points[0], smooth); break;
    case 3:
        // The file gives a curve's end point first and then its two controls, while the contour
        // wants the controls before the end point.
        c.nodes.emplace_back(ts::Node::Curve, points[1], smoothControls && smooth);
        c.nodes.emplace_back(ts::Node::Curve, points[2], smoothControls && smooth);
        c.nodes.emplace_back(ts::Node::On, points[0], smooth);
        break;
    default: break;
    }
}

// The command decides how many points follow, so the outline readers give up on another value
// instead of guessing.
bool validCommand(int command) { return command == 0 || command == 1 || command == 3 || command == 4; }

} // namespace

void ImportYkb::placeMasterShapes(ts::TessaronData& data, std::vector<ts::Shape>& shapes)
{
    if (shapes.empty()) return;
    // Shape k goes to layer k, so both lists must be in master order. The shapes are moved out,
    // and the caller's list is left with empty ones.
    if (shapes.size() == data.layers.size()) {
        auto layer = data.layers.begin();
        for (ts::Shape& s : shapes) (layer++)->shapes.push_back(std::move(s));
        return;
    }
    // Counts that disagree: the layers are rebuilt from the shapes.
    data.layers.clear();
    for (ts::Shape& s : shapes) {
        data.layers.emplace_back();
        data.layers.back().shapes.push_back(std::move(s));
    }
}

bool YkbKerningPair::has_value() const
{
    // Per-master values decide when there are some, and value is then ignored: values of 0 and 5
    // count as kerning although value, the first of them, is 0.
    if (values.empty()) return value != 0;
    return std::any_of(values.begin(), values.end(), [](double v) { return v != 0; });
}

std::vector<ts::Layer*> ImportYkb::masterLayers(ts::Glyph& glyph)
{
    std::vector<ts::Layer*> out;
    ts::TessaronData* data = glyph.tsData();
    if (!data) return out;
    // Unnamed layers stand for the masters, and a layer's position in the result is used as its
    // master number.
    for (ts::Layer& l : data->layers)
        if (l.name.empty()) out.push_back(&l);
    return out;
}

bool ImportYkb::unpackContour(PackedIn& pa, ts::Shape& shape, unsigned& masters, unsigned selected)
{
    int const m = pa.integer();
    if (m < 0 || unsigned(m) > kMaxMasters) return false;
    masters = unsigned(m);
    pa.integer(); // size value
    int const n = pa.integer();
    // A selection beyond the last master falls back to the last: selected 3 of 2 masters reads
    // master 1.
    unsigned const effective = m == 0 ? 0 : std::min(selected, unsigned(m) - 1);
    ts::Point run;
    for (int i = 0; i < n; ++i) {
        if (pa.past() || pa.atEnd()) return false;
        // The low four bits are the command, 16 marks a smooth node and 0x80 on a move marks an
        // open contour. 0x13 is a smooth curve.
        unsigned char const b = pa.byte();
        int const command = b & 15;
        bool const smooth = (b & 16) != 0;
        if (!validCommand(command)) return false;
        if (command == 0) {
            shape.contours.emplace_back();
            shape.contours.back().open = (b & 0x80) != 0;
        }
        int const count = command == 3 ? 3 : 1;
        ts::Point points[3];
        for (int p = 0; p < count; ++p)
            for (int k = 0; k < m; ++k) {
                int const dx = pa.integer();
                int const dy = pa.integer();
                if (unsigned(k) == effective) {
                    // Coordinates are steps from the previous point in file order, and the sum
                    // runs on across contours. From (100, 0), a curve with steps (50, 50), (-40,
                    // -50), (20, 0) has its end at (150, 50) and its controls at (110, 0) and
                    // (130, 0).
                    run = run + ts::Point(dx, dy);
                    points[p] = run;
                }
            }
        // A drawing command before the first move has no contour to go to.
        if (shape.contours.empty()) return false;
        appendCommandNodes(shape.contours.back(), command, smooth, points, true);
    }
    for (ts::Contour& c : shape.contours) c.checkClosepath(true);
    return !pa.past();
}

// Removes the closing node of the last contour when it repeats the first node. It acts on the
// whole set of masters or on none, because their contours must keep the same number of nodes.
void ImportYkb::_check_close(std::vector<ts::Shape>& shapes)
{
    if (shapes.empty()) return;
    for (ts::Shape const& s : shapes)
        if (s.contours.empty()) return;
    for (ts::Shape const& s : shapes) {
        ts::Contour const& c = s.contours.back();
        if (c.open || c.nodes.size() <= 2 || !c.nodes.back().isOn()) return;
        ts::Point const d = c.nodes.back().point - c.nodes.front().point;
        // The squared distance is compared, so a gap of one unit in a single master is enough to
        // keep the node everywhere.
        if (d.x * d.x + d.y * d.y >= 0.1) return;
    }
    for (ts::Shape& s : shapes) s.contours.back().nodes.pop_back();
}

bool ImportYkb::unpackContourMM(PackedIn& pa, std::vector<ts::Shape>& shapes, unsigned& masters)
{
    int const m = pa.integer();
    if (m < 0 || unsigned(m) > kMaxMasters) return false;
    masters = unsigned(m);
    shapes.clear();
    pa.integer();
    int const n = pa.integer();
    std::vector<ts::Point> run(static_cast<size_t>(m));
    // Three slots per master: point p of master k is at k * 3 + p, so point 2 of master 1 is in
    // slot 5. appendCommandNodes then gets a pointer to its master's three.
    std::vector<ts::Point> points(static_cast<size_t>(m) * 3);
    for (int i = 0; i < n; ++i) {
        if (pa.past() || pa.atEnd()) return false;
        unsigned char const b = pa.byte();
        int const command = b & 15;
        bool const smooth = (b & 16) != 0;
        if (!validCommand(command)) return false;
        if (command == 0) {
            bool const open = (b & 0x80) != 0;
            if (!shapes.empty()) {
                // _check_close looks at the last contour, so it must run before the new one is
                // added; the final contour gets its turn after the loop.
                _check_close(shapes);
                for (ts::Shape& s : shapes) {
                    s.contours.emplace_back();
                    s.contours.back().open = open;
                }
            } else {
                shapes.resize(size_t(m));
                for (ts::Shape& s : shapes) {
                    s.contours.emplace_back();
                    s.contours.back().open = open;
                }
            }
        }
        int const count = command == 3 ? 3 : 1;
        for (int p = 0; p < count; ++p)
            for (int k = 0; k < m; ++k) {
                int const dx = pa.integer();
                int const dy = pa.integer();
                run[size_t(k)] = run[size_t(k)] + ts::Point(dx, dy);
                points[size_t(k) * 3 + size_t(p)] = run[size_t(k)];
            }
        // Shapes are created by the first move, so a drawing command ahead of it fails here.
        if (shapes.size() != size_t(m)) return false;
        // Unlike unpackContour, this passes false for the controls, so curve control nodes are not
        // marked smooth.
        for (int k = 0; k < m; ++k)
            appendCommandNodes(shapes[size_t(k)].contours.back(), command, smooth, &points[size_t(k) * 3], false);
    }
    _check_close(shapes);
    return !pa.past();
}

bool ImportYkb::unpackMetrics(PackedIn& pa, ts::Glyph& glyph, unsigned masters, unsigned selected)
{
    // One width and height per master; the selected pair goes to the glyph itself, with negative
    // values raised to 0.
    for (unsigned i = 0; i < masters; ++i) {
        int const w = pa.integer();
        int const h = pa.integer();
        if (i == selected) {
            glyph.advanceWidth = std::max(0, w);
            glyph.advanceHeight = std::max(0, h);
        }
    }
    return !pa.past();
}

bool ImportYkb::unpackMetricsMM(PackedIn& pa, ts::Glyph& glyph, unsigned masters)
{
    // Layers are added up to the master count and none are removed, so the iterator below has a
    // layer for each master.
    ts::TessaronData* data = glyph.tsDataCreate();
    while (data->layers.size() < masters) data->layers.emplace_back();
    auto layer = data->layers.begin();
    for (unsigned i = 0; i < masters; ++i, ++layer) {
        layer->advanceWidth = std::max(0, pa.integer());
        layer->hasAdvanceWidth = true;
        layer->advanceHeight = std::max(0, pa.integer());
        layer->hasAdvanceHeight = true;
    }
    return !pa.past();
}

bool ImportYkb::unpackHints(PackedIn& pa, ts::Layer& layer, unsigned masters, unsigned selected)
{
    for (bool horizontal : {true, false}) {
        int const count = pa.integer();
        // A count over the limit ends the record early but not as an error, and hints read before
        // it stay.
        if (count > kMaxHints) return true;
        for (int i = 0; i < count && !pa.past(); ++i)
            for (unsigned k = 0; k < masters; ++k) {
                int const position = pa.integer();
                int const width = pa.integer();
                if (k != selected) continue;
                ts::Hint h;
                h.v = position;
                h.dv = width;
                h.horizontal = horizontal;
                layer.hints.push_back(h);
            }
    }
    int const r = pa.integer();
    if (r < 1 || r > kMaxHints) return true;
    for (int i = 0; i < r && !pa.past(); ++i) {
        int const code = pa.byte();
        int index = fromFileIndex(pa.integer());
        // For code 3 the index is a node number in the file's counting, so it is translated
        // against this layer's shapes. They must have been read by now, or the result is 0.
        if (code == 3) index = _recount_index(layer, index);
        layer.hintsProgram.emplace_back(code, index);
    }
    return true;
}

bool ImportYkb::unpackHintsMM(PackedIn& pa, std::vector<ts::Layer*> const& layers, unsigned masters)
{
    for (bool horizontal : {true, false}) {
        int const count = pa.integer();
        if (count > kMaxHints) return true;
        for (int i = 0; i < count && !pa.past(); ++i)
            for (size_t k = 0; k < masters; ++k) {
                int const position = pa.integer();
                int const width = pa.integer();
                // Masters without a layer still have their values read, then dropped.
                if (k >= layers.size()) continue;
                ts::Hint h;
                h.v = position;
                h.dv = width;
                h.horizontal = horizontal;
                layers[k]->hints.push_back(h);
            }
    }
    int const r = pa.integer();
    if (r < 1 || r > kMaxHints) return true;
    for (int i = 0; i < r && !pa.past(); ++i) {
        int const code = pa.byte();
        int index = fromFileIndex(pa.integer());
        // The index is worked out on the first layer and shared, which relies on the masters
        // having the same node structure.
        if (code == 3 && !layers.empty()) index = _recount_index(*layers.front(), index);
        for (ts::Layer* l : layers) l->hintsProgram.emplace_back(code, index);
    }
    return true;
}

bool ImportYkb::unpackGuides(PackedIn& pa, ts::Layer& layer, unsigned masters, unsigned selected)
{
    for (bool horizontal : {true, false}) {
        int const count = pa.integer();
        // An empty horizontal group goes on to the vertical one, while an empty vertical group
        // ends the record.
        if (count > kMaxHints || (!horizontal && count < 1)) return true;
        for (int i = 0; i < count && !pa.past(); ++i)
            for (unsigned k = 0; k < masters; ++k) {
                double const p = pa.integer();
                double const a = pa.integer();
                if (k != selected) continue;
                ts::Guide g;
                if (horizontal) {
                    g.p0 = ts::Point(0, p);
                    // The second value is the slope in ten-thousandths, applied over a run of 100
                    // units. Position 500 with 2500 gives a guide from (0, 500) to (100, 525);
                    // 10000 would be 45 degrees.
                    g.p1 = ts::Point(100, p + a / 100);
                } else {
                    g.p0 = ts::Point(p, 0);
                    g.p1 = ts::Point(p + a / 100, 100);
                }
                layer.guides.push_back(g);
            }
    }
    return true;
}

bool ImportYkb::unpackGuidesMM(PackedIn& pa, std::vector<ts::Layer*> const& layers, unsigned masters)
{
    for (bool horizontal : {true, false}) {
        int const count = pa.integer();
        if (count > kMaxHints || (!horizontal && count < 1)) return true;
        for (int i = 0; i < count && !pa.past(); ++i)
            for (size_t k = 0; k < masters; ++k) {
                double const p = pa.integer();
                double const a = pa.integer();
                if (k >= layers.size()) continue;
                ts::Guide g;
                // Same geometry as in unpackGuides, with the two axes exchanged for vertical
                // guides.
                g.p0 = horizontal ? ts::Point(0, p) : ts::Point(p, 0);
                g.p1 = horizontal ? ts::Point(100, p + a / 100) : ts::Point(p + a / 100, 100);
                layers[k]->guides.push_back(g);
            }
    }
    return true;
}

bool ImportYkb::unpackTTData(PackedIn& pa, ts::TrueTypeData* data)
{
    // Runs until a key that is not listed here, which is consumed, or until the data ends. Parts
    // may be absent, and their fields then stay untouched.
    while (!pa.atEnd()) {
        int const key = pa.byte();
        if (key == 41) {
            data->advanceWidth = uint16_t(pa.integer());
            data->leftSideBearing = int16_t(pa.integer());
            data->advanceHeight = uint16_t(pa.integer());
            data->topSideBearing = int16_t(pa.integer());
            data->yPels = uint8_t(pa.integer());
            data->xMin = int16_t(pa.integer());
            data->yMin = int16_t(pa.integer());
            data->xMax = int16_t(pa.integer());
            data->yMax = int16_t(pa.integer());
        } else if (key == 42) {
            // Every end point and point takes at least one byte, so counts beyond the rest are broken.
            int const e = pa.integer();
            if (e > 0) {
                if (e > pa.room()) return true;
                data->endpoint.resize(size_t(e));
                for (uint16_t& v : data->endpoint) v = uint16_t(pa.integer());
            }
            int const p = pa.integer();
            if (p > 0) {
                // A point needs two integers and a flag byte, so at least three bytes; the product
                // is 64-bit so that a huge count cannot wrap past the test.
                if (int64_t(p) * 3 > pa.room()) return true;
                data->points.resize(size_t(p));
                int16_t x = 0;
                int16_t y = 0;
                for (ts::TrueTypePoint& point : data->points) {
                    // Points are stored as steps from the one before, starting at 0: x steps of 10
                    // and -3 give 10 and 7. Sums are cut to 16 bits.
                    x = int16_t(x + pa.integer());
                    y = int16_t(y + pa.integer());
                    point.x = x;
                    point.y = y;
                    point.flags = pa.byte();
                }
            }
        } else if (key == 43) {
            int const n = pa.integer();
            if (n >= 1) {
                if (n > pa.room()) return true;
                data->instructions.resize(size_t(n));
                pa.block(reinterpret_cast<unsigned char*>(data->instructions.data()), n);
            }
        } else if (key == 44) {
            // The mask limits the count to 255, so the highest index written is 254.
            int const n = pa.integer() & 255;
            for (int i = 0; i < n; ++i) data->hdmx[i] = pa.byte();
        } else {
            return true;
        }
    }
    return true;
}

// Decodes for one master: outline, hints, guides and tthData go to the body layer, while metrics
// and components go to the glyph. The masters argument is the count until an outline record
// replaces it.
bool ImportYkb::unpackGlyph(PackedIn& pa, ts::Glyph& glyph, std::vector<YkbKerningPair>& pairs, unsigned& masters,
                            unsigned selected)
{
    unsigned char sig[4];
    pa.block(sig, 4);
    if (pa.past() || !signatureOk(sig)) return false;
    ts::TessaronData* data = glyph.tsDataCreate();
    ts::Layer* body = data->bodyLayerStrict();
    for (;;) {
        int const key = pa.byte();
        switch (key) {
        case 1: glyph.setName(readName(pa)); break;
        case 2: unpackMetrics(pa, glyph, masters, selected); break;
        case 3: unpackHints(pa, *body, masters, selected); break;
        case 4: unpackGuides(pa, *body, masters, selected); break;
        case 5: {
            int const count = pa.integer();
            for (int i = 0; i < count && !pa.past(); ++i) {
                ts::Component c;
                // The file refers to a component by number; its decimal text is used as the name,
                // so 37 becomes "37".
                c.name = std::to_string(pa.integer());
                for (unsigned k = 0; k < masters; ++k) {
                    int const dx = pa.integer();
                    int const dy = pa.integer();
                    double const sx = pa.real();
                    double const sy = pa.real();
                    // The record holds a scale and an offset, so the two cross terms are 0.
                    if (k == selected) c.matrix = ts::Matrix(sx, 0, 0, sy, dx, dy);
                }
                glyph.components.push_back(c);
            }
            break;
        }
        case 6: {
            int const count = pa.integer();
            for (int i = 0; i < count && !pa.past(); ++i) {
                int const right = pa.integer();
                for (unsigned k = 0; k < masters; ++k) {
                    int const v = pa.integer();
                    // A zero for the selected master makes no pair. With values 0 and -40,
                    // selecting master 1 stores -40 and selecting master 0 stores nothing.
                    if (k == selected && v != 0) {
                        YkbKerningPair pair;
                        pair.left = uint32_t(glyph.index);
                        pair.right = uint32_t(right);
                        pair.value = v;
                        pairs.push_back(pair);
                    }
                }
            }
            break;
        }
        case 8: {
            ts::Shape shape;
            if (!unpackContour(pa, shape, masters, selected)) return false;
            if (!shape.contours.empty()) body->shapes.push_back(std::move(shape));
            break;
        }
        case 9: unpackTTData(pa, glyph.ttDataCreate()); break;
        case 10: {
            int const n = pa.integer();
            if (n < 0) return !pa.atEnd();
            // Checked before the buffer is sized, so a broken length cannot ask for more than the
            // data holds.
            if (n > pa.room()) return false;
            body->tthData.assign(size_t(n), 0);
            pa.block(reinterpret_cast<unsigned char*>(body->tthData.data()), n);
            break;
        }
        // A key that is not listed ends the glyph, and it succeeds if the reader has not gone past
        // the end.
        default: return !pa.past();
        }
        // Data that stops right after a record lacks the ending key, so the glyph counts as cut
        // short.
        if (pa.atEnd()) return false;
    }
}

// Same record loop as unpackGlyph, but values go to the master layers. Components, hints and
// guides need those layers to exist, so metrics or an outline must have made them first.
bool ImportYkb::unpackGlyphMM(PackedIn& pa, ts::Glyph& glyph, std::vector<YkbKerningPair>& pairs, unsigned& masters)
{
    unsigned char sig[4];
    pa.block(sig, 4);
    if (pa.past() || !signatureOk(sig)) return false;
    ts::TessaronData* data = glyph.tsDataCreate();
    for (;;) {
        int const key = pa.byte();
        switch (key) {
        case 1: glyph.setName(readName(pa)); break;
        case 2: unpackMetricsMM(pa, glyph, masters); break;
        case 3: unpackHintsMM(pa, masterLayers(glyph), masters); break;
        case 4: unpackGuidesMM(pa, masterLayers(glyph), masters); break;
        case 5: {
            std::vector<ts::Layer*> const layers = masterLayers(glyph);
            int const count = pa.integer();
            for (int i = 0; i < count && !pa.past(); ++i) {
                std::string const name = std::to_string(pa.integer());
                // Reads one placement per unnamed layer, not per counted master, so the two
                // numbers must agree for the reader to stay in step.
                for (ts::Layer* l : layers) {
                    int const dx = pa.integer();
                    int const dy = pa.integer();
                    double const sx = pa.real();
                    double const sy = pa.real();
                    l->components.emplace_back(name, ts::Matrix(sx, 0, 0, sy, dx, dy));
                }
            }
            break;
        }
        case 6: {
            int const count = pa.integer();
            for (int i = 0; i < count && !pa.past(); ++i) {
                YkbKerningPair pair;
                pair.left = uint32_t(glyph.index);
                pair.right = uint32_t(pa.integer());
                // Pairs are stored even when their values are all zero; has_value tells these
                // apart. The single value mirrors the first master.
                for (unsigned k = 0; k < masters; ++k) pair.values.push_back(pa.integer());
                pair.value = pair.values.empty() ? 0 : pair.values.front();
                pairs.push_back(pair);
            }
            break;
        }
        case 8: {
            std::vector<ts::Shape> shapes;
            if (!unpackContourMM(pa, shapes, masters)) return false;
            placeMasterShapes(*data, shapes);
            break;
        }
        case 9: unpackTTData(pa, glyph.ttDataCreate()); break;
        case 10: {
            int const n = pa.integer();
            if (n < 0) return !pa.atEnd();
            if (n > pa.room()) return false;
            std::vector<char> bytes(static_cast<size_t>(n));
            pa.block(reinterpret_cast<unsigned char*>(bytes.data()), n);
            // The block occurs once in the file and is copied to the layers present at this point.
            for (ts::Layer& l : data->layers) l.tthData = bytes;
            break;
        }
        default: return !pa.past();
        }
        if (pa.atEnd()) return false;
    }
}

// Turns node number c of the file into a node index in the layer. The file does not number curve
// controls but does number closing nodes; the result counts controls and leaves out closing nodes
// that repeat the first. In an open contour of on, control, control, on, number 1 becomes 3.
int ImportYkb::_recount_index(ts::Layer const& layer, int c)
{
    int base = 0;
    int dups = 0;
    int counted = 0;
    for (ts::Shape const& s : layer.shapes)
        for (ts::Contour const& contour : s.contours) {
            // The tolerance absorbs rounding only; the closing node must lie on the first one.
            bool const dup = !contour.open && !contour.nodes.empty() && contour.nodes.back().isOn() &&
                             std::fabs(contour.nodes.back().point.x - contour.nodes.front().point.x) < 0.00001 &&
                             std::fabs(contour.nodes.back().point.y - contour.nodes.front().point.y) < 0.00001;
            int k = 0;
            int const last = contour.count() - 1;
            for (ts::Node const& n : contour.nodes) {
                if (!n.isCubic()) {
                    // A repeated closing node maps to its contour's first node. If the first
                    // contour has five line nodes and the last repeats the first, number 4 gives
                    // 0, and number 5, the next contour's first node, gives 5 + 0 - 1 = 4.
                    if (counted == c) return (dup && k == last) ? base - dups : base + k - dups;
                    ++counted;
                }
                ++k;
            }
            // A closed contour ending in a curve has its closing point numbered in the file, though
            // the reader drops it as the duplicate of the first node: that number is the first node.
            if (!contour.open && !contour.nodes.empty() && contour.nodes.back().isCubic()) {
                if (counted == c) return base - dups;
                ++counted;
            }
            base += contour.count();
            // Counted after the contour is done, so the correction applies to the contours that
            // follow.
            if (dup) ++dups;
        }
    // A number beyond the last node, or a negative one, falls back to the first node.
    return 0;
}

} // namespace ykb
