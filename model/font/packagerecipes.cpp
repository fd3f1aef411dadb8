// Glyphs generated from recipes: the placed components and the advance a recipe gives, the glyphs
// a recipe depends on, and the default recipe of a glyph name.
#include "model/font/fontmetrics.h"
#include "model/layer/glyphcomponent.h"
#include "model/font/glyphrecipes.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphRecipe.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"

#include <QRegularExpression>

namespace {

// Turns recipe text into placed glyph components. The text is first cleaned by _prepare_recipe;
// prepare_legacy_recipes then cuts off the "#" comment, may settle it as a single glyph reference,
// swaps in an alias and splits the rest at "&". Each part goes to _process_legacy_recipe.
// generateGlyph also sets the parts side by side and sums their widths, while
// collectGenerateDependences only gathers components. prepareRecipe works the other way and
// proposes a recipe for a glyph name.
const int kAliasBytes = 4096;

std::string toStd(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }

// The font's alias of the name, trimmed; empty when it has none.
QString aliasOf(ts::Font* font, const QString& name)
{
    if (!font)
        return QString();
    // The buffer starts zeroed and the call is told of one byte less than its size, which leaves a
    // final zero for fromUtf8 to stop at, even when an alias fills the room.
    char out[kAliasBytes] = {};
    if (!ts::applyAliases(font, toStd(name), out, kAliasBytes - 1))
        return QString();
    return QString::fromUtf8(out).trimmed();
}

ts::Font* fontOf(const ovPackage& font)
{
    PackageImpl* p = packageImplOf(font);
    return p && p->package ? p->package->font : nullptr;
}

} // namespace

// Changes the recipe in place, so both callers pass a copy of the text they were given. False
// means there is nothing to generate from: a "++" in the text, or only white space.
bool _prepare_recipe(QString& recipe)
{
    if (recipe.contains(QLatin1String("++")))
        return false;
    static const QRegularExpression space(QStringLiteral("\\s"));
    recipe.remove(space);
    return !recipe.isEmpty();
}

double _get_advance_width(ts::Glyph* glyph, const ovPackage&, const QString& layerName)
{
    if (!glyph)
        return 0;
    // An existing application glyph answers before the core data. If it lacks the wanted layer,
    // its own advance is used, not that of the core glyph.
    if (ovGlyph::hasInstance(glyph)) {
        const ovGlyph app = ovGlyph::instance(glyph->id);
        if (app.isValid()) {
            const ovLayer l = layerName.isEmpty() ? app.activeLayer() : app.findLayer(layerName, Qt::CaseSensitive);
            return l.isValid() ? l.advanceWidth() : app.advanceWidth();
        }
    }
    return glyph->layerAdvanceWidth(toStd(layerName));
}

namespace {

ovLayer recipeLayer(const ovGlyph& glyph, const QString& layerName, int* count)
{
    QList<ovLayer>* layers = glyph.layers(true);
    if (count)
        *count = layers ? layers->size() : 0;
    ovLayer l = layerName.isEmpty() ? glyph.activeLayer() : glyph.findLayer(layerName, Qt::CaseInsensitive);
    if (l.isValid() || !layers)
        return l;
    // With no layer found by name, a glyph that has just one valid non-mask layer still gives that
    // one. With two or more the choice would be a guess, so an invalid layer is returned.
    ovLayer only;
    int plain = 0;
    for (const ovLayer& candidate : *layers)
        if (candidate.isValid() && !candidate.isMaskLayer()) {
            only = candidate;
            ++plain;
        }
    return plain == 1 ? only : ovLayer();
}

} // namespace

QRectF _layer_bbox(const ovGlyph& glyph, const QString& layerName)
{
    if (!glyph.isValid())
        return QRectF();
    const ovLayer l = recipeLayer(glyph, layerName, nullptr);
    return l.isValid() ? l.inkBox(QTransform(), true) : QRectF();
}

double _layer_advancewidth(const ovGlyph& glyph, const QString& layerName)
{
    if (!glyph.isValid())
        return 0;
    int count = 0;
    const ovLayer l = recipeLayer(glyph, layerName, &count);
    if (l.isValid())
        return l.advanceWidth();
    // Reached when the glyph's single layer is a mask or not valid, since recipeLayer would have
    // returned any other. A glyph with no layers falls back to its own advance, and one with
    // several unmatched layers gives 0.
    if (count == 1)
        return glyph.layers(true)->front().advanceWidth();
    if (count == 0)
        return glyph.advanceWidth(QString());
    return 0;
}

// True means that components already holds the finished answer, one reference, and parts was not
// filled. False means that the caller has to process each entry of parts.
bool PackageImpl::prepare_legacy_recipes(ts::Glyph* glyph, QList<GlyphComponent>& components, bool reference,
                                         QString& recipe, QStringList& parts, QString& comment)
{
    const int hash = recipe.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        comment = recipe.mid(hash).trimmed();
        recipe = recipe.left(hash);
    }
    const ovPackage font{ovObject(this)};
    if (reference) {
        const ovGlyph found = font.findSmartName(recipe, true);
        if (found.isValid()) {
            ts::Glyph* g = found.tsGlyph(false);
            // A recipe that resolves to the glyph being generated is still taken as a reference,
            // unless it contains an underscore: "f_i" for the glyph f_i goes on to the split
            // instead of referring to itself.
            if (g != glyph || !recipe.contains(QLatin1Char('_'))) {
                components << GlyphComponent(toStd(found.name()), false);
                return true;
            }
        }
    }
    static const QRegularExpression plainName(QStringLiteral("\\A[\\.\\_A-Za-z][\\.\\_\\-A-Za-z0-9]*\\z"));
    // An alias is looked up only when the whole text is one name. A recipe with "+" or "&" does
    // not match the pattern and keeps its text.
    if (plainName.match(recipe).hasMatch()) {
        const QString alias = aliasOf(package ? package->font : nullptr, recipe);
        if (!alias.isEmpty())
            recipe = alias;
    }
    // Empty parts are kept and count: "A&" gives two parts, so the callers treat it as several.
    parts = recipe.split(QLatin1Char('&'), Qt::KeepEmptyParts);
    return false;
}

bool ovPackage::generateGlyph(ts::Glyph* glyph, QList<GlyphComponent>& components, double& advance, bool reference,
                              const QString& recipe, const QString& layerName, const FontMetrics& metrics, bool rtl,
                              QStringList& missing, QMap<QString, QVariant>&) const
{
    // The outputs are emptied before the first check, so a refused recipe leaves no components,
    // missing names or advance from an earlier call.
    components.clear();
    missing.clear();
    advance = 0;
    PackageImpl* p = packageImplOf(*this);
    QString text = recipe;
    if (!p || !_prepare_recipe(text))
        return false;
    // Construction recipes need the glyph construction builder of the glyph dialogs, which this
    // model does not carry: they generate nothing.
    if (text.startsWith(QLatin1Char('=')))
        return false;
    QStringList parts;
    QString comment;
    if (p->prepare_legacy_recipes(glyph, components, reference, text, parts, comment))
        return true;
    const bool several = parts.size() > 1;
    double shift = 0;
    for (const QString& part : parts) {
        QList<GlyphComponent> placed;
        double width = 0;
        if (_process_legacy_recipe(glyph, placed, *this, width, several || reference, part, layerName, metrics, rtl,
                                   missing))
            for (GlyphComponent c : placed) {
                const QTransform& t = c.transform;
                // m31 is the horizontal translation, so only the x position moves, by the widths
                // of the parts before this one. With parts 500 and 300 wide, the second part's
                // components move right by 500 and the advance becomes 800.
                c.transform.setMatrix(t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31() + shift, t.m32(),
                                      t.m33());
                components << c;
            }
        shift += width;
    }
    advance = shift;
    return !components.isEmpty();
}

bool ovPackage::collectGenerateDependences(ts::Glyph* glyph, QList<GlyphComponent>& components, bool reference,
                                           const QString& recipe, const QString& layerName,
                                           const FontMetrics& metrics, QStringList& missing) const
{
    components.clear();
    components.reserve(4);
    missing.clear();
    PackageImpl* p = packageImplOf(*this);
    QString text = recipe;
    if (!p || !_prepare_recipe(text) || text.startsWith(QLatin1Char('=')))
        return false;
    QStringList parts;
    QString comment;
    if (p->prepare_legacy_recipes(glyph, components, reference, text, parts, comment))
        return true;
    const bool several = parts.size() > 1;
    for (const QString& part : parts) {
        QList<GlyphComponent> placed;
        double width = 0;
        // The width is dropped and nothing is shifted here, so components of later parts keep
        // positions counted from their own part. These results tell which glyphs are needed, not
        // where they stand.
        if (_process_legacy_recipe(glyph, placed, *this, width, several || reference, part, layerName, metrics, false,
                                   missing))
            components << placed;
    }
    return !components.isEmpty();
}

QString ovPackage::prepareRecipe(const QString& name, unsigned unicode, bool decompose) const
{
    ts::Font* font = fontOf(*this);
    const QString alias = aliasOf(font, name);
    if (!alias.isEmpty())
        return alias;
    const int d = name.indexOf(QLatin1Char('.'));
    const int b = name.indexOf(QLatin1Char('_'));
    const QString beforeDot = d > 0 ? name.left(d) : QString();
    // The underscore search starts at index 1, so a leading one does not count. "a.alt" gives "a",
    // while "f_i.alt" and ".notdef" give nothing.
    if (!decompose)
        return d > 0 && name.indexOf(QLatin1Char('_'), 1) < 0 ? beforeDot : QString();
    uint32_t u = unicode;
    if (u == 0 || u == 0xFFFFFFFFu)
        u = ts::Nametable::T.unc(toStd(name));
    // Without a code the name itself is the only source: "f_i" is returned whole as its own
    // recipe, and "a.alt" gives "a".
    if (u == 0 || u == 0xFFFFFFFFu)
        return b > 0 ? name : beforeDot;
    const QString decomposition = QChar::decomposition(u);
    if (decomposition.isEmpty())
        return beforeDot;
    QString out;
    const QVector<uint> points = decomposition.toUcs4();
    for (uint c : points) {
        // Drops the space that compatibility decompositions of spacing accents begin with: U+00B4
        // decomposes to U+0020 U+0301 and leaves only the combining mark. A character that
        // decomposes to a plain space gives an empty recipe.
        if (c <= 32)
            continue;
        if (!out.isEmpty())
            out += QLatin1Char('+');
        // The font's own name for the code wins over the table's, so the recipe refers to a glyph
        // that exists where there is one.
        ts::Glyph* g = font ? font->findUnicode(c) : nullptr;
        out += g ? fromStd(g->name) : fromStd(ts::Nametable::T.name(c));
    }
    return out;
}

QString ovPackage::getSmartNameString(const std::string& name)
{
    return fromStd(ts::Nametable::T.smartName(name, ovPreferences::niceNameMode()));
}
