// Contour boxes, areas and lengths, measured by streaming into the measuring receivers.
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/MeasureTransfers.h"

namespace ts {

Rect Contour::boundingBox(const Matrix& m, bool prepareExport) const
{
    if (prepareExport) {
        BboxEngine engine(m);
        send(engine);
        return engine.box;
    }
    Rect r;
    for (const Node& n : nodes)
        r |= n.point.transformed(m);
    return r;
}

double Contour::area() const
{
    if (open || nodes.empty())
        return 0;
    TransferArea a;
    send(a);
    return -a.total;
}

double Contour::length() const
{
    CountLenTransfer l;
    send(l);
    return l.total;
}

} // namespace ts
