// The facade of the overlap engine.
#include "tessaron/geometry/Overlap.h"

#include "tessaron/geometry/OverlapImpl.h"

namespace ts {

// Passes a streamed outline and the requests on it to an OverlapImpl, which this object creates
// and deletes. Input arrives through the Transfer calls, an operation then works on it, and the
// getters send out the two result outlines. The two-outline operations reach into the other
// object's implementation directly.
Overlap::Overlap() : impl(new OverlapImpl) {}

Overlap::~Overlap() { delete impl; }

bool Overlap::shape_begin(const std::string& name, int count, bool picture)
{
    return impl->shape_begin(name, count, picture);
}

bool Overlap::contour_begin(bool open, int) { return !open; }

void Overlap::move(const Point& p, bool smooth) { impl->move(p, smooth); }

void Overlap::line(const Point& p, bool smooth) { impl->line(p, smooth); }

void Overlap::off(const Point& p, bool smooth) { impl->off(p, smooth); }

void Overlap::curve(const Point& c1, const Point& c2, const Point& p, bool smooth)
{
    impl->curve(c1, c2, p, smooth);
}

void Overlap::contour_end(bool) { impl->contour_end(); }

void Overlap::shape_end() { impl->shape_end(); }

int Overlap::overlap(int flags) { return impl->overlap(flags); }

int Overlap::addGlyph(Overlap& other, int flags) { return impl->addGlyph(*other.impl, flags); }

int Overlap::subtractGlyph(Overlap& other, int flags) { return impl->subtractGlyph(*other.impl, flags); }

void Overlap::getContour(Transfer& t) const { impl->contour.get(t); }

void Overlap::getInvisible(Transfer& t) const { impl->invisible.get(t); }

DoublesMath& DoublesMath::append(const std::vector<double>& other, double factor)
{
    // Lists of unequal length are left as they are, without any signal. Appending {10, 20} with
    // factor 0.5 to {1, 2} gives {6, 12}.
    if (!other.empty() && other.size() == size()) {
        for (size_t i = 0; i < size(); ++i)
            (*this)[i] += factor * other[i];
    }
    return *this;
}

} // namespace ts
