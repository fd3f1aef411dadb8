// The way out of the application model into font data: one layer written into a font-data layer,
// its elements flattened into font-data shapes or written as components, as a flag word chooses.
#include "model/layer/ovlayer.h"

#include "model/storage/customlib.h"
#include "model/glyph/ovglyph.h"
#include "model/variations/ovlocation.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"

#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcLayerFill, "orvanta.model.layer.fill")

namespace {

// Composites nest a few levels in real fonts; a walk this deep is a reference cycle that the
// visited set did not see (content shared under other layers) or a hostile file.
constexpr int kMaxAppendDepth = 32;

// The layers whose shapes the current walk is inside, outermost first. Export runs on the main
// thread; a nested fillTsData (a base glyph opened on the way) keeps its own stretch of the list.
QList<objId>& walkPath()
{
    static QList<objId> path;
    return path;
}

struct WalkEntry {
    explicit WalkEntry(objId id) { walkPath().append(id); }
    ~WalkEntry() { walkPath().removeLast(); }
    WalkEntry(const WalkEntry&) = delete;
    WalkEntry& operator=(const WalkEntry&) = delete;
};

bool nonSpacingService(const ovShape& s) { return s.isNonSpacing() || s.isService(); }

// Rounded half away from zero to two decimals, as the interpolation engine compares directions.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

bool needReverse(double reference, double value) { return round2(reference) * round2(value) < 0; }

QString layerLabel(const ovLayer& layer)
{
    const ovGlyph g = layer.glyph();
    return (g.isValid() ? g.name() : QStringLiteral("?")) + QLatin1Char('/') + layer.name();
}

// The outlines of a shape's own content, as the filter asks; the frozen-model form when no filter
// is asked, so that a read-only caller never touches the element.
ts::Shape convertContent(const ovShape& shape, ContourFilter filter)
{
    if (filter == 0)
        return shape.toTsShape();
    ts::Shape s;
    shape.convertToTsShape(s, filter, 0);
    return s;
}

} // namespace

int ovLayer::getContourFilter(int flags)
{
    return ((flags & 0x10) ? ((flags & 0x20) ? 3 : 1) : 0) + ((flags & 0x80) ? 4 : 0);
}

void ovLayer::_append_shape(std::list<ts::Shape>& out, QList<ovGuideLine>* hints, const ovShape& shape,
                            const QTransform& parent, bool nonSpacing, bool expandStrokes, bool applyTransform,
                            ContourFilter filter, TsShapeCache* cache, bool interpolated, bool includeExcluded)
{
    if (!shape.isValid() || (shape.isExcluded() && !includeExcluded) || shape.shapeType() == ShapeSticker)
        return;
    if (walkPath().size() > kMaxAppendDepth) {
        qCWarning(lcLayerFill) << "elements nest deeper than" << kMaxAppendDepth << "levels; the rest is not written";
        return;
    }
    const QTransform placed = shape.transform() * parent;
    if (shape.isComponent()) {
        const ovCompositeShapesBuilder builder(shape.shapeBuilder());
        const ovLayer referenced = builder.validate(nullptr) ? builder.getLayer() : ovLayer();
        if (!referenced.isValid())
            return;
        if (walkPath().contains(referenced.identity())) {
            // A layer that refers back to itself, directly or through other composites: what has
            // been written so far stands, the reference that closes the cycle is left out.
            qCWarning(lcLayerFill).noquote() << "component cycle: the reference to" << layerLabel(referenced)
                                             << "closes a cycle and is not written";
            return;
        }
        if (hints)
            if (LayerImpl* r = referenced.d())
                for (const ovObject& o : r->guidelines) {
                    const ovGuideLine g(o);
                    if (!g.isValid() || !g.isHint())
                        continue;
                    // A free copy: the referenced outline's nodes are not this layer's.
                    const ovGuideLine copy(g.impl()->clone());
                    copy.applyTransform(placed);
                    hints->append(copy);
                }
        const WalkEntry entry(referenced.identity());
        const bool marked = interpolated || referenced.hasProperty("interpolated");
        for (const ovShape& s : referenced.shapes())
            _append_shape(out, hints, s, placed, nonSpacing || nonSpacingService(shape), expandStrokes,
                          applyTransform, filter, cache, marked, true);
        return;
    }
    if (shape.isVaricolored()) {
        const WalkEntry entry(shape.identity());
        for (const ovShape& s : shape.includesList())
            _append_shape(out, hints, s, placed, nonSpacing || nonSpacingService(shape), expandStrokes,
                          applyTransform, filter, cache, interpolated, false);
        return;
    }
    const ovShapeData data = shape.shapeData();
    const unsigned long long id = data.isLive() ? data.identity() : 0;
    const bool spacing = nonSpacing || nonSpacingService(shape);
    ts::Shape outline;
    bool haveOutline = false;
    if (cache && id != 0) {
        auto it = cache->constFind(qMakePair(id, false));
        if (it != cache->constEnd()) {
            outline = *it;
            haveOutline = true;
        }
    }
    if (!haveOutline) {
        outline = convertContent(shape, filter);
        if (interpolated)
            outline.userData = nullptr;
        if (cache && id != 0)
            cache->insert(qMakePair(id, false), outline);
    }
    if (expandStrokes && outline.hasStroke()) {
        ts::Shape stroke;
        bool stroked = false;
        auto it = cache && id != 0 ? cache->constFind(qMakePair(id, true)) : TsShapeCache::const_iterator();
        if (cache && id != 0 && it != cache->constEnd()) {
            stroke = *it;
            stroked = true;
        } else {
            stroked = outline.makeStroke(stroke, nullptr, nullptr);
            if (interpolated)
                stroke.userData = nullptr;
            if (cache && id != 0 && stroked)
                cache->insert(qMakePair(id, true), stroke);
        }
        outline.pen = ts::Brush();
        outline.pen.kind = ts::Brush::Empty;
        if (outline.body.kind != ts::Brush::Empty) {
            outline.matrix = toTsMatrix(fromTsMatrix(outline.matrix) * parent);
            outline.nonSpacing = spacing;
            out.push_back(outline);
        }
        if (stroked) {
            stroke.matrix = toTsMatrix(fromTsMatrix(stroke.matrix) * parent);
            stroke.nonSpacing = spacing;
            out.push_back(stroke);
        }
        return;
    }
    outline.matrix = toTsMatrix(placed);
    outline.nonSpacing = spacing;
    if (applyTransform)
        outline.applyTransform();
    out.push_back(outline);
}

void ovLayer::fillTsData(ts::Layer* out, unsigned int flags, TsShapeCache* cache) const
{
    LayerImpl* l = d();
    if (!l || !out)
        return;
    const ts::Layer& rest = l->rest;
    const ovGlyph owner = glyph();

    // Appearance.
    out->matrix = rest.matrix;
    out->opacity = l->opacity;
    // The font-data flag the layer was read with is carried through (the reader clears it on
    // composite and colour layers, which the application shows all the same).
    out->visible = l->visible && rest.visible;
    out->locked = l->locked;
    out->service = l->service;
    out->wireframe = l->wireframe;
    out->active = owner.isValid() && owner.activeLayer(true).impl() == l;

    // Name and location.
    QString n = name();
    const int at = hasLocation(n);
    if (at >= 0) {
        const QString where = n.mid(at);
        if (at > 0)
            n.truncate(at);
        ovLocation location;
        const ovPackage package = owner.isValid() ? ovPackage::existing(owner.tsPackage()) : ovPackage();
        decodeMasterPosition(package, where, location, true);
        out->location.clear();
        for (auto it = location.cbegin(); it != location.cend(); ++it)
            out->location[it.key().toStdString()] = it.value().value;
    } else if (out->location.empty()) {
        out->location = rest.location;
    }
    out->name = n.toStdString();

    out->mark = mark();
    out->note = l->note.toStdString();

    // Lib: the layer's own entries over the target's, with the recipe and the automatic mark.
    QMap<QString, QVariant> lib = l->lib;
    if (!l->recipe.isEmpty())
        lib.insert(QStringLiteral("com.orvanta.recipe"), l->recipe);
    if (l->automatic && l->parentLayer.isEmpty())
        lib.insert(QStringLiteral("com.orvanta.autolayer"), true);
    for (const auto& [key, value] : rest.lib)
        out->lib.emplace(key, value);
    std::map<std::string, std::string> libText;
    CustomLib::lib_data(lib, libText);
    for (const auto& [key, value] : libText)
        out->lib[key] = value;

    out->metricsLeft = l->metricsLeft.toStdString();
    out->metricsRight = l->metricsRight.toStdString();
    out->metricsWidth = l->metricsWidth.toStdString();
    if (l->hasAdvanceWidth) {
        out->advanceWidth = std::max(0.0, l->advanceWidth);
        out->hasAdvanceWidth = true;
    }
    if (l->hasAdvanceHeight || l->advanceHeight != 0) {
        out->advanceHeight = std::max(0.0, l->advanceHeight);
        out->hasAdvanceHeight = true;
    }

    // What the model does not hold as objects of its own yet travels from the font data the layer
    // was filled from: without it a save would drop carets, programs and vertical metrics.
    fillTsCarets(out);
    if (out->carets.empty())
        out->carets = rest.carets;
    if (out->tthData.empty())
        out->tthData = rest.tthData;
    if (!out->hasVsb && rest.hasVsb) {
        out->hasVsb = true;
        out->vsb = rest.vsb;
    }
    out->reference = rest.reference;
    if (!out->hasLeftGuideOffset && rest.hasLeftGuideOffset) {
        out->hasLeftGuideOffset = true;
        out->leftGuideOffset = rest.leftGuideOffset;
    }
    if (!out->hasRightGuideOffset && rest.hasRightGuideOffset) {
        out->hasRightGuideOffset = true;
        out->rightGuideOffset = rest.rightGuideOffset;
    }
    if (!out->opticalLeftSet && rest.opticalLeftSet) {
        out->opticalLeftSet = true;
        out->opticalLeft = rest.opticalLeft;
    }
    if (!out->opticalRightSet && rest.opticalRightSet) {
        out->opticalRightSet = true;
        out->opticalRight = rest.opticalRight;
    }

    // Optical margins from the guidelines named "ol" and "or".
    auto optical = [&](const std::string& name, double x) {
        if (name == "ol") {
            out->opticalLeft = -x;
            out->opticalLeftSet = true;
        } else if (name == "or") {
            out->opticalRight = x - (out->hasAdvanceWidth ? out->advanceWidth : 0);
            out->opticalRightSet = true;
        }
    };
    for (const ts::Guide& g : rest.guides)
        optical(g.name, g.p0.x);
    for (const ovObject& o : l->guidelines)
        if (o.isLive() && o.type() == 51)
            optical(o.name().toStdString(), ovGuideLine(o).centerPoint().x());

    // Import hands the font-data guides to the guideline list; what `rest` still holds came later
    // from font data (a build from components) and is not on the list.
    if ((flags & 1) && out->guides.empty()) {
        fillTsGuides(out);
        out->guides.insert(out->guides.end(), rest.guides.begin(), rest.guides.end());
    }
    if (flags & 1) {
        fillTsStickers(out);
        out->stickers.insert(out->stickers.end(), rest.stickers.begin(), rest.stickers.end());
    }
    if (flags & 4)
        fillTsAnchors(out, (flags & 0x40) != 0);

    // Components: those the layer holds from font data, then (bit 3) composite shapes.
    for (const ts::Component& c : rest.components)
        out->components.push_back(c);

    QList<ovGuideLine> hints;
    const bool withHints = flags & 2;
    if (withHints)
        for (const ovObject& o : l->guidelines) {
            const ovGuideLine g(o);
            if (g.isValid() && g.isHint())
                hints.append(g);
        }

    std::list<ts::Shape> shapes;
    const ContourFilter filter = getContourFilter(int(flags));
    const bool expandStrokes = flags & 0x100;
    const bool applyTransform = flags & 0x2000;
    const WalkEntry entry(identity());
    int index = 0;
    for (const ovShape& s : l->shapes) {
        if (!s.isValid())
            continue;
        const int shapeIndex = index++;
        if (s.isService() || s.shapeType() == ShapeSticker)
            continue;
        const ovShapeBuilder builder = s.shapeBuilder();
        if ((flags & 0x1000) && builder.isLive() && builder.type() == 83) {
            for (const ovShape& part : s.includesList())
                _append_shape(shapes, withHints ? &hints : nullptr, part, s.transform(), false, expandStrokes,
                              applyTransform, filter, cache, false, true);
            continue;
        }
        if ((flags & 8) && s.isComponent() && !s.isExcluded()) {
            const ovCompositeShapesBuilder composite(builder);
            std::map<std::string, double> location;
            const bool located = ts::Layer::parseLocation(composite.onlyLayerName().toStdString(), location, '#');
            if (composite.validate(nullptr) && !((flags & 0x400) && located)) {
                ts::Component c(composite.glyphName().toStdString(), toTsMatrix(s.transform()));
                c.nonSpacing = s.isNonSpacing();
                // Every component carries its builder's state, the first one too, so that an
                // automatic component stays automatic through export and reopening.
                c.automatic = composite.isAuto();
                c.index = shapeIndex;
                c.location = location;
                out->components.push_back(c);
                continue;
            }
        }
        _append_shape(shapes, withHints ? &hints : nullptr, s, QTransform(), false, expandStrokes, applyTransform,
                      filter, cache, false, false);
    }

    if (!(flags & 0x800) && !shapes.empty()) {
        auto signedArea = [](const ts::Shape& s) {
            const double a = s.area();
            return s.matrix.xScale * s.matrix.yScale < 0 ? -a : a;
        };
        const double reference = signedArea(shapes.front());
        for (auto it = std::next(shapes.begin()); it != shapes.end(); ++it)
            if (needReverse(reference, signedArea(*it)))
                it->reverse();
    }
    int position = 0;
    for (ts::Shape& s : shapes) {
        s.auxIndex = position++;
        out->shapes.push_back(std::move(s));
    }

    if (withHints) {
        fillTsHints(hints, out, true, QTransform());
        if (out->hintsProgram.empty())
            out->hintsProgram = rest.hintsProgram;
        for (const ts::Hint& h : rest.hints)
            if (out->findHint(h) < 0)
                out->hints.push_back(h);
    }
}
