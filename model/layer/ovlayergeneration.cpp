// Layer operations of glyph generation, font export and variation: recipe properties, the plain
// component list, refilling from font data with the layer's look kept, removing empty shapes and
// metric expressions, anchors and pin numbers, the tag test of zones and stems, and the layer
// blended again from the glyph's other masters.
#include "model/layer/ovlayer.h"

#include "model/variations/ak.h"
#include "model/glyph/ovglyph.h"
#include "model/variations/ovlocation.h"
#include "model/font/ovpackage.h"
#include "model/contour/ovpointutils.h"
#include "model/font/ovtagged.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/variation/mutator.h"

#include <functional>
#include <vector>

// An empty side or a "*" on either side lets everything through; otherwise one shared tag is
// enough. With tags {a, b}, a text that parses to {b, c} passes and one that parses to {c} does
// not.
bool ovLayer::checkTags(const QSet<QString>& tags, const QString& text)
{
    const QString star = QStringLiteral("*");
    if (text.isEmpty() || tags.isEmpty() || tags.contains(star))
        return true;
    QSet<QString> own;
    ovTagged::tagsSet(text, own);
    // A text that is not empty but yields no tag at all counts as unrestricted, just like an empty
    // text.
    if (own.isEmpty() || own.contains(star))
        return true;
    return own.intersects(tags);
}

// Writes the recipe's tags and note into the glyph and layer, then answers through the return
// value: false when there is no layer or when the key "noanchors" is present. Only the presence of
// that key counts, its value is not read.
bool ovLayer::setGenerateProperties(const QMap<QString, QVariant>& props) const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    const ovGlyph g = glyph();
    const QVariant tags = props.value(QStringLiteral("tags"));
    if (tags.isValid() && tags.canConvert<QStringList>() && g.isValid())
        g.setTags(tags.toStringList());
    const QVariant note = props.value(QStringLiteral("note"));
    if (note.isValid() && note.canConvert<QString>()) {
        setNote(note.toString());
        // The layer's note is replaced each time, but the glyph's note is filled only while it is
        // empty, so a note already on the glyph survives generation.
        if (g.isValid() && g.note().isEmpty())
            g.setNote(l->note);
    }
    // This can only switch the tag on. A recipe with "noexport" false or missing leaves the
    // glyph's tag as it is.
    if (props.value(QStringLiteral("noexport"), false).toBool() && g.isValid())
        g.setTag(QStringLiteral("noexport"), true);
    return !props.contains(QStringLiteral("noanchors"));
}

// This list stands apart from the shapes and from `rest.components`; fillTsData writes those two
// and does not read this one.
void ovLayer::setComponents(const QList<ovComponent>& components) const
{
    if (LayerImpl* l = d())
        l->components = components;
}

void ovLayer::clearComponents() const
{
    if (LayerImpl* l = d())
        l->components.clear();
}

void ovLayer::addComponent(const ovComponent& component) const
{
    if (LayerImpl* l = d())
        l->components.append(component);
}

bool ovLayer::hasComponents() const
{
    LayerImpl* l = d();
    return l && !l->components.isEmpty();
}

int ovLayer::componentsCount() const
{
    LayerImpl* l = d();
    return l ? l->components.size() : 0;
}

QList<ovComponent> ovLayer::components() const
{
    LayerImpl* l = d();
    return l ? l->components : QList<ovComponent>();
}

// Replaces the outlines with those of the font-data layer while the layer keeps its name, lock,
// visibility, service state and wireframe look. reinterpolate relies on this to put a blended
// outline into an existing layer.
void ovLayer::assignTsLayerContent(const ts::Layer& layer, bool doComponents) const
{
    LayerImpl* l = d();
    if (!l)
        return;
    // Copied before the refill, because assignTsLayer receives the whole source layer and may
    // overwrite these fields with the source's values.
    const QString name = l->name();
    const bool locked = l->locked, visible = l->visible, service = l->service, wireframe = l->wireframe;
    const QColor colour = l->wireframeColor;
    l->removeContentShapes();
    l->assignTsLayer(&layer, true, true, true, true, true, doComponents, nullptr);
    l->locked = locked;
    l->visible = visible;
    l->service = service;
    l->wireframe = wireframe;
    l->wireframeColor = colour;
    // The colour itself was put back above; the index is not saved but reset, so it cannot bring
    // in a value from the source layer.
    l->wireframeColorIndex = -1;
    if (l->name() != name)
        l->setName(name);
    changed();
}

void ovLayer::cleanEmptyShapes() const
{
    LayerImpl* l = d();
    if (!l)
        return;
    // The loop walks a copy because removeShapeFromList takes entries out of `l->shapes` on the
    // way.
    const QList<ovShape> old = l->shapes;
    for (const ovShape& s : old) {
        if (!s.isValid() || !s.isEmpty(false))
            continue;
        l->independent(s.impl());
        removeShapeFromList(l->shapes, s, false, true);
    }
}

void ovLayer::updateAnchors() const
{
    LayerImpl* l = d();
    if (!l)
        return;
    for (const ovShape& s : l->shapes)
        if (s.isValid())
            s.updateAnchors();
}

// Each call uses up a number: with the counter at 4 it returns 5 and leaves 5 behind, so it cannot
// serve as a plain query. Zero is returned when there is no layer.
int ovLayer::counterAnchors() const
{
    LayerImpl* l = d();
    return l ? ++l->pinCounter : 0;
}

bool ovLayer::markSet() const
{
    LayerImpl* l = d();
    return l && l->mark != 0;
}

bool ovLayer::removeMetricsLinks() const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    bool any = false;
    // The loop goes over the addresses of the fields, so that clear() empties the layer's own
    // strings and not copies. Each field that held text sends its own changed().
    for (QString* field : {&l->metricsLeft, &l->metricsRight, &l->metricsWidth}) {
        if (field->isEmpty())
            continue;
        field->clear();
        any = true;
        changed();
    }
    return any;
}

namespace {

// One master of a blend: its outline in font data, its location and advance.
struct BlendMaster {
    ts::Layer layer;
    mutatorNS::Location location;
    double advance = 0;
};

// Masters blend point by point: every outline needs the same contours with the same node kinds.
bool sameStructure(const ts::Layer& a, const ts::Layer& b)
{
    // Sizes are compared before each loop because the loops advance two iterators but test only
    // the first for its end; unequal lists would run the second one past its end.
    if (a.shapes.size() != b.shapes.size())
        return false;
    for (auto sa = a.shapes.begin(), sb = b.shapes.begin(); sa != a.shapes.end(); ++sa, ++sb) {
        if (sa->contours.size() != sb->contours.size())
            return false;
        for (auto ca = sa->contours.begin(), cb = sb->contours.begin(); ca != sa->contours.end(); ++ca, ++cb) {
            if (ca->nodes.size() != cb->nodes.size())
                return false;
            for (auto na = ca->nodes.begin(), nb = cb->nodes.begin(); na != ca->nodes.end(); ++na, ++nb)
                if (na->kind != nb->kind)
                    return false;
        }
    }
    return true;
}

// Builds a fresh model from one value per master and evaluates it at one location. `value` is
// called with the vector's own elements, not copies, which reinterpolate needs to find a master's
// index. Single numbers travel in x with y left at 0.
QPointF blendAt(const std::vector<BlendMaster>& masters, const mutatorNS::Location& at,
                const std::function<QPointF(const BlendMaster&)>& value)
{
    std::vector<mutatorNS::InputData<QPointF>> inputs;
    for (const BlendMaster& m : masters) {
        mutatorNS::InputData<QPointF> in;
        in.location = m.location;
        in.value = mutatorNS::MathObject<QPointF>(value(m));
        inputs.push_back(in);
    }
    mutatorNS::Mutator<QPointF> model;
    mutatorNS::buildMutator(inputs, model);
    return model.makeInstance(at);
}

} // namespace

// Recomputes the outline and advance of this layer at its own location from the other masters.
// Every check that can fail comes before assignTsLayerContent, so a false return leaves this
// layer's content as it was.
bool ovLayer::reinterpolate() const
{
    LayerImpl* l = d();
    const ovGlyph g = glyph();
    const ovPackage package = g.isValid() ? ovPackage::existing(g.tsPackage()) : ovPackage();
    ovLocation position;
    if (!l || !package.isValid() || !getMasterPosition(position))
        return false;
    const QList<ovAxis>* axes = package.axes();
    const AK keys(axes ? *axes : QList<ovAxis>());
    std::vector<BlendMaster> masters;
    QList<QString> names;
    for (const ovLayer& other : *g.layers(true)) {
        ovLocation at;
        // The font's masters only: sketches with a location part are positions, not masters.
        QString master = trimmedLayerName(other.name());
        // The prefix is six characters long, so "|temp|Bold" is looked up among the package's
        // masters as "Bold".
        if (master.startsWith(QLatin1String("|temp|")))
            master.remove(0, 6);
        if (!other.isValid() || other.isMaskLayer() || !package.hasMaster(master) || !other.getMasterPosition(at))
            continue;
        BlendMaster m;
        // With no flags set, composite shapes are flattened into outlines, guides, anchors and
        // hints stay out, and contour directions are aligned to the first shape.
        other.fillTsData(&m.layer, 0);
        keys.instance2location(at, m.location, true);
        m.advance = other.advanceWidth();
        masters.push_back(std::move(m));
        names << other.name();
    }
    // The layer itself may still be counted here. Requiring two leaves at least one after the
    // erase below, so masters.front() has an element to return.
    if (masters.size() < 2)
        return false;
    // `names` and `masters` grow together, so one index fits both up to this point. The layer's
    // own outline is taken out, otherwise the old shape would feed into its own replacement.
    const int self = names.indexOf(name());
    if (self >= 0)
        masters.erase(masters.begin() + self);
    for (const BlendMaster& m : masters)
        if (!sameStructure(masters.front().layer, m.layer))
            return false;
    mutatorNS::Location at;
    // Converted with the same axes and the same last argument as the masters' locations, so that
    // all of them are in the same coordinates.
    keys.instance2location(position, at, true);
    const bool strong = ovPreferences::_editorStrongRound;
    auto rounded = [strong](double v) { return strong ? roundHalfAway(v) : v; };

    std::vector<std::vector<ts::Point>> points(masters.size());
    std::vector<int> ends;
    std::vector<ts::Matrix> matrices;
    for (size_t i = 0; i < masters.size(); ++i)
        masters[i].layer.getPoints(points[i], ends, matrices);
    // Sized by the first master; the structure check above is what allows index k to be used in
    // every other list.
    std::vector<ts::Point> blended(points.front().size());
    for (size_t k = 0; k < blended.size(); ++k) {
        const QPointF p = blendAt(masters, at, [&](const BlendMaster& m) {
            // The master's index comes from its address inside `masters`, so the vector must not
            // be copied or resized while the blend runs.
            const ts::Point& q = points[size_t(&m - masters.data())][k];
            return QPointF(q.x, q.y);
        });
        blended[k] = ts::Point(rounded(p.x()), rounded(p.y()));
    }
    // Only coordinates are blended. Node kinds and contour division come from the first remaining
    // master, which the structure check has shown to agree with the others.
    ts::Layer result = masters.front().layer;
    result.setPoints(blended);
    const double advance =
        rounded(blendAt(masters, at, [](const BlendMaster& m) { return QPointF(m.advance, 0); }).x());
    assignTsLayerContent(result, false);
    // Set after the refill, because `result` still carries the first master's advance.
    setAdvanceWidth(advance);
    changed();
    return true;
}
