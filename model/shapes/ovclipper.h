// The contour clipping engine of shapes: contours flattened to integer polylines whose every
// edge remembers the segment and parameter range it came from, run through the path library's
// integer polygon operations, and rebuilt from pieces of the original segments.
#pragma once

#include "model/contour/curveex.h"
#include "model/contour/ovcontour.h"
#include "model/shapes/ovshape.h"

#include "tessaron/pathlib/IntPolygonClipper.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QVector>

// An integer point as one ordered key: x (signed) first, then y compared as unsigned.
struct ClipPointKey {
    qint64 x = 0;
    quint64 y = 0;
    ClipPointKey() = default;
    ClipPointKey(qint64 x, qint64 y) : x(x), y(quint64(y)) {}
    explicit ClipPointKey(const ts::IntPoint& p) : x(p.x), y(quint64(p.y)) {}
    bool operator==(const ClipPointKey& o) const { return x == o.x && y == o.y; }
    bool operator<(const ClipPointKey& o) const { return x < o.x || (x == o.x && y < o.y); }
};

inline uint qHash(const ClipPointKey& k, uint seed = 0)
{
    return ::qHash(k.x, seed) ^ (::qHash(k.y, seed) * 31u);
}

// The key of a position in font units: times 1,000,000, truncated toward zero.
ClipPointKey clipPointKey(const QPointF& p);
// The same position on the 1/20 grid first.
ClipPointKey clipSnappedKey(const QPointF& p);
QPointF clipSnapped(const QPointF& p);

class ShapeImpl::ClippHelper {
public:
    struct EdgeInfo {
        double t0 = 0;
        double t1 = 0;
        int index = -1;
    };
    struct SegPart {
        double t0 = 0;
        double t1 = 0;
        int index = -1;
        double length = 0;
    };
    using EdgeKey = QPair<ClipPointKey, ClipPointKey>;
    using SegmentKey = QPair<QPair<ClipPointKey, ClipPointKey>, QPair<ClipPointKey, ClipPointKey>>;
    using FlatCache = QMap<SegmentKey, ts::IntPath>;

    void init(const QList<ovContour>& shapeContours, const QList<ovContour>& toClip, double tolerance);
    bool contourToPath(const ovContour& contour, FlatCache& cache, ts::IntPath& path);
    void add_line(const CurveEx& segment, ts::IntPath& path);
    void add_tt_curve(const CurveEx& segment, FlatCache& cache, ts::IntPath& path);
    void add_bezier(const CurveEx& segment, FlatCache& cache, double tolerance, ts::IntPath& path);
    static void add_point(const QPointF& p, ts::IntPath& path);
    // Clip mode: the parts of the subject outlines inside the clip region, as open polylines.
    void processClipSubj();
    // Merge mode: the union of the subjects as closed polygons.
    void processClip();
    void division_label(ts::IntPoint a, ts::IntPoint b, const ts::IntPoint& pt);
    void generate_result(QList<ovContour>& out, bool closed);
    void generate_result(const ts::IntPath& path, QList<ovContour>& out, bool closed);
    // A closed polygon of the merge is walked as a cycle; an open polyline of the clip from its
    // first point to its last, without an edge back.
    void reconstruct(const ts::IntPath& path, QVector<CurveEx>& out);
    bool get_edge_info(const ts::IntPoint& a, const ts::IntPoint& b, EdgeInfo& info) const;
    bool attachTo(SegPart part, SegPart& target) const;
    void finalize_result_nodes(QVector<ovNode>& nodes) const;

    int mode = 0;
    const ts::IntPaths& solution() const { return m_solution; }
    const QList<CurveEx>& segmentList() const { return m_segments; }
    bool hasEdge(const ts::IntPoint& a, const ts::IntPoint& b) const { return m_edges.contains({ClipPointKey(a), ClipPointKey(b)}); }

private:
    static SegmentKey segmentKey(const CurveEx& s);
    static bool cachedFlattening(const CurveEx& segment, const FlatCache& cache, ts::IntPath& list);
    void record(const ts::IntPoint& a, const ts::IntPoint& b, const EdgeInfo& info);
    int addLineSegment(const ts::IntPoint& a, const ts::IntPoint& b);

    QMap<EdgeKey, EdgeInfo> m_edges;
    QList<CurveEx> m_segments;
    ts::IntPaths m_clip;
    ts::IntPaths m_subject;
    ts::IntPaths m_solution;
    QSet<ClipPointKey> m_onCurve;
    // Whether the solution holds open polylines (clip) rather than closed polygons (merge).
    bool m_openSolution = false;
    // The result being rebuilt is an open chain, not a cycle.
    bool m_chain = false;
};
