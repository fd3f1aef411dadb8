/*
 * Evaluates the expressions that tie a layer's sidebearings and width to those of other glyphs,
 * for one metric or for the whole font. A small recursive parser does the arithmetic and turns
 * glyph names into measured values. For the font, three steps run in order: getDependences records
 * which metrics each expression reads, getSortedValues evaluates them so that a metric is known
 * before it is read, and applyNewData writes the values to the layers. The steps share numbered
 * metrics, and the results stay apart from the layers until the last step.
 */
#include "model/font/metriccalculator.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/curves/TopologicalSorter.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Deep nesting ends the evaluation: a hostile or corrupt expression must not exhaust the stack.
constexpr int kMaxNesting = 64;
// A glyph's expression may name a glyph whose own value is measured, never evaluated: no cycle.

class Parser {
public:
    // Keeps references to the text, package, layer and options, so all four must outlive the
    // parser.
    Parser(const QString& text, const ovPackage& package, const ovLayer& layer, int code, MetricOptions& options)
        : s(text), package(package), layer(layer), code(code), options(options)
    {
    }

    // The layers the text reads, and values evaluated earlier in the same pass in place of the
    // layers' own.
    QList<ovLayer>* reads = nullptr;
    // Asked before a layer is measured. When it is unset or returns false, the value comes from
    // the layer itself.
    std::function<bool(const ovLayer&, double&)> known;

    // Succeeds when the whole text is used up and the value is finite: "10+5 x" fails because "x"
    // is left over after 15.
    bool parse(double& out)
    {
        if (!expression(out, 0))
            return false;
        skipSpaces();
        return pos == s.size() && std::isfinite(out);
    }

private:
    void skipSpaces()
    {
        while (pos < s.size() && s[pos].isSpace())
            ++pos;
    }

    // Adds and subtracts from left to right, so 10-3-2 is 5. The operands come from term, which is
    // why 2+3*4 is 14.
    bool expression(double& v, int depth)
    {
        if (!term(v, depth))
            return false;
        for (;;) {
            skipSpaces();
            if (pos >= s.size() || (s[pos] != QLatin1Char('+') && s[pos] != QLatin1Char('-')))
                return true;
            const QChar op = s[pos++];
            double r = 0;
            if (!term(r, depth))
                return false;
            v = op == QLatin1Char('+') ? v + r : v - r;
        }
    }

    bool term(double& v, int depth)
    {
        if (!factor(v, depth))
            return false;
        for (;;) {
            skipSpaces();
            if (pos >= s.size() || (s[pos] != QLatin1Char('*') && s[pos] != QLatin1Char('/')))
                return true;
            const QChar op = s[pos++];
            double r = 0;
            if (!factor(r, depth))
                return false;
            if (op == QLatin1Char('/')) {
                // Division by zero fails the whole expression rather than passing on an infinite
                // value.
                if (r == 0)
                    return false;
                v /= r;
            } else {
                v *= r;
            }
        }
    }

    bool factor(double& v, int depth)
    {
        // The depth grows at each sign and opening parenthesis, the places where the parser calls
        // itself again; long flat sums stay at the same depth.
        if (depth > kMaxNesting)
            return false;
        skipSpaces();
        if (pos >= s.size())
            return false;
        const QChar c = s[pos];
        // The sign binds to the factor after it, so "2*-3" is accepted and gives -6.
        if (c == QLatin1Char('-') || c == QLatin1Char('+')) {
            ++pos;
            if (!factor(v, depth + 1))
                return false;
            if (c == QLatin1Char('-'))
                v = -v;
            return true;
        }
        if (c == QLatin1Char('(')) {
            ++pos;
            if (!expression(v, depth + 1))
                return false;
            skipSpaces();
            if (pos >= s.size() || s[pos] != QLatin1Char(')'))
                return false;
            ++pos;
            return true;
        }
        if (c.isDigit() || c == QLatin1Char('.')) {
            const int from = pos;
            while (pos < s.size() && (s[pos].isDigit() || s[pos] == QLatin1Char('.')))
                ++pos;
            // An exponent counts when a digit follows it, so "1e3" is 1000. In "2e" the letter
            // stays unread and the parse fails at the end.
            if (pos < s.size() && (s[pos] == QLatin1Char('e') || s[pos] == QLatin1Char('E'))) {
                int p = pos + 1;
                if (p < s.size() && (s[p] == QLatin1Char('+') || s[p] == QLatin1Char('-')))
                    ++p;
                if (p < s.size() && s[p].isDigit()) {
                    pos = p;
                    while (pos < s.size() && s[pos].isDigit())
                        ++pos;
                }
            }
            bool ok = false;
            // The scan above accepts more than one dot; this conversion is what rejects "1.2.3".
            v = s.mid(from, pos - from).toDouble(&ok);
            return ok;
        }
        QString name;
        // Quotes are needed for names that hold a space, an operator or a leading digit, since the
        // unquoted form would stop early or be read as a number.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = s.indexOf(c, pos + 1);
            if (end < 0)
                return false;
            name = s.mid(pos + 1, end - pos - 1);
            pos = end + 1;
        } else {
            const int from = pos;
            while (pos < s.size() && !s[pos].isSpace() && !QStringLiteral("+-*/()").contains(s[pos]))
                ++pos;
            name = s.mid(from, pos - from);
        }
        // A stray operator or ")" where a value was expected gives an empty name, which glyphValue
        // refuses.
        return glyphValue(name, v);
    }

    // The same metric of the named glyph, on its layer of this layer's name (else its active one).
    bool glyphValue(const QString& name, double& v)
    {
        if (name.isEmpty() || !package.isValid())
            return false;
        const ovGlyph g = package.findName(name, false);
        if (!g.isValid())
            return false;
        ovLayer other = g.findLayer(layer.name());
        if (!other.isValid())
            other = g.activeLayer(true);
        if (!other.isValid())
            return false;
        // Noted before the value is looked up, so the list is complete however the value is found.
        if (reads)
            reads->append(other);
        if (known && known(other, v))
            return true;
        const QTransform t = options.slanted ? package.slantTransform() : QTransform();
        double* y = nullptr;
        if (options.measureAtLine) {
            // Writes into the caller's options, and the pointer refers to a field of that same
            // object, so it holds just as long as the object does. A copy of the options would
            // still point to the first one.
            options.height = package.measurement_value(QString());
            options.heightPtr = &options.height;
            y = options.heightPtr;
        }
        v = other.getMetricValue(code, y, t);
        return true;
    }

    const QString& s;
    int pos = 0;
    const ovPackage& package;
    const ovLayer& layer;
    int code;
    MetricOptions& options;
};

} // namespace

bool MetricCalculator::evaluateMetrics(const ovPackage& package, const ovLayer& layer, int code,
                                       const QString& expression, MetricOptions& options, double& result)
{
    // The result starts as the layer's present value and is replaced only on success, so a caller
    // that gets false still has a usable number.
    result = layer.getMetricValue(code, nullptr, QTransform());
    options.heightPtr = nullptr;
    QString text = expression.trimmed();
    // One leading "=" is optional: "=A+10" and "A+10" mean the same.
    if (text.startsWith(QLatin1Char('=')))
        text.remove(0, 1);
    if (text.trimmed().isEmpty())
        return false;
    double v = 0;
    Parser p(text, package, layer, code, options);
    if (!p.parse(v))
        return false;
    result = v;
    return true;
}

// --- the whole font, in dependency order ----------------------------------------------------------

namespace {

// Empty text is no number either, so callers test for it separately. "=50" counts as an expression
// because of its sign.
bool plainNumber(const QString& text)
{
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

// What a layer's side follows when only the other side and the width are expressions: the width
// and the other side keep their values and the outline's width stays.
const QString kKeepLeft = QStringLiteral("bsl()");
const QString kKeepRight = QStringLiteral("bsr()");
// These three texts are markers: getSortedValues compares them whole and does the sums itself,
// without the parser.
const QString kSumWidth = QStringLiteral("l()+r()+b()");

// The three metric codes used in this file, in words for the error message.
QString codeName(int code)
{
    return code == 7 ? QStringLiteral("width") : code == 9 ? QStringLiteral("LSB") : code == 10 ? QStringLiteral("RSB")
                                                                                                   : QStringLiteral("unknown");
}

} // namespace

MetricCalculator::MetricCalculator(const ovPackage& font, const MetricOptions& metricOptions)
    : package(font), options(metricOptions)
{
}

int MetricCalculator::metricId(const ovLayer& layer, int code)
{
    // The key is the layer's identity and the code, so two handles to one layer share a number.
    const QPair<unsigned long long, int> key(layer.identity(), code);
    auto it = ids.constFind(key);
    if (it != ids.cend())
        return *it;
    metrics.append(Metric{layer, code});
    ids.insert(key, metrics.size());
    // Numbers start at 1, which leaves 0 to mean "not known"; the entry for a number is therefore
    // at that number less 1. Entries are added at the end, so a number stays valid.
    return metrics.size();
}

double MetricCalculator::valueOf(const ovLayer& layer, int code) const
{
    // Looks the number up without making one. A value from this pass wins over what the layer
    // measures now.
    const int id = ids.value(QPair<unsigned long long, int>(layer.identity(), code), 0);
    auto it = id ? cache.constFind(id) : cache.cend();
    return it != cache.cend() ? *it : layer.getMetricValue(code, nullptr, QTransform());
}

void MetricCalculator::getDependences()
{
    // The numbered metrics are kept, since their numbers stay valid; just the links and texts are
    // rebuilt.
    dependencies.clear();
    expressions.clear();
    PackageImpl* p = packageImplOf(package);
    if (!p || !p->package || !p->package->font)
        return;
    for (ts::Glyph* g : p->package->font->glyphs)
        if (g && ovGlyph::hasInstance(g))
            getDependences(ovGlyph::instance(g->id));
}

void MetricCalculator::getDependences(const ovGlyph& glyph)
{
    if (!glyph.isValid() || !package.isValid())
        return;
    const QList<ovLayer>* list = glyph.layers(false);
    if (!list)
        return;
    // The loop walks its own copy, because the import inside it may change the glyph's list.
    const QList<ovLayer> layers = *list;
    for (const ovLayer& layer : layers) {
        if (!layer.isValid() || layer.isMaskLayer() || layer.isInstance())
            continue;
        const QString w = layer.metricsWidth(), l = layer.metricsLeft(), r = layer.metricsRight();
        if (w.isEmpty() && l.isEmpty() && r.isEmpty())
            continue;
        // A metric is an expression when it has text that is not a plain number. Which of the
        // three are expressions decides below what the others follow.
        const bool wX = !w.isEmpty() && !plainNumber(w);
        const bool lX = !l.isEmpty() && !plainNumber(l);
        const bool rX = !r.isEmpty() && !plainNumber(r);
        // Expressions may be known before the outlines are, so the glyph is imported and its
        // sidebearings brought up to date before anything is measured.
        if (glyph.needCompleteImport())
            glyph.completeImport();
        layer.updateSidebearings(true, true);
        // All three get numbers, even those without an expression, because the links below may
        // point to them.
        const int idL = metricId(layer, 9), idR = metricId(layer, 10), idW = metricId(layer, 7);
        for (int code : {9, 10, 7}) {
            const QString text = layer.getMetricCode(code);
            const bool m = !text.isEmpty() && !plainNumber(text);
            // A width expression gives way when both sides are expressions.
            if (code == 7 && (!m || (lX && rX)))
                continue;
            const int id = code == 9 ? idL : code == 10 ? idR : idW;
            QSet<int> reads;
            if (m) {
                getDependences(layer, code, text, reads);
                expressions.insert(id, text);
            }
            // Reached with nothing read when the metric has no expression, or one that names no
            // glyph or cannot be parsed. It may then depend on the other metrics of its own layer:
            // with an expression for the right side and the width, the left side follows both.
            if (reads.isEmpty()) {
                if (code == 9 && rX && wX && !lX) {
                    reads = {idR, idW};
                    expressions.insert(id, kKeepLeft);
                } else if (code == 10 && lX && wX && !rX) {
                    reads = {idL, idW};
                    expressions.insert(id, kKeepRight);
                } else if (code == 7 && lX != rX) {
                    reads = {lX ? idL : idR};
                    expressions.insert(id, kSumWidth);
                }
            }
            // Only a metric that reads something gets an entry, and getSortedValues works from
            // these entries. Sorting gives a stable list, as a set has no fixed order.
            if (!reads.isEmpty()) {
                QList<int> sorted = reads.values();
                std::sort(sorted.begin(), sorted.end());
                dependencies.insert(id, sorted);
            }
        }
    }
}

void MetricCalculator::getDependences(const ovLayer& layer, int code, const QString& text, QSet<int>& out)
{
    if (!layer.isValid() || !layer.glyph().isValid())
        return;
    QString body = text.trimmed();
    if (body.startsWith(QLatin1Char('=')))
        body.remove(0, 1);
    if (body.trimmed().isEmpty() || plainNumber(body))
        return;
    QList<ovLayer> reads;
    // A copy, because measuring at a line writes the height into the options.
    MetricOptions o = options;
    Parser parser(body, package, layer, code, o);
    // The parse is run for the layers it touches; its value is dropped. Text that fails to parse
    // adds no links.
    parser.reads = &reads;
    double v = 0;
    if (!parser.parse(v))
        return;
    // An expression reads the same metric of the other glyph: "=B+10" on a left side depends on
    // B's left side. This may number metrics that had none.
    for (const ovLayer& other : reads)
        out.insert(metricId(other, code));
}

void MetricCalculator::getSortedValues()
{
    results.clear();
    cache.clear();
    if (!package.isValid())
        return;
    std::vector<ts::TopologicalNode> nodes;
    QSet<int> entries;
    for (auto it = dependencies.cbegin(); it != dependencies.cend(); ++it) {
        std::vector<unsigned long long> deps(it.value().cbegin(), it.value().cend());
        // The node's name carries the expression text, which the evaluation below reads back.
        nodes.emplace_back(static_cast<unsigned long long>(it.key()), deps, expressions.value(it.key()).toStdString());
        entries.insert(it.key());
    }
    // Metrics that are read but depend on nothing need nodes too, so that each link leads to one.
    // They get an empty name.
    QList<int> leaves;
    for (const QList<int>& list : dependencies)
        for (int id : list)
            if (!entries.contains(id) && !leaves.contains(id))
                leaves.append(id);
    for (int id : leaves)
        nodes.emplace_back(static_cast<unsigned long long>(id), std::vector<unsigned long long>(), std::string());
    std::vector<int> order;
    try {
        order = ts::TopologicalSorter::getTopologicalSortOrder(nodes);
    } catch (const ts::TopologicalException& e) {
        // The exception gives a position in the node list, not a metric number, so it is checked
        // and then translated for the message.
        const int at = !e.members.empty() ? e.members.front() : e.code;
        if (at >= 0 && size_t(at) < nodes.size()) {
            const int id = int(nodes[size_t(at)].id);
            const Metric& m = metrics.at(id - 1);
            const ovGlyph g = m.layer.isValid() ? m.layer.glyph() : ovGlyph();
            if (g.isValid())
                if (ovModel* model = ovModel::instance())
                    emit model->signalError(QStringLiteral("Circular metrics expression '%1' in %2 of '%3:%4'\n")
                                                .arg(expressions.value(id), codeName(m.code), g.name(), m.layer.name()));
        }
        // The results were cleared above, so after a cycle nothing is applied to any glyph.
        return;
    }
    // Walked from the back, because the evaluation needs the metrics that others read to be in the
    // cache first.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const ts::TopologicalNode& node = nodes[size_t(*it)];
        // A metric without text has nothing to evaluate; it is measured when someone reads it.
        if (node.name.empty())
            continue;
        const int id = int(node.id);
        const Metric& m = metrics.at(id - 1);
        if (!m.layer.isValid())
            continue;
        const QString text = QString::fromStdString(node.name);
        double v = 0;
        bool ok = true;
        if (text == kKeepLeft || text == kKeepRight || text == kSumWidth) {
            // The outline's width is the advance less both sides as they are now.
            const double lsb = m.layer.getMetricValue(9, nullptr, QTransform());
            const double rsb = m.layer.getMetricValue(10, nullptr, QTransform());
            const double body = m.layer.getMetricValue(7, nullptr, QTransform()) - lsb - rsb;
            // With an advance of 600 and sides of 50, the outline is 500 wide. If the width is now
            // 620 and the right side 60, the left side becomes 620 - 60 - 500 = 60.
            if (text == kKeepLeft)
                v = valueOf(m.layer, 7) - valueOf(m.layer, 10) - body;
            else if (text == kKeepRight)
                v = valueOf(m.layer, 7) - valueOf(m.layer, 9) - body;
            else
                v = std::max(0.0, valueOf(m.layer, 9) + valueOf(m.layer, 10) + body);
        } else {
            QString body = text.trimmed();
            if (body.startsWith(QLatin1Char('=')))
                body.remove(0, 1);
            MetricOptions o = options;
            Parser parser(body, package, m.layer, m.code, o);
            // Supplies values already worked out in this pass. It looks them up under this
            // metric's code, the same rule by which the links were made; otherwise the order would
            // not cover what is read.
            parser.known = [this, &m](const ovLayer& other, double& value) {
                const int read = ids.value(QPair<unsigned long long, int>(other.identity(), m.code), 0);
                auto found = read ? cache.constFind(read) : cache.cend();
                if (found == cache.cend())
                    return false;
                value = *found;
                return true;
            };
            ok = parser.parse(v);
            // A width is kept from going below zero, while sidebearings may be negative.
            if (ok && m.code == 7)
                v = std::max(0.0, v);
        }
        // A metric that fails goes into neither list, so those that read it fall back on the
        // layer's present value.
        if (!ok)
            continue;
        // The list keeps the order for applying, and the cache answers lookups by number.
        results.append(qMakePair(id, v));
        cache.insert(id, v);
    }
}

bool MetricCalculator::applyNewData(QSet<ovObject>& changed)
{
    if (!package.isValid())
        return false;
    // Two sides of one layer are applied together, so the second must be passed over when its turn
    // comes.
    QSet<int> handled;
    QList<QPair<ovLayer, double>> shifts;
    bool any = false;
    // The caller has already decided whether the slant applies (by the preference or by the
    // transform it measures with), so the preference is not asked again here.
    const QTransform slant = options.slanted ? package.slantTransform() : QTransform();
    for (const auto& [id, value] : results) {
        if (handled.contains(id))
            continue;
        const Metric& m = metrics.at(id - 1);
        const ovLayer& layer = m.layer;
        if (!layer.isValid())
            continue;
        const ovGlyph glyph = layer.glyph();
        if (glyph.isValid())
            glyph.ensureComplete(true);
        const bool body = layer.hasBody();
        double oldL = 0, oldR = 0;
        // Measured before the change and again after it, with the same slant, so that the
        // differences come from this step alone.
        layer.getSB(oldL, oldR, nullptr, slant);
        const double oldW = layer.advanceWidth();
        handled.insert(id);
        const QString widthText = layer.metricsWidth();
        const bool locked = ovLayer::isLockedMetric(widthText);
        // The locked width is the number after the text's first character, kept from going below
        // zero.
        const double lockedWidth = locked ? std::max(0.0, widthText.trimmed().mid(1).toDouble()) : oldW;
        // Matters for the two side cases; 0 means the opposite side was never numbered.
        const int otherSide = ids.value(QPair<unsigned long long, int>(layer.identity(), m.code == 9 ? 10 : 9), 0);
        switch (m.code) {
        case 7:
            // A locked width wins over the value worked out for it.
            layer.setMetricValue(7, locked ? lockedWidth : value, nullptr, slant);
            break;
        case 9:
            // A layer without a body has no sides to set, so it is left as it is.
            if (!body)
                break;
            // When both sides have new values they are set in one go, left before right, whichever
            // of them comes first in the results.
            if (otherSide && cache.contains(otherSide)) {
                layer.setLSB(value, true, nullptr, slant);
                layer.setRSB(cache.value(otherSide), nullptr, slant);
                handled.insert(otherSide);
            } else {
                layer.setMetricValue(9, value, nullptr, slant);
            }
            if (locked && std::fabs(layer.advanceWidth() - lockedWidth) > 1e-12)
                layer.setMetricValue(7, lockedWidth, nullptr, slant);
            break;
        case 10:
            if (!body)
                break;
            if (otherSide && cache.contains(otherSide)) {
                layer.setLSB(cache.value(otherSide), true, nullptr, slant);
                layer.setRSB(value, nullptr, slant);
                handled.insert(otherSide);
            } else {
                layer.setMetricValue(10, value, nullptr, slant);
            }
            // Here the left side takes up the difference: an advance of 620, a lock at 600 and a
            // left side of 50 make it 30.
            if (locked && std::fabs(layer.advanceWidth() - lockedWidth) > 1e-12)
                layer.setLSB(layer.getLSB(nullptr, slant) + lockedWidth - layer.advanceWidth(), true, nullptr, slant);
            break;
        default:
            break;
        }
        double newL = 0, newR = 0;
        layer.getSB(newL, newR, nullptr, slant);
        const double newW = layer.advanceWidth();
        // The tiny tolerance keeps rounding noise from marking a glyph as changed. Moving
        // components needs a larger shift of the left side, over 0.01.
        if (std::fabs(newL - oldL) > 1e-9 || std::fabs(newR - oldR) > 1e-9 || std::fabs(newW - oldW) > 1e-9) {
            any = true;
            if (glyph.isValid())
                changed.insert(glyph);
            if (std::fabs(newL - oldL) > 0.01)
                shifts.append(qMakePair(layer, newL - oldL));
        }
    }
    // Nothing moved, so the composites need no correction.
    if (!any)
        return false;
    // Composites keep their look: components showing a layer whose outline moved move back.
    QList<ovObject> movedLayers;
    // Shared by all the calls below, as is the list of moved layers. The calls come after all
    // metrics are set, so composites are corrected against the final shifts.
    QSet<unsigned int> movedIds;
    for (const auto& [layer, dx] : shifts)
        layer.adjustComponentsPosition(dx, movedLayers, movedIds, nullptr);
    // A composite whose components were moved counts as changed too, even if its own metrics had
    // no expression.
    for (const ovObject& o : movedLayers) {
        const ovGlyph g = ovLayer(o).glyph();
        if (g.isValid())
            changed.insert(g);
    }
    return true;
}
