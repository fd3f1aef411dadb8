// Gathering a glyph's masters from its master layers in one or more fonts, and the step that makes
// their outlines match shape for shape, contour for contour and node for node.
#include "model/variations/variations.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/hinting/TtInterpreter.h"
#include "tessaron/variation/ContourOrder.h"
#include "tessaron/variation/InterpolateContours.h"

#include <QSet>

#include <cmath>
#include <iterator>
#include <map>
#include <set>

bool Variations::_stop = false;

namespace {

// Rounds to hundredths, halves away from zero: 0.125 gives 0.13 and -0.125 gives -0.13.
double round2(double v)
{
    const double x = v * 100;
    return (x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5)) / 100;
}

// Halves go away from zero: 2.5 gives 3, -2.5 gives -3.
double roundWhole(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

// The master's own values on the font's axes; a master of the font named like the layer
// decides over the guessed ones.
void fillFontProperties(const ovPackage& font, Master& master, bool useWeight, bool useWidth, int styleValue)
{
    if (useWeight)
        master.location.insert(QStringLiteral("wt"), LocationValue(font.getPackageDesignWeight(QString())));
    if (useWidth)
        master.location.insert(QStringLiteral("wd"), LocationValue(font.getPackageDesignWidth(QString())));
    // A negative value means that no style steps are in use.
    if (styleValue >= 0)
        master.location.insert(QStringLiteral("st"), LocationValue(styleValue));
    // Has to come after the entries above, because insert replaces an existing key. A master from
    // appendFontMaster gets its name after this call, so its location rests on the values above.
    if (master.name.isEmpty() || !font.hasMaster(master.name))
        return;
    if (const ovLocation* at = font.location(master.name))
        for (auto it = at->constBegin(); it != at->constEnd(); ++it) {
            const QString key = it.key().toLower();
            // Keys that are not short names of the font's axes are dropped. The first value goes
            // on both halves, so a differing second value of the font's master is not carried
            // over.
            if (font.hasAxisShort(key))
                master.location.insert(key, LocationValue(it->value));
        }
}

// A master from a font's body or active layer, named after the font's axis values.
Master& appendFontMaster(MasterGlyph& record, double advance, ts::Package* package, bool useWeight, bool useWidth,
                         int styleValue)
{
    // The returned reference points into record.masters, so it must be used before the next append
    // to that list.
    record.masters.append(Master());
    Master& m = record.masters.last();
    m.advanceWidth = advance;
    const ovPackage font(package);
    // The location must be filled before the name, which is built from it.
    fillFontProperties(font, m, useWeight, useWidth, styleValue);
    QStringList parts;
    if (const QList<ovAxis>* axes = font.axes())
        for (const ovAxis& a : *axes) {
            auto it = m.location.constFind(a.shortName);
            const double v = it != m.location.constEnd() ? it->value : a.designDefault;
            parts << QStringLiteral("%1=%2").arg(a.shortName).arg(qint64(roundWhole(v)));
        }
    // Axes wt at 399.6 and wd at 100 give ":wt=400 wd=100"; an axis without an entry shows its
    // design default, and a font without axes gives a bare ":".
    m.name = QLatin1Char(':') + parts.join(QLatin1Char(' '));
    m.package = package;
    return m;
}

// Starts from a fresh layer, so anything put into m.layer before this call is lost.
void fillLayer(const ovLayer& layer, Master& m, unsigned flags)
{
    m.layer = ts::Layer();
    layer.fillTsData(&m.layer, flags);
}

using ShapeIt = std::list<ts::Shape>::iterator;

// Walks the list from its start and gives end() when the layer has no shape at i; callers must
// test for that before dereferencing unless the counts are known to fit.
ShapeIt shapeAt(ts::Layer& l, size_t i)
{
    return i < l.shapes.size() ? std::next(l.shapes.begin(), long(i)) : l.shapes.end();
}

// Each pair of shapes at one position with their contours in corresponding order.
void sortContourPairs(ts::Layer& a, ts::Layer& b)
{
    // Without a partner for each shape there are no pairs to sort, and both layers stay as they
    // are.
    if (a.shapes.empty() || a.shapes.size() != b.shapes.size())
        return;
    for (auto sa = a.shapes.begin(), sb = b.shapes.begin(); sa != a.shapes.end(); ++sa, ++sb) {
        // The sorting works on copies, so a pair whose order is not applied keeps its contours
        // untouched.
        std::vector<ts::Shape> list = {*sa, *sb};
        ContourRefs order;
        if (!blend_CheckContoursSort(list, order) && order.size() == list.size()) {
            blend_SortContoursByList(list, order);
            *sa = list[0];
            *sb = list[1];
        }
        blend_ClearContoursVector(order);
    }
}

// Every master's shape at each position in the first master's contour order, shapes running
// against the first master's reversed.
void sortContoursWithDirection(QList<Master>& masters)
{
    const size_t count = masters.first().layer.shapes.size();
    for (size_t i = 0; i < count; ++i) {
        std::vector<ts::Shape> list;
        for (Master& m : masters) {
            ShapeIt s = shapeAt(m.layer, i);
            // A master that runs out of shapes ends the work for all masters; positions handled
            // before keep their new order. manyMasters calls this with equal counts.
            if (s == m.layer.shapes.end())
                return;
            list.push_back(*s);
        }
        // The sign of the area tells the direction. The first master's shape is the yardstick and
        // is not reversed itself.
        const double reference = list.front().area();
        for (size_t k = 1; k < list.size(); ++k)
            if (Variations::needReverse(reference, list[k].area()))
                list[k].reverse();
        ContourRefs order;
        if (!blend_CheckContoursSort(list, order) && order.size() == list.size())
            blend_SortContoursByList(list, order);
        blend_ClearContoursVector(order);
        // Written back even when no new order was applied, so that the reversals above are kept.
        for (int k = 0; k < masters.size(); ++k)
            *shapeAt(masters[k].layer, i) = list[size_t(k)];
    }
}

// Returns 0 when the two layers cannot be matched, 1 when no shape needed repair, 2 when curves
// were fixed and 3 when a shape had to be reversed or rebuilt. Layers are changed in place, and a
// 0 can come after some shapes have already been altered.
int twoMasters(MasterGlyph& g, bool sortContours, bool checkGeometry, int fixLevel)
{
    ts::Layer& a = g.masters[0].layer;
    ts::Layer& b = g.masters[1].layer;
    std::list<ts::Node> namesA, namesB;
    // Names are stored before the steps below reorder shapes and replace nodes, and are given back
    // at the end.
    a.storeNodeNames(namesA);
    b.storeNodeNames(namesB);
    if (checkGeometry)
        a.sortShapes();
    if (a.components.size() != b.components.size())
        return 0;
    // The reverse case is allowed: when the second layer has too few shapes, the loop below fills
    // it up from the first.
    if (a.shapes.empty() && !b.shapes.empty())
        return 0;
    if (checkGeometry)
        b.sortShapes();
    // Must follow the sorting of both layers, which would otherwise undo the order by name.
    match_names(a, b);
    if (sortContours)
        sortContourPairs(a, b);
    const int grade = b.isCompatible(a, checkGeometry);
    int result = 1;
    // Grade 2 needs no work, grade 1 is mended by fixing curves, and grade 0 needs reversing or
    // new points. The same scale holds for the single shapes in the loop.
    if (grade != 2) {
        if (fixLevel <= 0 && grade == 1)
            return 0;
        for (auto sa = a.shapes.begin(), sb = b.shapes.begin(); sa != a.shapes.end(); ++sa) {
            if (sb == b.shapes.end()) {
                // With three shapes in the first layer and two in the second, the second receives
                // a copy of the third. This leaves the result as it was.
                b.shapes.insert(b.shapes.end(), sa, a.shapes.end());
                break;
            }
            const int shapeGrade = sb->isCompatible(*sa, checkGeometry);
            if (shapeGrade == 1) {
                sa->fixCurves(*sb, sortContours, true);
                // A 3 from an earlier shape must not drop to 2, since the result reports the
                // strongest repair made.
                if (result != 3)
                    result = 2;
            } else if (shapeGrade == 0) {
                if (fixLevel < 2)
                    return 0;
                // Opposite direction may be the sole difference, so the shape is reversed and
                // tested again before its points are rebuilt.
                if (Variations::needReverse(sa->area(), sb->area()))
                    sb->reverse();
                if (sb->isCompatible(*sa, checkGeometry) == 0) {
                    ts::Shape copy = *sb, matched;
                    // Both shapes are replaced whole below, so each one's body is saved here and
                    // put back after the assignment.
                    const ts::Brush fillA = sa->body, fillB = sb->body;
                    if (!ts::blend_InterpolateContoursPoint(matched, *sa, copy, 1.0, 1.0)) {
                        result = 3;
                        break;
                    }
                    *sa = copy;
                    sa->body = fillA;
                    *sb = matched;
                    sb->body = fillB;
                }
                result = 3;
            }
            ++sb;
        }
    }
    a.restoreNodeNames(namesA, 1.0);
    b.restoreNodeNames(namesB, 1.0);
    return result;
}

// Blends the shapes of all masters position by position and returns the highest result, at least
// 2, or 0 on failure. Masters with 3, 3 and 2 shapes have positions 0 and 1 blended, then fail at
// position 2, where one master is exhausted. Positions already blended stay changed after a
// failure.
int pointMatching(MasterGlyph& g, int fixLevel)
{
    g.compatible = false;
    // With four or more masters level 2 is lowered to 1; other levels pass through unchanged.
    const int mode = fixLevel == 2 && g.masters.size() >= 4 ? 1 : fixLevel;
    int best = 2;
    for (size_t i = 0;; ++i) {
        std::vector<ts::Shape> list;
        int exhausted = 0;
        for (Master& m : g.masters) {
            ShapeIt s = shapeAt(m.layer, i);
            if (s == m.layer.shapes.end())
                ++exhausted;
            else
                list.push_back(*s);
        }
        // All masters ending at the same position is the one successful way out; masters without
        // any shapes get here at once and return 2.
        if (exhausted == g.masters.size()) {
            g.compatible = true;
            return best;
        }
        if (exhausted > 0)
            return 0;
        const int r = ts::blend_PrepolateManyShapes(list, mode);
        if (r == 0)
            return 0;
        best = std::max(best, r);
        for (int k = 0; k < g.masters.size(); ++k)
            *shapeAt(g.masters[k].layer, i) = list[size_t(k)];
    }
}

// Matches every master against the first. Curve fixing is tried where the grades allow it, and
// pointMatching takes over when shape counts differ, a grade is too low or the fix does not hold.
// Success without pointMatching gives 1, even when curves were fixed, unlike the 2 from
// twoMasters.
int manyMasters(MasterGlyph& g, bool sortContours, bool checkGeometry, int fixLevel)
{
    ts::Layer& a = g.masters[0].layer;
    if (checkGeometry)
        a.sortShapes();
    // Provisional: prepareMasterStep2 sets it again from the returned result.
    g.compatible = true;
    bool sameCount = true;
    for (Master& m : g.masters) {
        if (checkGeometry)
            m.layer.sortShapes();
        // Comes after the sort of this layer, for the reason given in twoMasters; the first layer
        // was sorted before the loop, so its order can serve as reference.
        match_names(a, m.layer);
        if (m.layer.shapes.size() != a.shapes.size()) {
            sameCount = false;
            break;
        }
    }
    if (!sameCount)
        return pointMatching(g, fixLevel);
    if (sortContours)
        sortContoursWithDirection(g.masters);
    for (int i = 1; i < g.masters.size(); ++i) {
        ts::Layer& layer = g.masters[i].layer;
        int grade = layer.isCompatible(a, checkGeometry);
        // A mismatch that disappears once geometry is ignored counts as 1 at best, so a plain
        // grade of 2 becomes 1 and the curves still get fixed instead of going straight to point
        // matching.
        if (grade == 0 && checkGeometry)
            grade = std::min(layer.isCompatible(a, false), 1);
        if (grade == 0 || (grade == 1 && fixLevel <= 0))
            return pointMatching(g, fixLevel);
        if (grade == 1) {
            for (size_t s = 0; s < a.shapes.size(); ++s) {
                for (int k = 1; k <= i; ++k)
                    if (shapeAt(g.masters[k].layer, s) == g.masters[k].layer.shapes.end())
                        g.masters[k].layer.shapes.push_back(*shapeAt(a, s));
                // One iterator per master from the first up to the current one, moved in step.
                // Masters matched in earlier rounds take part again, because fixing the first
                // master's curves can affect their match with it.
                std::vector<ts::Contours::iterator> contours;
                for (int k = 0; k <= i; ++k)
                    contours.push_back(shapeAt(g.masters[k].layer, s)->contours.begin());
                while (true) {
                    bool end = false;
                    for (int k = 0; k <= i; ++k)
                        end = end || contours[size_t(k)] == shapeAt(g.masters[k].layer, s)->contours.end();
                    // Stops at the master with the fewest contours: with 3, 3 and 2 contours, two
                    // rounds run.
                    if (end)
                        break;
                    contours.front()->fixCurves(*contours.back(), true, false);
                    ts::Contour::fixCurves(contours);
                    for (auto& c : contours)
                        ++c;
                }
            }
            // Tests whether the fixed curves really made the layers compatible, this time without
            // geometry.
            if (checkGeometry && layer.isCompatible(a, false) == 0)
                return pointMatching(g, fixLevel);
        }
    }
    return 1;
}

} // namespace

// Rounding first keeps nearly empty shapes from being turned: 0.004 and -500 give 0 and no
// reversal, 0.01 and -500 give -5 and a reversal.
bool Variations::needReverse(double a, double b) { return round2(a) * round2(b) < 0; }

// Reorders the layer's shapes to follow the names in the reference; shapes without a known name
// fill the free positions in their present order. Reference A, B, C with layer C, X, A gives A, X,
// C. Fewer than two shapes, or differing counts, change nothing.
void match_names(const ts::Layer& reference, ts::Layer& layer)
{
    const size_t n = reference.shapes.size();
    if (n < 2 || layer.shapes.size() != n)
        return;
    std::vector<std::string> names;
    for (const ts::Shape& s : reference.shapes)
        names.push_back(s.name);
    std::vector<std::string> candidates;
    std::vector<const ts::Shape*> shapes;
    for (const ts::Shape& s : layer.shapes) {
        shapes.push_back(&s);
        // A name the reference does not have is treated like no name, so the shape can take any
        // free position.
        const bool known = !s.name.empty() && std::find(names.begin(), names.end(), s.name) != names.end();
        candidates.push_back(known ? s.name : std::string());
    }
    std::vector<int> slot(n, -1); // reference position to layer position
    std::vector<bool> used(n, false);
    for (size_t j = 0; j < n; ++j) {
        if (names[j].empty())
            continue;
        for (size_t k = 0; k < n; ++k)
            if (candidates[k] == names[j]) {
                slot[j] = int(k);
                used[k] = true;
                // Each layer shape is claimed once, so two reference shapes of the same name get
                // two different partners.
                candidates[k].clear();
                break;
            }
    }
    size_t next = 0;
    for (size_t j = 0; j < n; ++j) {
        if (slot[j] >= 0)
            continue;
        // Everything before next is already used, so the search need not start over for each
        // position.
        while (next < n && used[next])
            ++next;
        if (next < n) {
            slot[j] = int(next);
            used[next] = true;
        }
    }
    std::map<const ts::Shape*, size_t> rank;
    for (size_t j = 0; j < n; ++j)
        if (slot[j] >= 0)
            rank[shapes[size_t(slot[j])]] = j;
    // Sorting a std::list relinks its nodes without moving the elements, so the addresses used as
    // keys in rank stay valid during the sort.
    layer.shapes.sort([&rank](const ts::Shape& x, const ts::Shape& y) {
        auto rx = rank.find(&x), ry = rank.find(&y);
        return rx != rank.end() && ry != rank.end() && rx->second < ry->second;
    });
}

// Returns -1 when fewer than two masters leave nothing to match, 0 when matching failed, and
// otherwise the positive grade of the matching function.
int Variations::prepareMasterStep2(MasterGlyph* masterGlyph, bool sortContours, bool checkGeometry, int fixLevel)
{
    if (!masterGlyph)
        return 0;
    MasterGlyph& g = *masterGlyph;
    // Keeps the masters as gathered, because the matching below changes their layers in place.
    g.gatheredMasters = g.masters;
    if (g.masters.size() < 2) {
        g.compatible = true;
        return -1;
    }
    const int r = g.masters.size() == 2 ? twoMasters(g, sortContours, checkGeometry, fixLevel)
                                        : manyMasters(g, sortContours, checkGeometry, fixLevel);
    g.compatible = r != 0;
    return r;
}

// Collects one master per usable layer from each font, completes their locations and hands them to
// prepareMasterStep2, whose result it returns. A null record or an empty font list gives 0 and
// leaves the record untouched.
int Variations::prepareMaster(MasterGlyph* masterGlyph, const QString& glyphName, const QList<ovPackage>& fonts,
                              bool styleSteps, int fixLevel, bool fullContent)
{
    if (!masterGlyph || fonts.isEmpty())
        return 0;
    QList<ovPackage> working;
    // Equal fonts are taken once, so the same font passed twice does not yield doubled masters.
    for (const ovPackage& f : fonts)
        if (f.isValid() && !working.contains(f))
            working << f;
    MasterGlyph& record = *masterGlyph;
    record.glyphName = glyphName;
    record.masters.clear();
    record.compatible = false;
    // Fonts told apart only by their weight or width values are placed by them when asked.
    bool useWeight = false, useWidth = false;
    const unsigned guess = ovPreferences::_variationsInterpretLayerName;
    // Bit 0x80 switches this on, 0x01 admits weight and 0x02 width. One font differing from the
    // first is enough: weights 400, 400, 700 set useWeight, and then all masters get a "wt" entry.
    if ((guess & 0x80u) && working.size() >= 2) {
        const double weight = working.first().weight_value(), width = working.first().width_value();
        for (int i = 1; i < working.size(); ++i) {
            const double w = working[i].weight_value(), d = working[i].width_value();
            useWeight = useWeight || ((guess & 0x01u) && !(w == weight));
            useWidth = useWidth || ((guess & 0x02u) && !(d == width));
        }
    }
    unsigned step = 0;
    // Spreads the fonts from 100 up to at most 900: three fonts get 100, 500, 900; four get 100,
    // 366, 632, 898, as the division drops the remainder. Beyond 801 fonts the step is 0, which
    // counts as off.
    if (styleSteps && working.size() >= 2)
        step = 800u / unsigned(working.size() - 1);
    const unsigned flags = fullContent ? 1103u : 7u;
    QSet<QString> axisKeys;
    for (int fi = 0; fi < working.size(); ++fi) {
        const ovPackage& font = working[fi];
        // Counted by position in working, so a font skipped below leaves a gap and does not shift
        // the values of the others.
        const int styleValue = step ? int(100 + unsigned(fi) * step) : -1;
        ts::Package* package = font.tsPackage();
        if (!package || !package->font)
            continue;
        // An empty glyph name stands for each font's first glyph. A font without glyphs then ends
        // the whole call, whereas a font lacking a named glyph is just skipped.
        if (glyphName.isEmpty() && package->font->glyphs.empty())
            return 0;
        // Gathered before the glyph is looked up, so the axes of a font without this glyph count
        // as declared too. Lower case matches the keys of the master locations.
        if (const QList<ovAxis>* axes = font.axes())
            for (const ovAxis& a : *axes)
                axisKeys.insert(a.shortName.toLower());
        ts::ttInterpreter interpreter;
        font.initItr(&interpreter);
        ts::Glyph* glyph = glyphName.isEmpty() ? package->font->glyphs.front()
                                               : package->font->findName(glyphName.toStdString(), false, false);
        if (!glyph)
            continue;
        ovGlyph handle(glyph, package);
        if (!handle.isValid())
            continue;
        handle.ensureComplete(true);
        // Remembered to tell afterwards whether this font contributed a master.
        const int before = record.masters.size();
        if (const QList<ovLayer>* layers = handle.layers(true))
            for (const ovLayer& layer : *layers) {
                if (!layer.isValid() || layer.isService() || (!layer.isBodyLayer() && !layer.isMasterLayer(true, true)))
                    continue;
                const double advance = layer.advanceWidth();
                ovLocation position;
                if (layer.getMasterPosition(position)) {
                    record.masters.append(Master());
                    Master& m = record.masters.last();
                    // The name must be set before fillFontProperties, which uses it to find the
                    // font's own master.
                    m.name = layer.name();
                    m.advanceWidth = advance;
                    // Copies both halves of the value. This comes before fillFontProperties so
                    // that the font's values replace those of the layer.
                    for (auto it = position.constBegin(); it != position.constEnd(); ++it)
                        m.location.insert(it.key().toLower(), *it);
                    fillFontProperties(font, m, useWeight, useWidth, styleValue);
                    m.package = package;
                    m.layerName = layer.name();
                    fillLayer(layer, m, flags);
                    // Has to follow fillLayer, which would discard the hinting data by replacing
                    // m.layer.
                    layer.getTthData(&m.layer, &m.layer.tthData, &interpreter);
                } else if (layer.isBodyLayer()) {
                    Master& m = appendFontMaster(record, advance, package, useWeight, useWidth, styleValue);
                    fillLayer(layer, m, flags);
                    m.fromFont = true;
                }
            }
        // No layer of this font gave a master, so the active layer stands in for it.
        if (record.masters.size() == before) {
            const ovLayer active = handle.activeLayer(true);
            if (active.isValid()) {
                Master& m = appendFontMaster(record, handle.advanceWidth(), package, useWeight, useWidth, styleValue);
                fillLayer(active, m, flags);
                m.fromFont = true;
            }
        }
    }
    // Both settings come from the first font passed in, not the first of working; if that one is
    // invalid, both are off.
    const ovPackage& first = fonts.first();
    const bool sortContours = first.isValid() && first.interpolationSortContours();
    const bool checkGeometry = first.isValid() && first.interpolationCheckGeometry();
    // A key no axis declares that reaches exactly 1000 on some masters marks the others as 0.
    if (record.masters.size() >= 2) {
        QMap<QString, double> largest;
        for (const Master& m : record.masters)
            for (auto it = m.location.constBegin(); it != m.location.constEnd(); ++it) {
                if (axisKeys.contains(it.key()))
                    continue;
                auto l = largest.find(it.key());
                if (l == largest.end())
                    largest.insert(it.key(), it->value);
                else if (it->value > *l)
                    *l = it->value;
            }
        // If one master has an undeclared key at 1000 and another lacks it, the other gets 0. With
        // a largest value of 700 or 1200 nothing is added.
        for (auto l = largest.constBegin(); l != largest.constEnd(); ++l)
            if (*l == 1000)
                for (Master& m : record.masters)
                    if (!m.location.contains(l.key()))
                        m.location.insert(l.key(), LocationValue(0, 0));
    }
    return prepareMasterStep2(masterGlyph, sortContours, checkGeometry, fixLevel);
}

// Wraps the packages and skips null pointers; if none remain, the overload above returns 0.
int Variations::prepareMaster(MasterGlyph* masterGlyph, const QString& glyphName, const QList<ts::Package*>& packages,
                              bool styleSteps, int fixLevel, bool fullContent)
{
    QList<ovPackage> fonts;
    for (ts::Package* p : packages)
        if (p)
            fonts << ovPackage(p);
    return prepareMaster(masterGlyph, glyphName, fonts, styleSteps, fixLevel, fullContent);
}

// Adds the design default for each axis the location lacks and keeps existing values: with
// defaults wt 400 and wd 100, a location of wt 700 becomes wt 700, wd 100. An invalid font leaves
// it unchanged.
void Variations::expand_location(ovLocation& location, const ovPackage& font)
{
    if (const QList<ovAxis>* axes = font.isValid() ? font.axes() : nullptr)
        for (const ovAxis& a : *axes) {
            const QString key = a.shortName.toLower();
            if (!location.contains(key))
                location.insert(key, LocationValue(a.designDefault, a.designDefault));
        }
}
