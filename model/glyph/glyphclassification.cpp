// What kind of character a glyph draws: Unicode values of the glyph and its name, small capitals,
// letter case, figures, marks and base characters.
#include "model/glyph/ovglyph.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"

#include <QRegularExpression>

#include <unicode/uchar.h>

namespace {

// Marks "no code point". GlyphImpl::unicodes() can put it in its list, so code that walks such a
// list compares with it before handing a value to ICU.
const unsigned int kNone = 0xFFFFFFFFu;

std::string toStd(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

bool inPlanes15And16(unsigned int cp) { return cp >= 0xF0000 && cp <= 0x10FFFF; }

bool hasTag(const GlyphImpl* g, const char* tag) { return g->tags.count(QString::fromLatin1(tag)) != 0; }

bool endsWithAny(const QString& name, std::initializer_list<const char*> suffixes)
{
    for (const char* s : suffixes)
        if (name.endsWith(QLatin1String(s), Qt::CaseInsensitive))
            return true;
    return false;
}

// The first value of the glyph's list that stands for a code point.
unsigned int firstValue(const GlyphImpl* g)
{
    // Name lookup is on but the glyph-name table is off: the glyph's own values come first, and a
    // name counts only in its uniXXXX or uXXXXX form. Table names are left to baseNameIs().
    QVector<unsigned int> list;
    g->unicodes(list, true, false, false);
    for (unsigned int u : list)
        if (u != kNone)
            return u;
    return kNone;
}

// The letter test of the base name when no value decides: ASCII letters by range, others by Qt.
bool baseNameIs(const QString& name, char from, char to, QChar::Category category)
{
    // The first dot or underscore ends the base name, so "A_B.sc" is judged by "A" alone.
    static const QRegularExpression cut(QStringLiteral("[_.]"));
    const int at = name.indexOf(cut);
    const QString base = at < 0 ? name : name.left(at);
    // Names such as "afii10017" begin with an ASCII "a" whatever they draw, so the range test
    // below would take them for lowercase letters.
    if (base.size() >= 5 && base.startsWith(QLatin1String("afii")))
        return false;
    if (base.isEmpty())
        return false;
    const QChar c = base.at(0);
    // The range from..to covers ASCII only; a first character beyond it is judged by its Unicode
    // category.
    if (c.unicode() >= 0x80)
        return c.category() == category;
    return c.unicode() >= uchar(from) && c.unicode() <= uchar(to);
}

int generalCategory(int cp) { return u_getIntPropertyValue(UChar32(cp), UCHAR_GENERAL_CATEGORY); }

} // namespace

bool _pua(unsigned int cp) { return (cp >= 0xE000 && cp <= 0xF8FF) || inPlanes15And16(cp); }

// Gives the first value that is neither 0, kNone nor private use, then tries the name; -1 means no
// usable value, and isMark() and isBase() test for that before asking ICU.
int _unicode(ts::Glyph* glyph)
{
    if (!glyph)
        return -1;
    for (unsigned int u : glyph->unicodes)
        if (u != 0 && u != kNone && !_pua(u))
            return int(u);
    std::string base = glyph->name;
    // Two cuts, suffix first and then the ligature parts: "f_i.liga" becomes "f_i" and then "f".
    base = base.substr(0, base.find('.'));
    base = base.substr(0, base.find('_'));
    const uint32_t u = ts::Nametable::T.unc(base);
    if ((u >= 0xE000 && u <= 0xF8FF) || inPlanes15And16(u))
        return -1;
    // A lookup result of 0xFFFFFFFF turns into -1 here, the same answer as for a private-use
    // value.
    return int(u);
}

// The whole part must match, in either case: "SC" passes, while "scedilla" does not.
bool _checkCapsHeightSuffix(const QString& part)
{
    for (const char* s : {"sc", "small", "smcp", "c2sc"})
        if (part.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Values stored in the glyph win over its name, and the name is read only with withNames. The
// result, not the length of the list, tells whether a value was found.
bool GlyphImpl::unicodes(QVector<unsigned int>& out, bool withNames, bool nameOption, bool decompose) const
{
    out.clear();
    if (!tsGlyph)
        return false;
    auto append = [&](unsigned int u) {
        // The upper bound keeps 0xFFFFFFFF and other values beyond Unicode out of the
        // decomposition table. With decompose, U+00C1 is listed as U+0041 and U+0301.
        if (decompose && u < 0x110000) {
            const QString d = QChar::decomposition(u);
            if (!d.isEmpty()) {
                for (uint p : d.toUcs4())
                    out.append(p);
                return;
            }
        }
        out.append(u);
    };
    if (!tsGlyph->unicodes.empty()) {
        for (unsigned int u : tsGlyph->unicodes)
            append(u);
        return true;
    }
    if (!withNames)
        return false;
    // A ligature name gives one value for each part it can resolve: "f_i" lists the values of "f"
    // and "i". Parts without a value are dropped, and nameOption plays no role on this path.
    if (decompose) {
        for (const QString& part : QString::fromStdString(tsGlyph->name).split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
            const uint32_t u = ts::Nametable::T.unc(toStd(part));
            if (u != 0 && u != kNone)
                append(u);
        }
        return !out.isEmpty();
    }
    // The name without its suffix gives the value: a uniXXXX or uXXXXX name always, a name of the
    // glyph-name table only when asked for.
    const std::string& name = tsGlyph->name;
    const std::string base = name.substr(0, name.find('.'));
    const uint32_t u = (nameOption || ts::Nametable::isUncName(base)) ? ts::Nametable::T.unc(base) : kNone;
    // The value is appended even when it is kNone, so a false result can come with a list of one
    // entry.
    out.append(u);
    return u != kNone;
}

bool ovGlyph::unicodes(QVector<unsigned int>& out, bool withNames, bool nameOption) const
{
    GlyphImpl* g = d();
    if (!g) {
        out.clear();
        return false;
    }
    return g->unicodes(out, withNames, nameOption, false);
}

bool ovGlyph::isSmallCaps(const QString& name)
{
    static const QRegularExpression split(QStringLiteral("[._]"));
    const QStringList parts = name.split(split, Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return false;
    // Starts at 1 because the first part is the base name: "a.sc" is small capitals, but "sc.alt"
    // is not.
    for (int i = 1; i < parts.size(); ++i)
        if (_checkCapsHeightSuffix(parts[i]))
            return true;
    return false;
}

bool ovGlyph::isSmallCaps() const
{
    GlyphImpl* g = d();
    if (!g)
        return false;
    return hasTag(g, "sc") || isSmallCaps(name());
}

// The order decides: the tag overrides everything, then a suffix that names another form, then the
// code point, and the letter of the name last. So "a.sc" is not lowercase although its letter is.
bool ovGlyph::isLowercase() const
{
    GlyphImpl* g = d();
    if (!g)
        return false;
    if (hasTag(g, "lc"))
        return true;
    const QString& n = name();
    if (endsWithAny(n, {".lc", ".sc", ".pc", ".case", ".cap", ".uc"}))
        return false;
    const unsigned int u = firstValue(g);
    if (u != kNone)
        return u_isULowercase(UChar32(u));
    return baseNameIs(n, 'a', 'z', QChar::Letter_Lowercase);
}

bool ovGlyph::isUppercase() const
{
    GlyphImpl* g = d();
    if (!g)
        return false;
    if (hasTag(g, "uc"))
        return true;
    const QString& n = name();
    // Tested before small capitals and before the code point, so "a.case" counts as uppercase
    // whatever value the glyph has.
    if (endsWithAny(n, {".case", ".cap", ".uc"}))
        return true;
    if (isSmallCaps())
        return false;
    if (endsWithAny(n, {".lc", ".sc"}))
        return false;
    const unsigned int u = firstValue(g);
    if (u != kNone)
        return u_isUUppercase(UChar32(u));
    return baseNameIs(n, 'A', 'Z', QChar::Letter_Uppercase);
}

bool ovGlyph::isFigure() const
{
    GlyphImpl* g = d();
    if (!g)
        return false;
    if (hasTag(g, "fig"))
        return true;
    QVector<unsigned int> list;
    g->unicodes(list, true, false, false);
    // One decimal digit among the values is enough. A superscript two (U+00B2) does not count, as
    // its category is other number.
    for (unsigned int u : list)
        if (u != kNone && u_isdigit(UChar32(u)))
            return true;
    return false;
}

// The category of the code point is asked first, and the glyph class decides when the category is
// not in the list. The answer does not exclude isBase(): an "A" with class 3 is a base by category
// and a mark by class.
bool ovGlyph::isMark() const
{
    GlyphImpl* g = d();
    if (!g || !g->tsGlyph)
        return false;
    const int cp = _unicode(g->tsGlyph);
    if (cp >= 0) {
        switch (generalCategory(cp)) {
        case U_MODIFIER_LETTER:
        case U_NON_SPACING_MARK:
        case U_ENCLOSING_MARK:
        case U_COMBINING_SPACING_MARK:
        case U_MODIFIER_SYMBOL:
            return true;
        default:
            break;
        }
    }
    return g->tsGlyph->otGlyphClass == 3 || g->tsGlyph->otGlyphClass == 4;
}

// Works like isMark() with other categories and classes. Punctuation is not in the list, so a
// hyphen is a base only when its glyph class is 1 or 2.
bool ovGlyph::isBase() const
{
    GlyphImpl* g = d();
    if (!g || !g->tsGlyph)
        return false;
    const int cp = _unicode(g->tsGlyph);
    if (cp >= 0) {
        switch (generalCategory(cp)) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_OTHER_LETTER:
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER:
        case U_MATH_SYMBOL:
        case U_CURRENCY_SYMBOL:
        case U_OTHER_SYMBOL:
            return true;
        default:
            break;
        }
    }
    return g->tsGlyph->otGlyphClass == 1 || g->tsGlyph->otGlyphClass == 2;
}
