// A layer's anchors: named pin points kept with unique names, looked up by name and identity,
// and created at a position of the ink box, as the glyph's next standard anchor, or as the next
// anchor an element glyph needs at the ends of its open contour.
#include "model/layer/ovlayer.h"

#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/shapes/ovguideline.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovpinpoint.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/preferences/ovpreferences.h"

#include <unicode/uchar.h>

#include <cmath>

namespace {

// One row of the tables that createAnchor offers for element glyphs. Rows are tried in table
// order, so their order decides which anchor is created next.
struct Candidate {
    const char* name;
    QPointF position;
    int appearance;
};

// The last open contour among the valid shapes, in stacking and contour order, with its shape's
// placement.
bool lastOpenContour(const QList<ovShape>& shapes, ovContour& contour, QTransform& placement)
{
    bool found = false;
    for (const ovShape& s : shapes) {
        if (!s.isValid())
            continue;
        // Contours without nodes are passed over, because the caller goes on to ask for the first
        // and last node. The loop runs to the end so that a later match overwrites an earlier one.
        for (const ovContour& c : *s.contours())
            if (c.isValid() && !c.isClosed() && c.nodesCount() > 0) {
                contour = c;
                placement = s.transform();
                found = true;
            }
    }
    return found;
}

bool startsWithAny(const QString& name, std::initializer_list<const char*> prefixes)
{
    for (const char* p : prefixes)
        if (name.startsWith(QLatin1String(p)))
            return true;
    return false;
}

// Halves go away from zero, so (10.5, -10.5) becomes (11, -11).
QPointF roundedPoint(const QPointF& p) { return QPointF(std::round(p.x()), std::round(p.y())); }

} // namespace

// --- the list ------------------------------------------------------------------------------------

void LayerImpl::addAnchor(const ovPinPoint& pin)
{
    if (!pin.isValid())
        return;
    anchors.append(pin);
    pin.setAnchor(true);
    // The pin is already in the list when its name is checked, which is why it is passed along
    // with the name. The name may come back changed, so callers should read it from the pin
    // afterwards.
    pin.setName(ovPinPoint::checkPinpointName(pin, pin.name(), anchors));
    pin.setOwner(ovObject(this));
    dependent(pin);
}

void LayerImpl::clearPinpoints()
{
    // Links are released while the list still holds the pins, since after the clear there would be
    // nothing left to reach them by.
    for (const ovObject& o : anchors)
        independent(o);
    anchors.clear();
}

ovPinPoint LayerImpl::findPinPoint(const QString& name) const
{
    // The name has to match exactly, including case, and the first live match wins. Without a
    // match the result is an invalid pin, which callers test with isValid.
    for (const ovObject& o : anchors)
        if (o.isLive() && o.name() == name)
            return ovPinPoint(o);
    return ovPinPoint();
}

// Hands out the layer's own list, or null without layer data. A pin added straight into it misses
// the name check, owner and dependency that addAnchor sets up.
QList<ovObject>* ovLayer::anchors() const
{
    LayerImpl* l = d();
    return l ? &l->anchors : nullptr;
}

bool ovLayer::hasAnchors() const
{
    LayerImpl* l = d();
    return l && !l->anchors.isEmpty();
}

int ovLayer::countAnchors() const
{
    LayerImpl* l = d();
    return l ? l->anchors.size() : 0;
}

bool ovLayer::hasAnchorId(unsigned long long id) const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    for (const ovObject& o : l->anchors)
        if (o.isLive() && o.identity() == id)
            return true;
    return false;
}

void ovLayer::addAnchor(const ovPinPoint& pin) const
{
    if (LayerImpl* l = d())
        l->addAnchor(pin);
}

void ovLayer::setAnchors(const QList<ovPinPoint>& pins) const
{
    LayerImpl* l = d();
    if (!l)
        return;
    // Clearing first frees the old names for the new pins. Pins are then added one by one in the
    // given order, each checked against those before it.
    l->clearPinpoints();
    for (const ovPinPoint& p : pins)
        l->addAnchor(p);
}

void ovLayer::clearAnchors() const
{
    if (LayerImpl* l = d())
        l->clearPinpoints();
}

void ovLayer::removeAnchor(const ovPinPoint& pin) const
{
    LayerImpl* l = d();
    if (!l || !pin.isValid())
        return;
    // Released from the layer before it leaves the list, in the same order as clearPinpoints.
    l->independent(pin);
    l->anchors.removeOne(pin);
    changed();
}

ovPinPoint ovLayer::findAnchor(const QString& name) const
{
    LayerImpl* l = d();
    return l ? l->findPinPoint(name) : ovPinPoint();
}

// Reports a missing anchor through id = 0 and hands back the caller's p as the position.
// createAnchor uses that zero to tell whether a name is still free.
QPointF ovLayer::findAnchorPosition(const QString& name, const QPointF& p, unsigned long long& id) const
{
    const ovPinPoint pin = findAnchor(name);
    id = pin.isValid() ? pin.identity() : 0;
    return pin.isValid() ? pin.point() : p;
}

// An empty set on either side matches, and so does "*" in either one. Otherwise one common tag is
// enough: {a, b} matches {b, c}, while {a} does not match {c}.
bool ovLayer::checkTags(const QSet<QString>& glyphTags, const QSet<QString>& tags)
{
    if (glyphTags.isEmpty() || tags.isEmpty())
        return true;
    const QString all = QStringLiteral("*");
    if (glyphTags.contains(all) || tags.contains(all))
        return true;
    return glyphTags.intersects(tags);
}

// Decides by Unicode category whether a character attaches to others. U+0301, a non-spacing mark,
// gives true, and the letter A gives false. Modifier letters and modifier symbols count as well,
// so the circumflex U+005E is also true.
bool ovLayer::is_child(unsigned int c)
{
    if (c == 0 || c == 0xFFFFFFFF)
        return false;
    switch (u_charType(UChar32(c))) {
    case U_MODIFIER_LETTER:
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_MODIFIER_SYMBOL: return true;
    default: return false;
    }
}

// name -> (x expression, y expression) from the lib key of default anchors; later calls replace.
void ovLayer::process_default_anchor(const QMap<QString, QVariant>* lib, QMap<QString, QPair<QString, QString>>& defaults)
{
    if (!lib)
        return;
    const QVariant value = lib->value(QStringLiteral("com.orvanta.defaultAnchors"));
    if (!value.isValid() || value.isNull())
        return;
    const QVariantMap map = value.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QString& name = it.key();
        // The name's beginning decides what a single value means: y for top and bottom, x for left
        // and right. Case is ignored, and "topLeft" counts as vertical.
        const bool vertical = name.startsWith(QLatin1String("top"), Qt::CaseInsensitive) ||
                              name.startsWith(QLatin1String("bottom"), Qt::CaseInsensitive);
        const bool horizontal = !vertical && (name.startsWith(QLatin1String("left"), Qt::CaseInsensitive) ||
                                              name.startsWith(QLatin1String("right"), Qt::CaseInsensitive));
        const QVariant& v = it.value();
        if (v.type() == QVariant::List || v.type() == QVariant::StringList) {
            const QVariantList list = v.toList();
            // A single entry is read like a plain value, and from two on the first is x and the
            // second y, whatever the name. So "left": ["10"] gives ("10", ""), while "center":
            // ["50", "60"] gives ("50", "60"). One value under "center" is dropped, as its axis is
            // unknown.
            if (list.size() == 1) {
                if (vertical)
                    defaults.insert(name, qMakePair(QString(), list.front().toString()));
                else if (horizontal)
                    defaults.insert(name, qMakePair(list.front().toString(), QString()));
            } else if (list.size() >= 2) {
                defaults.insert(name, qMakePair(list[0].toString(), list[1].toString()));
            }
            continue;
        }
        if (!v.canConvert<QString>())
            continue;
        if (vertical)
            defaults.insert(name, qMakePair(QString(), v.toString()));
        else if (horizontal)
            defaults.insert(name, qMakePair(v.toString(), QString()));
    }
}

// --- creation ------------------------------------------------------------------------------------

ovPinPoint ovLayer::createAnchor(const QString& name, const QPointF& p, int location, const QTransform& t) const
{
    // Four routes follow: an unnamed anchor in an element glyph, a numbered position for location
    // above 0, the next standard anchor for 0, and a negative location that keeps point and name.
    // They meet again at the naming step below. Without layer data an invalid pin is returned.
    LayerImpl* l = d();
    if (!l)
        return ovPinPoint();
    const ovGlyph g = glyph();
    const ovPackage package = g.isValid() ? ovPackage::existing(g.tsPackage()) : ovPackage();
    QRectF box = inkBox(t, true);
    // The ink box is measured under t, so positions taken from it are brought back into layer
    // coordinates through this inverse.
    const QTransform back = t.inverted();
    // The pin starts at p, so a route that finds no position of its own leaves it there.
    ovPinPoint pin(p, FreePosition);
    pin.setCloudEnabled(true);
    QString n = name;
    const QString glyphName = g.isValid() ? g.name() : QString();
    int appearance = 0;
    bool underscore = false;
    // Takes the first row whose name is still free. When all are used, name, point and appearance
    // stay as they were, and the anchor ends up with a numbered name.
    auto take = [&](const Candidate* list, int count) {
        for (int i = 0; i < count; ++i) {
            unsigned long long id = 0;
            findAnchorPosition(QString::fromLatin1(list[i].name), QPointF(), id);
            if (id == 0) {
                n = QString::fromLatin1(list[i].name);
                pin.setPoint(list[i].position);
                appearance = list[i].appearance;
                return;
            }
        }
    };

    const bool element = n.isEmpty() && startsWithAny(glyphName, {"_segment", "_dash", "_corner", "_cap"});
    if (element && location != 0) {
        // Keeps the point and gets a numbered name below.
    } else if (element) {
        // Widens the box by a fifth on each side. A box from 0 to 500 becomes one from -100 to
        // 600, which is 700 or 7/5 of the width.
        box = QRectF(box.x() - box.width() / 5, box.y() - box.height() / 5, box.width() * 7 / 5,
                     box.height() * 7 / 5);
        ovContour open;
        QTransform placement;
        const bool hasOpen = lastOpenContour(l->shapes, open, placement);
        QPointF p1, p2;
        if (hasOpen) {
            p1 = placement.map(open.first().point());
            p2 = placement.map(open.last().point());
        }
        if (glyphName.startsWith(QLatin1String("_cap"))) {
            if (hasOpen) {
                const QRectF r = placement.mapRect(open.boundingBox());
                // Tells which half of the contour's box the first end lies in, and e is the edge
                // on the other side. With a box from y = 0 to 100 and the first end at 0, the
                // middle is 50, e is 100, and both node anchors sit at 100 above the ends.
                const double m = r.y() + r.height() / 2;
                const bool below = p1.y() < m;
                const double e = below ? r.y() + r.height() : r.y();
                const Candidate c[] = {{"node1", QPointF(p1.x(), e), below ? 6 : 5},
                                       {"node2", QPointF(p2.x(), e), below ? 6 : 5},
                                       {"left", p1, below ? 5 : 6},
                                       {"right", p2, below ? 5 : 6}};
                take(c, 4);
            }
        } else if (glyphName.startsWith(QLatin1String("_corner"))) {
            if (hasOpen) {
                // The origin takes x from the first end and y from the last one. Ends at (0, 100)
                // and (80, 0) put it at (0, 0).
                const Candidate c[] = {{"origin", QPointF(p1.x(), p2.y()), 1}, {"left", p1, 7}, {"right", p2, 8}};
                take(c, 3);
            }
        } else if (hasOpen) {
            // First call gives the start, the next one the end. Once both exist the name stays
            // empty, so a further anchor is numbered and remains at p.
            if (!findAnchor(QStringLiteral("start")).isValid()) {
                n = QStringLiteral("start");
                pin.setPoint(p1);
                appearance = 1;
            } else if (!findAnchor(QStringLiteral("end")).isValid()) {
                n = QStringLiteral("end");
                pin.setPoint(p2);
                appearance = 1;
            }
        } else {
            // Without an open contour the middles of the widened box's left and right edges stand
            // in for the ends. An ink box 500 wide and 100 high at the origin gives (-100, 50) and
            // (600, 50).
            if (!findAnchor(QStringLiteral("start")).isValid()) {
                n = QStringLiteral("start");
                pin.setPoint(QPointF(box.x(), box.y() + box.height() / 2));
                appearance = 7;
            } else if (!findAnchor(QStringLiteral("end")).isValid()) {
                n = QStringLiteral("end");
                pin.setPoint(QPointF(box.x() + box.width(), box.y() + box.height() / 2));
                appearance = 8;
            }
        }
    } else if (location > 0) {
        // An empty ink box offers no positions, so the pin stays at p and keeps the given name or
        // gets a numbered one.
        if (!(box.width() == 0 && box.height() == 0)) {
            const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
            struct Spot {
                const char* name;
                QPointF at;
            };
            // The order is fixed by the callers' location numbers, which count from 1. For a box
            // of 500 by 700 at the origin, location 5 picks entry 4, "top", at (250, 700).
            const Spot spots[] = {{"topLeft", {x, y + h}},         {"topRight", {x + w, y + h}},
                                  {"bottomLeft", {x, y}},          {"bottomRight", {x + w, y}},
                                  {"top", {x + w / 2, y + h}},     {"right", {x + w, y + h / 2}},
                                  {"bottom", {x + w / 2, y}},      {"left", {x, y + h / 2}},
                                  {"center", {x + w / 2, y + h / 2}}};
            if (location <= 9) {
                pin.setPoint(back.map(spots[location - 1].at));
                // A name passed by the caller wins, and the spot's name just fills an empty one.
                // Above 9 there is no spot, and p itself is mapped back.
                if (n.isEmpty())
                    n = QString::fromLatin1(spots[location - 1].name);
            } else {
                pin.setPoint(back.map(p));
            }
        }
    } else if (location == 0) {
        // This route picks the name itself, so one passed by the caller is dropped.
        n.clear();
        const double upm = package.isValid() ? package.upm() : 1000;
        // Saved before the box grows, because the uppercase case below needs the real top of the
        // ink without the margin.
        const double inkTop = box.y() + box.height();
        // With 1000 units per em this adds 50 on the left and right and 75 above and below the
        // ink.
        box = QRectF(box.x() - 0.05 * upm, box.y() - 0.075 * upm, box.width() + 0.1 * upm,
                     box.height() + 0.15 * upm);
        bool mark = false;
        if (g.isValid()) {
            // Class 3 is a mark in OpenType. Class 0 means that none is assigned, so the first
            // code point decides through is_child. Other classes are treated as not being marks.
            const int cls = g.otGlyphClass();
            if (cls == 3) {
                mark = true;
            } else if (cls == 0) {
                QVector<unsigned int> codes;
                if (g.unicodes(codes, true, true) && !codes.isEmpty())
                    mark = is_child(codes.front());
            }
        }
        underscore = mark;
        if (!mark && g.isValid()) {
            if (g.isUppercase()) {
                const double caps = package.isValid() ? package.capsHeight_value() : 0;
                // Has to come before setHeight: QRectF::setY keeps the opposite edge in place and
                // so changes the height, which the next line then sets. The box now runs from the
                // baseline to the capital height, while its side margins stay.
                box.setY(0);
                box.setHeight(caps != 0 ? caps : inkTop);
            } else if (g.isLowercase() || g.isSmallCaps()) {
                const double xh = package.isValid() ? package.xHeight_value() : 0;
                box.setY(0);
                // Without an x-height, half the em is used, which is 500 units at 1000 per em.
                box.setHeight(xh != 0 ? xh : upm / 2);
            }
        }
        const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
        QPointF base[4] = {{x + w / 2, y + h}, {x + w / 2, y}, {x, y + h / 2}, {x + w, y + h / 2}};
        // Mirrors the base positions, since a mark meets its base with the facing side: "_top"
        // sits at the bottom of the mark. Both arrays follow the order top, bottom, left, right of
        // the word and appearance tables below, and all of them have to change together.
        const QPointF marks[4] = {{x + w / 2, y}, {x + w / 2, y + h}, {x + w, y + h / 2}, {x, y + h / 2}};
        QMap<QString, QPair<QString, QString>> defaults;
        if (package.isValid()) {
            // The master's lib is read second, so its entries replace those of the package under
            // the same name.
            process_default_anchor(package.getPackageLib(), defaults);
            process_default_anchor(package.getMasterLib(QString()), defaults);
        }
        if (package.isValid() && g.isValid()) {
            QSet<QString> glyphTags;
            if (const std::set<QString>* own = g.tags())
                for (const QString& tag : *own)
                    glyphTags.insert(tag);
            QSet<QString> derived;
            g.virtualTags(derived);
            glyphTags.unite(derived);
            for (const ovObject& o : package.guidelines(false)) {
                const ovGuideLine line(o);
                // Guidelines carry no tags of their own yet: an empty set matches every glyph.
                if (!line.isValid() || !line.isHorizontal(1.0) || !checkTags(glyphTags, QSet<QString>()) ||
                    line.name().isEmpty())
                    continue;
                if (line.name().startsWith(QLatin1String("top"), Qt::CaseInsensitive)) {
                    // A horizontal guideline overrides the height from the box, and the last
                    // matching one wins. Its name becomes the y expression, while an x expression
                    // from the defaults is kept.
                    base[0].setY(line.centerPoint().y());
                    defaults[QStringLiteral("top")].second = line.name();
                } else if (line.name().startsWith(QLatin1String("bot"), Qt::CaseInsensitive)) {
                    base[1].setY(line.centerPoint().y());
                    defaults[QStringLiteral("bottom")].second = line.name();
                }
            }
        }
        static const char* const words[4] = {"top", "bottom", "left", "right"};
        static const int baseLook[4] = {5, 6, 7, 8};
        static const int markLook[4] = {6, 5, 8, 7};
        // Creates the first of the four that the layer lacks. A glyph that already has "top" gets
        // "bottom" next, and with all four present the name stays empty and is numbered below.
        for (int i = 0; i < 4; ++i) {
            const QString candidate = (mark ? QStringLiteral("_") : QString()) + QLatin1String(words[i]);
            if (findAnchor(candidate).isValid())
                continue;
            n = candidate;
            pin.setPoint(back.map(mark ? marks[i] : base[i]));
            appearance = mark ? markLook[i] : baseLook[i];
            break;
        }
        // A mark's own name already carries its underscore.
        if (!n.isEmpty())
            underscore = false;
        auto it = defaults.find(n);
        if (!n.isEmpty() && it != defaults.end()) {
            pin.setExpressionX(it->first);
            pin.setExpressionY(it->second);
        }
    }

    if (n.isEmpty()) {
        // Counts the anchors present, so a fourth one becomes "a4", or "_a4" in a mark. After a
        // removal the number can repeat a name still in use, and the name check in addAnchor
        // settles that.
        n = QStringLiteral("a%1").arg(l->anchors.size() + 1);
        if (underscore)
            n.prepend(QLatin1Char('_'));
    }
    pin.setName(n);
    // Name, appearance and rounded point are set before the pin joins the list, because addAnchor
    // reads the name to check it against the others.
    pin.setAppearance(appearance);
    if (ovPreferences::editorRoundCoordinates())
        pin.setPoint(roundedPoint(pin.point()));
    l->addAnchor(pin);
    return pin;
}

// --- into font data ------------------------------------------------------------------------------

namespace {

ts::Anchor tsAnchor(const QString& name, const AnchorData& data)
{
    ts::Anchor a;
    a.x = ts::OtValue(data.x);
    a.y = ts::OtValue(data.y);
    a.name = name.toStdString();
    // Negative appearances become 0 before the cast, as -1 would otherwise turn into a huge
    // unsigned number.
    a.mark = unsigned(std::max(0, data.appearance));
    return a;
}

} // namespace

// Collects the anchors by name, so the result is sorted by name and not in list order.
// fillTsAnchors has to restore the order itself.
void ovLayer::decomposedBaseAnchors(QMap<QString, AnchorData>& anchors, bool inherit) const
{
    anchors.clear();
    LayerImpl* l = d();
    if (!l)
        return;
    for (const ovObject& o : l->anchors) {
        const ovPinPoint pin(o);
        if (!pin.isValid())
            continue;
        const QString n = pin.name();
        // A base anchor whose cloud flag is off is drawn, not written.
        if (ovPinPoint::isClass(n, true) && !pin.isCloudEnabled())
            continue;
        anchors.insert(n, AnchorData{pin.point().x(), pin.point().y(), pin.appearance()});
    }
    // Tests the collected map and not the layer's list. A layer whose anchors were all left out
    // above therefore still inherits from its components.
    if (!anchors.isEmpty() || !inherit)
        return;

    // A glyph without anchors of its own takes those of its components, in stacking order: a mark
    // placed on a base uses up the base's anchor it attaches to, and what the mark offers in turn
    // stands for the whole. Simple glyphs and ligatures never offer a mark's own attachment.
    const ovGlyph owner = glyph();
    const int glyphClass = owner.isValid() ? owner.otGlyphClass() : 0;
    const bool keepMarks = glyphClass != 1 && glyphClass != 2;
    for (const ovShape& s : l->shapes) {
        if (!s.isValid() || !s.isComponent())
            continue;
        const ovLayer base = ovCompositeShapesBuilder(s.shapeBuilder()).getLayer();
        LayerImpl* b = base.d();
        // A component that leads back to this same layer is passed over. From the others just
        // their own anchors are read, without going into components nested further down.
        if (!b || b == l)
            continue;
        const QTransform t = s.transform();
        for (const ovObject& o : b->anchors) {
            const ovPinPoint pin(o);
            if (!pin.isValid())
                continue;
            const QString n = pin.name();
            const QPointF p = t.map(pin.point());
            const AnchorData entry{p.x(), p.y(), pin.appearance()};
            const bool isBase = ovPinPoint::isClass(n, true);
            // Components run in stacking order, so a later one replaces an earlier anchor of the
            // same name. With a base offering "top" and a mark listing "_top" then "top", the
            // base's entry is removed by "_top" and the mark's "top", placed by its transform,
            // takes over.
            if (isBase && pin.isCloudEnabled()) {
                anchors.insert(n, entry);
                continue;
            }
            const auto matching = anchors.find(ovPinPoint::matchingClass(n, true));
            if (matching != anchors.end()) {
                anchors.erase(matching);
                continue;
            }
            // Reached when nothing collected so far matches. An attachment such as "_top" is kept
            // unless the glyph's class is 1 or 2, so a composite that is itself a mark can still
            // be attached.
            if (isBase || keepMarks)
                anchors.insert(n, entry);
        }
    }
}

// Leaves a target that already has anchors as it is, so a second call on the same target adds
// nothing.
void ovLayer::fillTsAnchors(ts::Layer* target, bool inherit) const
{
    LayerImpl* l = d();
    if (!l || !target || !target->anchors.empty())
        return;
    // Remembers the layer's own order, which the sorted map loses. Anchors listed as top, bottom
    // are written that way, although the map holds bottom first.
    QStringList names;
    for (const ovObject& o : l->anchors)
        if (o.isLive())
            names << o.name();
    QMap<QString, AnchorData> map;
    decomposedBaseAnchors(map, inherit);
    target->anchors.reserve(size_t(map.size()));
    for (const QString& n : names) {
        auto it = map.find(n);
        // Own anchors that were left out of the map are skipped here.
        if (it == map.end())
            continue;
        target->anchors.push_back(tsAnchor(n, *it));
        // Removed once written, so the closing loop adds what is left over and does not write an
        // anchor twice.
        map.erase(it);
    }
    // Anchors taken from components follow in name order.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        target->anchors.push_back(tsAnchor(it.key(), *it));
}
