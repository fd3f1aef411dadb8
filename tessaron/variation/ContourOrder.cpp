// Pairing contours across masters by the positions of their mid points.
#include "tessaron/variation/ContourOrder.h"

#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Rect.h"

#include <cmath>
#include <utility>

namespace {

// Pairs up the contours of two or more shapes so that contour i of one corresponds to contour i of
// the others. keyOf turns each contour into a key and files its index by winding, nest shifts the
// keys of enclosed contours, and match hands the keys of one shape to those of the first. Winding
// counts are compared before nest and match run, and match uses up the key list it claims from.
// blend_SortContours and blend_SortManyContours produce transformed copies, while
// blend_CheckContoursSort yields pointers into the caller's shapes for blend_SortContoursByList to
// apply.
struct Key {
    double x = 0;
    double y = 0;
    double index = 0; // -1 once claimed
};

// The contours of one shape split by winding, as indexes into its key list.
struct Sides {
    std::vector<int> negative, positive;
};

// A negative area moves the key far out in x, away from the keys of the other winding. With an
// offset of 10000 a mid point of (200, 300) becomes (10200, 300). An area of exactly 0 counts as
// positive.
Key keyOf(const ts::Contour& c, const ts::Point& mid, int index, double negativeOffset, Sides& sides)
{
    Key k{mid.x, mid.y, double(index)};
    if (c.area() < 0) {
        k.x += negativeOffset;
        sides.negative.push_back(index);
    } else {
        sides.positive.push_back(index);
    }
    return k;
}

// A contour inside another of the same winding moves away from the outer ones.
void nest(const std::vector<const ts::Contour*>& contours, std::vector<Key>& keys, const Sides& sides)
{
    // The move adds up for each enclosing contour: a positive contour inside two others of its
    // winding rises by 10000 in y. Negative ones move down instead. The sides index both contours
    // and keys, so these two must be in the same order.
    for (const auto* list : {&sides.positive, &sides.negative}) {
        if (list->size() < 2)
            continue;
        const double move = list == &sides.positive ? 5000 : -5000;
        for (int m : *list)
            for (int k : *list)
                if (m != k && contours[size_t(k)]->contains(*contours[size_t(m)], true))
                    keys[size_t(m)].y += move;
    }
}

bool usableBox(const ts::Rect& r)
{
    return !r.isEmpty();
}

// For each reference key in order, the nearest unclaimed key; `truncate` compares whole units.
std::vector<int> match(const std::vector<Key>& reference, std::vector<Key>& keys, bool truncate)
{
    // Greedy, so the order counts: an early reference key may take the key that a later one is
    // nearer to. Entry i of the result is the index paired with reference[i]; the result is
    // shorter when the keys run out.
    std::vector<int> out;
    for (const Key& r : reference) {
        int chosen = -1;
        double best = 0;
        for (size_t j = 0; j < keys.size(); ++j) {
            if (keys[j].index < 0)
                continue;
            const double dx = keys[j].x - r.x, dy = keys[j].y - r.y;
            // Truncation makes close distances tie: 3.2 and 3.9 both become 3, and since only a
            // smaller distance replaces the choice, the lower index wins. Otherwise the squared
            // distance is enough, because it orders the same way.
            const double d = truncate ? std::trunc(std::sqrt(dx * dx + dy * dy)) : dx * dx + dy * dy;
            if (chosen < 0 || d < best) {
                chosen = int(j);
                best = d;
            }
        }
        if (chosen < 0)
            break;
        keys[size_t(chosen)].index = -1;
        out.push_back(chosen);
    }
    return out;
}

std::vector<const ts::Contour*> pointers(const ContourCopies& copies)
{
    std::vector<const ts::Contour*> out;
    for (const auto& c : copies)
        out.push_back(c.get());
    return out;
}

} // namespace

bool blend_SortContours(ContourCopies& a, ContourCopies& b, const ts::Shape& shapeA, const ts::Shape& shapeB)
{
    if (shapeA.countNodes() == 0 || shapeB.countNodes() == 0)
        return false;
    const ts::Rect boxA = shapeA.boundingBox(ts::Matrix(), false), boxB = shapeB.boundingBox(ts::Matrix(), false);
    if (!usableBox(boxA) || !usableBox(boxB))
        return false;
    const double sx = boxA.width() != 0 ? boxB.width() / boxA.width() : 1;
    const double sy = boxA.height() != 0 ? boxB.height() / boxA.height() : 1;
    // Both lists must be empty on entry, since copies are appended and the sizes compared below
    // would count older ones too. Open contours are left out, so an index here need not be the
    // index in the shape.
    for (const auto& pair : {std::make_pair(&shapeA, &a), std::make_pair(&shapeB, &b)})
        for (const ts::Contour& c : pair.first->contours)
            if (!c.open)
                pair.second->push_back(std::make_unique<ts::Contour>(c.transformed(pair.first->matrix)));
    if (a.empty() || a.size() != b.size())
        return false;
    Sides sidesA, sidesB;
    std::vector<Key> keysA, keysB;
    for (size_t i = 0; i < a.size(); ++i) {
        keysA.push_back(keyOf(*a[i], a[i]->midPoint().doubleScale(sx, sy), int(i), 10000, sidesA));
        keysB.push_back(keyOf(*b[i], b[i]->midPoint().doubleScale(sx, sy), int(i), 10000, sidesB));
    }
    if (sidesA.positive.size() != sidesB.positive.size() || sidesA.negative.size() != sidesB.negative.size())
        return true;
    nest(pointers(a), keysA, sidesA);
    nest(pointers(b), keysB, sidesB);
    const std::vector<int> chosen = match(keysA, keysB, true);
    ContourCopies reordered;
    // Each index is claimed once and both lists are equally long, so no pointer is moved twice and
    // none is left behind in b.
    for (int j : chosen)
        reordered.push_back(std::move(b[size_t(j)]));
    b = std::move(reordered);
    return true;
}

int _contour_index(const ts::Shape& shape, const ts::Contour* contour)
{
    int i = 0;
    for (const ts::Contour& c : shape.contours) {
        if (&c == contour)
            return i;
        ++i;
    }
    return -1;
}

bool blend_CheckContoursSort(std::vector<ts::Shape>& shapes, ContourRefs& order)
{
    if (shapes.empty())
        return true;
    std::vector<ts::Rect> boxes;
    const ts::Rect* reference = nullptr;
    for (const ts::Shape& s : shapes) {
        boxes.push_back(s.boundingBox(ts::Matrix(), false));
    }
    for (const ts::Rect& r : boxes)
        if (usableBox(r)) {
            reference = &r;
            break;
        }
    std::vector<ts::Matrix> normalising;
    for (const ts::Rect& r : boxes) {
        ts::Matrix m;
        if (reference && usableBox(r) && &r != reference) {
            // A box without extent on an axis keeps that axis's scale.
            m.xScale = r.width() != 0 ? reference->width() / r.width() : 1;
            m.yScale = r.height() != 0 ? reference->height() / r.height() : 1;
            // Maps the box onto the reference box. With a reference at left 0 and width 500, a box
            // at left 100 and width 250 gets scale 2 and offset -200, so x = 100 goes to 0 and x =
            // 350 to 500.
            m.xOffset = reference->left - r.left * m.xScale;
            m.yOffset = reference->bottom - r.bottom * m.yScale;
        }
        normalising.push_back(m);
    }
    const size_t count = shapes[0].contours.size();
    for (const ts::Shape& s : shapes)
        if (s.contours.size() != count || s.countNodes() == 0)
            return false;

    std::vector<std::vector<Key>> keys(shapes.size());
    std::vector<Sides> sides(shapes.size());
    for (size_t s = 0; s < shapes.size(); ++s) {
        // Later steps use order[s] for shape s, which fits only when order was empty on entry.
        order.emplace_back();
        const ts::Matrix m = shapes[s].matrix * normalising[s];
        int i = 0;
        for (ts::Contour& c : shapes[s].contours) {
            order.back().push_back(&c);
            ts::Point mid = c.midPoint();
            mid.transform(m);
            keys[s].push_back(keyOf(c, mid, i++, 100000, sides[s]));
        }
        if (sides[s].negative.size() != sides[0].negative.size() ||
            sides[s].positive.size() != sides[0].positive.size())
            return false;
    }
    for (size_t s = 0; s < shapes.size(); ++s)
        nest(std::vector<const ts::Contour*>(order[s].begin(), order[s].end()), keys[s], sides[s]);
    for (size_t s = 1; s < shapes.size(); ++s) {
        const std::vector<int> chosen = match(keys[0], keys[s], false);
        std::vector<ts::Contour*> entry;
        for (int j : chosen)
            entry.push_back(order[s][size_t(j)]);
        order[s] = entry;
    }
    // False from here comes with a complete matched order, ready for blend_SortContoursByList;
    // false from the checks above does not.
    for (size_t s = 0; s < shapes.size(); ++s)
        for (size_t i = 0; i < order[s].size(); ++i)
            if (_contour_index(shapes[s], order[s][i]) != int(i))
                return false;
    return true;
}

void blend_SortContoursByList(std::vector<ts::Shape>& shapes, const ContourRefs& order)
{
    for (size_t s = 0; s < shapes.size() && s < order.size(); ++s) {
        // The copies are finished before the swap because the pointers may name this very shape's
        // contours. Afterwards those pointers must not be used, as the old contours go away with
        // sorted.
        ts::Contours sorted;
        for (const ts::Contour* c : order[s])
            sorted.push_back(*c);
        shapes[s].contours.swap(sorted);
    }
}

void blend_ClearContoursVector(ContourRefs& order)
{
    order.clear();
}

int blend_SortManyContours(std::vector<ContourCopies>& order, const std::vector<ts::Shape>& shapes)
{
    if (shapes.empty())
        return 0;
    const size_t count = shapes[0].contours.size();
    for (const ts::Shape& s : shapes)
        if (!usableBox(s.boundingBox(ts::Matrix(), false)) || s.contours.size() != count || s.countNodes() == 0)
            return 0;
    std::vector<std::vector<Key>> keys(shapes.size());
    std::vector<Sides> sides(shapes.size());
    // Here too order must be empty on entry. Winding is taken from the transformed copy, so a
    // mirroring transform changes a contour's side, whereas blend_CheckContoursSort uses the
    // contour as stored.
    for (size_t s = 0; s < shapes.size(); ++s) {
        order.emplace_back();
        int i = 0;
        for (const ts::Contour& c : shapes[s].contours) {
            order.back().push_back(std::make_unique<ts::Contour>(c.transformed(shapes[s].matrix)));
            const ts::Contour& copy = *order.back().back();
            keys[s].push_back(keyOf(copy, copy.midPoint(), i++, 100000, sides[s]));
        }
        if (sides[s].negative.size() != sides[0].negative.size() ||
            sides[s].positive.size() != sides[0].positive.size())
            return 0;
    }
    for (size_t s = 0; s < shapes.size(); ++s)
        nest(pointers(order[s]), keys[s], sides[s]);
    for (size_t s = 1; s < shapes.size(); ++s) {
        const std::vector<int> chosen = match(keys[0], keys[s], false);
        ContourCopies entry;
        for (int j : chosen)
            entry.push_back(std::move(order[s][size_t(j)]));
        order[s] = std::move(entry);
    }
    return int(count);
}
