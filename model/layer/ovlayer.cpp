/*
 * Answers questions about one glyph layer and edits its state: its name and the location in it,
 * its kind, visibility, colours, boxes, and the mask and image layers that go with it. The handle
 * reaches its data through d(), and the plain accessors return a neutral value when there is none.
 * Mask, image, body and instance layers are recognised by name, so renaming a layer changes its
 * kind, and relatives are found by name through the glyph. Boxes join the layer's shapes with the
 * components kept in its rest data, going down through the base glyphs; inkBox() keeps its last
 * result until resetInkBox() is called.
 */
#include "model/layer/ovlayer.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/Glyph.h"

#include <QDateTime>
#include <QRegExp>
#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <map>

namespace {

// Component chains deeper than this (or cyclic ones) stop contributing to a box.
constexpr int kMaxComponentDepth = 10;
// Counts the componentsBox() calls now in progress, across glyphs and for both ink and metrics
// boxes, which is how a cycle running through several glyphs comes to an end.
int componentDepth = 0; // main thread only, like every layer operation

ts::Glyph* findBaseGlyph(ts::Package* package, const std::string& name)
{
    if (!package || !package->font)
        return nullptr;
    ts::Font* font = package->font;
    // The name map may be out of date after glyphs were changed, so it is rebuilt before the
    // lookup relies on it.
    if (!font->mapsValid)
        font->rebuildMaps();
    auto it = font->glyphsByName.find(name);
    return it == font->glyphsByName.end() ? nullptr : it->second;
}

} // namespace

// Shapes are visited before guidelines. The stop flag is read again before each element, so a
// visitor that sets it gets no further calls from this layer.
void LayerImpl::accept(Visitor* v)
{
    for (const ovShape& s : shapes) {
        if (v->stop)
            return;
        s.accept(v);
    }
    for (const ovObject& g : guidelines) {
        if (v->stop)
            return;
        if (g.isLive() && g.type() == 51)
            g.accept(v);
    }
}

ovLayer ovLayer::createInstance() { return ovLayer(ovObject(new LayerImpl)); }

namespace {

// The axis entries a location part (the text after the first ':') names. Items that cannot be read
// are skipped rather than spoiling the whole part, so one typo does not hide the other axes.
std::map<QString, double> locationItems(const QString& name)
{
    // For "Bold:Weight=700, wd<120" the text after the colon splits into "Weight=700" and
    // "wd<120", which gives wt 700 and wd 120. The operator itself is dropped. Blanks separate
    // items too, so "wt = 700" falls into three pieces and yields nothing.
    std::map<QString, double> location;
    const int colon = name.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return location;
    static const QRegExp itemSeparators(QStringLiteral(",|;|\\s+"));
    static const QRegExp keyEnd(QStringLiteral("=|<|>"));
    const QStringList items = name.mid(colon + 1).split(itemSeparators, Qt::SkipEmptyParts);
    for (const QString& item : items) {
        const int op = keyEnd.indexIn(item);
        // Leaves out items with no operator, such as "700", and items with no key, such as "=700".
        if (op <= 0)
            continue;
        QString key = item.left(op).toLower();
        if (key == QLatin1String("weight"))
            key = QStringLiteral("wt");
        bool ok = false;
        const double value = item.mid(op + 1).toDouble(&ok);
        // When an axis is named twice, the later value replaces the earlier.
        if (ok)
            location[key] = value;
    }
    return location;
}

} // namespace

// Returns the position of the colon, or -1 when no axis can be read after it: "Light:wt=300" gives
// 5, "Light:draft" gives -1. A colon alone is therefore not a location.
int ovLayer::hasLocation(const QString& name)
{
    if (locationItems(name).empty())
        return -1;
    return name.indexOf(QLatin1Char(':'));
}

QString ovLayer::nameNoLocation(const QString& name)
{
    const int at = hasLocation(name);
    // A name that begins with its location, such as ":wt=400", is returned whole, since cutting it
    // would leave nothing.
    return at <= 0 ? name : name.left(at);
}

// Cuts at whichever of the two signs comes first: "Bold@2#1" becomes "Bold". A sign in first place
// empties the name, so "#instance" becomes "".
void ovLayer::trimLayerName(QString& name)
{
    for (int i = 0; i < name.size(); ++i)
        if (name.at(i) == QLatin1Char('#') || name.at(i) == QLatin1Char('@')) {
            name.truncate(i);
            return;
        }
}

QString ovLayer::trimmedLayerName(const QString& name)
{
    QString s = name;
    trimLayerName(s);
    return s;
}

// Unlike nameNoLocation(), this cuts at a colon whether or not a location can be read after it.
// The colon is tried before the hash even if it stands later, so "A#1:x" gives "A#1". A separator
// in first place does not count, which keeps "#instance" whole.
QString ovLayer::shortName(const QString& name)
{
    const int colon = name.indexOf(QLatin1Char(':'));
    if (colon >= 1)
        return name.left(colon);
    const int hash = name.indexOf(QLatin1Char('#'));
    if (hash >= 1)
        return name.left(hash);
    return name;
}

bool ovLayer::is_backup_layer_name(const QString& name)
{
    // Backup copies carry the date they were taken, as in "Regular 12 Mar 21, 14" or
    // "Mar 12 21, 14"; without the comma of the time there is no stamp.
    if (!name.contains(QLatin1Char(',')))
        return false;
    const QString lower = QString::fromLatin1(name.toLatin1()).toLower();
    static const char* const months[] = {"jan ", "feb ", "mar ", "apr ", "may ", "jun ",
                                         "jul ", "aug ", "sep ", "oct ", "nov ", "dec "};
    for (const char* month : months) {
        const int at = lower.indexOf(QLatin1String(month));
        if (at < 0)
            continue;
        // Skips the three letters of the month and its blank. "regular 12 mar 21, 14" leaves "21,
        // 14", read as year and hour; "mar 12 21, 14" leaves "12 21, 14", which has the day in
        // front. With the month inside the name, the day before it is not checked.
        const QString rest = lower.mid(at + 4);
        const QDateTime stamp =
            QDateTime::fromString(rest, at == 0 ? QStringLiteral("d yy, HH") : QStringLiteral("yy, HH"));
        // A failed parse moves on to the next month, so a name that merely begins with "Jan " can
        // still carry a March stamp further on.
        if (stamp.isValid())
            return true;
    }
    return false;
}

// The same index gives the same colour on every call. Indexes 0 to 263 come from a table built on
// first use, negative ones get its first colour, and larger ones are computed.
QColor ovLayer::auto_wireframe_color(int n)
{
    static const std::vector<QColor> table = [] {
        static const char* const head[] = {"#bac000", "#00cce5", "#ff34ff", "#fe4a46", "#1f964d", "#3989c2",
                                           "#de4d8a", "#d2afb9", "#b07733", "#9061ff", "#26d283"};
        std::vector<QColor> t;
        for (const char* c : head)
            t.emplace_back(QLatin1String(c));
        // The rows between: hues a golden angle apart over three saturation and value steps, so
        // that neighbouring layers never look alike.
        for (int i = int(t.size()); i < 263; ++i) {
            // Row 11, the first one computed, gets 11 * 137.508 = 1512.588, which is hue 72 after
            // taking off full turns; its step is 2, so saturation is 155 and value 160.
            const int hue = int(std::fmod(i * 137.508, 360.0));
            const int step = i % 3;
            t.push_back(QColor::fromHsv(hue, 255 - 50 * step, 230 - 35 * step));
        }
        t.emplace_back(QLatin1String("#7f73ea"));
        return t;
    }();
    if (n >= 0 && n < int(table.size()))
        return table[size_t(n)];
    if (n < 0)
        return table.front();
    // Past the table the hue moves on by 70 degrees per index and the value by a tenth every five.
    // Index 264 gives hue 120 and value 5 + 14 / 5 = 7, used as 0.7.
    const int hue = (n * 70) % 360;
    const int value = 5 + (n % 25) / 5;
    return QColor::fromHsvF(hue / 360.0, 1.0, value / 10.0, 1.0);
}

QColor ovLayer::maskWireframeColor() { return ovPreferences::colorMaskLocal(); }

ovGlyph ovLayer::glyph() const
{
    LayerImpl* l = d();
    if (!l)
        return ovGlyph();
    return ovGlyph(ovObject(l->glyph.impl()));
}

void ovLayer::setGlyph(const ovObject& glyph) const
{
    if (LayerImpl* l = d()) {
        l->glyph = glyph;
        // The glyph holds its layers, so a strong reference back would keep both alive in a cycle.
        // The flag is set after the assignment because the assignment replaces the handle it
        // belongs to.
        l->glyph.setWeakRef(true);
    }
}

bool ovLayer::isVisible() const
{
    LayerImpl* l = d();
    return l && l->visible;
}

void ovLayer::setVisible(bool on) const
{
    if (LayerImpl* l = d())
        l->visible = on;
}

bool ovLayer::isLocked() const
{
    LayerImpl* l = d();
    return l && l->locked;
}

void ovLayer::setLocked(bool on) const
{
    if (LayerImpl* l = d())
        l->locked = on;
}

bool ovLayer::isService() const
{
    LayerImpl* l = d();
    return l && l->service;
}

void ovLayer::setService(bool on) const
{
    if (LayerImpl* l = d())
        l->service = on;
}

bool ovLayer::isGenerated() const
{
    LayerImpl* l = d();
    return l && (l->automatic || !l->virtualSource.isEmpty());
}

// Tests the start of the name only, in either case, so "mask", "Mask" and "mask.Bold" all count.
// The service flag plays no part here.
bool ovLayer::isMaskLayer() const
{
    return d() && name().startsWith(QLatin1String("mask"), Qt::CaseInsensitive);
}

bool ovLayer::isImgLayer() const { return d() && name().startsWith(QLatin1String("img"), Qt::CaseInsensitive); }

bool ovLayer::isBodyLayer() const
{
    return d() && !name().contains(QLatin1Char('#')) && name().compare(QLatin1String("body"), Qt::CaseInsensitive) == 0;
}

bool ovLayer::isInstance() const
{
    return d() && name().compare(QLatin1String("#instance"), Qt::CaseInsensitive) == 0;
}

// Narrower than isGenerated(): an automatic layer that names a parent layer is generated but is
// not an auto layer.
bool ovLayer::isAutoLayer() const
{
    LayerImpl* l = d();
    return l && l->automatic && l->parentLayer.isEmpty();
}

bool ovLayer::isVirtualLayer() const
{
    LayerImpl* l = d();
    return l && !l->virtualSource.isEmpty();
}

// The tag sits on the glyph, so all layers of one glyph give the same answer.
bool ovLayer::isNoExport() const
{
    const ovGlyph g = glyph();
    const std::set<QString>* tags = g.isValid() ? g.tags() : nullptr;
    return tags && tags->count(QStringLiteral("noexport"));
}

bool ovLayer::instanceOK() const { return !isInstance() || ovPreferences::editorInstanceLayer(); }

void ovLayer::setAutoLayer(bool on) const
{
    if (LayerImpl* l = d())
        l->automatic = on;
}

QString ovLayer::virtualSource() const
{
    LayerImpl* l = d();
    return l ? l->virtualSource : QString();
}

void ovLayer::setVirtualSource(const QString& source) const
{
    if (LayerImpl* l = d())
        l->virtualSource = source;
}

ovLayer ovLayer::rootLayer() const
{
    const ovGlyph g = glyph();
    if (!d() || !g.isValid())
        return ovLayer();
    const QString& n = name();
    // The search starts at the second character, so a dot in first place does not split the name.
    // A name with no later dot has no root, and the result is an invalid layer.
    const int dot = n.indexOf(QLatin1Char('.'), 1);
    if (dot < 1)
        return ovLayer();
    const QString prefix = n.left(dot);
    const QString rest = n.mid(dot + 1);
    for (const char* derived : {"mask", "img", "bw"})
        if (prefix.compare(QLatin1String(derived), Qt::CaseInsensitive) == 0) {
            // For "mask.Bold.1" the layer "Bold.1" is tried first and then "Bold". An ordinary
            // "Bold.1" goes straight to "Bold" at the end of the method.
            const ovLayer found = g.findLayer(rest);
            if (found.isValid())
                return found;
            const int inner = rest.indexOf(QLatin1Char('.'), 1);
            return inner >= 1 ? g.findLayer(rest.left(inner)) : ovLayer();
        }
    return g.findLayer(prefix);
}

bool ovLayer::isActive() const
{
    if (!d())
        return false;
    ovGlyph g = glyph();
    GlyphImpl* gi = g.d();
    return gi && gi->activeLayer == *this;
}

bool ovLayer::isServiceMA() const
{
    if (!isMaskLayer())
        return false;
    ovGlyph g = glyph();
    GlyphImpl* gi = g.d();
    if (!gi || !gi->activeLayer.isValid())
        return false;
    // Asks with create off, so that a mere query does not add a mask to the glyph.
    return gi->activeLayer.getMaskLayer(false) == *this;
}

bool ovLayer::isServiceInstance() const
{
    if (isService())
        return true;
    if (!isInstance())
        return false;
    ovGlyph g = glyph();
    GlyphImpl* gi = g.d();
    // The instance layer has no service state of its own to show; it follows that of the active
    // layer.
    return gi && gi->activeLayer.isService();
}

// Tells whether the layer is really shown, beyond its own flag. The order of the tests matters:
// the preference hides an instance layer even when it is active, being active outweighs a cleared
// visible flag, and a mask that passes both still depends on the layers it belongs to.
bool ovLayer::isVisibleA() const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    if (isInstance() && !ovPreferences::editorInstanceLayer())
        return false;
    if (isActive())
        return true;
    if (!l->visible)
        return false;
    const QString& n = name();
    if (!n.startsWith(QLatin1String("mask"), Qt::CaseInsensitive))
        return true;

    // A mask is seen with the layer it masks; a bare "mask" belongs to the default master.
    const ovGlyph g = glyph();
    QList<ovLayer>* all = g.layers(false);
    if (!all)
        return false;
    // "mask.Bold:wt=700" is reduced to "Bold". "mask:wt=700" is reduced to nothing and so is
    // handled like a bare "mask".
    QString root = n.mid(4);
    if (root.startsWith(QLatin1Char('.')))
        root.remove(0, 1);
    const int loc = hasLocation(root);
    if (loc >= 0)
        root.truncate(loc);
    if (root.isEmpty()) {
        const ovPackage package = ovPackage::existing(g.tsPackage());
        if (PackageImpl* p = package.isValid() ? packageImplOf(package) : nullptr)
            root = p->defaultMasterName;
        // Without a default master name, the first layer that is not a service layer stands in for
        // it.
        if (root.isEmpty())
            for (const ovLayer& o : *all)
                if (o.isValid() && !o.isService()) {
                    root = o.name();
                    break;
                }
    }
    const ovLayer base = g.findLayerNoLocation(root, Qt::CaseInsensitive);
    // The base must not be a mask itself, which keeps this call from going round in circles
    // between masks.
    if (base.isValid() && !base.isMaskLayer() && base.isVisibleA())
        return true;
    // A hidden base does not hide the mask while a layer derived from it is in view: with "Bold"
    // hidden and "Bold.1" shown, "mask.Bold" is shown too.
    for (const ovLayer& o : *all) {
        if (!o.isValid() || o == *this || o == base || o.isMaskLayer())
            continue;
        QString other = o.nameNoLocation();
        const int dot = other.indexOf(QLatin1Char('.'));
        if (dot > 0)
            other.truncate(dot);
        if (other.compare(root, Qt::CaseInsensitive) == 0 && o.isVisibleA())
            return true;
    }
    return false;
}

bool ovLayer::isWireframeInactive() const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    // The layer's own flag decides first, then the instance layer has its rule, and the preference
    // applies to inactive masters alone.
    if (l->wireframe)
        return true;
    const ovGlyph g = glyph();
    if (isInstance())
        return !g.isValid() || !isActive();
    if (!ovPreferences::_editorInactiveWireframe || !isMasterLayer(true) || isActive())
        return false;
    QList<ovLayer>* all = g.layers(false);
    int masters = 0;
    if (all)
        for (const ovLayer& o : *all)
            if (o.isValid() && o.isMasterLayer(true))
                ++masters;
    // With a single master there is nothing to tell apart, so it is not reduced to a wireframe.
    return masters > 1;
}

QColor ovLayer::wireframeColor() const
{
    LayerImpl* l = d();
    return l ? l->wireframeColor : QColor();
}

void ovLayer::setWireframeColor(const QColor& c) const
{
    if (LayerImpl* l = d()) {
        l->wireframeColor = c;
        // A colour given directly no longer comes from a numbered one, so the index is cleared.
        // The reverse does not hold: setWireframeColorIx() leaves the stored colour as it is.
        l->wireframeColorIndex = -1;
    }
}

void ovLayer::setWireframeColorIx(int i) const
{
    if (LayerImpl* l = d())
        l->wireframeColorIndex = i;
}

int ovLayer::wireframeColorIx() const
{
    LayerImpl* l = d();
    return l ? l->wireframeColorIndex : -1;
}

bool ovLayer::isWireframe() const
{
    LayerImpl* l = d();
    return l && l->wireframe;
}

// Returns true only when the flag really changed, so a caller can tell whether there is anything
// to update.
bool ovLayer::setWireframe(bool on) const
{
    LayerImpl* l = d();
    if (!l || l->wireframe == on)
        return false;
    l->wireframe = on;
    return true;
}

double ovLayer::opacity() const
{
    LayerImpl* l = d();
    return l ? l->opacity : 0;
}

void ovLayer::setOpacity(double o) const
{
    if (LayerImpl* l = d())
        l->opacity = o;
}

bool ovLayer::hasNote() const
{
    LayerImpl* l = d();
    return l && !l->note.isEmpty();
}

void ovLayer::setNote(const QString& note) const
{
    if (LayerImpl* l = d())
        l->note = note;
}

bool ovLayer::hasTTData() const
{
    LayerImpl* l = d();
    return l && l->ttData != nullptr;
}

namespace {

// Users on ordinary layers only: automatic and virtual layers are made from others and do not
// make content shared.
int realReferences(const ovShapeData& data)
{
    int n = 0;
    for (const ovShape& s : data.owners()) {
        const ovLayer layer(s.owner());
        if (s.isValid() && s.ownerType() == 61 && layer.isValid() && !layer.d()->automatic &&
            layer.d()->virtualSource.isEmpty())
            ++n;
    }
    return n;
}

bool placesContent(const ovShape& s)
{
    return s.isValid() && (s.shapeType() & (ShapeContours | ShapeImage)) != 0;
}

} // namespace

// On an ordinary layer its own shape is already one reference, so content counts as shared from
// two on. One such shape makes the whole layer composite.
bool ovLayer::isComposite() const
{
    LayerImpl* l = d();
    if (!l || !glyph().isValid())
        return false;
    for (const ovShape& s : l->shapes)
        if (placesContent(s) && realReferences(s.shapeData()) > 1)
            return true;
    return false;
}

void ovLayer::buildLayersList(unsigned kinds, const ovGlyph& glyph, QList<ovLayer>& list)
{
    list.clear();
    if (!glyph.isValid())
        return;
    // In matching mode the list takes the layers that are not service layers, plus the active one
    // if it is a mask, so a mask being edited is not lost. Otherwise the active layer is the sole
    // entry. The list is cleared first and stays empty for an invalid glyph.
    const ovLayer active = glyph.activeLayer(true);
    if (ovPreferences::editorMatch() && (kinds & ovPreferences::match())) {
        if (const QList<ovLayer>* all = glyph.layers(true))
            for (const ovLayer& l : *all)
                if (l.isValid() && (!l.isService() || (l.isMaskLayer() && l == active)))
                    list.append(l);
        return;
    }
    if (active.isValid())
        list.append(active);
}

// True for a layer whose content other places draw on: it holds exactly one contour or image
// shape, that content bears the glyph's own name, and more than one ordinary layer shape uses it.
bool ovLayer::isComponent() const
{
    LayerImpl* l = d();
    const ovGlyph g = glyph();
    if (!l || !g.isValid())
        return false;
    ovShape only;
    int count = 0;
    for (const ovShape& s : l->shapes)
        if (placesContent(s)) {
            only = s;
            ++count;
        }
    return count == 1 && only.shapeData().name() == g.name() && realReferences(only.shapeData()) > 1;
}

int ovLayer::ownMark() const
{
    LayerImpl* l = d();
    return l ? l->mark : 0;
}

int ovLayer::mark() const
{
    LayerImpl* l = d();
    if (!l)
        return 0;
    // Zero means no mark of its own, and the glyph's mark then shows through; ownMark() returns
    // the layer's value without this step.
    if (l->mark != 0)
        return l->mark;
    ovGlyph g = glyph();
    GlyphImpl* gi = g.d();
    return gi ? gi->mark : 0;
}

bool ovLayer::setMark(double m) const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    // The fraction is cut off before the comparison, so setting 3.9 on a layer marked 3 changes
    // nothing and returns false.
    const int v = int(m);
    if (l->mark == v)
        return false;
    l->mark = v;
    return true;
}

bool ovLayer::hasBody() const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    // Components in the rest data are not among the shapes, so a layer without shapes can still
    // have a body.
    if (!l->rest.components.empty())
        return true;
    for (const ovShape& s : l->shapes)
        if (s.hasBody())
            return true;
    return false;
}

QTransform ovLayer::transform() const
{
    LayerImpl* l = d();
    return l ? fromTsMatrix(l->rest.matrix) : QTransform();
}

namespace {

// The box of a layer's components under t. A base glyph already opened in the application
// answers through its current active layer, so an edit there shows in the composite before any
// write-back; others are measured on their stored active layer (on the curves, or on the control
// points). Nesting deeper than kMaxComponentDepth adds nothing.
QRectF componentsBox(const ovGlyph& owner, const ts::Layer& rest, const QTransform& t, bool onCurves,
                     bool withStroke, const std::function<QRectF(const ovLayer&, const QTransform&)>& opened)
{
    QRectF box;
    if (rest.components.empty() || componentDepth >= kMaxComponentDepth)
        return box;
    // Has to be matched by the decrement at the end. The loop leaves a component with continue and
    // not with return, since a lost decrement would lower the depth left for later boxes.
    ++componentDepth;
    ts::Package* package = owner.tsPackage();
    for (const ts::Component& c : rest.components) {
        ts::Glyph* base = findBaseGlyph(package, c.name);
        if (!base)
            continue;
        // The component's own matrix applies first, then t: with a shift of 100 and t halving
        // everything, the base's origin lands at 50.
        const QTransform ct = fromTsMatrix(c.matrix) * t;
        if (ovGlyph::hasImportedInstance(base)) {
            box = uniteRects(box, opened(ovGlyph(base, package).activeLayer(), ct));
            continue;
        }
        const ts::TessaronData* record = base->tsData();
        const ts::Layer* active = record ? record->activeLayer() : nullptr;
        if (!active)
            continue;
        // The depth reached so far is handed over through a static member, so it is set again
        // right before each measurement.
        ts::Layer::_loopControl = componentDepth;
        const ts::Rect r = active->boundingBox_process(ts::GlyphsR(&package->font->glyphsByName), toTsMatrix(ct),
                                                       onCurves, withStroke);
        box = uniteRects(box, fromTsRect(r));
    }
    --componentDepth;
    return box;
}

} // namespace

QRectF ovLayer::inkBox(const QTransform& t, bool withStroke) const
{
    LayerImpl* l = d();
    if (!l)
        return QRectF();
    // One result is kept, for one transform and one stroke setting; a call with other values
    // measures again and replaces it.
    if (l->inkBoxValid && l->inkBoxTransform == t && l->inkBoxWithStroke == withStroke)
        return l->inkBoxCache;
    QRectF box;
    bool components = !l->rest.components.empty();
    for (const ovShape& s : l->shapes)
        if (s.isLive()) {
            box = uniteRects(box, s.inkBox(t, withStroke));
            // Component shapes count here as well as those in the rest data, because either kind
            // ties the box to another glyph.
            components = components || s.isComponent();
        }
    box = uniteRects(box, componentsBox(glyph(), l->rest, t, false, true,
                                        [withStroke](const ovLayer& base, const QTransform& ct) {
                                            return base.inkBox(ct, withStroke);
                                        }));
    l->inkBoxCache = box;
    l->inkBoxTransform = t;
    l->inkBoxWithStroke = withStroke;
    // A box that depends on other glyphs is not kept: their edits do not reach this layer.
    l->inkBoxValid = !components;
    return box;
}

QRectF ovLayer::metricsBox(const QTransform& t, bool skipNonSpacing) const
{
    LayerImpl* l = d();
    if (!l)
        return QRectF();
    QRectF box;
    for (const ovShape& s : l->shapes) {
        if (!s.isValid() || s.isService() || s.shapeType() == ShapeSticker || (skipNonSpacing && s.isNonSpacing()))
            continue;
        // The stroke counts as it always has for side-bearings: when the preference says so.
        box = uniteRects(box, s.extentBox(t, ovPreferences::metricsToStroke(), skipNonSpacing));
    }
    // Measured on the curves themselves, not on their control points.
    box = uniteRects(box, componentsBox(glyph(), l->rest, t, true, !skipNonSpacing,
                                        [skipNonSpacing](const ovLayer& base, const QTransform& ct) {
                                            return base.metricsBox(ct, skipNonSpacing);
                                        }));
    // A layer made only of marks still has an extent to space by.
    if (skipNonSpacing && (box.width() == 0 || box.height() == 0))
        return metricsBox(t, false);
    return box;
}

void ovLayer::resetInkBox() const
{
    // inkBox() compares the transform and the stroke setting but not the content, so an edit to
    // the shapes has to be followed by this call.
    if (LayerImpl* l = d())
        l->inkBoxValid = false;
}

int ovLayer::nodesCount() const
{
    LayerImpl* l = d();
    if (!l)
        return 0;
    int n = 0;
    for (const ovShape& s : l->shapes)
        for (const ovContour& c : *s.contours())
            n += c.nodesCount();
    return n;
}


// Works in both directions: a mask layer gets the layer it masks, any other layer gets its mask.
// The create flag matters for the second case only; without it a missing mask gives an invalid
// layer.
ovLayer ovLayer::getMaskLayer(bool create) const
{
    const ovGlyph g = glyph();
    QList<ovLayer>* all = d() ? g.layers(true) : nullptr;
    if (!all)
        return ovLayer();
    const ovPackage package = ovPackage::existing(g.tsPackage());
    PackageImpl* p = package.isValid() ? packageImplOf(package) : nullptr;
    const QString& n = name();
    if (isMaskLayer()) {
        QString rest = n.mid(4);
        if (rest.startsWith(QLatin1Char('.')))
            rest.remove(0, 1);
        if (!rest.isEmpty())
            return g.findLayer(rest, Qt::CaseInsensitive);
        // The glyph-wide mask belongs to the one ordinary layer, or to the default master.
        ovLayer only;
        int count = 0;
        for (const ovLayer& o : *all)
            if (o.isValid() && !o.isService()) {
                only = o;
                ++count;
            }
        // With no ordinary layer at all, the result is the invalid layer that was never filled in.
        if (count <= 1)
            return only;
        const QString master = p ? p->defaultMasterName : QString();
        return g.findLayer(master.isEmpty() ? QStringLiteral("Regular") : master, Qt::CaseInsensitive);
    }

    ovLayer onlyMask;
    int masks = 0;
    int others = 0;
    for (const ovLayer& o : *all) {
        if (!o.isValid())
            continue;
        // The name alone is not enough here: a layer called "mask" without the service flag is
        // counted among the others.
        if (o.isService() && o.name().startsWith(QLatin1String("mask"), Qt::CaseInsensitive)) {
            onlyMask = o;
            ++masks;
        } else {
            ++others;
        }
    }
    // One mask and one other layer belong together whatever follows "mask" in the name, so the
    // mask is still found after its layer was renamed.
    if (masks == 1 && others == 1)
        return onlyMask;

    // The bare name goes to a glyph's sole layer, or to the one called like the only master, or
    // "body" if there is not exactly one master. With the single master Regular, layer "Regular"
    // gets "mask" and layer "Bold" gets "mask.Bold".
    QString maskName = QStringLiteral("mask");
    if (others >= 2) {
        const QStringList masters = package.isValid() ? package.masterNames(false) : QStringList();
        const QString body = masters.size() == 1 ? masters.front() : QStringLiteral("body");
        if (n.compare(body, Qt::CaseInsensitive) != 0)
            maskName = QStringLiteral("mask.") + n;
    }
    if (!create) {
        ovLayer mask = g.findLayer(maskName, Qt::CaseInsensitive);
        const int dot = n.indexOf(QLatin1Char('.'), 1);
        // A derived layer such as "Bold.1" can share "mask.Bold". This applies to lookups alone;
        // with create on, it gets a mask of its own.
        if (!mask.isValid() && dot > 0)
            mask = g.findLayer(QStringLiteral("mask.") + n.left(dot), Qt::CaseInsensitive);
        return mask;
    }

    const ovLayer mask = g.findLayerCreate(maskName, Qt::CaseInsensitive);
    if (!mask.isValid())
        return mask;
    // isVisibleA() tests for the active layer before it reads this flag, so an ordinary layer
    // stays in view while it is active.
    if (others == 1)
        setVisible(false);
    // Kept just before its layer so that it draws beneath it and lists next to it.
    all = g.layers(false);
    const int from = all->indexOf(mask);
    int to = all->indexOf(*this);
    if (from >= 0 && to >= 0 && from != to - 1) {
        all->takeAt(from);
        // Looked up again because taking the mask out may have shifted the layer. With the mask at
        // 0 and the layer at 3, the layer moves to 2; inserting at 2 puts the mask there and the
        // layer back at 3.
        to = all->indexOf(*this);
        all->insert(to, mask);
    }
    mask.setAdvanceWidth(hasAdvanceWidth() ? d()->advanceWidth : g.glyphAdvanceWidth());
    // The count of masks above relies on this flag to recognise the layer on the next call.
    mask.setService(true);
    mask.setWireframe(true);
    mask.setWireframeColor(maskWireframeColor());
    return mask;
}

// Writes the layer as a recipe of glyph names: "A" with the mark "acutecomb" gives "A+acutecomb",
// "f" with "i" gives "f_i". The result is empty as soon as one of the shapes considered is drawn
// rather than placed, since names alone could not rebuild it, and also when the first component is
// a mark.
QString ovLayer::autoRecipe(const ovPackage& package) const
{
    LayerImpl* l = d();
    if (!l || !package.isValid())
        return QString();
    QStringList names;
    for (const ovShape& s : l->shapes) {
        if (!s.isValid() || !(s.shapeType() & 1))
            continue;
        if (!s.isComponent())
            return QString();
        names << s.shapeData().componentGlyph();
    }
    if (names.isEmpty() || ovCompositeShapesBuilder::checkNonSpacingGlyph(names.front(), package))
        return QString();
    QString recipe = names.front();
    for (int i = 1; i < names.size(); ++i) {
        recipe += ovCompositeShapesBuilder::checkNonSpacingGlyph(names[i], package) ? QLatin1Char('+')
                                                                                    : QLatin1Char('_');
        recipe += names[i];
    }
    return recipe;
}

// Works in both directions like getMaskLayer(), but by name alone: "img" goes with "Body" and
// "img.Bold" with "Bold". The create flag has no effect when the layer is itself an image layer.
ovLayer ovLayer::getImgLayer(bool create) const
{
    const ovGlyph g = glyph();
    if (!d() || !g.isValid())
        return ovLayer();
    const QString& n = name();
    if (isImgLayer()) {
        if (n.compare(QLatin1String("img"), Qt::CaseInsensitive) == 0)
            return g.findLayer(QStringLiteral("Body"), Qt::CaseInsensitive);
        QString rest = n.mid(4);
        if (rest.startsWith(QLatin1Char('.')))
            rest.remove(0, 1);
        return g.findLayer(rest, Qt::CaseInsensitive);
    }
    const QString imgName = n.compare(QLatin1String("body"), Qt::CaseInsensitive) == 0 ? QStringLiteral("img")
                                                                                         : QStringLiteral("img.") + n;
    return create ? g.findLayerCreate(imgName, Qt::CaseInsensitive) : g.findLayer(imgName, Qt::CaseInsensitive);
}

const ts::Layer* ovLayer::tsRest() const
{
    LayerImpl* l = d();
    return l ? &l->rest : nullptr;
}

// Gives write access to the layer's own data, not to a copy. Writing through it does not drop the
// box kept by inkBox(); resetInkBox() does that.
ts::Layer* ovLayer::tsRestEdit() const
{
    LayerImpl* l = d();
    return l ? &l->rest : nullptr;
}
