// Font-data layers into application layers: every font a format reader fills arrives in the model
// through here, and so do interpolated instances, master updates and component imports.
#include "model/layer/ovlayer.h"

#include "model/shapes/componentbuilder.h"
#include "model/storage/customlib.h"
#include "model/glyph/ovglyph.h"
#include "model/storage/ovgraphics.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/hinting/TtInterpreter.h"
#include "tessaron/support/Strings.h"

#include <cmath>

namespace {

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }


double roundHalfAway(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

// A font-data layer without its shapes and anchors, which become model objects: copying the whole
// layer only to drop them copied every outline of a font once more on opening. Every other part
// of ts::Layer is taken, so a part added there is to be added here.
void assignAllButShapesAndAnchors(ts::Layer& to, const ts::Layer& from)
{
    to.name = from.name;
    to.matrix = from.matrix;
    to.opacity = from.opacity;
    to.visible = from.visible;
    to.locked = from.locked;
    to.service = from.service;
    to.wireframe = from.wireframe;
    to.active = from.active;
    to.note = from.note;
    to.mark = from.mark;
    to.reference = from.reference;
    to.shapes.clear();
    to.guides = from.guides;
    to.hints = from.hints;
    to.hintsProgram = from.hintsProgram;
    to.tthData = from.tthData;
    to.lib = from.lib;
    to.location = from.location;
    to.anchors.clear();
    to.components = from.components;
    to.carets = from.carets;
    to.stickers = from.stickers;
    to.metricsLeft = from.metricsLeft;
    to.metricsRight = from.metricsRight;
    to.metricsWidth = from.metricsWidth;
    to.hasAdvanceWidth = from.hasAdvanceWidth;
    to.hasAdvanceHeight = from.hasAdvanceHeight;
    to.hasVsb = from.hasVsb;
    to.advanceWidth = from.advanceWidth;
    to.advanceHeight = from.advanceHeight;
    to.vsb = from.vsb;
    to.leftGuideOffset = from.leftGuideOffset;
    to.rightGuideOffset = from.rightGuideOffset;
    to.hasLeftGuideOffset = from.hasLeftGuideOffset;
    to.hasRightGuideOffset = from.hasRightGuideOffset;
    to.opticalLeft = from.opticalLeft;
    to.opticalLeftSet = from.opticalLeftSet;
    to.opticalRight = from.opticalRight;
    to.opticalRightSet = from.opticalRightSet;
}

// The metric's expression from the lib (short key first, else the long one), taken out of the
// lib; then the source's own text when the layer still has none.
void assignTsMetric(const ovLayer& layer, QVariantMap& lib, const char* shortKey, const char* longKey, int code,
                    const std::string& sourceText)
{
    for (const char* key : {shortKey, longKey}) {
        if (lib.isEmpty())
            break;
        auto it = lib.find(QLatin1String(key));
        if (it == lib.end())
            continue;
        layer.setMetricCode(code, it.value().toString());
        lib.erase(it);
        break;
    }
    if (!sourceText.empty() && layer.getMetricCode(code).isEmpty())
        layer.setMetricCode(code, fromStd(sourceText));
}

// The font-data program with node names given by its commands, and the command list made of it.
void assignTrueTypeCommands(LayerImpl* l, const ovPackage& package, ts::Layer& named)
{
    ts::ttInterpreter interpreter;
    if (package.isValid())
        package.initItr(&interpreter);
    if (!interpreter.restoreProgram(named.tthData, 0))
        return;
    interpreter.prepareNodeNames(&named);
    ovLayer::assignTthProgram(l->tthProgram, &interpreter);
}

} // namespace

void ovLayer::assignTsLayer(const ts::Layer* layer, bool doGuide, bool doHints, bool doAnchors) const
{
    if (!layer)
        return;
    const bool components = layer->lib.count("__do_components") != 0;
    assignTsLayer(layer, doGuide, doHints, doAnchors, true, doHints, components, nullptr);
}

void ovLayer::assignTsLayer(const ts::Layer* layer, bool doGuides, bool doHints, bool doAnchors, bool doShapes,
                            bool doTTH, bool doComponents,
                            QMap<QPair<unsigned long long, bool>, ts::Shape>* cache) const
{
    if (LayerImpl* l = d())
        l->assignTsLayer(layer, doGuides, doHints, doAnchors, doShapes, doTTH, doComponents, cache);
}

void LayerImpl::assignTsLayer(const ts::Layer* source, bool doGuides, bool doHints, bool doAnchors, bool doShapes,
                              bool doTTH, bool doComponents,
                              QMap<QPair<unsigned long long, bool>, ts::Shape>* cache)
{
    if (!source)
        return;
    const ovLayer self{ovObject(this)};
    const ovGlyph owner = self.glyph();
    // Only programs and components need the font; outlines are taken without looking it up in
    // the registry of fonts.
    const bool needsPackage = (doTTH && !source->tthData.empty()) || (doComponents && !source->components.empty());
    const ovPackage package =
        needsPackage && owner.isValid() ? ovPackage::existing(owner.tsPackage()) : ovPackage();
    const bool strong = ovPreferences::editorStrongRound();

    // Shapes and hint records must carry the node names the commands refer to, so the rest of the
    // conversion reads a named copy.
    ts::Layer named;
    if (doTTH && !source->tthData.empty()) {
        named = *source;
        assignTrueTypeCommands(this, package, named);
        source = &named;
    }

    // The font-data parts no application object holds yet travel in `rest` and are written back
    // from there; each group refreshes only its own parts of it.
    if (doShapes) {
        // The parts a group keeps are moved aside and back: a copy of the whole layer copied every
        // hint of a font once more on importing it.
        std::vector<ts::Guide> guides;
        std::vector<ts::Caret> carets;
        std::vector<ts::Hint> hints;
        ts::HintCommands hintsProgram;
        std::vector<char> tthData;
        if (!doGuides) {
            guides = std::move(rest.guides);
            carets = std::move(rest.carets);
        }
        if (!doHints) {
            hints = std::move(rest.hints);
            hintsProgram = std::move(rest.hintsProgram);
        }
        if (!doTTH)
            tthData = std::move(rest.tthData);
        assignAllButShapesAndAnchors(rest, *source);
        if (!doGuides) {
            rest.guides = std::move(guides);
            rest.carets = std::move(carets);
        }
        if (!doHints) {
            rest.hints = std::move(hints);
            rest.hintsProgram = std::move(hintsProgram);
        }
        if (!doTTH)
            rest.tthData = std::move(tthData);
        // Converted components are the model's; the others still travel as font data.
        if (doComponents)
            rest.components.clear();
    } else {
        if (doHints) {
            rest.hints = source->hints;
            rest.hintsProgram = source->hintsProgram;
        }
        if (doTTH && !source->tthData.empty())
            rest.tthData = source->tthData;
        if (doComponents)
            rest.components.clear();
    }

    if (doShapes) {
        // A name that already carries its location part (one this layer wrote) keeps it once.
        QString n = fromStd(source->name);
        if (!source->location.empty() && ovLayer::hasLocation(n) < 0)
            n += QLatin1Char(':') + componentLocationText(source->location);
        if (GlyphImpl* g = owner.d())
            g->layerIndex.clear();
        setName(n);
        // The reader clears the font-data flag on composite and colour layers, which are drawn
        // all the same: the flag is carried through unchanged, and the application layer starts shown.
        visible = true;
        locked = source->locked;
        service = source->service;
        wireframe = source->wireframe;
        opacity = source->opacity;
        note = fromStd(source->note);
        if (owner.isValid())
            owner.resetInkBox();
        self.resetInkBox();
        for (const ovShape& s : shapes)
            if (ShapeImpl* si = s.d())
                si->resetInkBox();
        if (source->mark != 0) {
            mark = source->mark;
            changed();
        }
        if (n.startsWith(QLatin1String("mask"), Qt::CaseInsensitive))
            wireframeColor = ovLayer::maskWireframeColor();
        if (source->hasAdvanceWidth) {
            hasAdvanceWidth = true;
            advanceWidth = ovPreferences::_vr(source->advanceWidth);
        }
        if (source->hasAdvanceHeight) {
            hasAdvanceHeight = true;
            advanceHeight = ovPreferences::_vr(source->advanceHeight);
        }

        // Lib and metric expressions.
        lib.clear();
        self.resetMetricsLeft();
        self.resetMetricsRight();
        self.resetMetricsWidth();
        QString candidates[3];
        static const char* const shortKeys[3] = {"lsb", "rsb", "advance"};
        for (const auto& entry : source->lib) {
            if (entry.first == "__root")
                continue;
            bool metric = false;
            for (int i = 0; i < 3; ++i)
                if (entry.first == shortKeys[i]) {
                    candidates[i] = fromStd(entry.second);
                    metric = true;
                }
            if (metric)
                continue;
            const QVariant v = CustomLib::lib_value(entry.second);
            if (v.isValid() && !v.isNull())
                lib.insert(fromStd(entry.first), v);
        }
        const std::string* texts[3] = {&source->metricsLeft, &source->metricsRight, &source->metricsWidth};
        QString* current[3] = {&metricsLeft, &metricsRight, &metricsWidth};
        for (int i = 0; i < 3; ++i) {
            if (!texts[i]->empty())
                candidates[i] = fromStd(*texts[i]);
            if (candidates[i] != *current[i] && (!candidates[i].isEmpty() || !current[i]->isEmpty()))
                *current[i] = candidates[i];
        }
        assignTsMetric(self, lib, "lsb", "com.orvanta.metricsLeft", 21, source->metricsLeft);
        assignTsMetric(self, lib, "rsb", "com.orvanta.metricsRight", 22, source->metricsRight);
        assignTsMetric(self, lib, "advance", "com.orvanta.metricsWidth", 23, source->metricsWidth);
        auto take = [this](const char* key, QVariant& out) {
            if (lib.isEmpty())
                return false;
            auto it = lib.find(QLatin1String(key));
            if (it == lib.end())
                return false;
            out = it.value();
            lib.erase(it);
            return true;
        };
        QVariant v;
        if (take("com.orvanta.recipe", v))
            recipe = v.toString();
        if (take("note", v))
            note = v.toString();
        if (take("com.orvanta.autolayer", v))
            automatic = v.toBool();

        // Shapes: content-bearing shapes leave, the source's come in order.
        const QList<ovShape> old = shapes;
        for (const ovShape& s : old) {
            if (!s.isValid() || s.shapeType() == 0)
                continue;
            independent(s.impl());
            ovLayer::removeShapeFromList(shapes, s, false, true);
        }
        shapes.reserve(shapes.size() + int(source->shapes.size()));
        for (const ts::Shape& ts : source->shapes) {
            const ovShape s(ts);
            if (cache)
                cache->insert(qMakePair(static_cast<unsigned long long>(s.shapeData().identity()), false), ts);
            addShape(s, true);
        }
    }

    if (doComponents) {
        shapes.reserve(shapes.size() + int(source->components.size()));
        const QString base = base_name();
        for (const ts::Component& c : source->components) {
            ovShape s = ovShape::createInstance();
            ovCompositeShapesBuilder builder = componentBuilderFor(c, package, base);
            s.setShapeBuilder(builder);
            QTransform t = fromTsMatrix(c.matrix);
            roundTransform(t, strong);
            s.setTransform(t);
            s.setNonSpacing(c.nonSpacing);
            s.changed();
            if (c.index < 0)
                addShape(s, true);
            else
                insertShape(c.index, s);
        }
    }

    // Guides, carets and stickers become the layer's own guidelines and sticker shapes, which
    // project files keep; `rest` keeps none of them, so that nothing is written twice.
    if (doGuides)
        assignTsGuides(*source);

    if (doAnchors) {
        clearPinpoints();
        anchors.reserve(int(source->anchors.size()));
        for (const ts::Anchor& a : source->anchors) {
            QPointF p(a.x.value, a.y.value);
            if (strong)
                p = QPointF(roundHalfAway(p.x()), roundHalfAway(p.y()));
            ovPinPoint pin(p, FreePosition);
            pin.setCloudEnabled(true);
            pin.setName(fromStd(a.name));
            pin.setAppearance(int(a.mark));
            addAnchor(pin);
        }
    }
}

QString componentLocationText(const std::map<std::string, double>& location)
{
    QStringList items;
    for (const auto& entry : location)
        items << fromStd(entry.first) + QLatin1Char('=') + fromStd(ts::__vv(entry.second, 2));
    return items.join(QLatin1Char(','));
}

ovCompositeShapesBuilder componentBuilderFor(const ts::Component& c, const ovPackage& package, const QString& base)
{
    ovCompositeShapesBuilder builder;
    builder.setPackage(package);
    const QString glyphName = fromStd(c.name);
    builder.setGlyphName(glyphName);
    if (c.location.empty()) {
        builder.setLayerName(base);
        return builder;
    }
    const ovGlyph baseGlyph = package.isValid() ? package.findName(glyphName, false) : ovGlyph();
    const bool own = !base.isEmpty() && !base.startsWith(QLatin1Char('#')) && baseGlyph.isValid() &&
                     baseGlyph.findSketchLayer(base, Qt::CaseSensitive).isValid();
    builder.setLayerName((own ? base + QLatin1Char('#') : QStringLiteral("#")) + componentLocationText(c.location));
    return builder;
}
