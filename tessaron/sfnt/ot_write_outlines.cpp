// TrueType outline export: glyph outlines into TrueType records, decomposed where needed, with
// cubic curves converted to quadratic ones or kept as cubic points.
#include "tessaron/sfnt/ot_write.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/geometry/Tolerance.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Writer.h"

#include <algorithm>
#include <cmath>

namespace ot {

namespace {

// Rounding comes first and the clamp second, both before the cast, because casting a double
// outside the int16_t range is undefined. 40000.4 becomes 40000 and then 32767.
int16_t toInt16(double v)
{
    double r = ts::roundHalfAway(v);
    return static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, r)));
}

// One glyph's conversion may take this many flattening or test steps; more means a cycle.
constexpr int kMaxSteps = 21;

} // namespace

ExportSplines::ExportSplines(ts::TrueTypeData* target, double exportTolerance) : ts::ToSpline(0), record(target)
{
    round = true;
    // Zero and negative tolerances end up at 0.1 as well.
    tolerance = exportTolerance <= 0.1 ? 0.1 : exportTolerance;
}

void ExportSplines::yield(ts::Point const& p, bool onCurve, bool cubic)
{
    // The unrounded position is kept, so the next cubic starts from the exact point. For off-curve
    // points last stays as it was, and node sets it itself.
    if (onCurve) last = p;
    ts::TrueTypePoint tp;
    tp.x = toInt16(p.x);
    tp.y = toInt16(p.y);
    tp.flags = onCurve ? ts::TrueTypePoint::onCurve : (cubic ? ts::TrueTypePoint::cubic : 0);
    record->xMin = std::min(record->xMin, tp.x);
    record->yMin = std::min(record->yMin, tp.y);
    record->xMax = std::max(record->xMax, tp.x);
    record->yMax = std::max(record->yMax, tp.y);
    // Must run before push_back, while the size is still the index the new point will get. A
    // repeated name keeps the later index.
    if (!name.empty()) record->pointsMap[name] = static_cast<int>(record->points.size());
    record->points.push_back(tp);
}

void ExportSplines::yieldMM(std::vector<ts::Point> const& points, bool onCurve, bool cubic)
{
    // A master number with no entry in points writes nothing; a negative one turns into a huge
    // size_t and fails the same test.
    if (size_t(master) < points.size()) yield(points[size_t(master)], onCurve, cubic);
}

void ExportSplines::node(ts::Node const& n, ts::Matrix const& m)
{
    ts::Point const p = n.point.transformed(m);
    if (!started_ && n.kind == ts::Node::Off) {
        // A closed contour of off-curve points only starts at its first control point.
        started_ = true;
        pendingCount = 0;
        name = n.name;
        // yield leaves last alone for an off-curve point, so it is set by hand here.
        first = last = p;
        yield(p, false, false);
        return;
    }
    if (n.kind == ts::Node::Move || !started_) {
        started_ = true;
        pendingCount = 0;
        name = n.name;
        first = p;
        yield(p, true, false);
        return;
    }
    switch (n.kind) {
    case ts::Node::On:
        // Two waiting controls and this point make a cubic that starts at last. With fewer, the
        // point is written plainly and a single waiting control is dropped.
        if (pendingCount == 2) {
            // go runs with an empty name so that points made by the conversion do not take this
            // node's name. Afterwards the name is mapped to the last point in the record.
            name.clear();
            end = p;
            go(ts::Curve(last, pending[0], pending[1], p));
            if (!n.name.empty()) record->pointsMap[n.name] = static_cast<int>(record->points.size()) - 1;
        } else {
            name = n.name;
            yield(p, true, false);
        }
        pendingCount = 0;
        break;
    case ts::Node::Off:
        name = n.name;
        yield(p, false, false);
        last = p;
        pendingCount = 0;
        break;
    case ts::Node::Curve:
        // Cubic points go straight into the record and pendingCount stays 0, so the On node that
        // follows takes the plain branch.
        if (keepCubic) {
            name = n.name;
            yield(p, false, true);
            last = p;
        } else {
            // Holds two controls at most: a third overwrites the second, so A, B, C leaves A and C
            // with the count still at 2.
            pending[std::min(pendingCount, 1)] = p;
            pendingCount = std::min(pendingCount + 1, 2);
        }
        break;
    default:
        break;
    }
}

void ExportSplines::finish()
{
    // Two controls left over at the end belong to the curve that leads back to the start of the
    // contour.
    if (pendingCount == 2) {
        name.clear();
        end = first;
        go(ts::Curve(last, pending[0], pending[1], first));
    }
    // appendShape sends the contours of a shape through one ExportSplines, so the state must be
    // cleared for the next contour.
    pendingCount = 0;
    started_ = false;
}

ts::Layer* Writer::getBlackLayer(ts::TessaronData* data)
{
    if (!data) return nullptr;
    bool const colour = options_.colorFormats[0] || options_.colorFormats[1] || options_.colorFormats[2] ||
                        options_.colorFormats[3];
    return data->blackLayer(colour);
}

ts::Layer const* Writer::getBlackLayer(ts::TessaronData const* data) const
{
    // blackLayer only chooses among the layers; it changes nothing.
    return const_cast<Writer*>(this)->getBlackLayer(const_cast<ts::TessaronData*>(data));
}

bool Writer::mustDecompose(ts::Glyph const* glyph)
{
    if (!glyph || glyph->components.empty()) return false;
    if (options_.composites == 4) return true;
    // A TrueType glyph record holds either contours or components, so a glyph that has both must
    // be turned into contours.
    if (glyph->tsData() && glyph->tsData()->hasBody(true)) return true;
    if (steps_++ >= kMaxSteps) throw Exception(29);
    ts::GlyphsR const set(&glyphsByName_);
    for (ts::Component const& c : glyph->components) {
        ts::Glyph const* base = ts::Glyph::findGlyph(set, c.name);
        if (!base) continue;
        ts::Matrix const& m = c.matrix;
        // Subtracting the two images cancels the offset and leaves the effect of the scale.
        // Scaling both axes by 0.002 gives 0.000008, which is under the limit, so a component
        // shrunk to almost nothing forces decomposition.
        ts::Point const a = ts::Point(0, 0).transformed(m);
        ts::Point const b = ts::Point(1, 1).transformed(m);
        double const dx = b.x - a.x, dy = b.y - a.y;
        if (dx * dx + dy * dy <= 1e-5) return true;
        // Mode 3 keeps components that are only shifted; a scale, slant or rotation forces
        // decomposition.
        if (options_.composites == 3 && (m.xScale != 1 || m.xyScale != 0 || m.yxScale != 0 || m.yScale != 1))
            return true;
        // One nested base that needs decomposition decides it for the whole glyph.
        if (mustDecompose(base)) return true;
    }
    return false;
}

void Writer::generateTtData(ts::Glyph* glyph, bool decompose)
{
    ts::TrueTypeData* tt = glyph->ttDataCreate();
    // The record may hold an earlier result and the code below only appends points, so the lists
    // have to start empty.
    tt->points.clear();
    tt->endpoint.clear();
    tt->instructions.clear();
    tt->pointsMap.clear();
    tt->state = ts::TrueTypeData::sEmpty;
    double const width = std::max(0.0, glyph->layerAdvanceWidth(std::string()));
    tt->advanceWidth = static_cast<uint16_t>(std::min(65535.0, ts::roundHalfAway(width)));
    // Direction is judged per glyph: the first shape with a measurable area sets the reference
    // that appendShape uses for the rest.
    orientationSet_ = false;
    orientationCcw_ = false;
    if (tt->yPels == 1 && !tt->hdmx.empty())
        tt->yPels = static_cast<uint8_t>(std::min(255, std::max(0, tt->hdmx.rbegin()->first + 1)));

    if (glyph->components.empty() || decompose) {
        // The box starts inside out, so the first point written sets both ends. If no point comes,
        // xMin is still 32767 and the box is zeroed further down.
        tt->xMin = tt->yMin = 32767;
        tt->xMax = tt->yMax = -32768;
        if (decompose) {
            // The count starts over for this glyph, since decompose adds to it on each call and
            // throws once the limit is reached.
            steps_ = 0;
            this->decompose(glyph, tt, ts::Matrix());
        } else if (ts::Layer* layer = getBlackLayer(glyph->tsData())) {
            for (ts::Shape const& s : layer->shapes) appendShape(s, glyph, tt, layer->matrix);
            tt->state = tt->points.empty() ? ts::TrueTypeData::sEmpty : ts::TrueTypeData::sValid;
        }
    } else {
        ts::Rect const box = glyph->boundingBox(ts::GlyphsR(&glyphsByName_), ts::Matrix(), true, false, true);
        if (box.empty) {
            tt->xMin = tt->yMin = tt->xMax = tt->yMax = 0;
        } else {
            // Rounds outwards so the box does not cut into the outline: -10.4 becomes -11 on the
            // left, and 200.2 becomes 201 on the right.
            tt->xMin = toInt16(std::floor(box.left));
            tt->yMin = toInt16(std::floor(box.bottom));
            tt->xMax = toInt16(std::ceil(box.right));
            tt->yMax = toInt16(std::ceil(box.top));
        }
    }
    if (tt->xMin == 32767) tt->xMin = tt->yMin = tt->xMax = tt->yMax = 0;
    // Has to follow the zeroing above, or a glyph without points would get 32767 as its bearing.
    tt->leftSideBearing = tt->xMin;
    double const h = glyph->layerAdvanceHeight(std::string());
    if (h != 0) {
        tt->topSideBearing = toInt16(h - tt->yMax);
        tt->advanceHeight = static_cast<uint16_t>(std::max(0.0, std::min(65535.0, ts::roundHalfAway(h - glyph->vsb()))));
    } else {
        tt->topSideBearing = 0;
        tt->advanceHeight = 0;
    }
}

void Writer::decompose(ts::Glyph* glyph, ts::TrueTypeData* record, ts::Matrix const& m)
{
    if (steps_++ >= kMaxSteps) throw Exception(29);
    // The inner matrix stands on the left at each level: shape, then layer, then component, then
    // whatever the caller passed in.
    if (ts::Layer* layer = getBlackLayer(glyph->tsData()))
        for (ts::Shape const& s : layer->shapes) appendShape(s, glyph, record, layer->matrix * m);
    ts::GlyphsR const set(&glyphsByName_);
    for (ts::Component const& c : glyph->components) {
        record->state = ts::TrueTypeData::sDecomposed;
        if (ts::Glyph* base = ts::Glyph::findGlyph(set, c.name)) decompose(base, record, c.matrix * m);
    }
}

void Writer::appendShape(ts::Shape const& shape, ts::Glyph*, ts::TrueTypeData* record, ts::Matrix const& m)
{
    // Pictures without contours would be traced by the tracing service, which export does not have yet.
    if (shape.contours.empty()) return;

    bool reverse = false;
    double const area = shape.area();
    // An area near zero gives no reliable direction, so such a shape is neither reversed nor used
    // as the reference.
    if (!options_.keepDirection && std::fabs(area) > 1e-5) {
        bool ccw = area > 0;
        // Mirroring turns the direction round: xScale -1 with yScale 1 gives a negative product
        // and flips the result.
        if (shape.matrix.xScale * shape.matrix.yScale < 0) ccw = !ccw;
        if (!orientationSet_) {
            orientationSet_ = true;
            orientationCcw_ = ccw;
        }
        bool const differs = ccw != orientationCcw_;
        // With correctDirection the two tests reduce to orientationCcw_, so measured shapes are
        // reversed together and keep their relative directions. Without it, only shapes that
        // differ from the first are reversed. For a counter-clockwise first shape and a clockwise
        // second, the option gives true and true; without it the results are false and true.
        reverse = (ccw && options_.correctDirection) != differs;
    }

    size_t nodes = 0;
    for (ts::Contour const& c : shape.contours) nodes += c.nodes.size() * (c.open ? 2 : 1);
    // Converted cubics add points; a few per curve is the common case.
    record->points.reserve(record->points.size() + nodes * 2);
    record->endpoint.reserve(record->endpoint.size() + shape.contours.size());

    ExportSplines out(record, options_.tolerance);
    out.keepCubic = options_.curveMode != 1;
    ts::Matrix const pm = shape.matrix * m;

    // Compares in final integer units, after the matrix, since two different positions can round
    // to the same point.
    auto rounded = [&](ts::Point const& p) {
        ts::Point q = p.transformed(pm);
        return std::make_pair(toInt16(q.x), toInt16(q.y));
    };

    for (ts::Contour const& source : shape.contours) {
        if (source.nodes.empty()) continue;
        ts::Contour work;
        ts::Contour const* c = &source;
        bool check = false;
        if (source.open) {
            // Mode 0 drops open contours. For the open contours that are written, check stays
            // false, so their last point is not tested against the first.
            if (options_.openContours == 0) continue;
            if (options_.openContours == 2) {
                work = source;
                auto it = source.nodes.rbegin();
                ++it;
                auto stop = std::prev(source.nodes.rend());
                for (; it != stop; ++it) work.nodes.push_back(*it);
                c = &work;
            }
        } else {
            ts::Node const& lastNode = source.nodes.back();
            // A closing point that the source itself repeats is kept. Only when the source does
            // not end on its start may a coinciding last point be dropped after conversion.
            check = !(lastNode.isOn() && rounded(lastNode.point) == rounded(source.nodes.front().point));
            if (reverse) {
                work = source;
                work.reverse();
                c = &work;
            }
            // The size test matters because all_of is true for an empty range: a lone implied node
            // would pass and leave the contour with no nodes.
            if (c->nodes.size() > 1 && (c->nodes.front().flags & ts::Node::implied) &&
                std::all_of(std::next(c->nodes.begin()), c->nodes.end(),
                            [](ts::Node const& n) { return n.kind == ts::Node::Off; })) {
                // The start the reader made for off-curve points only goes, so the points are the
                // file's again.
                if (c != &work) work = source;
                work.nodes.pop_front();
                c = &work;
            }
        }
        size_t const start = record->points.size();
        for (ts::Node const& n : c->nodes) out.node(n, pm);
        out.finish();
        size_t n = record->points.size() - start;
        if (n >= 3 && check) {
            ts::TrueTypePoint const& f = record->points[start];
            ts::TrueTypePoint const& l = record->points.back();
            if ((l.flags & ts::TrueTypePoint::onCurve) && l.x == f.x && l.y == f.y) {
                // A name given to the dropped closing point belongs to the first point it repeats.
                int const dropped = static_cast<int>(record->points.size()) - 1;
                for (auto& e : record->pointsMap)
                    if (e.second == dropped) e.second = static_cast<int>(start);
                record->points.pop_back();
                --n;
            }
        }
        // A lone point is a contour of its own (fonts keep such points for hinting and attachment).
        if (n >= 1) record->endpoint.push_back(static_cast<uint16_t>(record->points.size() - 1));
    }
}

bool Writer::_no_glyphs(std::vector<ts::Glyph*> const& glyphs)
{
    for (ts::Glyph const* g : glyphs) {
        ts::TrueTypeData const* tt = g ? g->ttData() : nullptr;
        if (!tt) continue;
        // A glyph kept as a composite has no points of its own here, so its components are what
        // show that it has content.
        if (!g->components.empty() && tt->state != ts::TrueTypeData::sDecomposed) return false;
        if (tt->state != ts::TrueTypeData::sEmpty && !tt->endpoint.empty()) return false;
    }
    return true;
}

int Writer::_find_tth_point(ts::Point const& p, ts::TrueTypeData* record)
{
    if (!record) return -1;
    int best = -1;
    double bestSum = 0;
    for (size_t i = 0; i < record->points.size(); ++i) {
        double const dx = std::fabs(record->points[i].x - p.x);
        double const dy = std::fabs(record->points[i].y - p.y);
        // Record points are rounded, so a node normally lies within half a unit of its point on
        // each axis; a full unit or more is no match.
        if (dx >= 1 || dy >= 1) continue;
        double const sum = dx + dy;
        if (sum < 0.001) return static_cast<int>(i);
        // The strict comparison gives a tie to the lower index. For x 100.4, points at 100 and 101
        // on the same y give 0.4 and 0.6, so the first wins.
        if (best < 0 || sum < bestSum) {
            best = static_cast<int>(i);
            bestSum = sum;
        }
    }
    return best;
}

void Writer::_create_ttg_maps(std::map<std::string, int>* names, std::map<int, int>* indexes,
                              ts::TrueTypeData* record, ts::Layer* layer)
{
    if (names) names->clear();
    if (indexes) indexes->clear();
    if (!record || !layer) return;
    int number = 0;
    for (ts::Shape const& s : layer->shapes)
        for (ts::Contour const& c : s.contours)
            for (ts::Node const& n : c.nodes) {
                if (!n.name.empty()) {
                    int const point = _find_tth_point(n.point.transformed(s.matrix), record);
                    if (point >= 0) {
                        if (names) (*names)[n.name] = point;
                        if (indexes) (*indexes)[number] = point;
                    }
                }
                // Unnamed nodes count too, so a key in indexes is the node's position in the whole
                // layer, not its place among the named ones.
                ++number;
            }
}

} // namespace ot
