// Font-wide values and names: the current master's metrics, names and flags, the font data's
// family name, version and units per em, PANOSE text, titles, safe bounds and metric lines.
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace {

// The byte length is passed explicitly, so text holding a zero byte is converted whole instead of
// stopping at that byte.
QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }
std::string toStd(const QString& s)
{
    // The UTF-8 bytes need a named local because constData() points into this array, which must
    // outlive the copy made on the next line.
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

// Equal in the relative sense the metric lines use: 0 equals only 0.
bool sameValue(double a, double b) { return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b)); }

// Accepts null at both levels, so callers can pass the result of packageImplOf straight in. A null
// result means there is no font data to read names, version or units per em from.
ts::Style* styleOf(PackageImpl* p) { return p && p->package ? p->package->style : nullptr; }

// Gives a pointer into the font's own master, not a copy, so setters that write through it change
// the font. It is null only when the font has no implementation object. Accessors built on it then
// answer an empty value or skip the write.
PackageMaster* masterOf(const ovPackage& font)
{
    PackageImpl* p = packageImplOf(font);
    return p ? &p->currentMaster() : nullptr;
}

// The named master, or the current one when the name is empty or names none.
PackageMaster* namedOrCurrent(const ovPackage& font, const QString& name)
{
    PackageImpl* p = packageImplOf(font);
    if (!p)
        return nullptr;
    // An empty name skips the search and goes straight to the current master. A name that is not
    // found falls through to the same result, so callers cannot tell a fallback from a match.
    if (!name.isEmpty())
        if (PackageMaster* m = p->findMaster(name))
            return m;
    return &p->currentMaster();
}

} // namespace

// Generates one getter and setter pair over a string field of the current master. The setters can
// be const because they write through the pointer from masterOf and not to the ovPackage itself.
// Without a master the getter gives a null QString and the setter does nothing.
#define OV_MASTER_STRING(getter, setter, field)                                                                        \
    QString ovPackage::getter() const                                                                                  \
    {                                                                                                                  \
        PackageMaster* m = masterOf(*this);                                                                            \
        return m ? m->field : QString();                                                                               \
    }                                                                                                                  \
    void ovPackage::setter(const QString& s) const                                                                     \
    {                                                                                                                  \
        if (PackageMaster* m = masterOf(*this))                                                                        \
            m->field = s;                                                                                              \
    }

// The public name and the field name can differ: weight() and width() work on the text fields
// weightName and widthName, while the numeric fields weight and width belong to set_weight_value
// and set_width_value below.
OV_MASTER_STRING(tsn, set_tsn, tsn)
OV_MASTER_STRING(psn, set_psn, psn)
OV_MASTER_STRING(sgn, set_sgn, sgn)
OV_MASTER_STRING(ffn, set_ffn, ffn)
OV_MASTER_STRING(weight, set_weight, weightName)
OV_MASTER_STRING(width, set_width, widthName)
OV_MASTER_STRING(slope, set_slope, slopeName)
OV_MASTER_STRING(other, set_other, otherName)
OV_MASTER_STRING(note, set_note, note)
#undef OV_MASTER_STRING

#define OV_MASTER_BOOL(getter, setter, field)                                                                          \
    bool ovPackage::getter() const                                                                                     \
    {                                                                                                                  \
        PackageMaster* m = masterOf(*this);                                                                            \
        return m && m->field;                                                                                          \
    }                                                                                                                  \
    void ovPackage::setter(bool on) const                                                                              \
    {                                                                                                                  \
        if (PackageMaster* m = masterOf(*this))                                                                        \
            m->field = on;                                                                                             \
    }

OV_MASTER_BOOL(bold, set_bold, bold)
OV_MASTER_BOOL(italic, set_italic, italic)
OV_MASTER_BOOL(monospaced, set_monospaced, monospaced)
#undef OV_MASTER_BOOL

#define OV_MASTER_LOCK(setter, field)                                                                                  \
    void ovPackage::setter(bool on) const                                                                              \
    {                                                                                                                  \
        if (PackageMaster* m = masterOf(*this))                                                                        \
            m->field = on;                                                                                             \
    }

OV_MASTER_LOCK(set_ascender_locked, ascenderLocked)
OV_MASTER_LOCK(set_descender_locked, descenderLocked)
OV_MASTER_LOCK(set_xHeight_locked, xHeightLocked)
OV_MASTER_LOCK(set_capsHeight_locked, capsHeightLocked)
OV_MASTER_LOCK(set_measurement_locked, measurementLocked)
#undef OV_MASTER_LOCK

#define OV_MASTER_DOUBLE(getter, field)                                                                                \
    double ovPackage::getter() const                                                                                   \
    {                                                                                                                  \
        PackageMaster* m = masterOf(*this);                                                                            \
        return m ? m->field : 0;                                                                                       \
    }

OV_MASTER_DOUBLE(xHeight_value, xHeight)
OV_MASTER_DOUBLE(capsHeight_value, capsHeight)
OV_MASTER_DOUBLE(italicAngle_value, italicAngle)
OV_MASTER_DOUBLE(underlinePosition_value, underlinePosition)
OV_MASTER_DOUBLE(underlineThickness_value, underlineThickness)
OV_MASTER_DOUBLE(caretOffset_value, caretOffset)
OV_MASTER_DOUBLE(curveTension_value, curveTension)
OV_MASTER_DOUBLE(cornerTension_value, cornerTension)
#undef OV_MASTER_DOUBLE

#define OV_MASTER_SETTER(setter, field)                                                                                \
    double ovPackage::setter(double v) const                                                                           \
    {                                                                                                                  \
        if (PackageMaster* m = masterOf(*this))                                                                        \
            m->field = v;                                                                                              \
        return v;                                                                                                      \
    }

OV_MASTER_SETTER(set_weight_value, weight)
OV_MASTER_SETTER(set_width_value, width)
OV_MASTER_SETTER(set_italicAngle_value, italicAngle)
OV_MASTER_SETTER(set_lineGap_value, lineGap)
OV_MASTER_SETTER(set_safeTop_value, safeTop)
OV_MASTER_SETTER(set_safeBottom_value, safeBottom)
OV_MASTER_SETTER(set_underlinePosition_value, underlinePosition)
OV_MASTER_SETTER(set_underlineThickness_value, underlineThickness)
OV_MASTER_SETTER(set_caretOffset_value, caretOffset)
OV_MASTER_SETTER(set_curveTension_value, curveTension)
#undef OV_MASTER_SETTER

// The metric guidelines these setters may refresh come with the guideline model; the values are
// stored either way.
void ovPackage::set_ascender_value(double v, bool) const
{
    // Stores the number without reading or changing ascenderLocked; the lock flag is kept
    // separately through set_ascender_locked.
    if (PackageMaster* m = masterOf(*this))
        m->ascender = v;
}

void ovPackage::set_descender_value(double v, bool) const
{
    if (PackageMaster* m = masterOf(*this))
        m->descender = v;
}

void ovPackage::set_xHeight_value(double v, bool) const
{
    if (PackageMaster* m = masterOf(*this))
        m->xHeight = v;
}

void ovPackage::set_capsHeight_value(double v, bool) const
{
    if (PackageMaster* m = masterOf(*this))
        m->capsHeight = v;
}

void ovPackage::set_measurement_value(double v, bool) const
{
    // Writes to the current master only, although measurement_value can read the field from any
    // master by name.
    if (PackageMaster* m = masterOf(*this))
        m->measurement = v;
}

// The family name lives in the font data's style, not in a master, so switching masters does not
// change it.
QString ovPackage::tfn() const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return QString();
    ts::Style* style = styleOf(p);
    // Two kinds of empty are kept apart: a font without an implementation gives a null QString,
    // while one that merely lacks a style gives an empty but non-null string. Code that tests
    // isNull() sees the difference.
    return style ? fromStd(style->names.tfn) : QStringLiteral("");
}

void ovPackage::set_tfn(const QString& s) const
{
    // Without a style there is nowhere to keep the name, so the call has no effect and tfn() goes
    // on returning an empty string.
    if (ts::Style* style = styleOf(packageImplOf(*this)))
        style->names.tfn = toStd(s);
}

QString ovPackage::master() const
{
    PackageImpl* p = packageImplOf(*this);
    return p ? p->currentMaster().name : QString();
}

// Names come out in the order of the masters list. The entry named "#instance" is left out unless
// withInstance is true.
QStringList ovPackage::masterNames(bool withInstance) const
{
    QStringList out;
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return out;
    for (const PackageMaster& m : p->masters)
        if (withInstance || m.name != QLatin1String("#instance"))
            out << m.name;
    return out;
}

bool ovPackage::setCurrentMaster(const QString& name) const
{
    PackageImpl* p = packageImplOf(*this);
    // The name is checked before anything is written, so a failed call leaves the previous master
    // current.
    if (!p || !p->findMaster(name))
        return false;
    p->currentMasterName = name;
    // The cached pointer belongs to the previous name and must be dropped together with it;
    // otherwise the cache and currentMasterName could refer to different masters.
    p->currentMasterCache = nullptr;
    return true;
}

int ovPackage::versionMajor() const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return 0;
    ts::Style* style = styleOf(p);
    // The fallback depends on what is absent: 0 without an implementation, 1 when there is an
    // implementation but no style.
    return style ? style->names.versionMajor : 1;
}

void ovPackage::set_versionMajor(int v) const
{
    if (ts::Style* style = styleOf(packageImplOf(*this)))
        style->names.versionMajor = v;
}

int ovPackage::versionMinor() const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return 0;
    ts::Style* style = styleOf(p);
    // Uses the same fallbacks as versionMajor, so a font with no style reports major 1 and minor
    // 1.
    return style ? style->names.versionMinor : 1;
}

void ovPackage::set_versionMinor(int v) const
{
    if (ts::Style* style = styleOf(packageImplOf(*this)))
        style->names.versionMinor = v;
}

// Packs the current master's flags into bits: italic is bit 0 and bold is bit 1. Plain gives 0,
// italic 1, bold 2 and bold italic 3.
int ovPackage::styleCode() const { return (italic() ? 1 : 0) | (bold() ? 2 : 0); }

int ovPackage::mark() const
{
    PackageMaster* m = masterOf(*this);
    return m ? m->mark : 0;
}

void ovPackage::set_mark(int v) const
{
    if (PackageMaster* m = masterOf(*this))
        m->mark = v;
}

int ovPackage::color_flag() const
{
    PackageImpl* p = packageImplOf(*this);
    // The flag is held on the package, so one value serves all masters, unlike mark(), which is
    // read from the current master.
    return p ? p->colorFlag : 0;
}

void ovPackage::set_color_flag(int f) const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->colorFlag = f;
}

int ovPackage::interpolationFlags() const
{
    PackageImpl* p = packageImplOf(*this);
    return p ? p->interpolationFlags : 0;
}

bool ovPackage::set_interpolationFlags(int flags) const
{
    // Glyphs keep no interpolated instances yet, so there is no cache to drop.
    PackageImpl* p = packageImplOf(*this);
    // The result tells whether the stored flags changed. Setting the value already held returns
    // false, just as a font without an implementation does.
    if (!p || p->interpolationFlags == flags)
        return false;
    p->interpolationFlags = flags;
    return true;
}

bool ovPackage::processLoops() const
{
    PackageMaster* m = masterOf(*this);
    // A key that was never inserted yields an invalid QVariant, which converts to false, so the
    // option is off until it is set.
    return m && m->otherData.value(QStringLiteral("ProcessLoops")).toBool();
}

void ovPackage::setProcessLoops(bool on) const
{
    if (PackageMaster* m = masterOf(*this))
        m->otherData.insert(QStringLiteral("ProcessLoops"), on);
}

int ovPackage::roundCoordinates_value() const
{
    PackageImpl* p = packageImplOf(*this);
    return p ? p->roundCoordinates : 0;
}

// The stored setting is a number, not a plain switch: 1 is on and 2 is explicitly off. Anything
// other than 1 reads as off here; roundCoordinates_value() gives the raw number for callers that
// need to tell the cases apart.
bool ovPackage::roundCoordinates() const { return roundCoordinates_value() == 1; }

bool ovPackage::setRoundCoordinates(bool on) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return false;
    // Records whether an explicit choice, on or off, was already stored, not whether rounding was
    // on. Going from 2 to on therefore returns true, while the first call on a font holding 0
    // returns false. It must be read before the next line overwrites the field.
    const bool wasSet = p->roundCoordinates == 1 || p->roundCoordinates == 2;
    p->roundCoordinates = on ? 1 : 2;
    return wasSet;
}

// These three answer 0 rather than make a master for a font that has none.
double ovPackage::ascender_value() const
{
    PackageImpl* p = packageImplOf(*this);
    // The masters list is tested before currentMaster() is called, since that call is what could
    // add a master to an empty font.
    return p && !p->masters.isEmpty() ? p->currentMaster().ascender : 0;
}

double ovPackage::descender_value() const
{
    PackageImpl* p = packageImplOf(*this);
    return p && !p->masters.isEmpty() ? p->currentMaster().descender : 0;
}

double ovPackage::lineGap_value() const
{
    PackageImpl* p = packageImplOf(*this);
    return p && !p->masters.isEmpty() ? p->currentMaster().lineGap : 0;
}

double ovPackage::weight_value(const QString& name) const
{
    // An unknown name gives the current master's weight, not 0; width_value and inktrapLen_value
    // resolve names the same way.
    PackageMaster* m = namedOrCurrent(*this, name);
    return m ? m->weight : 0;
}

double ovPackage::width_value(const QString& name) const
{
    PackageMaster* m = namedOrCurrent(*this, name);
    return m ? m->width : 0;
}

double ovPackage::inktrapLen_value(const QString& name) const
{
    PackageMaster* m = namedOrCurrent(*this, name);
    return m ? m->inktrapLen : 0;
}

double ovPackage::measurement_value(const QString& name) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return 0;
    if (name.isEmpty())
        return p->currentMaster().measurement;
    // Unlike weight_value, a name that matches no master gives 0 here and does not fall back to
    // the current master. Only an empty name means the current one.
    PackageMaster* m = p->findMaster(name);
    return m ? m->measurement : 0;
}

double ovPackage::upm() const
{
    PackageImpl* p = packageImplOf(*this);
    ts::Style* style = styleOf(p);
    // Answers 1000 whenever there is no style, even for a font without an implementation, so
    // callers that divide by it do not get 0 from a missing style.
    return style ? style->metrics.upm : 1000;
}

QString ovPackage::elidedName() const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return QString();
    // The default is applied on reading and is not stored, so after set_elidedName with an empty
    // string this returns "Regular".
    return p->elidedName.isEmpty() ? QStringLiteral("Regular") : p->elidedName;
}

void ovPackage::set_elidedName(const QString& s) const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->elidedName = s;
}

namespace {
// Margin added beyond the ascender and descender when no safe bound is stored. A nonzero line gap
// is used as it is; otherwise it is a quarter of the units per em, so 1000 units give 250, which
// is also the answer without a style.
double safeMargin(const ovPackage& font, const PackageMaster& m)
{
    if (m.lineGap != 0)
        return m.lineGap;
    PackageImpl* p = packageImplOf(font);
    ts::Style* style = styleOf(p);
    return style ? style->metrics.upm / 4 : 250;
}
} // namespace

double ovPackage::safeTop_value() const
{
    PackageMaster* m = masterOf(*this);
    if (!m)
        return 0;
    // A stored bound wins, and 0 stands for not set, so setting 0 brings back the derived value.
    // With ascender 800, line gap 0 and 1000 units per em, the result is 800 + 250 = 1050.
    return m->safeTop != 0 ? m->safeTop : m->ascender + safeMargin(*this, *m);
}

double ovPackage::safeBottom_value() const
{
    PackageMaster* m = masterOf(*this);
    if (!m)
        return 0;
    if (m->safeBottom != 0)
        return m->safeBottom;
    // The bound is a distance below the baseline, so a negative descender increases it: descender
    // -200 with margin 250 gives 450. A descender above the margin, such as 300, would give -50
    // and is raised to 0.
    const double v = safeMargin(*this, *m) - m->descender;
    return v > 0 ? v : 0;
}

std::vector<unsigned int> ovPackage::panose() const
{
    PackageMaster* m = masterOf(*this);
    return m ? m->panose : std::vector<unsigned int>();
}

void ovPackage::set_panose(const std::vector<unsigned int>& v) const
{
    // The vector is stored at whatever length it has; only the text forms below deal with the
    // count of ten.
    if (PackageMaster* m = masterOf(*this))
        m->panose = v;
}

QString ovPackage::panose_string() const
{
    PackageMaster* m = masterOf(*this);
    return m ? panose_encode(m->panose) : QString();
}

void ovPackage::set_panose_string(const QString& s) const
{
    // The old numbers are replaced as a whole. Text with fewer than ten numbers sets the remaining
    // places to 0 and does not keep their earlier values.
    if (PackageMaster* m = masterOf(*this))
        m->panose = panose_decode(s);
}

std::vector<unsigned int> ovPackage::panose_decode(const QString& text)
{
    // Starts from ten zeros, so the result has exactly ten entries whatever the text holds, and
    // empty text gives all zeros.
    std::vector<unsigned int> out(10, 0);
    static const QRegularExpression split(QStringLiteral(",|;|\\s+"));
    // Commas, semicolons and runs of white space all separate. Skipping empty parts makes a comma
    // followed by a space count as one separator, so "2, 11" gives two parts, not three.
    const QStringList parts = text.split(split, Qt::SkipEmptyParts);
    for (int k = 0; k < parts.size() && k < 10; ++k) {
        bool ok = false;
        const unsigned int v = parts[k].toUInt(&ok, 10);
        // A part that is not an unsigned decimal number leaves 0 but still takes up its place: "2
        // x 6" decodes to 2, 0, 6 and then zeros. Later numbers do not shift forward.
        if (ok)
            out[size_t(k)] = v;
    }
    return out;
}

QString ovPackage::panose_encode(const std::vector<unsigned int>& values)
{
    QStringList parts;
    for (unsigned int v : values)
        parts << QString::number(v);
    // Pads short input with zeros up to ten numbers, so 2, 11 becomes "2 11 0 0 0 0 0 0 0 0".
    // Longer input is written in full, though panose_decode would read back only its first ten.
    while (parts.size() < 10)
        parts << QStringLiteral("0");
    return parts.join(QLatin1Char(' '));
}

QString ovPackage::title_name(bool withMaster) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return QString();
    const int count = p->mastersCount(false);
    const QString family = tfn();
    // With two or more masters counted, the title is built on the family name, for example
    // "Sample: Bold" when withMaster is true and "Sample" otherwise. Below two, withMaster has no
    // influence.
    if (count >= 2)
        return withMaster ? family + QStringLiteral(": ") + p->currentMaster().name : family;
    const PackageMaster& m = p->currentMaster();
    // For a single master its own ffn takes precedence; the family name and tsn are combined only
    // when that is empty.
    if (!m.ffn.isEmpty())
        return m.ffn;
    return family + m.tsn;
}

bool ovPackage::has_measure(int id) const
{
    PackageMaster* m = masterOf(*this);
    return m && m->measures.contains(id);
}

double ovPackage::measure(int id) const
{
    PackageMaster* m = masterOf(*this);
    // A missing id reads as 0, the same as a stored 0; has_measure tells them apart.
    return m ? m->measures.value(id, 0) : 0;
}

double ovPackage::set_measure(int id, double value) const
{
    if (PackageMaster* m = masterOf(*this))
        m->measures.insert(id, value);
    // The value is handed back even when there was no master to store it in, so the result does
    // not confirm the write.
    return value;
}

void ovPackage::remove_measure(int id) const
{
    if (PackageMaster* m = masterOf(*this))
        m->measures.remove(id);
}

bool ovPackage::is_red(double y, bool skip) const
{
    if (skip)
        return false;
    PackageMaster* m = masterOf(*this);
    if (!m)
        return false;
    const QMap<int, double>& M = m->measures;
    // Measures 17 and 18 are compared negated: with measure 17 at 12, y = -12 matches. A missing
    // one counts as 0 and so just repeats the test for y = 0.
    if (sameValue(y, 0) || sameValue(y, -M.value(17, 0)) || sameValue(y, -M.value(18, 0)))
        return true;
    for (int id : {26, 27})
        if (M.contains(id) && sameValue(y, M.value(id)))
            return true;
    // A line given by a first measure plus (or minus) a second one, missing as 0.
    auto check = [&](int a, int b) {
        // The first measure must exist, otherwise the line does not exist either and nothing can
        // match. Only the second may be missing.
        if (!M.contains(a))
            return false;
        // The sign of b carries the operation and its absolute value is the id: positive adds that
        // measure, negative subtracts it, and 0 uses the first measure alone.
        const double x = M.value(a) + (b > 0 ? M.value(b, 0) : b < 0 ? -M.value(-b, 0) : 0);
        return sameValue(x, y);
    };
    // With measure 28 at 700 and 17 at 12, both 700 and 712 match. The last test subtracts:
    // measure 27 at 500 and 18 at 10 match 490, while 500 itself was already caught by the loop
    // above.
    return check(28, 0) || check(28, 17) || check(29, 0) || check(29, 18) || check(27, -18);
}

QMap<QString, QVariant>* ovPackage::getPackageLib() const
{
    PackageImpl* p = packageImplOf(*this);
    // Returns the package's live map, so edits through the pointer change the font directly. The
    // package keeps ownership, and the pointer must not be used after the package is gone.
    return p ? &p->lib : nullptr;
}

QMap<QString, QVariant>* ovPackage::getMasterLib(const QString& name) const
{
    PackageMaster* m = namedOrCurrent(*this, name);
    // An unknown name leads to the current master's map, so edits made under such a name land
    // there.
    return m ? &m->lib : nullptr;
}

QString ovPackage::fileName() const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return QString();
    // An empty name is worked out on the first request and then stored, so later changes to the
    // source path or ffn do not alter it. Setting an empty name makes the next call work it out
    // again.
    if (p->fileName.isEmpty()) {
        ts::Style* style = styleOf(p);
        QString text = style ? fromStd(style->source.path) : QString();
        // The sources are tried in order: the path the font data came from, then the style's ffn,
        // then a fixed placeholder. The base name is therefore never taken from empty text.
        if (text.isEmpty() && style)
            text = fromStd(style->names.ffn);
        if (text.isEmpty())
            text = QStringLiteral("__noname__");
        // Drops the directory and only the last suffix before adding the new one, so
        // "fonts/My.Sample.otf" becomes "My.Sample.xfo".
        p->fileName = QFileInfo(text).completeBaseName() + QStringLiteral(".xfo");
    }
    return p->fileName;
}

void ovPackage::setFileName(const QString& name) const
{
    // The name is kept exactly as given: unlike the derived name, no directory is removed and no
    // suffix is added.
    if (PackageImpl* p = packageImplOf(*this))
        p->fileName = name;
}
