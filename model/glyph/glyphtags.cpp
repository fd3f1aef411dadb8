// Stored tags of a glyph and the virtual tags derived from its name, Unicode values and layers.
#include "model/glyph/ovglyph.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapedata.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <QHash>
#include <QRegularExpression>

namespace {

// Marks the absence of a Unicode value; it must be tested before a value is passed to a character
// lookup.
const unsigned int kNone = 0xFFFFFFFFu;

std::string toStd(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

QSet<uint> codesOf(const char* utf8)
{
    QSet<uint> out;
    // Going through UCS-4 makes one entry per code point, even for characters that take two UTF-16
    // units.
    for (uint u : QString::fromUtf8(utf8).toUcs4())
        out.insert(u);
    return out;
}

// A letter may stand in this table and in the descender table, as 0x00FE does, and then gets both
// tags.
const QSet<uint>& ascenders()
{
    static const QSet<uint> s{0x0062, 0x0064, 0x0066, 0x0068, 0x006B, 0x006C, 0x0142, 0x00DF, 0x00FE, 0x00F0, 0x0137,
                              0x0140, 0x0431, 0x0444, 0x0452, 0x045B, 0x03B2, 0x03B4, 0x03B6, 0x03B8, 0x03BB, 0x03BE,
                              0x2113, 0x017F, 0x0192, 0x03C8, 0x03D1, 0x0471, 0x048D, 0x049F, 0x04BB, 0x0501, 0x0503,
                              0x0180, 0x0183, 0x0185, 0x0188, 0x018C, 0x0195, 0x0199, 0x019A, 0x019B, 0x01A5, 0x01AA,
                              0x01AD, 0x0221, 0x0223, 0x0234, 0x0238, 0x0253, 0x0256, 0x0257, 0x0260, 0x0266, 0x0267,
                              0x026B, 0x026C, 0x026D, 0x026E, 0x0278, 0x027A, 0x0283, 0x0284, 0x0286, 0x028E, 0x0295,
                              0x0296, 0x029B, 0x02A0, 0x02A1, 0x02A2, 0x02A3, 0x02A4, 0x02A7, 0x03D0, 0x03D5, 0x03DF,
                              0x03E1, 0x03F8, 0x1D77, 0x1D91, 0x1D98};
    return s;
}

const QSet<uint>& descenders()
{
    static const QSet<uint> s{0x0067, 0x006A, 0x0070, 0x0071, 0x0079, 0x00B5, 0x00FE, 0x014B, 0x021D, 0x03B2, 0x03B3,
                              0x03B7, 0x03BC, 0x03C1, 0x03C6, 0x03C7, 0x03C8, 0x0440, 0x0443, 0x0444, 0x0458, 0x0471,
                              0x0481, 0x048F, 0x0495, 0x04A7, 0x04AF, 0x04C4, 0x04C8, 0x04E1, 0x019E, 0x01A3, 0x01A5,
                              0x01AA, 0x01B4, 0x01B9, 0x01BA, 0x01BF, 0x0239, 0x023F, 0x0240, 0x0263, 0x0278, 0x027C,
                              0x027D, 0x027F, 0x0283, 0x0285, 0x0286, 0x0292, 0x0293, 0x0297, 0x03D5, 0x03D7, 0x03D9,
                              0x03DD, 0x03DF, 0x03E1, 0x03F1, 0x03F3, 0x03F8, 0x03FB, 0x051B};
    return s;
}

bool anyIn(const QVector<unsigned int>& codes, const QSet<uint>& table)
{
    for (unsigned int u : codes)
        if (table.contains(u))
            return true;
    return false;
}

bool hasAnyTag(const std::set<QString>& tags, std::initializer_list<const char*> list)
{
    if (tags.empty())
        return false;
    for (const char* t : list)
        if (tags.count(QString::fromLatin1(t)))
            return true;
    return false;
}

// The font-data glyph's own value: the first stored one, else the one its name gives.
unsigned int fontDataValue(const ts::Glyph* g)
{
    for (unsigned int u : g->unicodes)
        if (u != kNone)
            return u;
    // Suffixes are cut off, so "a.alt" is looked up as "a"; a name without a dot is used whole.
    const std::string base = g->name.substr(0, g->name.find('.'));
    return ts::Nametable::T.unc(base);
}

// The lower-case short name of a script, made once per script and thread: every glyph of a font
// asks for the few scripts it is written in.
QString scriptTag(int script)
{
    // One table per thread needs no locking.
    thread_local QHash<int, QString> made;
    auto it = made.constFind(script);
    if (it != made.constEnd())
        return *it;
    const char* code = u_getPropertyValueName(UCHAR_SCRIPT, script, U_SHORT_PROPERTY_NAME);
    // A script without a short name is remembered as an empty string, which the caller leaves out
    // of the tags.
    const QString tag = code && *code ? QString::fromLatin1(code).toLower() : QString();
    made.insert(script, tag);
    return tag;
}

} // namespace

// Rewrites the font-data tags from the stored set; virtual tags are not written. "noexport"
// becomes a flag there instead of a tag.
void GlyphImpl::storeTsTags()
{
    if (!tsGlyph)
        return;
    tsGlyph->tags.clear();
    for (const QString& t : tags) {
        if (t == QLatin1String("noexport"))
            tsGlyph->flags["no_export"] = true;
        else
            tsGlyph->tags[toStd(t)] = std::string();
    }
}

// Only adds to out, so a caller who wants a fresh result clears it first. Returns false, adding
// nothing, when there is no font-data glyph.
bool GlyphImpl::prepareVirtualTags(std::set<QString>& out, bool useStoredLayers)
{
    if (!tsGlyph)
        return false;
    // The tags are literals, whose texts are not copied.
    auto add = [&](const QString& t) { out.insert(t); };

    // 1. Code points, decomposed, and the value the whole name gives.
    QVector<unsigned int> codes;
    const bool haveCodes = unicodes(codes, true, false, true);
    unsigned int nameCode = kNone;
    const std::string name = toStd(this->name());
    if (!name.empty()) {
        nameCode = ts::Nametable::T.unc(name);
        const size_t dot = name.find('.');
        // The whole name is tried before the part ahead of the first dot, so a suffixed name with
        // a value of its own keeps it. Requiring the dot at 1 or later leaves nothing to look up
        // for ".notdef".
        if (nameCode == kNone && dot != std::string::npos && dot >= 1)
            nameCode = ts::Nametable::T.unc(name.substr(0, dot));
    }

    // 2. Case: the font-data glyph's own value decides, suffixes do not.
    if (!hasAnyTag(tags, {"lc", "sc", "uc", "fig"})) {
        const unsigned int u = fontDataValue(tsGlyph);
        if (u != kNone && u_isULowercase(UChar32(u)))
            add(QStringLiteral("lc"));
        if (u != kNone && u_isUUppercase(UChar32(u)))
            add(QStringLiteral("uc"));
        // A name without a separator has no suffix to look at.
        const QString& own = this->name();
        if ((own.contains(QLatin1Char('.')) || own.contains(QLatin1Char('_'))) && ovGlyph::isSmallCaps(own))
            add(QStringLiteral("sc"));
        bool figure = false;
        // Any stored value that is a digit is enough; the value given by the name counts only when
        // no values are stored.
        for (unsigned int v : tsGlyph->unicodes)
            figure = figure || (v != kNone && u_isdigit(UChar32(v)));
        if (tsGlyph->unicodes.empty() && u != kNone)
            figure = u_isdigit(UChar32(u));
        if (figure)
            add(QStringLiteral("fig"));
    }

    // 3. Shape.
    if (haveCodes && !hasAnyTag(tags, {"asc", "desc", "Tos", "tos", "Bos", "bos"})) {
        static const QSet<uint> roundTopUpper = codesOf("CGOQSŒØȜΩΘΟΩЄЅЗОСЮЭ");
        static const QSet<uint> roundTopLower = codesOf("abcdeghmnopqrsæøœþđŋħȝαεηορσφςабезорсфэюёђєѕћә");
        static const QSet<uint> roundBottomUpper = codesOf("CGJOQSUØŒĲΘΟЄЗОЮЭ");
        static const QSet<uint> roundBottomLower = codesOf("abcdegopqstuæøœßµþðđŧαβδεθιμορστυφψωабезорсфэюёєѕәℓ");
        if (anyIn(codes, ascenders()))
            add(QStringLiteral("asc"));
        if (anyIn(codes, descenders()))
            add(QStringLiteral("desc"));
        if (anyIn(codes, roundTopUpper))
            add(QStringLiteral("Tos"));
        if (anyIn(codes, roundTopLower))
            add(QStringLiteral("tos"));
        if (anyIn(codes, roundBottomUpper))
            add(QStringLiteral("Bos"));
        if (anyIn(codes, roundBottomLower))
            add(QStringLiteral("bos"));
    }

    // 4. Scripts of the undecomposed values.
    const bool haveValues = unicodes(codes, true, true, false);
    // The value from the name lets a glyph without Unicode values still get its script.
    if (nameCode != kNone)
        codes.append(nameCode);
    if (nameCode != kNone || haveValues) {
        for (unsigned int u : codes) {
            if (u == kNone)
                continue;
            const int script = u_getIntPropertyValue(UChar32(u), UCHAR_SCRIPT);
            // Values below 2 are Common and Inherited, which digits, punctuation and combining
            // marks carry; they say nothing about the script the glyph is for.
            if (script < 2 || script == USCRIPT_UNWRITTEN_LANGUAGES)
                continue;
            const QString tag = scriptTag(script);
            if (!tag.isEmpty())
                out.insert(tag);
        }
    }

    // 5, 6, 7. Automatic layers come with the layer model; variation sequences; OpenType class.
    if (!tsGlyph->variations.empty())
        add(QStringLiteral("varsel"));
    static const QString classes[] = {QStringLiteral("otnone"), QStringLiteral("otsimp"), QStringLiteral("otliga"),
                                      QStringLiteral("otmark"), QStringLiteral("otcomp")};
    const int otClass = tsGlyph->otGlyphClass;
    // Class values outside 0 to 4 fall back to "otnone"; 1 gives "otsimp" and 7 gives "otnone".
    add(classes[otClass >= 0 && otClass <= 4 ? otClass : 0]);

    // 8 to 11. Layers. Master layers need the font's masters, which the font object model brings;
    // until then no layer counts as a master and neither "match" nor "nomatch" is derived.
    (void)useStoredLayers;
    if (layers.isEmpty()) {
        add(QStringLiteral("blank"));
    } else {
        // The flags gather over all counted layers: one layer with a body makes the glyph
        // "noblank", and one with colour makes it "color".
        bool noBody = true, noComponent = true, composite = false, transformed = false;
        bool colour = false, image = false, svg = false;
        // One font-data shape takes the attributes of every contour shape in turn: hasColors reads
        // only the brushes' kinds, the body colour and the opacity, which each conversion sets, and
        // no picture or SVG comes with them.
        ts::Shape attributes;
        for (const ovLayer& l : layers) {
            // Service and instance layers do not count, so building or removing the "#instance"
            // layer leaves these tags alone.
            if (!l.isValid() || l.isService() || l.isInstance())
                continue;
            const ts::Layer* rest = l.tsRest();
            if (!rest->components.empty()) {
                noComponent = false;
                composite = true;
                // Only scaling and stronger transformations count. A component moved by 50 units
                // is not "transformed"; one scaled to half its size is.
                for (const ts::Component& c : rest->components)
                    transformed = transformed || fromTsMatrix(c.matrix).type() >= QTransform::TxScale;
            }
            // A shared copy, walked without detaching it: a detached one copies every handle.
            const QList<ovShape> shapes = l.d()->shapes;
            for (const ovShape& s : shapes) {
                if (!s.isValid())
                    continue;
                // Colours, pictures and SVG are what count here; a contour shape's nodes do not,
                // and converting them would decode every contour still held as stored bytes.
                transformed = transformed || s.transform().type() >= QTransform::TxScale;
                const ShapeImpl* si = s.d();
                if (si && si->content() && si->content()->shapeType == ShapeContours && !si->content()->isComposite()) {
                    s.convertToTsShapeAttributes(attributes);
                    colour = colour || attributes.hasColors();
                    continue;
                }
                // Other shapes are converted in full, because only then can a picture or SVG be
                // seen.
                const ts::Shape converted = s.toTsShape();
                colour = colour || converted.hasColors();
                image = image || !converted.picture.empty();
                svg = svg || converted.hasSvg();
            }
            if (noBody)
                noBody = !l.hasBody();
        }
        // This also covers a glyph whose layers were all skipped above. "noncomposite" is given
        // only together with "noblank", so an empty glyph gets neither.
        if (noBody) {
            add(QStringLiteral("blank"));
        } else {
            add(QStringLiteral("noblank"));
            if (noComponent)
                add(QStringLiteral("noncomposite"));
        }
        if (composite) {
            add(QStringLiteral("composite"));
            // Looks at what is already in out, so an "auto" tag has to be there before this point
            // to have an effect.
            if (!out.count(QStringLiteral("auto")))
                add(QStringLiteral("manualcomposite"));
        }
        if (colour)
            add(QStringLiteral("color"));
        if (image)
            add(QStringLiteral("image"));
        if (svg)
            add(QStringLiteral("svg"));
        if (transformed)
            add(QStringLiteral("transformed"));
    }
    add(QStringLiteral("ALL"));
    return true;
}

// Replaces the stored tags and mirrors them to the font data. Virtual tags are not derived again
// here, though stored ones such as "lc" influence them; updateVirtualTags(false) does that.
void ovGlyph::setTags(const std::set<QString>& tags) const
{
    GlyphImpl* g = d();
    if (!g)
        return;
    g->tags = tags;
    g->storeTsTags();
}

void ovGlyph::setTags(const QStringList& tags) const
{
    setTags(std::set<QString>(tags.begin(), tags.end()));
}

void ovGlyph::setTag(const QString& tag, bool on) const
{
    GlyphImpl* g = d();
    if (!g)
        return;
    if (on)
        g->tags.insert(tag);
    else
        g->tags.erase(tag);
    g->storeTsTags();
}

// Points to the glyph's own set, so it follows later changes and must not outlive the glyph; null
// when there is no glyph.
const std::set<QString>* ovGlyph::tags() const { return d() ? &d()->tags : nullptr; }

// The change lasts only until the virtual tags are next derived, and it is not written to the font
// data.
void ovGlyph::setVirtualTag(const QString& tag, bool on) const
{
    GlyphImpl* g = d();
    if (!g)
        return;
    if (on)
        g->virtualTags.insert(tag);
    else
        g->virtualTags.erase(tag);
}

bool ovGlyph::hasVirtualTags() const { return d() && !d()->virtualTags.empty(); }

// Adds to out without clearing it. The result tells whether the glyph has virtual tags, not
// whether out holds any.
bool ovGlyph::virtualTags(QSet<QString>& out) const
{
    GlyphImpl* g = d();
    if (!g)
        return false;
    for (const QString& t : g->virtualTags)
        out.insert(t);
    return !g->virtualTags.empty();
}

void ovGlyph::geometryTags(QSet<QString>& out) const
{
    GlyphImpl* g = d();
    if (!g)
        return;
    // Tags about content, composition and master matching are left out, and the "ot" prefix
    // removes the OpenType classes. Case, shape and script tags remain, along with "varsel" and
    // "transformed".
    static const QSet<QString> skipped{"blank",    "noblank", "noncomposite", "composite", "auto",
                                       "manualcomposite", "references", "color", "image", "svg",
                                       "nomatch",  "match",   "compound",     "ALL"};
    for (const QString& t : g->virtualTags)
        if (!skipped.contains(t) && !t.startsWith(QLatin1String("ot")))
            out.insert(t);
}

void ovGlyph::updateVirtualTags(bool onlyIfEmpty) const
{
    GlyphImpl* g = d();
    // With onlyIfEmpty, existing tags are kept even if the glyph has changed since; pass false
    // after an edit.
    if (!g || (onlyIfEmpty && !g->virtualTags.empty()))
        return;
    // Cleared first because prepareVirtualTags only inserts, and tags that no longer apply would
    // otherwise stay.
    g->virtualTags.clear();
    g->prepareVirtualTags(g->virtualTags, false);
}
