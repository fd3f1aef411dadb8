// One Pennacrafter character into a glyph: metrics, names, guides, stem hints, contours, components
// and pictures, in file units turned into the package's by the working scale.
#include "tessaron/pnc/ReaderImpl.h"

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/geometry/Guide.h"
#include "tessaron/geometry/Hint.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"

#include <cstdio>
#include <memory>

namespace {

using namespace pnc;

// Kind 2 marks a 16.16 fixed number, so a stored 98304 reads as 1.5; any other kind is taken as a
// plain integer.
double entryValue(const pnc_TagDict& d, size_t i) { return d.kinds[i] == 2 ? d.numbers[i] / 65536.0 : d.numbers[i]; }

// The class index is checked before the cast because one C++ type serves several classes:
// pnc_TagDict is both a style and a character. A null atom or a different index gives null.
template <class T> T* as(pnc_Atom* a, int klass) { return a && a->classIndex == klass ? dynamic_cast<T*>(a) : nullptr; }

constexpr int32_t ClosedContour = 0x20000000;

} // namespace

namespace {

// The points run start, out handle, then in handle, on-curve point and next out handle for each
// further segment. A closed path of six points is start, out, in, on, out, in: two segments, the
// second ending at the start point. An empty path adds no contour.
void addContour(ts::Shape& shape, const pnc_CubicPath& path, double scale)
{
    const auto& p = path.points;
    const size_t n = p.size();
    if (n == 0)
        return;
    const bool closed = (path.flags & ClosedContour) != 0;
    auto at = [&](const pnc_PathPoint& q) { return ts::Point(q.x / 65536.0 * scale, q.y / 65536.0 * scale); };
    auto smooth = [](const pnc_PathPoint& q) { return (q.flags & 0x6) != 0; };
    ts::Contour& contour = shape.addContour(ts::Contour());
    contour.open = !closed;
    // Kept apart from the walk because the closing segment ends on this point again.
    const pnc_PathPoint start = p[0];
    contour.addNode(ts::Node::Move, at(start), smooth(start));
    // A lone point has no handle to read, so a retracted one stands in, the loop is skipped and
    // the contour holds just its Move node.
    size_t k = 1;
    // The outgoing handle of the last on-curve point, and whether it is retracted (type 2).
    pnc_PathPoint out = k < n ? p[k++] : pnc_PathPoint{start.x, start.y, 0, 2, 0};
    while (k < n) {
        const pnc_PathPoint in = p[k++];
        // An in handle that is the last point has no on-curve point after it, so its segment
        // returns to the start.
        const bool closing = k == n;
        const pnc_PathPoint on = closing ? start : p[k++];
        pnc_PathPoint next;
        if (!closing) {
            if (k < n) {
                next = p[k++];
            } else {
                next = {on.x, on.y, 0, 2, 0};
                if (!closed)
                    break;
            }
        }
        // The segment is a line only when both handles are retracted. With one retracted, both are
        // still written, as a curve takes two Off nodes before its On node.
        if (out.type == 2 && in.type == 2) {
            // The last line of a closed contour gets no node, since closing the contour already
            // draws it back to the start.
            if (!(closing && closed))
                contour.addNode(ts::Node::On, at(on), smooth(on));
        } else {
            contour.addNode(ts::Node::Off, at(out));
            contour.addNode(ts::Node::Off, at(in));
            contour.addNode(ts::Node::On, at(on), smooth(on));
        }
        out = next;
    }
}

} // namespace

// Stem records hold two edges in 16.16 units, while a hint wants a position and a width: edges 100
// and 180 at scale 1 give v 100 and dv 80. Items that are not stem hints are skipped, and -6 is
// returned only when there is no layer.
int pnc_ReaderImpl::interpreteCharHints(ts::Layer* layer, const pnc_Hints& hints)
{
    if (!layer)
        return -6;
    for (const pnc_Atom* item : hints.items) {
        auto* stem = item && item->classIndex == cStemHint ? dynamic_cast<const pnc_StemHint*>(item) : nullptr;
        if (!stem)
            continue;
        for (size_t j = 0; j < stem->records.size(); ++j) {
            ts::Hint h;
            h.v = stem->records[j].first / 65536.0 * scale;
            h.dv = stem->records[j].second / 65536.0 * scale - h.v;
            // The flags may be fewer than the records; a stem without one counts as not
            // horizontal.
            h.horizontal = j < stem->flags.size() && (stem->flags[j] & 0x4);
            layer->hints.push_back(h);
        }
    }
    return 0;
}

// Serves outline, background, bitmap and guides characters alike. Lengths are multiplied by the
// scale member as it stands, so the caller must set it before calling. The glyph is handed over to
// the caller, who must add it to a font or release it.
ts::Glyph* pnc_ReaderImpl::interpreteCharacter(const pnc_TagDict& d)
{
    auto glyph = std::make_unique<ts::Glyph>();
    ts::Layer* layer = glyph->tsDataCreate()->bodyLayerStrict();
    // A negative advance becomes 0.
    auto length = [&](size_t i) {
        const double f = entryValue(d, i) * scale;
        return f < 0 ? 0.0 : f;
    };
    // The stroke style: pen preset and join indexes, width in package units.
    int preset = 0, join = 0;
    double strokeWidth = 0;
    for (size_t i = 0; i < d.keys.size(); ++i) {
        const uint32_t k = d.keys[i];
        pnc_Atom* item = d.items[i];
        if (k == tagIndex("style")) {
            auto* style = as<pnc_TagDict>(item, cPncStyle);
            if (!style)
                continue;
            for (size_t e = 0; e < style->keys.size(); ++e) {
                if (style->keys[e] == tagIndex("flags")) {
                    // Bits 2 and 3 hold the preset, bits 4 and 5 the join: flags 0x24 give preset
                    // 1 and join 2, which the tables below turn into pen kind 2 and join 0.
                    preset = (style->numbers[e] >> 2) & 3;
                    join = (style->numbers[e] >> 4) & 3;
                } else if (style->keys[e] == tagIndex("strokeWidth")) {
                    strokeWidth = entryValue(*style, e) * scale;
                }
            }
        } else if (k == tagIndex("width")) {
            glyph->advanceWidth = length(i);
        } else if (k == tagIndex("vertWidth")) {
            glyph->advanceHeight = length(i);
        } else if (k == tagIndex("Unicode")) {
            glyph->addUnicode(unsigned(d.numbers[i]));
        } else if (k == tagIndex("charNum")) {
            // The number is only a fallback name, 65 becoming "f0065"; a name already set stays.
            if (glyph->name.empty()) {
                char name[32];
                std::snprintf(name, sizeof name, "f%.4d", int(d.numbers[i]));
                glyph->setName(name);
            }
        } else if (k == tagIndex("basePoint")) {
            if (auto* p = as<pnc_MesaPoint>(item, cMesaPoint))
                layer->reference = ts::Point(p->x / 65536.0 * scale, p->y / 65536.0 * scale);
        } else if (k == tagIndex("guidelines")) {
            auto* g = as<pnc_Guidelines>(item, cGuidelines);
            if (!g || (g->firstCount < 1 && g->secondCount < 1))
                continue;
            // One index runs through both loops because the values lie in a single list, the first
            // group ahead of the second. It also stops either loop when a count promises more
            // values than there are.
            size_t v = 0;
            for (int n = 0; n < g->firstCount && v < g->values.size(); ++n, ++v) {
                ts::Guide guide;
                guide.init(g->values[v] / 65536.0 * scale, true);
                layer->guides.push_back(guide);
            }
            for (int n = 0; n < g->secondCount && v < g->values.size(); ++n, ++v) {
                ts::Guide guide;
                guide.init(g->values[v] / 65536.0 * scale, false);
                layer->guides.push_back(guide);
            }
        } else if (k == tagIndex("hints")) {
            if (auto* h = as<pnc_Hints>(item, cCharHint))
                interpreteCharHints(layer, *h);
        } else if (k == tagIndex("path")) {
            auto* comp = as<pnc_CompPath>(item, cCompPath);
            auto* list = comp ? as<pnc_List>(comp->object, cMListExt) : nullptr;
            if (!list)
                continue;
            ts::Shape shape;
            for (pnc_Atom* part : list->items) {
                if (auto* path = as<pnc_CubicPath>(part, cCubicPath)) {
                    addContour(shape, *path, scale);
                } else if (auto* ref = as<pnc_CharCompPath>(part, cCharCompPath)) {
                    // The name is the character number in decimal for now; processComponents swaps
                    // it for a glyph name once the outline font's encoding is known.
                    ts::Component c;
                    c.name = std::to_string(ref->character);
                    if (auto* x = as<pnc_Xform>(ref->transform, cXform)) {
                        pnc_Matrix& m = x->first;
                        pnc_convertMatrix(m);
                        c.matrix = ts::Matrix(m.ca, m.cb, m.cc, m.cd, m.ce * scale, m.cf * scale);
                    }
                    layer->components.push_back(c);
                }
            }
            // A path made only of components leaves the shape without nodes, and no empty shape is
            // added to the layer.
            bool nodes = false;
            for (const ts::Contour& c : shape.contours)
                nodes = nodes || !c.nodes.empty();
            if (nodes) {
                shape.checkClosepaths();
                layer->shapes.push_back(shape);
            }
        } else if (k == tagIndex("bits")) {
            // The flag records whether the bitmap stood alone or came from a list, and is passed
            // on to interpreteBitmap.
            std::vector<std::pair<pnc_Bitmap*, bool>> images;
            if (auto* one = as<pnc_Bitmap>(item, cCCBitmap))
                images.push_back({one, true});
            else if (auto* list = as<pnc_List>(item, cMListExt))
                for (pnc_Atom* a : list->items)
                    if (auto* b = as<pnc_Bitmap>(a, cCCBitmap))
                        images.push_back({b, false});
            for (auto& image : images) {
                ts::Shape shape;
                ts::Matrix placement;
                if (interpreteBitmap(*image.first, shape.picture, placement, image.second) == 0) {
                    shape.matrix = placement;
                    layer->shapes.push_back(shape);
                }
            }
        }
    }
    // Applied after the loop because the style entry may come before or after the path. Shapes
    // without contours, such as pictures, get no pen.
    if (strokeWidth != 0) {
        static const int penKinds[4] = {0, 2, 1, 0};
        static const int joins[4] = {2, 1, 0, 2};
        ts::CapParams pen(penKinds[preset]);
        pen.offset = pen.shaping = pen.rotation = 0;
        pen.curvature = 0.554;
        for (ts::Shape& shape : layer->shapes) {
            if (shape.contours.empty())
                continue;
            shape.pen.thickness = strokeWidth;
            shape.pen.join = joins[join];
            shape.pen.cap0 = pen;
            shape.pen.cap1 = pen;
        }
    }
    return glyph.release();
}
