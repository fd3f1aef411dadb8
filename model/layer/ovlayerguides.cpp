// The layer as a guideline host: its own list of guidelines, hints and zones, owned by the layer
// and announced through one notifier, and the list written into font data.
#include "model/layer/ovlayer.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshapedata.h"
#include "model/glyph/ovsticker.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/geometry/Guide.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, so mirrored coordinates
// stay mirrored.
double roundHalfAway(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

} // namespace

// Sets the owner and the dependency before the guideline enters the list, and notifies last, so
// listeners find it complete. An invalid guideline or one already listed changes nothing and sends
// no notice.
void LayerImpl::appendGuideline(const ovObject& guideline)
{
    const ovGuideLine g(guideline);
    if (!g.isValid() || guidelines.contains(guideline))
        return;
    g.setOwner(ovObject(this));
    dependent(guideline);
    guidelines.append(guideline);
    guidelinesNotifier.changed();
}

void LayerImpl::appendGuidelines(const QList<ovObject>& list)
{
    for (const ovObject& g : list)
        appendGuideline(g);
}

// Undoes what appendGuideline set up. A guideline that is not on the list is left alone, with its
// owner untouched.
void LayerImpl::removeGuideline(const ovObject& guideline)
{
    if (!guidelines.removeOne(guideline))
        return;
    // Listeners run at this point with the list already shorter, but with the shapes' anchors and
    // the guideline's owner not yet released.
    guidelinesNotifier.changed();
    for (const ovShape& s : shapes)
        if (s.isLive())
            s.removeAnchorsForObject(guideline);
    if (GuideLineImpl* g = ovGuideLine(guideline).d())
        if (g->owner.impl() == this)
            g->owner = ovObject();
    independent(guideline);
}

void LayerImpl::clearGuidelines()
{
    // A copy, since removeGuideline shortens the list during the loop. The notifier fires for each
    // removal and once more at the end, even for an empty list.
    const QList<ovObject> all = guidelines;
    for (const ovObject& g : all)
        removeGuideline(g);
    guidelinesNotifier.changed();
}

bool LayerImpl::hasGuidelineName(const QString& name) const
{
    for (const ovObject& g : guidelines)
        if (g.isLive() && g.name() == name)
            return true;
    return false;
}

// Adds to the three lists without clearing them. The hint test comes first, so an object that
// answers to both tests is filed as a hint.
void LayerImpl::_sort_guidelines(QList<ovObject>& plain, QList<ovObject>& hints, QList<ovObject>& zones) const
{
    for (const ovObject& o : guidelines) {
        const ovGuideLine g(o);
        if (!g.isValid())
            continue;
        if (g.isHint())
            hints.append(o);
        else if (g.isZone())
            zones.append(o);
        else
            plain.append(o);
    }
}

// Decides from the extension which hints are ghosts: -20 and -21 qualify at once, 21 only when no
// outline node lies at the far edge. The mark is only ever set here, and hints that already have
// it are skipped.
void LayerImpl::_mark_ghost_hints()
{
    bool heightsMade = false;
    QSet<double> heights;
    for (const ovObject& o : guidelines) {
        const ovGuideLine g(o);
        if (!g.isValid() || !g.isHint() || g.isGhost())
            continue;
        const ovNode ext = g.extensionNode();
        // An extension that follows other nodes is a real edge, whatever its distance.
        if (ext.isLive() && ext.impl()->type() != 21)
            continue;
        const double w = g.extPosition();
        if (w == -20 || w == -21) {
            g.setIsGhost(true);
            continue;
        }
        if (w != 21)
            continue;
        // The node heights are gathered once, at the first hint that needs them, so a layer
        // without a hint of 21 never walks its contours.
        if (!heightsMade) {
            heightsMade = true;
            for (const ovShape& s : shapes) {
                const QList<ovContour>* contours = s.isLive() ? s.contours() : nullptr;
                if (!contours)
                    continue;
                // Nodes are stored in the shape's own coordinates; the transform brings them to
                // the layer's, where the hint's position is measured.
                const QTransform t = s.transform();
                for (const ovContour& c : *contours) {
                    if (c.needComplete())
                        c.complete();
                    for (const ovNode& n : c.nodes())
                        heights.insert(roundHalfAway(t.map(n.point()).y()));
                }
            }
        }
        // Both sides are rounded to whole units before comparing. A hint centred at y 700 looks
        // for a node at 721; if none rounds to that height, the hint has no real second edge and
        // becomes a ghost.
        if (!heights.contains(roundHalfAway(g.centerPoint().y() + 21)))
            g.setIsGhost(true);
    }
}

// Turns the guides, carets and stickers of a font-data layer into model objects, then empties the
// matching lists in `rest`.
void LayerImpl::assignTsGuides(const ts::Layer& source)
{
    removeGuides(true, true);
    const bool strong = ovPreferences::editorStrongRound();
    for (const ts::Guide& guide : source.guides) {
        QPointF p0(guide.p0.x, guide.p0.y);
        if (strong)
            p0 = QPointF(roundHalfAway(p0.x()), roundHalfAway(p0.y()));
        // Direction is judged on the unrounded points. A horizontal guide keeps only its y and a
        // vertical one only its x; a slanted one keeps both points, of which only the first is
        // rounded. Two coinciding points count as horizontal.
        const bool horizontal = std::fabs(guide.p0.y - guide.p1.y) <= 1e-5;
        const bool vertical = !horizontal && std::fabs(guide.p0.x - guide.p1.x) <= 1e-5;
        const ovGuideLine g = horizontal ? ovGuideLine(QPointF(0, p0.y()), QPointF(1, p0.y()), slHorizontal,
                                                       gsGlyphGuideline)
                              : vertical ? ovGuideLine(QPointF(p0.x(), 100), QPointF(p0.x(), -100), slVertical,
                                                       gsGlyphGuideline)
                                         : ovGuideLine(p0, QPointF(guide.p1.x, guide.p1.y), 0x1000, gsGlyphGuideline);
        const ts::Color& c = guide.color;
        // Four components near zero mean that no colour was given, and the guideline then keeps
        // the one it was created with.
        const bool black = std::fabs(c.r) <= 1e-5 && std::fabs(c.g) <= 1e-5 && std::fabs(c.b) <= 1e-5 &&
                           std::fabs(c.a) <= 1e-5;
        if (c.a != 0 && !black) {
            auto unit = [](double v) { return std::min(1.0, std::max(0.0, v)); };
            g.setColor(QColor::fromRgbF(unit(c.r), unit(c.g), unit(c.b), unit(c.a)));
        }
        if (!guide.name.empty())
            g.setName(QString::fromStdString(guide.name));
        // Both bits of the 0x30 group are cleared before 0x20 is set, so the other flags survive:
        // 0x35 becomes 0x25.
        if (guide.flag0)
            g.setSnapFlags((g.snapFlags() & ~0x30u) | 0x20u);
        g.setLocked(guide.flag1);
        appendGuideline(g);
    }
    createCarets(source.carets);

    const ovGlyph owner(glyph);
    const ovPackage package = owner.isValid() ? ovPackage::existing(owner.tsPackage()) : ovPackage();
    // Scales sticker positions to 1000 units per em: 0.5 for a package of 2000, and 1 when the
    // package or its size is unknown. Only text stickers use it.
    const double f = package.isValid() && package.upm() > 0 ? 1000.0 / package.upm() : 1.0;
    for (const ts::Sticker& record : source.stickers) {
        const ovSticker sticker = record.kind != 0 ? ovSticker(record.kind, {QPointF(record.p1.x, record.p1.y),
                                                                               QPointF(record.p2.x, record.p2.y)})
                                                   : ovSticker(QString());
        const ovShape s(sticker);
        if (record.kind != 0) {
            s.setPen(QPen(Qt::red));
            s.setBrush(QBrush(Qt::transparent, Qt::SolidPattern), true);
        } else {
            const QString text = QString::fromStdString(record.text);
            sticker.setText(text);
            QFont font;
            font.setPointSize(24);
            const QRectF r = QFontMetricsF(font).boundingRect(text);
            // The box is the text's bounds with a margin of 6 on each side, hence 12 in width and
            // height. With a text height of 28, p1.y of 400 and a factor of 0.5, the vertical
            // offset is (400 - 40) * 0.5 = 180.
            sticker.setTextRect(QRectF(r.x() - 6 + record.p1.x * f, r.y() - 6 + (record.p1.y - (r.height() + 12)) * f,
                                       r.width() + 12, r.height() + 12));
            s.setPen(QPen(QColor(QStringLiteral("#1f00a6"))));
            s.setBrush(QBrush(QColor(255, 255, 255, 150), Qt::SolidPattern), true);
        }
        addShape(s, true);
    }
    // The layer holds them now; its font-data part would write them a second time.
    rest.guides.clear();
    // fillTsData falls back to `rest.carets` when the guideline list yields none, so carets left
    // here would return on export after the user had deleted them all.
    rest.carets.clear();
    rest.stickers.clear();
}

// Carets live on as vertical guidelines named "caret.1", "caret.2" and so on. isCaretGuideline
// knows them by that name and direction alone, so the pattern here and the expression there must
// change together.
void LayerImpl::createCarets(const std::vector<ts::Caret>& carets)
{
    int n = 0;
    for (const ts::Caret& caret : carets) {
        const double x = caret.value.value;
        const ovGuideLine g(QPointF(x, 0), QPointF(x, 100), slVertical, gsGlyphGuideline);
        g.setName(QStringLiteral("caret.%1").arg(++n));
        g.setColor(QColor(Qt::gray));
        appendGuideline(g);
    }
}

// --- handle ------------------------------------------------------------------------------------

QList<ovObject>* ovLayer::guidelines(bool) const
{
    LayerImpl* l = d();
    return l ? &l->guidelines : nullptr;
}

void ovLayer::appendGuideline(const ovGuideLine& guideline) const
{
    if (LayerImpl* l = d())
        l->appendGuideline(guideline);
}

void ovLayer::appendGuidelines(const QList<ovObject>& list) const
{
    if (LayerImpl* l = d())
        l->appendGuidelines(list);
}

void ovLayer::removeGuideline(const ovGuideLine& guideline) const
{
    if (LayerImpl* l = d())
        l->removeGuideline(guideline);
}

void ovLayer::clearGuidelines() const
{
    if (LayerImpl* l = d())
        l->clearGuidelines();
}

bool ovLayer::hasGuidelineName(const QString& name) const
{
    LayerImpl* l = d();
    return l && l->hasGuidelineName(name);
}

ovObject ovLayer::guidelinesChanged() const
{
    LayerImpl* l = d();
    return l ? l->guidelinesNotifier : ovObject();
}

GuidelinesHostIntf* ovLayer::guidelinesHost() const { return d(); }

void ovLayer::fillTsGuides(ts::Layer* target) const
{
    LayerImpl* l = d();
    if (!l)
        return;
    QList<ovObject> plain;
    // Carets are held back because fillTsCarets writes them to a list of their own; passing them
    // on would export each one twice.
    for (const ovObject& o : l->guidelines)
        if (!isCaretGuideline(o))
            plain.append(o);
    fillTsGuides(plain, target);
}

std::vector<ts::Guide> ovLayer::tsGuides() const
{
    ts::Layer written;
    fillTsGuides(&written);
    return written.guides;
}

// Renaming a caret guideline or turning it off the vertical makes it an ordinary guide at the next
// export. "caret.12" matches, while "caret." and "caret.1a" do not.
bool ovLayer::isCaretGuideline(const ovObject& guideline)
{
    const ovGuideLine g(guideline);
    if (!g.isValid() || g.isHint() || g.isZone() || !g.isVertical())
        return false;
    static const QRegularExpression caret(QStringLiteral("^caret\\.[0-9]+$"));
    return caret.match(g.name()).hasMatch();
}

void ovLayer::fillTsCarets(ts::Layer* target) const
{
    LayerImpl* l = d();
    // Carets already in the target win, and nothing is added to them.
    if (!l || !target || !target->carets.empty())
        return;
    for (const ovObject& o : l->guidelines) {
        if (!isCaretGuideline(o))
            continue;
        ts::Caret c;
        // Only the x position goes back, in list order; the number in the name is not used, and
        // createCarets numbers afresh on the next import.
        c.value.value = ovGuideLine(o).centerPoint().x();
        target->carets.push_back(c);
    }
}
