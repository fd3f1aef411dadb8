// Name helpers of the font object: new glyph names, the one-character form of a glyph name,
// smart names the font has, name presence, custom tables by tag and the weight order of fonts.
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"

#include <unicode/uchar.h>

#include <cmath>

namespace {

// Makes and tests names against those a font already holds. New glyph names come from one loop
// that drops a numeric suffix and counts upward until the font has no glyph of that name. The
// smart-name lookup asks the name table for several spellings and prefers one that hasName finds
// in the font. _check_variable_name repeats the counting over a list of variables, and the
// comparator orders fonts by weight, then by name.
std::string toStd(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

// The name without a trailing "." followed only by decimal digits (or by nothing).
std::string numberedBase(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return name;
    for (size_t i = dot + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return name;
    // Only the last dot counts: "a.1.2" becomes "a.1", and "a.sc" is returned whole because of its
    // letters.
    return name.substr(0, dot);
}

} // namespace

std::string ovPackage::_findNewName(ts::Package* package, const std::string& name)
{
    if (!package || !package->font)
        return name;
    const std::string base = numberedBase(name);
    // Counting starts at 1 on each call, so gaps are filled: with "A.1" and "A.3" in the font,
    // "A.3" has the base "A" and gives "A.2". The result carries a number even when the bare base
    // is free.
    for (unsigned int n = 1;; ++n) {
        const std::string candidate = base + "." + std::to_string(n);
        if (!package->font->findName(candidate))
            return candidate;
    }
}

std::string ovPackage::findNewName(ts::Package* package, const std::string& name, bool force)
{
    // Without force a free name is kept as it is; with force the presence test is skipped and a
    // numbered name is made.
    if (!package || !package->font || (!force && !package->font->findName(name)))
        return name;
    return _findNewName(package, name);
}

QString ovPackage::findNewName(const QString& name) const
{
    if (!packageImplOf(*this))
        return QString();
    return QString::fromStdString(_findNewName(tsPackage(), toStd(name)));
}

QString ovPackage::getShortName(const QString& glyphName)
{
    if (glyphName.isEmpty())
        return glyphName;
    const int dot = glyphName.indexOf(QLatin1Char('.'));
    // A dot at position 0 does not start a suffix, so ".notdef" is looked up as a whole.
    const QString base = dot > 0 ? glyphName.left(dot) : glyphName;
    const QString suffix = dot > 0 ? glyphName.mid(dot) : QString();
    const uint32_t u = ts::Nametable::T.unc(toStd(base));
    // Codes above 0x10FFFF are no Unicode characters, so they stop here, before the character
    // tests and fromUcs4.
    if (u == 0xFFFFFFFFu || u > 0x10FFFF)
        return glyphName;
    const UChar32 c = UChar32(u);
    if (u_isspace(c) || u_isdigit(c) || u_isblank(c) || u_iscntrl(c) || !u_isdefined(c) || !u_isprint(c))
        return glyphName;
    if (c == '(' || c == ')' || c == '*' || c == '+' || c == '-' || c == '/')
        return glyphName;
    return QString::fromUcs4(&u, 1) + suffix;
}

QString ovPackage::getSmartNameStatic(const QString& name)
{
    return QString::fromStdString(ts::Nametable::T.smartName(toStd(name), 3));
}

QString ovPackage::getSmartName(const QString& name) const
{
    if (!packageImplOf(*this))
        return getSmartNameStatic(name);
    // The preferred mode moves to the front and the rest keep their order: 3 gives 3, 0, 1, 2, 4.
    // A preference outside 0 to 4 leaves the list as it is.
    QList<int> modes{0, 1, 2, 3, 4};
    const int preferred = ovPreferences::niceNameMode();
    if (modes.removeOne(preferred))
        modes.prepend(preferred);
    QString fallback;
    for (int mode : modes) {
        const QString s = QString::fromStdString(ts::Nametable::T.smartName(toStd(name), mode));
        if (s.isEmpty())
            continue;
        // Keeps the first non-empty spelling, which is the answer when the font has none of them.
        if (fallback.isEmpty())
            fallback = s;
        if (hasName(s, false))
            return s;
    }
    return fallback;
}

bool ovPackage::hasName(const QString& name, bool relaxed) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || !p->package || !p->package->font)
        return false;
    ts::Font* font = p->package->font;
    const std::string n = toStd(name);
    return (relaxed ? font->findNameRelaxed(n) : font->findName(n)) != nullptr;
}

QList<ovCustomTable>* ovPackage::tables() const
{
    PackageImpl* p = packageImplOf(*this);
    return p ? &p->customTables : nullptr;
}

int ovPackage::findTable(const QString& tag) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return -1;
    for (int i = 0; i < p->customTables.size(); ++i)
        if (p->customTables[i].tag == tag)
            return i;
    return -1;
}

bool PackageWeightSortHelper::operator()(const ovPackage& a, const ovPackage& b) const
{
    if (!packageImplOf(a))
        return false;
    if (!packageImplOf(b))
        return true;
    const double wa = a.weight_value();
    const double wb = b.weight_value();
    if (std::isnan(wa) || std::isnan(wb))
        return false;
    if (wa != wb)
        return wa < wb;
    return a.ffn() < b.ffn();
}

QString _check_variable_name(const QList<ovObject>& variables, int skip, const QString& name)
{
    auto taken = [&](const QString& n) {
        // The entry at skip is not compared, so a variable can keep its own name when it is
        // checked again.
        for (int i = 0; i < variables.size(); ++i)
            if (i != skip && variables[i].name() == n)
                return true;
        return false;
    };
    if (!taken(name))
        return name;
    QString base = name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        bool digits = true;
        for (int i = dot + 1; i < name.size(); ++i)
            digits = digits && name[i].isDigit() && name[i].unicode() < 128;
        if (digits)
            base = name.left(dot);
    }
    for (int n = 1;; ++n) {
        const QString candidate = base + QStringLiteral(".%1").arg(n);
        if (!taken(candidate))
            return candidate;
    }
}
