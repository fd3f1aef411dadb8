// One part of a legacy recipe: a name standing for a glyph (or for its default recipe), a suffixed
// name falling back on its base, or names joined side by side with "_" and accents attached with
// "+" and placement modifiers.
#include "model/font/glyphrecipes.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovpinpoint.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"

#include <cmath>
#include <cstdlib>

namespace {

// Both limits count UTF-8 bytes, so a name with accented letters reaches its limit in fewer
// characters than an ASCII one.
const int kRecipeBytes = 4095;
const int kNameBytes = 255;

// The operator before a name picks its mode: "_" gives Join and "+" gives Accent. Nothing sets
// Base again, so just the first name of a part can be placed with it.
enum class Mode { Base, Join, Accent };
// Where the vertical offset of an accent comes from. Auto works it out from the glyphs; Raise, Own
// and Descend add the recipe's number to the height of capitals over x-height, to nothing, or to
// the descender.
enum class Vertical { Auto, Raise, Own, Descend };
// Which edges line up sideways: the middle of the advance, the left or right edges of the ink
// boxes, or, for Own, none, so the accent keeps its own drawn position plus the number given.
enum class Horizontal { Centre, Left, Right, Own };

// A recipe or name longer than its limit is cut; whoever wrote it is told what was used.
void cut(QByteArray& text, int limit, const char* what)
{
    if (text.size() <= limit)
        return;
    text.truncate(limit);
    // Without a model there is nobody to tell, so the cut is silent.
    if (ovModel::exists())
        emit ovModel::instance()->signalError(QStringLiteral("The %1 was cut to %2 bytes: %3\n")
                                                  .arg(QLatin1String(what))
                                                  .arg(limit)
                                                  .arg(QString::fromUtf8(text)));
}

QString smart(const QByteArray& name)
{
    return QString::fromStdString(ts::Nametable::T.smartName(name.toStdString(), ovPreferences::niceNameMode()));
}

// These characters end an unquoted name. "+" and "_" lead on to another name, while "=" and "%"
// end the recipe.
bool isOperator(char c) { return c == '+' || c == '_' || c == '=' || c == '%'; }

GlyphComponent atOrigin(const ovGlyph& g)
{
    GlyphComponent c(g.name().toStdString(), false);
    c.use_anchors = false;
    return c;
}

// A glyph without a core object gets its id from the shared name table, so kerning can still be
// looked up by name.
unsigned nameIdOf(const ovGlyph& g)
{
    ts::Glyph* t = g.tsGlyph(false);
    return t ? t->nameID : otl::_names.id(g.name().toStdString());
}

// Used for the anchors alone. The name must match in case here, unlike the lookup behind the ink
// box and advance, so a layer can supply metrics and yet no anchors.
ovLayer layerOf(const ovGlyph& g, const QString& name)
{
    return name.isEmpty() ? g.activeLayer() : g.findLayer(name, Qt::CaseSensitive);
}

// The running state of one part. The caller's loop sets mode and modifiers from the operators,
// then calls place for each name, which appends a component and moves the advance on. It holds
// references to the caller's list, font and metrics, so it must not outlive the call.
struct Parse {
    Parse(QList<GlyphComponent>& out, const ovPackage& font, const QString& layerName, const FontMetrics& metrics,
          bool rtl, QStringList& missing)
        : out(out), font(font), impl(packageImplOf(font)), layerName(layerName),
          trimmed(ovLayer::trimmedLayerName(layerName)), metrics(metrics), rtl(rtl), missing(missing)
    {
    }
    QList<GlyphComponent>& out;
    const ovPackage& font;
    PackageImpl* impl = nullptr;
    QString layerName;
    QString trimmed;
    const FontMetrics& metrics;
    bool rtl = false;
    QStringList& missing;
    // Identity unless the current master has an italic angle, in which case it shears x by height.
    QTransform slant;

    // The advance reached so far. Zero also means that nothing with a width has been placed yet,
    // which attach relies on.
    double a = 0;
    Mode mode = Mode::Base;
    // The first glyph found in the part, whatever its mode, and the glyph placed in Base mode. If
    // the leading name is not found, base stays invalid and a following accent becomes first.
    ovGlyph first, base;
    // The left name id for the next kerning pair; zero until the first join fills it from the
    // first glyph.
    unsigned kernLeft = 0;
    Vertical vertical = Vertical::Auto;
    Horizontal horizontal = Horizontal::Centre;
    double dx = 0, dy = 0, scale = 1;

    double advanceOf(const ovGlyph& g) const { return _layer_advancewidth(g, trimmed); }

    void resetAccent()
    {
        vertical = Vertical::Auto;
        horizontal = Horizontal::Centre;
        dx = dy = 0;
        scale = 1;
    }

    ovGlyph find(const QByteArray& name) const { return font.findName(smart(name), true); }

    double kerning(unsigned left, unsigned right) const
    {
        if (!impl)
            return 0;
        // Kerning comes from the master named like the layer, or from the current master when no
        // name matches. A pair that is not listed counts as 0.
        PackageMaster* m = nullptr;
        for (PackageMaster& candidate : impl->masters)
            if (candidate.name == layerName) {
                m = &candidate;
                break;
            }
        if (!m)
            m = &impl->currentMaster();
        double v = 0;
        return m->kerning.getKerningPairValue(left, right, v) ? v : 0;
    }

    void place(QByteArray name)
    {
        cut(name, kNameBytes, "glyph name");
        ovGlyph g = find(name);
        if (!g.isValid()) {
            // The fallback cuts at the first dot, so "a.sc.alt" is retried as "a". A dot in front
            // does not count, since cutting there would leave an empty name.
            const int dot = name.indexOf('.');
            if (dot > 0) {
                name.truncate(dot);
                g = find(name);
            }
        }
        if (!g.isValid()) {
            missing << QString::fromUtf8(name);
            return;
        }
        // The glyph must be complete before its box, advance and anchors are read below.
        g.ensureComplete(true);
        if (!first.isValid())
            first = g;
        switch (mode) {
        case Mode::Base:
            out << atOrigin(g);
            base = g;
            a += advanceOf(g);
            break;
        case Mode::Join:
            join(g);
            break;
        case Mode::Accent:
            attach(g);
            break;
        }
    }

    void join(const ovGlyph& g)
    {
        if (kernLeft == 0)
            kernLeft = nameIdOf(first);
        const unsigned id = nameIdOf(g);
        bool anchored = false;
        // With both anchors present, g is moved so that its entry lands on the exit of the first
        // glyph. An exit at (480, 10) and an entry at (20, 0) give the offset (460, 10).
        QPointF offset;
        if (!rtl) {
            const ovLayer lf = layerOf(first, trimmed), lg = layerOf(g, trimmed);
            if (lf.isValid() && lg.isValid()) {
                const ovPinPoint entry = lg.findAnchor(QStringLiteral("#entry"));
                const ovPinPoint exit = lf.findAnchor(QStringLiteral("#exit"));
                if (entry.isValid() && exit.isValid()) {
                    offset = exit.point() - entry.point();
                    anchored = true;
                }
            }
        }
        // Anchors already fix the distance, so kerning on top of them would shift the join.
        const double kern = anchored ? 0 : kerning(kernLeft, id);
        double tx = 0, ty = 0;
        if (rtl) {
            tx = advanceOf(g) + kern;
        } else if (anchored) {
            tx = offset.x() + a - advanceOf(first);
            ty = offset.y();
        } else {
            // With an advance of 500 so far and a kern of -20, g starts at 480; if it is 450 wide,
            // the new advance is 930, so the kern shortens the total too.
            tx = a + kern;
        }
        GlyphComponent c(g.name().toStdString(), false);
        c.name_id = id;
        c.transform = QTransform::fromTranslate(tx, ty);
        c.use_anchors = true;
        out << c;
        a = rtl ? a + advanceOf(g) : tx + advanceOf(g);
        kernLeft = id;
    }

    void attach(const ovGlyph& g)
    {
        const QRectF box = _layer_bbox(g, trimmed);
        const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
        double ox = 0, oy = 0;
        if (base.isValid()) {
            double e = 0;
            switch (vertical) {
            // An accent drawn for lowercase is lifted over a capital. With a capital height of 700
            // and an x-height of 500, a box starting at y 520 is above 250 and rises by 200; one
            // starting at -200 sits below the letter and stays put.
            case Vertical::Auto:
                if ((w != 0 || h != 0) && first.isUppercase() && !g.isUppercase() && y > metrics.xHeight / 2)
                    e = metrics.capsHeight - metrics.xHeight;
                break;
            case Vertical::Raise:
                e = dy + metrics.capsHeight - metrics.xHeight;
                break;
            case Vertical::Own:
                e = dy;
                break;
            case Vertical::Descend:
                e = dy + metrics.descender;
                break;
            }
            // Without ink there are no edges to align, so just the given offset counts, and the
            // vertical offset still applies.
            if (w == 0 && h == 0) {
                ox = dx;
            } else {
                // How far the slant shifts x at the middle height of the moved accent. At an angle
                // of -12 degrees and a middle height of 600 this is about -127.5, and subtracting
                // it moves the accent right, along the lean.
                const double s = slant.map(QPointF(0, y + h / 2 + e)).x();
                const QRectF baseBox = _layer_bbox(base, trimmed);
                switch (horizontal) {
                case Horizontal::Centre:
                    // Centres the accent's ink on the first glyph's advance. An advance of 600 and
                    // an accent with x 50 and width 200 give (600 - 300) / 2 = 150, so the ink
                    // runs from 200 to 400 around 300.
                    ox = (advanceOf(first) - (w + 2 * x)) / 2 - s;
                    break;
                case Horizontal::Left:
                    // The offset is subtracted here and added for Right, so a positive number
                    // moves the accent outwards on both sides.
                    ox = baseBox.x() - s - x - dx;
                    break;
                case Horizontal::Right:
                    ox = dx + (baseBox.x() + baseBox.width()) - s - (x + w);
                    break;
                case Horizontal::Own:
                    ox = dx - s;
                    break;
                }
            }
            oy = e;
        }
        GlyphComponent c(g.name().toStdString(), true);
        c.name_id = nameIdOf(g);
        c.transform = QTransform(scale, 0, 0, scale, ox, oy);
        // With no advance yet, this component supplies the width, scaled, and is placed without
        // anchors. Otherwise it adds no width and may use them.
        c.width_scale = a == 0 ? scale : 0;
        c.use_anchors = a != 0;
        out << c;
        if (a == 0)
            a = advanceOf(g) * scale;
    }
};

// An optional "-" and decimal digits at i; i moves past them when they make a number.
bool readNumber(const QByteArray& b, int& i, int& value)
{
    // Works on a copy of the position, so a lone "-" or a missing number leaves the caller's
    // position where it was.
    int j = i;
    if (j < b.size() && b[j] == '-')
        ++j;
    const int digits = j;
    while (j < b.size() && b[j] >= '0' && b[j] <= '9')
        ++j;
    if (j == digits)
        return false;
    value = std::atoi(b.mid(i, j - i).constData());
    i = j;
    return true;
}

} // namespace

// Without "+", the whole text is first tried as one glyph name, then replaced by that name's
// default recipe if it has one, then tried without its suffix. What is still unresolved, and text
// with "+", goes through the loop at the end, which splits it at the operators.
bool _process_legacy_recipe(ts::Glyph* glyph, QList<GlyphComponent>& out, const ovPackage& font, double& advance,
                            bool reference, const QString& partText, const QString& layerName,
                            const FontMetrics& metrics, bool rtl, QStringList& missing)
{
    QByteArray buffer = partText.toUtf8();
    if (buffer.isEmpty())
        return false;
    cut(buffer, kRecipeBytes, "recipe");

    // Operators inside quotes belong to a name, so they are looked for in a copy without the
    // quoted stretches. An unclosed quote drops the rest of this copy.
    QByteArray unquoted;
    for (int i = 0; i < buffer.size(); ++i) {
        if (buffer[i] != '\'') {
            unquoted += buffer[i];
            continue;
        }
        const int close = buffer.indexOf('\'', i + 1);
        if (close < 0)
            break;
        i = close;
    }
    const bool hasPlus = unquoted.contains('+');
    // An underscore or dot at the very start is part of a name such as ".notdef", not a join or a
    // suffix.
    const bool hasUnderscore = unquoted.contains('_') && !buffer.startsWith('_');
    const bool hasDot = unquoted.contains('.') && !buffer.startsWith('.');

    Parse parse(out, font, layerName, metrics, rtl, missing);
    if (PackageImpl* impl = parse.impl) {
        // The angle is in degrees and tan wants radians, hence the factor of pi / 180.
        const double angle = impl->currentMaster().italicAngle;
        if (angle != 0)
            parse.slant = QTransform(1, 0, std::tan(angle * 0.017453292519943295), 1, 0, 0);
    }
    // Replaces the advance with the glyph's own, where the loop below adds to it.
    auto single = [&](const ovGlyph& g) {
        out << atOrigin(g);
        advance = _get_advance_width(g.tsGlyph(false), font, layerName);
        return true;
    };

    if (!hasPlus) {
        QByteArray t = buffer.trimmed();
        if (t.startsWith('\''))
            t.remove(0, 1);
        if (t.endsWith('\''))
            t.chop(1);
        if (t.isEmpty())
            return false;
        if (!t.contains('\'')) {
            const QString n = smart(t);
            ovGlyph g = font.findName(n, false);
            if (!g.isValid())
                g = font.findName(n, true);
            // A glyph must not be built from itself. With an underscore the text is kept, so "f_i"
            // is joined from its parts; otherwise a reference fails, and a plain recipe is cleared
            // to make room for the default one.
            if (g.isValid() && glyph && g.tsGlyph(false) == glyph) {
                if (!hasUnderscore) {
                    if (reference)
                        return false;
                    buffer.clear();
                }
                g = ovGlyph();
            }
            if (g.isValid() && reference)
                return single(g);
            const QString r = font.prepareRecipe(n, 0xFFFFFFFFu, !hasUnderscore && !hasDot);
            if (!r.isEmpty()) {
                buffer = r.toLatin1();
                cut(buffer, kRecipeBytes, "recipe");
            }
            // Checked again because the text may now be the default recipe, with operators the
            // original name did not have.
            const bool p = buffer.contains('+');
            const bool u = buffer.indexOf('_', 1) > 0;
            const bool d = buffer.lastIndexOf('.') > 0;
            if (!p && !u && !d && g.isValid()) {
                // A recipe that is just the glyph's own name says nothing about how to build it.
                if (r == n)
                    return false;
                return single(g);
            }
            // Here the cut is at the last dot, so "a.sc.alt" is tried as "a.sc", the nearest base.
            if (d && !p && !u) {
                const ovGlyph b = font.findName(smart(buffer.left(buffer.lastIndexOf('.'))), true);
                if (b.isValid())
                    return single(b);
            }
        }
    }

    // Starts from the caller's advance, so that the parts of a recipe add up.
    parse.a = advance;
    const int n = buffer.size();
    int i = 0;
    for (;;) {
        QByteArray name;
        // Quotes let a name hold operator characters: 'f_i'+acute reads f_i as one name. If the
        // closing quote is missing, the opening one is dropped and the name ends at the next
        // operator.
        if (i < n && buffer[i] == '\'') {
            const int close = buffer.indexOf('\'', i + 1);
            if (close >= 0) {
                name = buffer.mid(i + 1, close - i - 1);
                i = close + 1;
            } else {
                int j = i + 1;
                while (j < n && !isOperator(buffer[j]))
                    ++j;
                name = buffer.mid(i + 1, j - i - 1);
                i = j;
            }
        } else {
            int j = i;
            while (j < n && !isOperator(buffer[j]))
                ++j;
            name = buffer.mid(i, j - i);
            i = j;
        }
        // Placed with the mode and modifiers set by the operator before this name; the one after
        // it is read next.
        parse.place(name);
        if (i >= n || buffer[i] == '=')
            break;
        const char c = buffer[i];
        if (c == '%') {
            if (i + 1 < n && buffer[i + 1] == '=')
                parse.place(QByteArray());
            break;
        }
        ++i;
        if (c == '_') {
            parse.mode = Mode::Join;
        } else if (c == '+') {
            parse.mode = Mode::Accent;
            // Modifiers belong to one accent, so those of the previous accent must not carry over.
            parse.resetAccent();
            // Modifiers may be stacked before the name: at 1000 units per em, "+^50>-20acute"
            // raises by 50 on top of the capital height and aligns right edges with an offset of
            // -20.
            while (i < n && QByteArray("<^>~,|:%*").contains(buffer[i])) {
                const char m = buffer[i++];
                int v = 0;
                const bool number = m != '%' && readNumber(buffer, i, v);
                // Numbers are thousandths of an em, cut towards zero: 50 at 2048 units per em
                // gives 102.4, so 102.
                const double units = std::trunc(v * metrics.upm / 1000);
                switch (m) {
                case '^':
                    parse.vertical = Vertical::Raise;
                    break;
                case '~':
                    parse.vertical = Vertical::Own;
                    break;
                case ',':
                    parse.vertical = Vertical::Descend;
                    break;
                case ':':
                    parse.horizontal = Horizontal::Centre;
                    break;
                case '<':
                    parse.horizontal = Horizontal::Left;
                    break;
                case '>':
                    parse.horizontal = Horizontal::Right;
                    break;
                case '|':
                    parse.horizontal = Horizontal::Own;
                    break;
                default:
                    break;
                }
                // A modifier without a number changes the alignment but keeps the offsets and
                // scale as they are.
                if (!number)
                    continue;
                if (m == '^' || m == '~' || m == ',')
                    parse.dy = units;
                else if (m == '*')
                    parse.scale = v / 100.0;
                else
                    parse.dx = units;
            }
        }
    }
    // A part that ends with no advance, such as a lone zero-width accent, gets half an em.
    if (parse.a == 0)
        parse.a = metrics.upm / 2;
    advance = parse.a;
    return !out.isEmpty();
}
