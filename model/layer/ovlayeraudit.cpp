// The font audit of a layer: the checks that need the whole layer (kinks across masters,
// components that lost their layer, stems that are nearly but not quite like the others or like
// the font's) and the contour checks of every shape, kept in the layer highest priority first.
#include "model/layer/ovlayer.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovhinting.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/font/ovtagged.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"
#include "model/glyph/scrutelparameters.h"
#include "model/glyph/sxbasic.h"

#include "tessaron/core/Options.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/hinting/AutohintGlyph.h"

#include <QLineF>
#include <QSet>

#include <algorithm>
#include <cmath>

// updateAudit gathers findings from the kink, missing-component, stem and contour passes in a
// local list, sorts it and stores it in the layer, where the getters read it. An entry pairs a
// check with the transform that places it. The stem pass takes the longest path: the layer becomes
// font data, a copy is autohinted, the hints return as links between nodes, and processHints
// compares the link widths with one another and with the widths expected in the font. The getters
// start no audit; they show the result of the last updateAudit until clearAudit empties it.
ovAuditInfo::ovAuditInfo(SxBasic* check, const QTransform& t) : m_check(check), m_transform(t) {}

// An entry without a check counts as 0, so the sort in updateAudit can compare entries without
// testing for null.
int ovAuditInfo::priority() const { return m_check ? m_check->priority() : 0; }

namespace {

// Case is ignored, so #Instance counts too. updateAudit rebuilds such a layer first and leaves out
// its kink and uncommon-stem passes.
bool isInstanceLayer(const ovLayer& layer)
{
    return layer.name().compare(QStringLiteral("#instance"), Qt::CaseInsensitive) == 0;
}

// The contour checks of one shape under its placement, composites entered.
void auditShape(QList<ovAuditInfo>& out, const QList<int>& excluded, const ovShape& shape, const QTransform& t,
                ScrutelParameters* parameters)
{
    // A locked composite is left out together with its parts, because the return comes before the
    // recursion.
    if (!shape.isValid() || shape.isContentLocked())
        return;
    // Qt applies the left factor first: a point goes through the shape's own transform and then
    // through those of its parents. The product is handed down, so nested parts collect the whole
    // chain.
    const QTransform placed = shape.transform() * t;
    if (shape.isComposite()) {
        for (const ovShape& part : shape.includesList())
            auditShape(out, excluded, part, placed, parameters);
        return;
    }
    const QList<ovContour>* contours = shape.contours();
    if (!contours)
        return;
    for (const ovContour& c : *contours) {
        if (ContourImpl* impl = c.d())
            impl->update();
        // A fresh list for each contour; a shared one would enter the findings of earlier contours
        // again.
        QList<SxBasic*> found;
        shape.checkSx(excluded, found, c, placed, parameters);
        for (SxBasic* f : found)
            out.append(ovAuditInfo(f, placed));
    }
}

// The reading of one master at a node: the angle in degrees, the ratio in percent. Neither changes
// when node and handles are scaled together, so masters of different size can be compared.
struct KinkSample {
    double angle = 0;
    double ratio = 0;
};

// The direction of the line between the handles around the k-th node and where the node
// divides it; false when the node is no smooth on-curve node between two handles.
bool kinkSample(const ovLayer& layer, int k, KinkSample& out, ovNode* node, ovShape* shape)
{
    ovShape s;
    const ovNode n = layer.findNode(k, s, nullptr, true);
    if (n.isNull() || !n.isOn() || !n.isSmooth())
        return false;
    ovNode prev, next;
    if (!n.getPrev(prev, ovNode::AnyNodeMask) || !n.getNext(next, ovNode::AnyNodeMask))
        return false;
    if (!(prev.isOff() || prev.isCurve()) || !(next.isOff() || next.isCurve()))
        return false;
    const QLineF handles(prev.point(), next.point());
    out.angle = handles.angle();
    const double span = handles.length();
    // The distance from the node to the next handle as a percentage of the handle line. With
    // handles at (0,0) and (100,0) and the node at (30,0) it is 70. Handles that coincide give 0
    // instead of a division by zero.
    out.ratio = span <= 1e-12 ? 0 : 100 * QLineF(n.point(), next.point()).length() / span;
    // Written only after the tests have passed, so the caller's node stays null when there is no
    // sample.
    if (node)
        *node = n;
    if (shape)
        *shape = s;
    return true;
}

// Masters can be smooth one by one and still give a kink between them: if the handle line turns
// and the node also slides along it, interpolation takes the node off the line. So the same node
// index is sampled in the masters and the later samples are compared with the first.
void auditKinks(QList<ovAuditInfo>& out, const ovLayer& layer, const ovGlyph& glyph)
{
    const QList<ovLayer>* all = glyph.layers(true);
    if (!all)
        return;
    QList<ovLayer> masters;
    for (const ovLayer& l : *all)
        if (l.isMasterLayer(true, false))
            masters << l;
    // One master has nothing to be compared with, and a layer that is not a master itself has no
    // sample of its own to report on.
    if (masters.size() < 2 || !masters.contains(layer))
        return;
    // Index k must mean the same node everywhere, so a single incompatible master ends the pass.
    for (const ovLayer& m : masters)
        if (m != layer && !m.isCompatible(layer, true))
            return;
    const int count = layer.nodesCount();
    for (int k = 0; k < count; ++k) {
        QList<KinkSample> samples;
        ovNode mine;
        ovShape mineShape;
        bool ok = true;
        for (const ovLayer& m : masters) {
            KinkSample s;
            // Only the audited layer hands back its node and shape, because the finding must point
            // at this layer's content. One master without a sample drops the node.
            if (!kinkSample(m, k, s, m == layer ? &mine : nullptr, m == layer ? &mineShape : nullptr)) {
                ok = false;
                break;
            }
            samples << s;
        }
        if (!ok || mine.isNull())
            continue;
        for (int i = 1; i < samples.size(); ++i) {
            // Both differences are needed. If the first master has 10 degrees and 40 percent,
            // another with 14 and 46 is reported, while one with 14 and 42 is not.
            if (std::fabs(samples[i].angle - samples[0].angle) >= 3 &&
                std::fabs(samples[i].ratio - samples[0].ratio) >= 5) {
                auto* kink = new SxKink;
                kink->contourRef = mine.contour();
                kink->index = mine.index();
                kink->timeValue = 0.5;
                out.append(ovAuditInfo(kink, mineShape.transform()));
                break;
            }
        }
    }
}


// --- stems -----------------------------------------------------------------------------------

double roundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// One hint of the autohinted copy as the two node positions at its edges.
struct StemLink {
    QPointF p0, p1;
    // Whether an on-curve node of the layer shares the coordinate of the edge. processHints keeps
    // a fractional width if both edges have one or the width is known.
    bool onNode0 = false, onNode1 = false;
    bool known = false;
    bool horizontal = false;
    double width = 0;
    int count = 1;
    // Rarer widths sort first, and widths of equal count by size, so in a pair the earlier link is
    // never the more frequent one.
    bool operator<(const StemLink& o) const { return count != o.count ? count < o.count : width < o.width; }
};

// Whether an on-curve node of the shapes lies within 0.01 of the coordinate along the axis.
bool hasNodePosition(bool horizontal, const QPointF& p, const QList<ovShape>& shapes, const QTransform& t, int depth = 0)
{
    // The edges of a horizontal stem are y coordinates, those of a vertical stem x coordinates.
    const double v = horizontal ? p.y() : p.x();
    for (const ovShape& s : shapes) {
        if (!s.isValid())
            continue;
        const QTransform placed = s.transform() * t;
        // A varicolored shape is searched through its parts, with a depth limit that ends runaway
        // nesting.
        if (s.isVaricolored()) {
            if (depth < 32 && hasNodePosition(horizontal, p, s.includesList(), placed, depth + 1))
                return true;
            continue;
        }
        const QList<ovContour>* contours = s.contours();
        if (!contours)
            continue;
        for (const ovContour& c : *contours)
            for (const ovNode& n : c.nodes()) {
                if (!n.isOn())
                    continue;
                const QPointF q = placed.map(n.point());
                if (std::fabs((horizontal ? q.y() : q.x()) - v) < 0.01)
                    return true;
            }
    }
    return false;
}

// Builds the finding for link r, with target as the width to reach. It returns false when an edge
// has no on-curve node nearby; the caller then leaves the link unreported, so a later pair or the
// uncommon pass can still take it.
bool storeStemWarning(QList<ovAuditInfo>& out, const QList<StemLink>& links, bool horizontal, const ovLayer& layer,
                      const ovPackage& package, int r, double target, bool uncommon)
{
    const StemLink& link = links[r];
    ovNode n0, n1;
    double d0 = 0.1, d1 = 0.1;
    const ovShape s0 = layer.findNearestNode(link.p0, n0, ovNode::On, d0);
    const ovShape s1 = layer.findNearestNode(link.p1, n1, ovNode::On, d1);
    if (!s0.isValid() || !s1.isValid() || n0.isNull() || n1.isNull())
        return false;

    // The pairs tell where coordinates across the stems go: the edges of other stems map to
    // themselves, and one edge of stem r moves.
    std::vector<MorphPair> pairs;
    for (int k = 0; k < links.size(); ++k) {
        const double a = horizontal ? links[k].p0.y() : links[k].p0.x();
        const double b = horizontal ? links[k].p1.y() : links[k].p1.x();
        const double lo = std::min(a, b), hi = std::max(a, b);
        if (k != r) {
            pairs.push_back({lo, lo});
            pairs.push_back({hi, hi});
            continue;
        }
        // The edge nearer the baseline (or the left side) stays; the stem grows away from it.
        const double mid = (lo + hi) / 2;
        const double limit = horizontal ? 0.3 * package.upm() : 0.5 * layer.advanceWidth();
        // With 1000 units per em the limit for horizontal stems is 300. A stem from 0 to 78 has
        // its middle at 39, so for a target of 80 its lower edge stays and 78 goes to 80. A stem
        // from 620 to 700 has its middle at 660, so for a target of 84 its upper edge stays and
        // 620 goes to 616.
        if (limit > mid) {
            pairs.push_back({lo, lo});
            pairs.push_back({hi, lo + target});
        } else {
            pairs.push_back({hi, hi});
            pairs.push_back({lo, hi - target});
        }
    }
    // The links come in the order of the hints or of count and width, so the pairs still have to
    // be put in order of position.
    std::sort(pairs.begin(), pairs.end(), [](const MorphPair& a, const MorphPair& b) { return a.from < b.from; });

    const QTransform t0 = s0.transform() * layer.shape2layer(s0, false);
    const QTransform t1 = s1 == s0 ? t0 : s1.transform() * layer.shape2layer(s1, false);
    SxStems* check = uncommon ? new SxUncommonStem : new SxStems;
    check->layer = layer;
    // Two nodes in one component do not count as being in the same shape.
    check->sameShape = !s0.isComponent() && !s1.isComponent() && s0 == s1;
    check->horizontal = horizontal;
    check->pairs = pairs;
    check->contour1 = n0.contour();
    check->contour2 = n1.contour();
    check->node1 = n0.index();
    check->node2 = n1.index();
    check->width = link.width;
    check->target = target;
    check->transform1 = t0;
    check->transform2 = t1;
    // The identity is enough here, because the check carries a transform for each of its two
    // nodes.
    out.append(ovAuditInfo(check, QTransform()));
    return true;
}

// Handles one direction per call. The irregular pass compares the stems of this glyph in pairs;
// the uncommon pass compares what is left with the expected widths and needs at least one of
// those.
void processHints(QList<ovAuditInfo>& out, const ovLayer& layer, const ovPackage& package, ts::Layer& hinted,
                  bool horizontal, const QSet<double>& expected, double tolerance, bool irregular, bool uncommon)
{
    const bool uncommonActive = uncommon && !expected.isEmpty();
    if (!uncommonActive && !irregular)
        return;
    LayerImpl* l = layer.d();
    if (!l)
        return;
    const QTransform t = layer.transform();
    QList<StemLink> links;
    for (const ts::Hint& h : hinted.hints) {
        // A stem can be reported only through nodes at both edges. auditStems runs hints2links for
        // this before it calls here.
        if (h.horizontal != horizontal || h.point0.empty() || h.point1.empty())
            continue;
        ts::Layer::NodeIterator a, b;
        if (hinted.findNode(a, h.point0.str()) < 0 || hinted.findNode(b, h.point1.str()) < 0)
            continue;
        StemLink link;
        link.p0 = QPointF(a->point.x, a->point.y);
        link.p1 = QPointF(b->point.x, b->point.y);
        link.onNode0 = hasNodePosition(horizontal, link.p0, l->shapes, t);
        link.onNode1 = hasNodePosition(horizontal, link.p1, l->shapes, t);
        // The sign of dv only tells which edge comes first; kept, it would make equal stems look
        // different.
        link.width = std::fabs(h.dv);
        link.known = expected.contains(link.width);
        link.horizontal = horizontal;
        links << link;
    }

    // Indexed by position in links, which works because both sorts are done before the first
    // report.
    QVector<bool> reported(links.size(), false);
    if (irregular && links.size() >= 2) {
        std::sort(links.begin(), links.end());
        // Equal widths are neighbours after the first sort. Widths 80, 80, 80, 82 get the counts
        // 2, 3, 2, 1, and the second sort puts 82 in front, so 82 is the one reported against 80.
        for (int i = 0; i + 1 < links.size(); ++i)
            if (links[i].width == links[i + 1].width) {
                ++links[i].count;
                ++links[i + 1].count;
            }
        std::sort(links.begin(), links.end());
        // Widths measured between two nodes are exact; one edge off the outline is read to the unit.
        auto used = [](const StemLink& k) {
            // An unknown width of 79.6 with one edge off the outline reads as 80 and does not
            // clash with a stem of 80.
            return k.known || (k.onNode0 && k.onNode1) ? k.width : roundHalfAway(k.width);
        };
        for (int i = 0; i < links.size(); ++i)
            for (int j = i + 1; j < links.size(); ++j) {
                // Two widths that are both expected in the font are accepted, however close they
                // are.
                if (links[i].known && links[j].known)
                    continue;
                const double wi = used(links[i]), wj = used(links[j]);
                const double diff = std::fabs(wi - wj);
                if (diff > tolerance || diff <= 1e-12)
                    continue;
                // A known width is never the one to change: the other link is reported, with the
                // known width as its target. If neither is known, the earlier and so no more
                // frequent link is reported.
                const int r = !links[i].known ? i : j;
                const double target = links[i].known ? wi : wj;
                if (reported[r])
                    continue;
                if (storeStemWarning(out, links, horizontal, layer, package, r, target, false))
                    reported[r] = true;
            }
    }
    if (!uncommonActive)
        return;
    // Links reported above are passed over, so a stem gets at most one finding from this method.
    for (int k = 0; k < links.size(); ++k) {
        if (reported[k])
            continue;
        double best = 0, distance = -1;
        for (double e : expected) {
            const double d = std::fabs(e - links[k].width);
            if (distance < 0 || d < distance) {
                best = e;
                distance = d;
            }
            if (d == 0)
                break;
        }
        // An exact match needs no finding, and a width beyond the tolerance is too far off to be
        // taken for a near miss.
        if (distance < 0 || distance > tolerance || distance <= 1e-12)
            continue;
        storeStemWarning(out, links, horizontal, layer, package, k, best, true);
    }
}

void appendMeasurement(const ovPackage& package, QSet<double>& set, int id)
{
    if (!package.has_measure(id))
        return;
    const double v = package.measure(id);
    // A measure of zero is left out, or thin stems would be compared with a width of 0.
    if (std::fabs(v) > 1e-12)
        set.insert(v);
}

// The master's PostScript stems that apply to the glyph by their tags: the layer's own master
// when one bears its name, else the current one.
void glyphStems(const ovPackage& package, const ovGlyph& glyph, const QString& layerName, QSet<double>& h,
                QSet<double>& v)
{
    PackageImpl* p = packageImplOf(package);
    if (!p || p->isReleased())
        return;
    const PackageMaster* m = p->findMaster(layerName);
    if (!m)
        m = &p->currentMaster();
    QSet<QString> tags;
    if (const std::set<QString>* own = glyph.tags())
        for (const QString& t : *own)
            tags.insert(t);
    glyph.virtualTags(tags);
    auto add = [&](const QList<ovStem>& stems, QSet<double>& set) {
        for (const ovStem& s : stems) {
            QSet<QString> stemTags;
            ovTagged::tagsSet(s.tags, stemTags);
            if (ovLayer::checkTags(tags, stemTags))
                set.insert(s.width);
        }
    };
    add(m->fontStemsH, h);
    add(m->fontStemsV, v);
}

// Works with two forms of the layer: the autohinter gets a simplified copy, while the findings
// need the nodes of the exported outline.
void auditStems(QList<ovAuditInfo>& out, const ovLayer& layer, const ovGlyph& glyph, const ovPackage& package,
                bool irregular, bool uncommon)
{
    const double tolerance = ovPreferences::_scrutelStemTolerance;
    ts::Layer exported;
    layer.fillTsData(&exported, 0);
    ts::Layer copy = exported;
    exported.applyTransform();
    // An outline with 100 or more contours, or 5000 or more nodes, gets no stem findings.
    if (exported.countContours() > 99 || exported.countNodes() > 4999)
        return;
    if (!copy.flatten(true) && copy.shapes.size() == 1) {
        const ovShape temporary(copy.shapes.front());
        temporary.removeOverlap(false);
        temporary.convertToTsShape(copy.shapes.front(), 0, 0);
    }
    // Only what the autohinter finds is to be measured, not hints already stored in the layer.
    copy.hints.clear();

    ts::Options::T1Autohint options;
    options.init();
    package.setAutohintingOptions(options);
    // The limits are lowered but never raised: 50 becomes 35, and 20 stays 20.
    options.minHLen = std::min(options.minHLen, 35);
    options.minVLen = std::min(options.minVLen, 35);
    options.minHWidth = std::min(options.minHWidth, 10);
    options.minVWidth = std::min(options.minVWidth, 10);
    options.ratio = 0.1;
    options.flag1 = true;
    options.flag2 = false;
    ts::AutohintGlyph::autohintLayer(glyph.tsPackage(), &copy, options);

    // The hints found on the copy are put on the exported outline, and hints2links then ties them
    // to its nodes.
    exported.hints = copy.hints;
    exported.hintsProgram.clear();
    exported.hints2links(0.2, nullptr);

    QSet<double> h, v;
    glyphStems(package, glyph, layer.name(), h, v);
    // Measures join the stem widths by letter case. A glyph that is neither uppercase nor
    // lowercase has only the master's stems to go by.
    if (glyph.isUppercase()) {
        appendMeasurement(package, v, 1);
        appendMeasurement(package, v, 2);
        appendMeasurement(package, h, 4);
        appendMeasurement(package, h, 5);
    } else if (glyph.isLowercase()) {
        appendMeasurement(package, v, 7);
        appendMeasurement(package, v, 8);
        appendMeasurement(package, h, 10);
        appendMeasurement(package, h, 11);
    }
    processHints(out, layer, package, exported, true, h, tolerance, irregular, uncommon);
    processHints(out, layer, package, exported, false, v, tolerance, irregular, uncommon);
}

} // namespace

// excluded holds the ids of checks to skip. Tested here are 25 for irregular stems, 26 for
// uncommon stems, 27 for missing components and 28 for kinks; the same list goes on to checkSx for
// the contour checks.
void ovLayer::updateAudit(const QList<int>& excluded) const
{
    LayerImpl* l = d();
    if (!l)
        return;
    l->auditInfo.clear();
    QList<ovAuditInfo> out;
    const ovGlyph glyph = this->glyph();
    const bool instance = isInstanceLayer(*this);
    // The instance is checked as it stands at the font's current location, not as it was last built.
    if (instance && glyph.isValid())
        glyph.buildMMI(ovLocation(), {}, 1);
    if (glyph.isValid() && !excluded.contains(28) && !instance)
        auditKinks(out, *this, glyph);
    const ovPackage package = glyph.isValid() ? ovPackage::existing(glyph.tsPackage()) : ovPackage();
    if (!excluded.contains(27) && package.isValid() && !package.isClosing()) {
        for (const ovShape& s : l->shapes) {
            if (!s.isValid() || !s.isComponent())
                continue;
            // A component whose builder finds its layer is in order. Only the layer's own shapes
            // are looked at, not components nested inside them.
            const ovCompositeShapesBuilder builder(s.shapeBuilder());
            if (builder.layer().isValid())
                continue;
            auto* missing = new SxMissingComponent;
            missing->package = package;
            missing->layer = *this;
            missing->shape = s;
            out.append(ovAuditInfo(missing, s.transform()));
        }
    }
    const bool irregular = !excluded.contains(25);
    const bool uncommon = !excluded.contains(26) && !instance;
    if ((irregular || uncommon) && glyph.tsPackage() && package.isValid() && !package.isClosing())
        auditStems(out, *this, glyph, package, irregular, uncommon);
    ScrutelParameters parameters;
    // Stays null without a valid package, so checkSx is then given no font values.
    ScrutelParameters* given = nullptr;
    if (package.isValid()) {
        parameters.upm = package.upm();
        parameters.inktrapLength = package.inktrapLen_value(QString());
        given = &parameters;
    }
    const QTransform t = transform();
    for (const ovShape& s : l->shapes)
        auditShape(out, excluded, s, t, given);
    // std::sort keeps no order among equals, so findings of the same priority may change places
    // between runs.
    std::sort(out.begin(), out.end(),
              [](const ovAuditInfo& a, const ovAuditInfo& b) { return a.priority() > b.priority(); });
    l->auditInfo = out;
}

void ovLayer::clearAudit() const
{
    if (LayerImpl* l = d())
        l->auditInfo.clear();
}

// Points into the layer's data, so the next updateAudit or clearAudit changes the list under a
// caller that keeps it. Null means a layer without data; no findings give an empty list.
const QList<ovAuditInfo>* ovLayer::getAuditInfo() const
{
    LayerImpl* l = d();
    return l ? &l->auditInfo : nullptr;
}

bool ovLayer::hasScrutel() const
{
    LayerImpl* l = d();
    return l && !l->auditInfo.isEmpty();
}

bool ovLayer::hasAuditInfoId(const unsigned long long& id) const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    for (const ovAuditInfo& info : l->auditInfo)
        if (info.isValid() && info.identity() == id)
            return true;
    return false;
}
