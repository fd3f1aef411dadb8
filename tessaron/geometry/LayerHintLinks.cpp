// Hints tied to the outline nodes on their edges, and cusp points tied to the hints beside them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "tessaron/geometry/Layer.h"

namespace ts {

namespace {

// Works out which outline nodes lie on the edges of each hint and writes their names, indexes and
// extent into the hint. hints2links flattens the outline into a node table, then processPoints
// collects the hits of each hint within its node range. updatePoints1 picks the main nodes for
// each hint, and updatePoints2 adds further ones by walking the contours. The passes share the
// table's primary and member slots: 0 and 2 are the first and second edge of horizontal hints, 1
// and 3 those of vertical hints. Cusps, when asked for, are found and linked last.
struct NodeInfo {
    Point position;
    Node* node = nullptr;
    int contour = 0;
    int prev = -1;
    int next = -1;
    int primary[4] = {-1, -1, -1, -1};
    int member[4] = {-1, -1, -1, -1};

    bool onCurve() const { return node->kind == Node::Move || node->kind == Node::On; }
};

using Nodes = std::vector<NodeInfo>;

// Position along the stem: a horizontal hint runs along x, a vertical one along y.
double _along(const NodeInfo& n, bool horizontal) { return horizontal ? n.position.x : n.position.y; }

// Working state for one hint, parallel to the hint list by index. hits0 and hits1 hold the nodes
// on its two edges, while considered holds the nodes that were tested at all, hit or not.
struct HintInfo {
    struct PointPair {
        int e0;
        int e1;
        double distance;
        bool operator<(const PointPair& o) const { return distance < o.distance; }
    };

    int index = 0;
    Hint* hint = nullptr;
    std::vector<int> hits0;
    std::vector<int> hits1;
    std::vector<int> considered;
    double extentMin = 0;
    double extentMax = 0;
    bool extentSet = false;

    // The first value sets both ends, so the initial zeros never count as part of the extent.
    void widen(double v) {
        if (!extentSet) {
            extentMin = extentMax = v;
            extentSet = true;
        } else if (v < extentMin) {
            extentMin = v;
        } else if (v > extentMax) {
            extentMax = v;
        }
    }

    // The nodes of other contours on the same edge: per contour the one closest along the stem.
    void addOtherContours(Nodes& nodes, const std::vector<int>& hits, int chosen, std::vector<int>& points,
                          int slot) {
        // Contours are numbered in table order, so a last node in contour 0 means there is no
        // other contour to look at.
        if (nodes.back().contour <= 0) return;
        const bool h = hint->horizontal;
        const double ref = _along(nodes[chosen], h);
        std::map<int, int> best;
        // On equal distance the node met first stays. The map is ordered by contour number, so the
        // points are appended in contour order.
        for (int j : hits) {
            const NodeInfo& n = nodes[j];
            if (!n.onCurve() || n.contour == nodes[chosen].contour) continue;
            auto it = best.find(n.contour);
            if (it == best.end())
                best[n.contour] = j;
            else if (std::fabs(_along(n, h) - ref) < std::fabs(_along(nodes[it->second], h) - ref))
                it->second = j;
        }
        for (const auto& kv : best) {
            points.push_back(kv.second);
            nodes[kv.second].primary[slot] = index;
        }
    }

    // Gives an unnamed node a name made from its table index, such as "._.07" for node 7. A name
    // already present is kept, because other references may use it.
    static void name(Nodes& nodes, int j) {
        CompactString& n = nodes[j].node->name;
        if (!n.empty()) return;
        char buf[32];
        std::snprintf(buf, sizeof buf, "._.%02d", j);
        n = buf;
    }

    // Chooses the nodes that represent the hint: for a stem, the on-curve pair, one from each
    // edge, that lies closest together along the stem; for a ghost hint, the first node hit. When
    // nothing suitable was hit it returns before clearing, so points0 and points1 keep their
    // earlier content.
    void updatePoints1(Nodes& nodes) {
        if (!hint || nodes.empty() || hits0.empty()) return;
        const bool h = hint->horizontal;
        int c = -1, b = -1;
        const bool ghost = hint->ghost();
        if (ghost) {
            c = hits0.front();
        } else {
            if (hits1.empty()) return;
            std::vector<PointPair> pairs;
            for (int e0 : hits0)
                for (int e1 : hits1) {
                    if (e0 == e1 || !nodes[e0].onCurve() || !nodes[e1].onCurve()) continue;
                    pairs.push_back({e0, e1, std::fabs(_along(nodes[e0], h) - _along(nodes[e1], h))});
                }
            if (pairs.empty()) return;
            // The stable sort lets the pair found first win a tie, which makes the choice depend
            // only on node order.
            std::stable_sort(pairs.begin(), pairs.end());
            c = pairs.front().e0;
            b = pairs.front().e1;
        }
        hint->points0.clear();
        hint->points1.clear();
        hint->point0.clear();
        hint->point1.clear();
        const int s0 = h ? 0 : 1, s1 = h ? 2 : 3;
        name(nodes, c);
        hint->point0 = nodes[c].node->name;
        hint->points0.push_back(c);
        nodes[c].primary[s0] = index;
        addOtherContours(nodes, hits0, c, hint->points0, s0);
        if (ghost) {
            // A ghost hint has one edge, so its node takes both slots and counts as claimed from
            // either side.
            nodes[c].primary[s1] = index;
            return;
        }
        name(nodes, b);
        hint->point1 = nodes[b].node->name;
        hint->points1.push_back(b);
        nodes[b].primary[s1] = index;
        addOtherContours(nodes, hits1, b, hint->points1, s1);
    }

    // Adds nodes where the outline leaves an edge and comes back to it. From each chosen node it
    // walks the contour. A node claimed by another hint or by the opposite edge arms the search,
    // the next node on this edge becomes the candidate, and a further claimed node confirms it.
    // With seed A, claimed X, B on the edge, and claimed Y, B is added at Y.
    void updatePoints2(Nodes& nodes, std::vector<int>& points, int edge) {
        if (!hint || nodes.empty() || points.empty()) return;
        const int s = (hint->horizontal ? 0 : 1) + 2 * edge;
        const int o = (hint->horizontal ? 0 : 1) + 2 * (1 - edge);
        // The count is fixed before the loop because confirmed nodes are appended to the same list
        // and must not start walks of their own.
        const size_t seeds = points.size();
        const int count = static_cast<int>(nodes.size());
        for (size_t k = 0; k < seeds; ++k) {
            const int f = points[k];
            // Lists kept from an earlier outline may name nodes that no longer exist.
            if (f < 0 || f >= count || nodes[f].next == -1) continue;
            int pending = -1;
            bool armed = false;
            // Ends back at the seed on a closed contour, or at -1 on an open one. A candidate
            // still pending then is dropped.
            for (int g = nodes[f].next; g != -1 && g != f; g = nodes[g].next) {
                NodeInfo& n = nodes[g];
                if (!n.onCurve()) continue;
                const bool isFree = n.primary[s] == -1 && n.primary[o] == -1;
                const bool own = n.primary[s] == index && n.primary[o] == -1;
                if (own) {
                    // This edge already has a chosen node here, so the waiting candidate is not
                    // needed.
                    pending = -1;
                } else if (!isFree) {
                    if (pending >= 0) {
                        points.push_back(pending);
                        nodes[pending].primary[s] = index;
                        pending = -1;
                    }
                    armed = true;
                }
                if (armed && n.member[s] == index) {
                    pending = g;
                    armed = false;
                }
            }
        }
    }
};

// Tests the nodes from first to last, both included, against the listed hints. A hint active in
// several ranges gathers its hits over several calls. Hint indexes outside the list and vertical
// ghost hints are skipped.
void processPoints(int first, int last, Nodes& nodes, std::vector<HintInfo>& infos, const std::vector<int>& hList,
                   const std::vector<int>& vList, double tolerance) {
    if (first < 0) return;
    const int count = static_cast<int>(nodes.size());
    auto run = [&](int hi, bool horizontal) {
        if (hi < 0 || hi >= static_cast<int>(infos.size())) return;
        HintInfo& info = infos[hi];
        if (!horizontal && info.hint->ghost()) return;
        for (int j = first; j <= last && j < count; ++j) {
            const NodeInfo& n = nodes[j];
            // A control point counts only if it is exactly level with an on-curve neighbour, the
            // previous one being preferred, so that a handle crossing the edge by chance is
            // ignored. With no on-curve neighbour it is tested like other nodes.
            if (!n.onCurve()) {
                int nb = -1;
                if (n.prev >= 0 && nodes[n.prev].onCurve())
                    nb = n.prev;
                else if (n.next >= 0 && nodes[n.next].onCurve())
                    nb = n.next;
                if (nb >= 0) {
                    const double a = horizontal ? n.position.y : n.position.x;
                    const double c = horizontal ? nodes[nb].position.y : nodes[nb].position.x;
                    if (a != c) continue;
                }
            }
            info.considered.push_back(j);
            const int r = info.hint->hit(n.position, tolerance);
            if (r == 1) info.hits0.push_back(j);
            if (r == 2) info.hits1.push_back(j);
        }
    };
    for (int hi : hList)
        run(hi, true);
    for (int vi : vList)
        run(vi, false);
}

// Appends the corners where the outline turns back on itself. A right angle gives a dot product of
// 0 and is not a cusp; the product must fall below -0.25.
void findCusps(const Nodes& nodes, std::list<CuspPoint>& cusps) {
    for (size_t i = 0; i < nodes.size(); ++i) {
        const NodeInfo& n = nodes[i];
        if (!n.onCurve() || n.prev == -1 || n.next == -1) continue;
        Point P = nodes[n.prev].position;
        Point d = n.position - P;
        // When the previous node is nearer than about 3.2 units (squared distance below 10), the
        // direction is taken from the node before it, since so short a segment says little about
        // the outline.
        if (d.x * d.x + d.y * d.y < 10) {
            const int pp = nodes[n.prev].prev;
            if (pp == -1) continue;
            P = nodes[pp].position;
        }
        const Point Q = nodes[n.next].position;
        const Point e = Q - n.position;
        // The next node must be more than 6 units away.
        if (!(e.x * e.x + e.y * e.y > 36)) continue;
        const Point d1 = (n.position - P).direction(), d2 = (Q - n.position).direction();
        if (d1.x * d2.x + d1.y * d2.y < -0.25) {
            CuspPoint c;
            c.p = n.position;
            c.index = static_cast<int>(i);
            cusps.push_back(c);
        }
    }
}

// Links each cusp to the hint that contains it, or else to the nearest ones below and above, first
// for horizontal and then for vertical hints. Equal links mean a containing hint, which outranks
// neighbours.
void linkCusps(std::vector<Hint>& hints, const std::vector<HintInfo>& infos, std::list<CuspPoint>& cusps) {
    // B is the centre distance while a containing hint is linked, otherwise the top of the hint
    // below; L is the bottom of the hint above. Both are set together with their link.
    double B = 0, L = 0;
    for (CuspPoint& cp : cusps) {
        for (int pass = 0; pass < 2; ++pass) {
            const bool horizontal = pass == 0;
            const double M = horizontal ? cp.p.y : cp.p.x;
            int& link0 = horizontal ? cp.hlink0 : cp.vlink0;
            int& link1 = horizontal ? cp.hlink1 : cp.vlink1;
            for (size_t k = 0; k < hints.size() && k < infos.size(); ++k) {
                const Hint& h = hints[k];
                if (h.horizontal != horizontal || h.point0.empty()) continue;
                // Only hints that were tested against this node qualify, which keeps the link
                // within the ranges of the hint program.
                const std::vector<int>& cons = infos[k].considered;
                if (std::find(cons.begin(), cons.end(), cp.index) == cons.end()) continue;
                double low, high, centre;
                if (h.ghost()) {
                    // A ghost hint shrinks to a single line: with dv -21 and v 21 it lies at 0,
                    // with other widths at v itself.
                    low = high = centre = h.dv == -21 ? h.v - 21 : h.v;
                } else {
                    low = std::min(h.v, h.v + h.dv);
                    high = std::max(h.v, h.v + h.dv);
                    centre = h.v + h.dv / 2;
                }
                // A neighbour must have its centre within 1.5 times its own width. For v 100 and
                // dv 50 the centre is 125 and the limit 75, so a cusp at 190 links (65) and one at
                // 210 does not (85). A ghost has width 0 and links only on an exact match.
                const double D = std::fabs(centre - M), W = 1.5 * (high - low);
                const int ki = static_cast<int>(k);
                if (low <= M && M <= high) {
                    if (link0 >= 0 && link0 == link1) {
                        if (B > D) {
                            link0 = link1 = ki;
                            B = D;
                        }
                    } else {
                        // Replaces links to hints below or above found earlier in the loop.
                        link0 = link1 = ki;
                        B = D;
                    }
                } else if (M > high && D < W) {
                    if (link0 == -1) {
                        link0 = ki;
                        B = high;
                    } else if (link0 != link1 && high > B) {
                        link0 = ki;
                        B = high;
                    }
                } else if (M < low && D < W) {
                    if (link0 >= 0 && link0 == link1) continue;
                    if (link1 == -1 || L > low) {
                        link1 = ki;
                        L = low;
                    }
                }
            }
            // With both sides linked, the hints are lengthened to reach the cusp.
            if (link0 >= 0 && link1 >= 0) {
                const double along = horizontal ? cp.p.x : cp.p.y;
                for (int k : {link0, link1}) {
                    Hint& h = hints[k];
                    if (along < h.p0)
                        h.p0 = along;
                    else if (along > h.p1)
                        h.p1 = along;
                }
            }
        }
    }
}

} // namespace

void Layer::hints2links(double tolerance, std::list<CuspPoint>* cusps) { hints2links(hints, tolerance, cusps); }

void Layer::hints2links(std::vector<Hint>& hintList, double tolerance, std::list<CuspPoint>* cusps) {
    Nodes nodes;
    int contourNumber = 0;
    for (Shape& s : shapes) {
        const Matrix m = matrix * s.matrix;
        for (Contour& c : s.contours) {
            const int first = static_cast<int>(nodes.size());
            for (Node& n : c.nodes) {
                NodeInfo info;
                // Hits are tested on positions with the layer and shape matrices applied; the
                // nodes themselves are not moved.
                info.position = n.point.transformed(m);
                info.node = &n;
                info.contour = contourNumber;
                const int j = static_cast<int>(nodes.size());
                info.prev = j > first ? j - 1 : -1;
                nodes.push_back(info);
                if (j > first) nodes[j - 1].next = j;
            }
            const int last = static_cast<int>(nodes.size()) - 1;
            // Closed contours become a ring; open ones keep -1 at both ends, which stops the walks
            // and rules out cusps there.
            if (!c.open && last >= first) {
                nodes[first].prev = last;
                nodes[last].next = first;
            }
            ++contourNumber;
        }
    }

    std::vector<HintInfo> infos(hintList.size());
    for (size_t k = 0; k < hintList.size(); ++k) {
        // The names are cleared for all hints, so a hint that finds no nodes ends with an empty
        // point0, and linkCusps passes over it.
        hintList[k].point0.clear();
        hintList[k].point1.clear();
        infos[k].index = static_cast<int>(k);
        infos[k].hint = &hintList[k];
    }

    const int lastNode = static_cast<int>(nodes.size()) - 1;
    std::vector<int> hList, vList;
    if (hintsProgram.empty()) {
        for (size_t k = 0; k < hintList.size(); ++k)
            (hintList[k].horizontal ? hList : vList).push_back(static_cast<int>(k));
        processPoints(0, lastNode, nodes, infos, hList, vList, tolerance);
    } else {
        int m = 0;
        // A replace command carries the node index at which the hint set changes. Hints 0 and 1,
        // replace at 12, then hint 2 means that 0 and 1 are tested on nodes 0 to 11 and 2 on nodes
        // 12 to the end.
        for (const HintCommand& cmd : hintsProgram) {
            if (cmd.code == HintCommand::hintH) {
                hList.push_back(cmd.index);
            } else if (cmd.code == HintCommand::hintV) {
                vList.push_back(cmd.index);
            } else if (cmd.code == HintCommand::replace) {
                const int u = cmd.index;
                if (u > 0 && (!hList.empty() || !vList.empty()))
                    processPoints(m, u - 1, nodes, infos, hList, vList, tolerance);
                m = u;
                hList.clear();
                vList.clear();
            }
        }
        if (!hList.empty() || !vList.empty()) processPoints(m, lastNode, nodes, infos, hList, vList, tolerance);
    }

    for (HintInfo& info : infos) {
        info.updatePoints1(nodes);
        info.extentSet = false;
        const bool h = info.hint->horizontal;
        for (int j : info.hits0) {
            // If hints share an edge, the node remembers the last of them.
            nodes[j].member[h ? 0 : 1] = info.index;
            info.widen(_along(nodes[j], h));
        }
        if (!info.hint->ghost())
            for (int j : info.hits1) {
                nodes[j].member[h ? 2 : 3] = info.index;
                info.widen(_along(nodes[j], h));
            }
        // A hint without hits gets an extent of 0 to 0.
        info.hint->p0 = info.extentMin;
        info.hint->p1 = info.extentMax;
    }
    // Needs a loop of its own: the walk reads the slots of all hints, so these must be complete
    // first.
    for (HintInfo& info : infos) {
        info.updatePoints2(nodes, info.hint->points0, 0);
        info.updatePoints2(nodes, info.hint->points1, 1);
    }
    // Comes after the extents are stored, because linking widens p0 and p1.
    if (cusps) {
        findCusps(nodes, *cusps);
        linkCusps(hintList, infos, *cusps);
    }
}

} // namespace ts
