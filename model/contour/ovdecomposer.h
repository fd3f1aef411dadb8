// Turning the junctions where a glyph's stems meet into overlapping contours, one per stem: the
// outline is cut at its inner corners and the loose ends are rejoined crosswise so that every
// piece closes on itself.
#pragma once

#include "model/contour/ovcontour.h"
#include "model/shapes/ovnode.h"
#include "model/shapes/ovshape.h"

#include <QLineF>
#include <QList>
#include <QPair>
#include <QPointF>

class ovLayer;
class ovNodeInfo;

class ovDecomposer {
public:
    // How two loose ends are rejoined.
    enum JointType { JointNone = 0, JointOverlap = 1, JointCutOff = 2, JointCorner = 3 };

    // When set, a corner point outside this shape's filled area is refused (the join becomes a
    // cut-off).
    ovShape shape;
    // A cut-off join continues its ends along the opposite piece of the old outline instead of
    // only lengthening them.
    bool followOutline = true;

    // --- judging and joining two loose ends; the joins change the ends' live contours and
    // return the contour of the first end. extension: how far an end is drawn past its node so
    // that the pieces overlap rather than touch.
    bool getJointType(const ovNode& a, const ovNode& b, JointType& type) const;
    ovContour mergeNodes(const ovNode& a, const ovNode& b, const ovNode& otherA, const ovNode& otherB, JointType type,
                         double extension) const;
    ovContour _join_overlap(const ovNode& a, const ovNode& b, double extension) const;
    // otherA, otherB: nodes of copies of the outline as it was before any join, on the far side
    // of each cut; the ends are continued along them where they cross the gap.
    ovContour _join_cut_off(const ovNode& a, const ovNode& b, const ovNode& otherA, const ovNode& otherB,
                            double extension) const;
    ovContour _join_corner(const ovNode& a, const ovNode& b, double extension) const;
    // point projects strictly inside from-to and lies less than 3 units off its line.
    static bool _is_point_on_line(const QPointF& point, const QPointF& from, const QPointF& to);

    // --- junctions given by their corner nodes; the contours that replace the cut ones are
    // appended to result.
    // Two corners (a junction) or four (a crossing of two stems).
    bool decomposite4x(const QList<ovNodeInfo>& nodes, QList<ovContour>& result);
    bool expandTwo(const ovNodeInfo& a, const ovNodeInfo& b, QList<ovContour>& result, double extension) const;
    bool expandTwo(const ovNode& a, const ovNode& b, QList<ovContour>& result, double extension) const;
    // Exactly two pairs, each the two loose ends of one cut.
    bool decomposite(const QList<QPair<ovNode, ovNode>>& pairs, QList<ovContour>& result, double extension) const;
    // Cuts the outline at both nodes; a1, a2 and b1, b2 are the loose ends at each cut and the
    // parts split off go into pieces.
    bool _break_two_nodes(const ovNode& a, const ovNode& b, ovNode& a1, ovNode& a2, ovNode& b1, ovNode& b2,
                          QList<ovContour>& pieces) const;
    static bool allIsClosed(const QList<ovContour>& contours);

    // Splits the junctions along the hinted stems of the directions asked for in every contour
    // shape of the layer, each shape only where its rendering stays the same; true when the
    // layer changed.
    static bool disconnect(const ovLayer& layer, bool horizontal, bool vertical);
};

// The unit line from just inside the contour to the node: at an open end it points out of the
// contour.
QLineF getDirection(const ovNode& n);
// Orders nodes by their "angle" property (0 when missing).
bool _compare_indexes(ovNode& a, ovNode& b);
