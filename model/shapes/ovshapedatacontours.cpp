// The contour list of shape content: filling and replacing it, stacking order, sorting and
// direction fixing, and the contour operations of the placed shape.
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapedata.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// The first node's position; the origin for a contour without nodes.
QPointF firstNode(const ovContour& c)
{
    const ts::Contour* k = c.tsContour();
    // The null test covers a handle without node data, so callers can use the result without
    // asking first. An empty contour is then indistinguishable from one that starts at the origin,
    // which is why the sort filters out empty contours before it compares positions.
    if (!k || k->nodes.empty())
        return QPointF();
    return QPointF(k->nodes.front().point.x, k->nodes.front().point.y);
}

// Distance from the origin measured along the axes: (3, -4) gives 7, not 5. It only serves as an
// ordering key, never as a real length.
double manhattan(const QPointF& p) { return std::abs(p.x()) + std::abs(p.y()); }

// Centre of the bounding box, not the centre of gravity: a box from (10, 0) to (30, 8) gives (20,
// 4) however the outline is spread inside it.
QPointF boxCentre(const ovContour& c)
{
    const QRectF r = c.boundingBox();
    return QPointF(r.x() + r.width() / 2, r.y() + r.height() / 2);
}

// There is no third answer for a zero area: it counts as positive, so two contours either agree or
// are opposite.
int areaSign(const ovContour& c) { return c.area() >= 0 ? 1 : -1; }

// Contours without nodes gather at the end: 1 a first, -1 b first, 0 undecided.
int emptyRule(const ovContour& a, const ovContour& b)
{
    // Two empty contours give -1 whichever comes first, so lessBy answers false both ways and the
    // stable sort keeps them in their existing order.
    if (a.nodesCount() == 0)
        return -1;
    if (b.nodesCount() == 0)
        return 1;
    return 0;
}

// Closed before open, then positive before the rest; 0 leaves it to the choice's own key.
int groupingKeys(const ovContour& a, const ovContour& b)
{
    // Being closed outranks the sign of the area: an open contour comes after every closed one,
    // whatever its direction.
    if (a.isClosed() != b.isClosed())
        return a.isClosed() ? 1 : -1;
    if (areaSign(a) != areaSign(b))
        return a.area() > 0 ? 1 : -1;
    return 0;
}

// The "a goes before b" test for every choice but SortArrange. Keys apply in a fixed order: empty
// contours last, then the grouping for the four single-axis choices, then the choice's own key. A
// tie answers false both ways, which leaves the pair in list order.
bool lessBy(int choice, const ovContour& a, const ovContour& b)
{
    if (const int e = emptyRule(a, b))
        return e > 0;
    // Only the sorts along one axis keep closed and positive contours together. The distance and
    // area sorts mix them freely.
    const bool grouped = choice == SortFirstNodeY || choice == SortFirstNodeX || choice == SortCenterY ||
                         choice == SortCenterX;
    if (grouped)
        if (const int g = groupingKeys(a, b))
            return g > 0;
    switch (choice) {
    case SortFirstNodeY: return firstNode(a).y() < firstNode(b).y();
    case SortFirstNodeX: return firstNode(a).x() < firstNode(b).x();
    // The comparison is reversed against the axis sorts: the contour farthest from the origin
    // comes first, as it does for the centre distance below.
    case SortFirstNodeDistance: return manhattan(firstNode(a)) > manhattan(firstNode(b));
    case SortCenterY: return boxCentre(a).y() < boxCentre(b).y();
    case SortCenterX: return boxCentre(a).x() < boxCentre(b).x();
    case SortCenterDistance: return manhattan(boxCentre(a)) > manhattan(boxCentre(b));
    case SortAreaMoreThan:
    case SortAreaLessThan: {
        // The sign is dropped so that direction has no say in the size. The values are twice the
        // polygon area, so the threshold of 1 below stands for half a square unit.
        const double sa = std::abs(contourSquare(a)), sb = std::abs(contourSquare(b));
        const bool more = choice == SortAreaMoreThan;
        // SortAreaMoreThan puts the smaller contour first, SortAreaLessThan the larger one. With
        // 200 against 50 the first choice starts with 50, the second with 200. Values such as 200
        // and 200.5 count as equal in size, and the distance of the first nodes decides.
        if (std::abs(sa - sb) >= 1)
            return more ? sa < sb : sa > sb;
        const double da = manhattan(firstNode(a)), db = manhattan(firstNode(b));
        return more ? da > db : da < db;
    }
    default: return false;
    }
}

// Start and middle of every segment of the contour's outline: two probes a segment.
std::vector<QPointF> probePoints(const QPainterPath& p)
{
    std::vector<QPointF> out;
    QPointF last;
    for (int i = 0; i < p.elementCount(); ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            // A move only sets where the next segment starts and adds no probe, so a path made of
            // a move alone yields an empty list.
            last = e;
        } else if (e.type == QPainterPath::LineToElement) {
            out.push_back(last);
            out.push_back((last + QPointF(e)) / 2);
            last = e;
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < p.elementCount()) {
            // A cubic takes three consecutive elements: the first control point here, then the
            // second control point and the end point.
            const QPointF c1 = e, c2 = p.elementAt(i + 1), end = p.elementAt(i + 2);
            out.push_back(last);
            // The Bezier formula at t = 1/2, with weights 1, 3, 3, 1 over 8. From (0, 0) by (0, 4)
            // and (4, 4) to (4, 0) it gives (2, 3), a point on the curve itself.
            out.push_back((last + 3 * c1 + 3 * c2 + end) / 8);
            last = end;
            // Steps over the two elements already used; the loop's own increment passes the first.
            i += 2;
        }
    }
    return out;
}

} // namespace

double contourSquare(const ovContour& c)
{
    const ts::Contour* k = c.tsContour();
    if (!k || k->nodes.empty())
        return 0;
    double s = 0;
    // Starting from the last node brings in the closing edge, so an open contour is measured as if
    // it were closed.
    const ts::Node* prev = &k->nodes.back();
    for (const ts::Node& n : k->nodes) {
        // Cross product of neighbouring nodes. The square (0, 0), (10, 0), (10, 10), (0, 10) adds
        // 0, 0, 100 and 100, so 200 for an area of 100; walked the other way round it gives -200.
        s += prev->point.x * n.point.y - n.point.x * prev->point.y;
        prev = &n;
    }
    return s;
}

bool contourContains(const ovContour& outer, const ovContour& inner)
{
    if (!outer.isValid() || !inner.isValid())
        return false;
    const QPainterPath a = outer.path(), b = inner.path();
    // The box test rejects contours that lie apart before the costly stroking and subtraction are
    // done.
    if (a.isEmpty() || b.isEmpty() || !a.boundingRect().intersects(b.boundingRect()))
        return false;
    // Shrunk a little, so an inner contour that touches the outer one still counts as inside.
    QPainterPathStroker edge;
    // The stroke runs centred on the outline, so a width of 0.2 takes 0.1 off the inside. A 10 by
    // 10 square flush with the outer edge is tested as one from 0.1 to 9.9.
    edge.setWidth(0.2);
    return a.contains(b.subtracted(edge.createStroke(b)));
}

// --- shape data --------------------------------------------------------------------------------

void ShapeDataImpl::takeContour(const ovContour& c)
{
    // Owner and dependency are set together here and undone together in dropContour. A contour put
    // into the list without this step would not name this content as its owner.
    c.setOwner(this);
    dependent(c);
}

void ShapeDataImpl::dropContour(const ovContour& c)
{
    // The owner is cleared only while it still points here, so a contour that other content has
    // taken meanwhile keeps its new owner. The dependency on it ends in either case.
    if (c.owner() == this)
        c.setOwner(nullptr);
    independent(c);
}

void ShapeDataImpl::insertContour(const ovContour& c, int index)
{
    if (!c.isLive())
        return;
    // No check for a contour that is already in the list is made here; callers that need one do it
    // first, as the placed shape does with skipHeld.
    takeContour(c);
    if (index < 0 || index >= contours.size())
        contours.append(c);
    else
        contours.insert(index, c);
    // Caches go before the change is announced, so a listener that asks for the box at once does
    // not get the old one.
    resetCaches();
    changed();
}

bool ShapeDataImpl::removeContour(const ovContour& c)
{
    const int i = contours.indexOf(c);
    if (i < 0)
        return false;
    contours.removeAt(i);
    dropContour(c);
    resetCaches();
    changed();
    return true;
}

// Appends the live entries and skips the others, without looking for contours already held. The
// whole batch gives one cache reset and one change, even when nothing was appended.
void ShapeDataImpl::addContours(const QList<ovContour>& list)
{
    for (const ovContour& c : list)
        if (c.isLive()) {
            takeContour(c);
            contours.append(c);
        }
    resetCaches();
    changed();
}

void ShapeDataImpl::addClones(const QList<ovContour>& list)
{
    for (const ovContour& c : list)
        if (c.isLive()) {
            // Only the copy gets this content as its owner; the source contour stays with whoever
            // holds it.
            ovContour copy(c.impl()->clone());
            takeContour(copy);
            contours.append(copy);
        }
    resetCaches();
    changed();
}

void ShapeDataImpl::assignContours(const QList<ovContour>& list)
{
    clearContours();
    contours.reserve(list.size());
    for (const ovContour& c : list)
        if (c.isComplete())
            addContour(c);
}

// Works by identity so that repeated assignments keep feeding the same contours. A mapped contour
// is refilled first, then a left-over one is reused, and only when none remain is the incoming
// contour itself taken in. The result follows the order of the incoming list.
void ShapeDataImpl::assignContours(const QList<ovContour>& list, QMap<objId, ovContour>& map)
{
    if (contours.isEmpty() && list.isEmpty())
        return;
    // Only left-overs no map entry names are reused, so no contour can stand in the list twice.
    std::set<objId> named;
    for (const ovContour& m : map)
        named.insert(m.identity());
    // Collected before the list is cleared, since afterwards nothing here would lead to the old
    // contours.
    QList<ovContour> leftOver;
    for (const ovContour& c : contours)
        if (!named.count(c.identity()))
            leftOver.append(c);
    clearContours();
    // Replaces the nodes and the open flag only. The target keeps its identity, so handles to it
    // elsewhere now see the new outline.
    auto copyInto = [](const ovContour& from, const ovContour& to) {
        if (to == from)
            return;
        ts::Contour* t = to.tsContourEdit();
        const ts::Contour* f = from.tsContour();
        if (t && f) {
            t->nodes = f->nodes;
            t->open = f->open;
        }
    };
    for (const ovContour& c : list) {
        const objId id = c.identity();
        auto found = map.find(id);
        // A map entry whose contour is no longer live counts as missing; the insert further down
        // then overwrites it.
        if (found != map.end() && found->isLive()) {
            const ovContour m = *found;
            leftOver.removeAll(m);
            copyInto(c, m);
            // An incoming contour listed twice finds the entry made by its first occurrence, so
            // without the contains test its partner would stand in the list twice.
            if (m.isComplete() && !contours.contains(m))
                addContour(m);
            continue;
        }
        ovContour n = c;
        if (!leftOver.isEmpty()) {
            n = leftOver.takeFirst();
            copyInto(c, n);
        }
        // An incomplete contour enters neither the list nor the map, and a left-over already
        // picked for it is not offered again.
        if (n.isComplete()) {
            addContour(n);
            map.insert(id, n);
        }
    }
    changed();
}

// Returns false, with no change announced, when the contour is not in the list or already stands
// where it should go. In A, B, C, D, moving C with 0 gives C, A, B, D, with 1 or 2 gives A, B, D,
// C, and with 3 gives A, C, B, D.
bool ShapeDataImpl::moveContour(const ovContour& c, int how)
{
    const int i = contours.indexOf(c);
    const int last = contours.size() - 1;
    if (i < 0)
        return false;
    switch (how) {
    case 0: // to the back: the first position
        if (i == 0)
            return false;
        contours.move(i, 0);
        break;
    case 1: // to the front: the last position
        if (i == last)
            return false;
        contours.move(i, last);
        break;
    case 2: // up: swap with the successor
        if (i == last)
            return false;
        contours.swapItemsAt(i, i + 1);
        break;
    default: // down: swap with the predecessor
        if (i == 0)
            return false;
        contours.swapItemsAt(i, i - 1);
        break;
    }
    changed();
    return true;
}

bool ShapeDataImpl::arrangeContours(QList<ovContour>& list)
{
    // Size order matters for the nesting pass: a contour can only lie inside a larger one, so each
    // container is visited before its contents and looking at later entries is enough.
    std::stable_sort(list.begin(), list.end(),
                     [](const ovContour& a, const ovContour& b) { return std::abs(a.area()) > std::abs(b.area()); });
    // Holds the contours whose direction currently differs from the one they came with.
    std::set<objId> flipped;
    // Every closed contour starts out positive, so the result depends on nesting alone and not on
    // the incoming directions.
    for (const ovContour& c : list)
        if (c.isClosed() && c.area() < 0) {
            c.reverse();
            flipped.insert(c.identity());
        }
    // Each contour turns the ones inside it that share its direction. For A around B around C, all
    // positive, A turns B and C negative; then B, now negative, turns C positive again, which
    // leaves +, -, +.
    for (int i = 0; i + 1 < list.size(); ++i) {
        const ovContour& a = list[i];
        const int sa = areaSign(a);
        for (int j = i + 1; j < list.size(); ++j) {
            const ovContour& b = list[j];
            if (!b.isClosed() || areaSign(b) != sa || !contourContains(a, b))
                continue;
            b.reverse();
            // Reversed back to where it started: not a change.
            if (!flipped.erase(b.identity()))
                flipped.insert(b.identity());
        }
    }
    return !flipped.empty();
}

bool ShapeDataImpl::sortContours(QList<ovContour>& list, int choice)
{
    // A list of one is left alone for SortArrange too, so its direction is not touched on this
    // way, whereas a direct call to arrangeContours does fix it.
    if (list.size() < 2 || choice < 0 || choice > SortAreaLessThan)
        return false;
    if (choice == SortArrange)
        return arrangeContours(list);
    // The area orders are not transitive within their tolerance: a merge sort stays inside the
    // list whatever the comparison answers.
    std::stable_sort(list.begin(), list.end(),
                     [choice](const ovContour& a, const ovContour& b) { return lessBy(choice, a, b); });
    // True means that a sort was carried out, not that the order differs from before.
    return true;
}

// Settles each closed contour's direction by the parity of the contours around it. The order of
// the list is neither used nor changed. False means that nothing had to be reversed.
bool ShapeDataImpl::setDirection(bool positive)
{
    // With a single contour there is no nesting to count, so its own direction is compared
    // directly.
    if (contours.size() == 1) {
        const ovContour& c = contours.first();
        if (!c.isClosed() || (c.area() > 0) == positive)
            return false;
        c.reverse();
        return true;
    }
    std::vector<sort_contour_record> records;
    std::vector<QPainterPath> paths;
    for (const ovContour& c : contours) {
        // Open contours take no part: they are neither reversed nor counted as surrounding another
        // one.
        if (!c.isClosed() || c.nodesCount() < 2)
            continue;
        sort_contour_record r;
        r.contour = c;
        // Paths and records grow together, so one index reaches both in the loops below.
        paths.push_back(c.path());
        r.points = probePoints(paths.back());
        r.isPositive = c.area() > 0;
        r.wantPositive = positive;
        records.push_back(std::move(r));
    }
    // Every ordered pair is tested, and each surrounding contour flips the wish once. With
    // positive asked, an outer contour stays positive, a hole in it becomes negative, and an
    // island in the hole is flipped twice and ends positive.
    for (size_t i = 0; i < records.size(); ++i)
        for (size_t j = 0; j < records.size(); ++j) {
            if (i == j)
                continue;
            const QPainterPath& p = paths[i];
            const std::vector<QPointF>& probes = records[j].points;
            // Containment is judged by the probes alone, which is cheaper than the path
            // subtraction of contourContains; one probe outside is enough to rule it out.
            if (std::all_of(probes.begin(), probes.end(), [&p](const QPointF& q) { return p.contains(q); }))
                records[j].wantPositive = !records[j].wantPositive;
        }
    bool any = false;
    for (const sort_contour_record& r : records)
        if (r.isPositive != r.wantPositive) {
            r.contour.reverse();
            any = true;
        }
    return any;
}

// --- shape data handle -------------------------------------------------------------------------

void ovShapeData::insertContour(const ovContour& c, int index) const
{
    // On a handle without live content the call silently does nothing; the other list-changing
    // forwards below behave the same way.
    if (ShapeDataImpl* d = live())
        d->insertContour(c, index);
}

void ovShapeData::removeContour(const ovContour& c) const
{
    if (ShapeDataImpl* d = live())
        d->removeContour(c);
}

void ovShapeData::addContours(const QList<ovContour>& list) const
{
    if (ShapeDataImpl* d = live())
        d->addContours(list);
}

void ovShapeData::clearContours() const
{
    if (ShapeDataImpl* d = live())
        d->clearContours();
}

void ovShapeData::assignContours(const QList<ovContour>& list) const
{
    if (ShapeDataImpl* d = live())
        d->assignContours(list);
}

void ovShapeData::assignContours(const QList<ovContour>& list, QMap<objId, ovContour>& map) const
{
    if (ShapeDataImpl* d = live())
        d->assignContours(list, map);
}

bool ovShapeData::isFront(const ovContour& c) const
{
    const QList<ovContour>* l = contours();
    return !l->isEmpty() && l->first() == c;
}

bool ovShapeData::isBack(const ovContour& c) const
{
    const QList<ovContour>* l = contours();
    return !l->isEmpty() && l->last() == c;
}

bool ovShapeData::sendToBack(const ovContour& c) const
{
    ShapeDataImpl* d = live();
    // False covers three cases alike: no live content, a contour that is not in the list, and one
    // already at that end.
    return d && d->moveContour(c, 0);
}

bool ovShapeData::sendToFront(const ovContour& c) const
{
    ShapeDataImpl* d = live();
    return d && d->moveContour(c, 1);
}

bool ovShapeData::goUp(const ovContour& c) const
{
    ShapeDataImpl* d = live();
    return d && d->moveContour(c, 2);
}

bool ovShapeData::goDown(const ovContour& c) const
{
    ShapeDataImpl* d = live();
    return d && d->moveContour(c, 3);
}

bool ovShapeData::arrangeContours() const
{
    ShapeDataImpl* d = shapeData();
    return d && ShapeDataImpl::arrangeContours(d->contours);
}

bool ovShapeData::sortContours(int choice) const
{
    ShapeDataImpl* d = shapeData();
    // The static sort works on a bare list and cannot announce anything, so the change is reported
    // here, and only when it returned true.
    if (!d || !ShapeDataImpl::sortContours(d->contours, choice))
        return false;
    changed();
    return true;
}

bool ovShapeData::setDirection(bool positive) const
{
    ShapeDataImpl* d = live();
    return d && d->setDirection(positive);
}

// --- placed shape ------------------------------------------------------------------------------

namespace {

// With skipHeld, a contour already in the content's list is refused; without it, validity is the
// only condition.
bool acceptable(const ShapeDataImpl* d, const ovContour& c, bool skipHeld)
{
    return c.isValid() && !(skipHeld && d->contours.contains(c));
}

} // namespace

void ovShape::addContour(const ovContour& c, bool skipHeld) const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (data && acceptable(data, c, skipHeld))
        data->addContour(c);
}

void ovShape::insertContour(const ovContour& c, int index, bool skipHeld) const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (data && acceptable(data, c, skipHeld))
        data->insertContour(c, index);
}

void ovShape::addContours(const QList<ovContour>& list, bool skipHeld) const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data)
        return;
    // Contours are tested and added one at a time, so with skipHeld a contour repeated within the
    // incoming list is also taken only once.
    for (const ovContour& c : list)
        if (acceptable(data, c, skipHeld))
            data->addContour(c);
}

bool ovShape::removeContour(const ovContour& c) const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    return data && data->removeContour(c);
}

void ovShape::removeContours(const QList<ovContour>& list) const
{
    // Contours that are not held are passed over, and each one that is removed announces its own
    // change.
    for (const ovContour& c : list)
        removeContour(c);
}

void ovShape::clearContours() const
{
    ShapeImpl* s = d();
    if (ShapeDataImpl* data = s ? s->content() : nullptr)
        data->clearContours();
}

void ovShape::setContours(const QList<ovContour>& list) const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data)
        return;
    data->clearContours();
    // The condition is validity, whereas assignContours of the content asks for complete contours.
    for (const ovContour& c : list)
        if (c.isValid())
            data->addContour(c);
}

// Adds to what the caller's list already holds instead of replacing it, as getSelected does.
void ovShape::getContours(QList<ovContour>& out) const { out.append(*contours()); }

bool ovShape::getSelected(QList<ovContour>& out, int mode) const
{
    bool any = false;
    // A contour needs at least one selected node to qualify. Every mode other than
    // AllContourSelected is treated as "any node", whereas hasSelected answers false for a mode it
    // does not know.
    for (const ovContour& c : *contours())
        if (c.hasSelected(AnyNodeSelected) && (mode != AllContourSelected || c.hasSelected(AllContourSelected))) {
            out.append(c);
            any = true;
        }
    return any;
}

bool ovShape::hasSelected(int mode) const
{
    const QList<ovContour>& list = *contours();
    if (mode == AnyNodeSelected)
        return std::any_of(list.begin(), list.end(), [](const ovContour& c) { return c.hasSelected(AnyNodeSelected); });
    // A shape without contours answers true here, because all_of holds for an empty list, while
    // the "any node" question above answers false for it.
    if (mode == AllContourSelected)
        return std::all_of(list.begin(), list.end(),
                           [](const ovContour& c) { return c.hasSelected(AllContourSelected); });
    return false;
}

int ovShape::nodesCount() const
{
    int n = 0;
    for (const ovContour& c : *contours())
        n += c.nodesCount();
    return n;
}

int ovShape::nodesCountNoCurve() const
{
    int n = 0;
    for (const ovContour& c : *contours())
        n += c.nodesCountNoCurve();
    return n;
}
