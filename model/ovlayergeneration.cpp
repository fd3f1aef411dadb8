// Layer operations of glyph generation, font export and variation: recipe properties, the plain
// component list, refilling from font data with the layer's look kept, removing empty shapes and
// metric expressions, anchors and pin numbers, and the tag test of zones and stems.
#include "model/ovlayer.h"

#include "model/ovglyph.h"
#include "model/ovtagged.h"

// An empty tag set, an empty text, a text that yields no tags, or a star on either side lets the
// item through. Only when both sides name real tags must they share one: text tags {a, b} against
// {b, c} pass, against {c} they do not.
bool ovLayer::checkTags(const QSet<QString>& tags, const QString& text)
{
    const QString star = QStringLiteral("*");
    if (text.isEmpty() || tags.isEmpty() || tags.contains(star))
        return true;
    QSet<QString> own;
    ovTagged::tagsSet(text, own);
    if (own.isEmpty() || own.contains(star))
        return true;
    return own.intersects(tags);
}

// Copies tags, note and export flag from the properties to the layer and its glyph. The result is
// false without a layer, and also when the key noanchors is present at all: only the key is
// tested, so a stored value of false counts too.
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
        // The layer's note is overwritten, but a note the glyph already has is kept.
        if (g.isValid() && g.note().isEmpty())
            g.setNote(l->note);
    }
    if (props.value(QStringLiteral("noexport"), false).toBool() && g.isValid())
        g.setTag(QStringLiteral("noexport"), true);
    return !props.contains(QStringLiteral("noanchors"));
}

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

// Returned by value, so edits to the result do not reach the layer; setComponents() has to store
// them.
QList<ovComponent> ovLayer::components() const
{
    LayerImpl* l = d();
    return l ? l->components : QList<ovComponent>();
}

void ovLayer::assignTsLayerContent(const ts::Layer& layer, bool doComponents) const
{
    LayerImpl* l = d();
    if (!l)
        return;
    // These are read before the refill and written back after it, so whatever assignTsLayer() does
    // to them is undone. The wireframe colour index is the exception: it ends as -1.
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
    // The loop runs over a copy because removeShapeFromList() edits l->shapes. Invalid handles are
    // skipped and stay in the list.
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

// Not a plain getter: each call raises the stored counter and returns the new number, so a counter
// at 4 gives 5. 0 means there is no layer.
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
    // The three metric expressions share one loop; changed() runs once per cleared field and not
    // at all when they were already empty.
    for (QString* field : {&l->metricsLeft, &l->metricsRight, &l->metricsWidth}) {
        if (field->isEmpty())
            continue;
        field->clear();
        any = true;
        changed();
    }
    return any;
}
