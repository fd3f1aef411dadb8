/*
 * Turns a metric typed as text, such as "=A*2+10", into a number. evaluateMetrics measures the
 * layer itself first, then runs a recursive-descent parser in which sums call products, products
 * call factors, and a factor is a signed factor, a bracketed sum, a number or a glyph name. A name
 * is replaced by the metric of the same code measured on that glyph. A failure at any depth
 * returns false up the whole chain, and the caller is left with the layer's own measurement.
 */
#include "model/metriccalculator.h"

#include "model/ovglyph.h"
#include "model/ovlayer.h"
#include "model/ovpackage.h"

#include <QTransform>

#include <cmath>

namespace {

// Deep nesting ends the evaluation: a hostile or corrupt expression must not exhaust the stack.
constexpr int kMaxNesting = 64;
// A glyph's expression may name a glyph whose own value is measured, never evaluated: no cycle.

class Parser {
public:
    // Text, package, layer and options are held by reference, so they must outlive the parser.
    Parser(const QString& text, const ovPackage& package, const ovLayer& layer, int code, MetricOptions& options)
        : s(text), package(package), layer(layer), code(code), options(options)
    {
    }

    bool parse(double& out)
    {
        if (!expression(out, 0))
            return false;
        skipSpaces();
        // Text left over fails the parse, as in "5 6", and so does a result that overflowed to
        // infinity.
        return pos == s.size() && std::isfinite(out);
    }

private:
    void skipSpaces()
    {
        while (pos < s.size() && s[pos].isSpace())
            ++pos;
    }

    // Folds from left to right, so 10-4-3 gives 3. The depth is passed on unchanged: only signs
    // and brackets use up nesting, and a long sum does not.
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
                // A zero divisor fails the whole expression.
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
        if (depth > kMaxNesting)
            return false;
        skipSpaces();
        if (pos >= s.size())
            return false;
        const QChar c = s[pos];
        // The sign binds to the next factor alone: -2+5 is 3. Each sign counts as a nesting level
        // because it recurses.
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
            // The exponent is taken only if a digit follows it. In "2e" the number ends at 2, and
            // the leftover "e" makes parse() fail.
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
            // The scan above accepts several dots; "1.2.3" is rejected here.
            v = s.mid(from, pos - from).toDouble(&ok);
            return ok;
        }
        QString name;
        // Quotes are needed for a name that holds an operator or space or starts with a digit: a-b
        // unquoted is a minus b.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = s.indexOf(c, pos + 1);
            if (end < 0)
                return false;
            name = s.mid(pos + 1, end - pos - 1);
            pos = end + 1;
        } else {
            const int from = pos;
            // A stray operator, as in "2+*3", stops this loop at once; the empty name is then
            // refused by glyphValue().
            while (pos < s.size() && !s[pos].isSpace() && !QStringLiteral("+-*/()").contains(s[pos]))
                ++pos;
            name = s.mid(from, pos - from);
        }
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
        QTransform t;
        if (options.slanted) {
            const double angle = package.italicAngle_value();
            // Maps x to x + y*tan(angle) - offset and keeps y. With an angle of 45 and an offset
            // of 20, (100, 200) goes to x = 280. At angle 0 the offset is not applied either.
            if (angle != 0)
                t = QTransform(1, 0, std::tan(angle * M_PI / 180.0), 1, -package.caretOffset_value(), 0);
        }
        double* y = nullptr;
        if (options.measureAtLine) {
            options.height = package.measurement_value(QString());
            // Points into the caller's own options, so a copy of them would still refer to the
            // original's height.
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
    // Set before any parsing, so result holds a measurement even when false is returned, as for an
    // empty expression.
    result = layer.getMetricValue(code, nullptr, QTransform());
    // Clears a pointer from an earlier call; it stays null unless a named glyph is measured at the
    // line.
    options.heightPtr = nullptr;
    QString text = expression.trimmed();
    if (text.startsWith(QLatin1Char('=')))
        text.remove(0, 1);
    if (text.trimmed().isEmpty())
        return false;
    // The parser writes partial values, such as 5 for "5+", so result is assigned only after
    // success.
    double v = 0;
    Parser p(text, package, layer, code, options);
    if (!p.parse(v))
        return false;
    result = v;
    return true;
}
