// Boxes: growing, transforming and the rect element.
#include "tessaron/geometry/Rect.h"

#include <algorithm>
#include <cmath>

#include "tessaron/geometry/Matrix.h"
#include "tessaron/support/Strings.h"

namespace ts {

// Keeps axis-aligned boxes valid while they grow, move through a matrix and are written out.
// Growing starts from the empty state, where the zero edges mean nothing and must not enter the
// minimum or maximum, and transform() relies on that to collect its corners.
Rect& Rect::operator|=(const Point& p)
{
    if (isEmpty()) {
        left = right = p.x;
        bottom = top = p.y;
        empty = false;
        return *this;
    }
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    bottom = std::min(bottom, p.y);
    top = std::max(top, p.y);
    return *this;
}

Rect& Rect::operator|=(const Rect& r)
{
    if (r.isEmpty())
        return *this;
    if (isEmpty()) {
        *this = r;
        empty = false;
        return *this;
    }
    left = std::min(left, r.left);
    right = std::max(right, r.right);
    bottom = std::min(bottom, r.bottom);
    top = std::max(top, r.top);
    return *this;
}

void Rect::transform(const Matrix& m)
{
    if (m.isIdentity() || isEmpty())
        return;
    // Without cross terms the sides stay parallel to the axes, so two opposite corners are enough.
    // A negative scale swaps them: 10 to 30 scaled by -1 gives -10 and -30, which the minimum and
    // maximum put back in order.
    if (std::fabs(m.xyScale) <= 1e-12 && std::fabs(m.yxScale) <= 1e-12) {
        Point a = Point(left, bottom).transformed(m);
        Point b = Point(right, top).transformed(m);
        left = std::min(a.x, b.x);
        right = std::max(a.x, b.x);
        bottom = std::min(a.y, b.y);
        top = std::max(a.y, b.y);
        return;
    }
    // Rotation or skew can make any corner the extreme one, so all four are collected into a fresh
    // box.
    const Point corners[4] = {Point(left, bottom), Point(right, bottom), Point(right, top), Point(left, top)};
    Rect r;
    for (const Point& c : corners)
        r |= c.transformed(m);
    *this = r;
}

Rect Rect::transformed(const Matrix& m) const
{
    Rect r(*this);
    r.transform(m);
    return r;
}

double Rect::diagonal() const
{
    // Squaring would hide edges that are out of order: a width of -3 and a height of 4 would yield
    // 5.
    if (isEmpty())
        return 0;
    return std::sqrt(width() * width() + height() * height());
}

void Rect::xml(std::ostream& out) const
{
    out << "<rect";
    if (isEmpty()) {
        out << __b("empty", true);
    } else {
        out << __v("left", left) << __v("bottom", bottom);
        if (width() != 0)
            out << __v("width", width());
        if (height() != 0)
            out << __v("height", height());
    }
    out << " />" << std::endl;
}

} // namespace ts
