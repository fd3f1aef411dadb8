// A layer's TrueType hinting program carried to another layer, whose nodes may sit in other
// shapes, in another order and with other start points, and whose font may name its zones and
// stems otherwise: the outlines are matched point by point and the references rewritten.
#include "model/layer/ovlayer.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/package/packagemaster.h"

#include "tessaron/hinting/TtInterpreter.h"
#include "tessaron/variation/ContourOrder.h"

#include <cmath>

namespace {

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }

bool isLink(int code) { return (code >= 3 && code <= 6) || code == 15 || code == 16; }
bool isVerticalLink(int code) { return code == 4 || code == 6 || code == 16; }

// Gives an invalid package when the layer has no valid glyph; transferTTH() then falls back on the
// other layer's package.
ovPackage packageOf(const ovLayer& l)
{
    const ovGlyph g = l.glyph();
    return g.isValid() ? ovPackage::existing(g.tsPackage()) : ovPackage();
}

// Null when the package has no implementation or is already released. The pointer refers into the
// package and is not owned by the caller.
const PackageMaster* masterOf(const ovPackage& p)
{
    PackageImpl* impl = packageImplOf(p);
    return impl && !impl->isReleased() ? &impl->currentMaster() : nullptr;
}

// Exact name first, then the name read as a position in the list.
template <class T> QString findByName(const QList<T>& list, const QString& name)
{
    for (const T& item : list)
        if (item.name == name)
            return item.name;
    bool number = false;
    const int n = name.toInt(&number);
    // If no item is called "2", that name selects the third item, provided the list has one.
    // Otherwise the result is an empty string.
    if (number && n >= 0 && n < list.size())
        return list[n].name;
    return QString();
}

// Names without a counterpart are left out, so looking one up yields an empty string, which
// callers read as not found.
template <class T> QMap<QString, QString> nameMap(const QList<T>& source, const QList<T>& target)
{
    QMap<QString, QString> out;
    for (const T& item : source) {
        const QString found = findByName(target, item.name);
        if (!found.isEmpty())
            out.insert(item.name, found);
    }
    return out;
}

void _remove_names_shape(const ovShape& shape)
{
    if (!shape.isValid())
        return;
    // The names inside included shapes are cleared as well, at every depth.
    if (shape.isComposite())
        for (const ovShape& inner : shape.includesList())
            _remove_names_shape(inner);
    if (const QList<ovContour>* contours = shape.contours())
        for (const ovContour& c : *contours)
            for (const ovNode& n : c.nodes())
                n.setName(QString());
}

// The two outlines made point by point alike, in layer coordinates: contours paired by place,
// start points matched and curve kinds converted. False when some pair stays unlike.
bool makeCompatible(const ts::Layer& source, const ts::Layer& target, ts::Layer& a, ts::Layer& b)
{
    if (source.shapes.size() != target.shapes.size())
        return false;
    a.shapes.clear();
    b.shapes.clear();
    auto ib = target.shapes.begin();
    for (auto ia = source.shapes.begin(); ia != source.shapes.end(); ++ia, ++ib) {
        if (ia->contours.size() != ib->contours.size())
            return false;
        ts::Shape sa, sb;
        ContourCopies ca, cb;
        // The sorted pairing is used only if it returned every contour of both shapes. Otherwise
        // the contours are paired in their stored order, after the shape matrix has been applied
        // to them.
        const bool closedOnly = blend_SortContours(ca, cb, *ia, *ib) && ca.size() == ia->contours.size() &&
                                cb.size() == ib->contours.size();
        if (closedOnly) {
            for (const auto& c : ca)
                sa.contours.push_back(*c);
            for (const auto& c : cb)
                sb.contours.push_back(*c);
        } else {
            for (const ts::Contour& c : ia->contours)
                sa.contours.push_back(c.transformed(ia->matrix));
            for (const ts::Contour& c : ib->contours)
                sb.contours.push_back(c.transformed(ib->matrix));
        }
        auto jb = sb.contours.begin();
        // The two lists are walked in step without testing the second one's end; the count checks
        // above guarantee equal lengths.
        for (auto ja = sa.contours.begin(); ja != sa.contours.end(); ++ja, ++jb) {
            // Curve kinds are converted before the comparison, so outlines that differ only in
            // this way can still match.
            ja->fixCurves(*jb, true, true);
            if (ja->isCompatible(*jb, false) != 2)
                return false;
        }
        a.shapes.push_back(sa);
        b.shapes.push_back(sb);
    }
    return true;
}

} // namespace

// Copies this layer's program to the target, adapted to its outline and font. False when either
// layer is missing, the outlines have no shapes or a different number of them, or the contours
// cannot be matched.
bool ovLayer::transferTTH(const ovLayer& target) const
{
    LayerImpl* l = d();
    if (!l || !target.isValid())
        return false;
    ts::Layer a, b;
    fillTsData(&a, 18);
    target.fillTsData(&b, 18);
    if (a.shapes.size() != b.shapes.size() || a.shapes.empty())
        return false;
    // Taken as a separate copy, so this layer's own program is not touched by the rewriting.
    const QList<ovTTHCommand> program = l->tthProgram;
    ovPackage source = packageOf(*this), destination = packageOf(target);
    // If only one of the two layers belongs to a package, that package serves for both sides.
    if (!source.isValid())
        source = destination;
    if (!destination.isValid())
        destination = source;
    // With no package on either side there are no zone or stem lists to translate between, so the
    // program is handed over unchanged and no nodes are renamed.
    if (!source.isValid()) {
        target.setTthProgram(program);
        return true;
    }
    // Unlike the callers that ignore it, a caller that asks learns that nothing was carried.
    return transferTTH_program(a, b, source, destination, program, target);
}

// Carries the node names over first, then rewrites a private copy of the program and stores it at
// the end. The order matters: positions are looked up in the target layer by the names it has just
// received.
bool ovLayer::transferTTH_program(const ts::Layer& source, ts::Layer& target, const ovPackage& sourceFont,
                                  const ovPackage& targetFont, QList<ovTTHCommand> program, const ovLayer& layer)
{
    LayerImpl* l = layer.d();
    if (!l)
        return false;
    ts::Layer first, second;
    // Nothing in the target has been changed yet, so a failed match leaves its names and its
    // program intact.
    if (!makeCompatible(source, target, first, second))
        return false;
    auto is = second.shapes.begin();
    // Names pass from source to target by point order, which is valid only because
    // makeCompatible() has made the two outlines alike.
    for (const ts::Shape& s : first.shapes)
        s.copyNames(*is++);

    // Old names go first; one left behind could equal a transferred name and make a command refer
    // to the wrong node.
    for (const ovShape& s : l->shapes)
        _remove_names_shape(s);
    for (const ts::Shape& s : second.shapes)
        for (const ts::Contour& c : s.contours)
            for (const ts::Node& n : c.nodes) {
                if (n.name.str().empty())
                    continue;
                const ovNode::NodeType type =
                    n.kind == ts::Node::Off ? ovNode::Off : (n.kind == ts::Node::Curve ? ovNode::Curve : ovNode::On);
                ovNode node;
                // Wider than an exact match, because curve conversion may have moved the points
                // slightly. It is set again for each node, as the search takes it by reference.
                double distance = 4;
                layer.findNearestNode(QPointF(n.point.x, n.point.y), node, type, distance);
                // A point with no node of its kind nearby gives its name to nobody; a command
                // using that name then finds no position.
                if (node.isLive())
                    node.setName(fromStd(n.name.str()));
            }

    ts::ttInterpreter interpreter;
    // Loaded from the target font, so the zones and stems found by position below carry names that
    // exist there.
    targetFont.initItr(&interpreter);
    // Stem detection chooses among the glyph's stems; without the glyph's tags every stem of the
    // font is one.
    auto allStems = [](const std::vector<ts::Stem>& stems, std::map<std::string, int>& glyphStems) {
        // Tags the interpreter already holds are kept; only an empty map is filled, with each name
        // pointing to its index in the list.
        if (glyphStems.empty())
            for (size_t i = 0; i < stems.size(); ++i)
                glyphStems[stems[i].name] = int(i);
    };
    allStems(interpreter.hstems, interpreter.glyphHstems);
    allStems(interpreter.vstems, interpreter.glyphVstems);
    // These stay empty when either font has no master to read, and the commands are then judged by
    // their points' positions alone.
    QMap<QString, QString> topZones, bottomZones, hStems, vStems;
    const PackageMaster* from = masterOf(sourceFont);
    const PackageMaster* to = masterOf(targetFont);
    if (from && to) {
        topZones = nameMap(from->ttZonesT, to->ttZonesT);
        bottomZones = nameMap(from->ttZonesB, to->ttZonesB);
        hStems = nameMap(from->ttStemsH, to->ttStemsH);
        vStems = nameMap(from->ttStemsV, to->ttStemsV);
    }
    const double advance = layer.advanceWidth();
    // False when the command has too few points or the name is not in the target layer.
    auto position = [&](const ovTTHCommand& c, int i, QPointF& p) {
        return i < c.point_names.size() && l->findNodeExtended(advance, c.point_names[i], p);
    };
    for (ovTTHCommand& c : program) {
        if ((c.code == 1 || c.code == 2) && !c.parameters.isEmpty()) {
            const bool top = c.code == 1;
            // A counterpart found by name is taken without looking at the point's height; position
            // is tried only when there is none.
            const QString zone = (top ? topZones : bottomZones).value(c.parameters[0].toString());
            if (!zone.isEmpty()) {
                c.parameters[0] = zone;
                continue;
            }
            QPointF p;
            if (position(c, 0, p)) {
                const int y = int(p.y());
                const int hit = top ? interpreter.hitTopZone(y, 1) : interpreter.hitBottomZone(y, 1);
                const std::vector<ts::Zone>& zones = interpreter.zones(top);
                if (hit >= 0 && size_t(hit) < zones.size()) {
                    c.parameters[0] = fromStd(zones[size_t(hit)].name);
                    continue;
                }
            }
            // Neither name nor height gave a zone, so the point keeps a command that needs none,
            // with parameter 0.
            c.code = 8;
            c.parameters = {QVariant(0)};
        } else if (isLink(c.code) && !c.parameters.isEmpty()) {
            const QString stem = c.parameters[0].toString();
            // These two words are not stem names and mean the same in any font.
            if (stem == QLatin1String(".none") || stem == QLatin1String(".round"))
                continue;
            // A horizontal link measures a vertical stem.
            if ((isVerticalLink(c.code) ? hStems : vStems).contains(stem))
                continue;
            QPointF p0, p1;
            if (position(c, 0, p0) && position(c, 1, p1)) {
                const bool horizontal = !isVerticalLink(c.code);
                // The distance is measured on the target's own points, so a link may get a
                // different stem than its width in the source would suggest.
                const QPointF d = p1 - p0;
                const int found = interpreter.detectStem(horizontal, ts::Point(d.x(), d.y()));
                const std::vector<ts::Stem>& stems = interpreter.stems(horizontal);
                if (found >= 0 && size_t(found) < stems.size()) {
                    c.parameters[0] = fromStd(stems[size_t(found)].name);
                    continue;
                }
            }
            // Reached when a point is missing or no stem fits: the link is kept but no longer
            // depends on a stem of the font.
            c.parameters[0] = QStringLiteral(".round");
        }
    }
    // The target's program is replaced in one step, after every command has been rewritten.
    l->tthProgram = program;
    return true;
}
