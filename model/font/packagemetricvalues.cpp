// The 28 vertical and typographic values of a master by index: thirteen master fields and fifteen
// named other values with computed defaults, as instances, previews and guidelines read and copy them.
#include "model/font/ovglyphguideline.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <cmath>

namespace {

// Position is meaning here: entry 0 belongs to index 14 and the last to index 28. The order must
// agree with the cases in getDefaultValue, and the names are the keys under which values are
// stored in otherData.
const char* const kOtherNames[] = {"subscript_x_size",     "subscript_y_size",     "subscript_x_offset",
                                   "subscript_y_offset",   "superscript_x_size",   "superscript_y_size",
                                   "superscript_x_offset", "superscript_y_offset", "strikeout_size",
                                   "strikeout_position",   "hhea_line_gap",        "hhea_ascender",
                                   "hhea_descender",       "OpticalLeft",          "OpticalRight"};

double roundAway(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

// The master field of an index 1 to 13, or null.
double* fieldOf(PackageMaster& m, int index)
{
    // Returns a pointer into the master itself, so getMetricsValue reads and setMetricsValue
    // writes through the same table. Null tells the setter that the value belongs in otherData.
    switch (index) {
    case 1: return &m.ascender;
    case 2: return &m.descender;
    case 3: return &m.lineGap;
    case 4: return &m.xHeight;
    case 5: return &m.capsHeight;
    case 6: return &m.measurement;
    case 7: return &m.weight;
    case 8: return &m.width;
    case 9: return &m.underlinePosition;
    case 10: return &m.underlineThickness;
    case 11: return &m.curveTension;
    case 12: return &m.italicAngle;
    case 13: return &m.caretOffset;
    default: return nullptr;
    }
}

// The master's metric guideline of the kind follows the value and its lock.
void refreshGuideline(PackageMaster& m, int kind, double value, bool locked)
{
    for (const ovObject& o : m.guidelines) {
        ovGlyphGuideline g(o);
        // Besides the kind, at least one of bits 16 to 19 of the snap flags must be set, or the
        // line is left alone.
        if (g.guideLineCode() != kind || ((g.snapFlags() >> 16) & 0xF) == 0)
            continue;
        // A locked line refuses to move; the master's value moves it all the same.
        g.setLocked(false);
        // Only the height follows the value; the line keeps its x.
        g.setCenterPoint(QPointF(g.centerPoint().x(), value), true, false);
        g.setLocked(locked);
    }
}

} // namespace

QString ovPackage::getOtherName(int index)
{
    // An index outside 14 to 28 gives an empty name, which the map lookup below refuses.
    if (index < 14 || index > 28)
        return QString();
    return QLatin1String(kOtherNames[index - 14]);
}

bool ovPackage::getOtherValue(double& out, const QString& name, const QMap<QString, QVariant>& first,
                              const QMap<QString, QVariant>& second)
{
    if (name.isEmpty())
        return false;
    auto it = first.constFind(name);
    if (it == first.cend()) {
        it = second.constFind(name);
        if (it == second.cend())
            return false;
    }
    const QVariant& v = *it;
    if (!v.isValid() || !v.canConvert<double>())
        return false;
    bool ok = false;
    out = v.toDouble(&ok);
    return ok;
}

// Looks in the current master, then in the default master, then computes a default.
bool ovPackage::getOtherValue(double& out, int index) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return getDefaultValue(out, index);
    PackageMaster& current = p->currentMaster();
    QMap<QString, QVariant> fallback;
    if (current.name == p->defaultMasterName) {
        fallback = current.otherData;
    } else {
        // The name is copied before the switch because it is needed to return to the same master.
        // The fallback map is a copy too, so it outlasts the switch back.
        const QString previous = current.name;
        p->setKeyLayer(p->defaultMasterName, false);
        fallback = p->currentMaster().otherData;
        p->setKeyLayer(previous, false);
    }
    // The current master is fetched afresh instead of through the reference taken before the two
    // switches.
    if (getOtherValue(out, getOtherName(index), p->currentMaster().otherData, fallback))
        return true;
    return getDefaultValue(out, index);
}

// Fails only for an index outside 14 to 28. Without a package the scale is 1 and the slant 0, so
// the sizes still come out, while values taken from a master become 0.
bool ovPackage::getDefaultValue(double& out, int index) const
{
    if (index < 14 || index > 28)
        return false;
    PackageImpl* p = packageImplOf(*this);
    double s = 1;
    double t = 0;
    PackageMaster* m = nullptr;
    if (p) {
        // The constants below are written for 1000 units per em; at 2000 the scale is 2 and 650
        // becomes 1300.
        s = (p->package && p->package->style ? p->package->style->metrics.upm : 1000) / 1000;
        m = &p->currentMaster();
        t = std::tan(m->italicAngle * M_PI / 180);
    }
    // The line gap and hhea values copy the master's own, without making a master for the answer.
    const PackageMaster* existing = p && !p->masters.isEmpty() ? m : nullptr;
    switch (index) {
    case 14:
    case 18: out = roundAway(650 * s); break;
    case 15:
    case 19: out = roundAway(600 * s); break;
    // The x offsets follow the slant at the height of the matching y offset. At 1000 units and an
    // angle of -12 the tangent is about -0.213, giving 16 here and -74 for index 20.
    case 16: out = roundAway(-75 * s * t); break;
    case 17: out = roundAway(75 * s); break;
    case 20: out = roundAway(350 * s * t); break;
    case 21: out = roundAway(350 * s); break;
    case 22: out = m ? m->underlineThickness : 0; break;
    // An x-height of 500 gives 300, left unrounded; without a positive x-height the scaled
    // constant is used.
    case 23: out = m && m->xHeight > 0 ? m->xHeight * 0.6 : roundAway(220 * s); break;
    case 24: out = existing ? existing->lineGap : 0; break;
    case 25: out = existing ? existing->ascender : 0; break;
    case 26: out = existing ? existing->descender : 0; break;
    default: out = 0; break;
    }
    return true;
}

double ovPackage::getMetricsValue(int index) const
{
    PackageImpl* p = packageImplOf(*this);
    if (index >= 1 && index <= 13) {
        // The first three values answer 0 while there are no masters, before currentMaster is
        // called.
        if (!p || (index <= 3 && p->masters.isEmpty()))
            return 0;
        // The range test above guarantees a field, so the pointer is not null.
        return *fieldOf(p->currentMaster(), index);
    }
    if (index >= 14 && index <= 28) {
        double v = 0;
        return getOtherValue(v, index) ? v : 0;
    }
    return 0;
}

void ovPackage::setMetricsValue(double value, int index) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || index < 1 || index > 28)
        return;
    PackageMaster& m = p->currentMaster();
    // Indexes 1 to 13 end in this branch. Five of them also move their guidelines, which are
    // handed the master's lock so that it is restored after the move.
    if (double* field = fieldOf(m, index)) {
        *field = value;
        switch (index) {
        case 1: refreshGuideline(m, GlyphGuidelineImpl::Ascender, value, m.ascenderLocked); break;
        case 2: refreshGuideline(m, GlyphGuidelineImpl::Descender, value, m.descenderLocked); break;
        case 4: refreshGuideline(m, GlyphGuidelineImpl::XHeight, value, m.xHeightLocked); break;
        case 5: refreshGuideline(m, GlyphGuidelineImpl::CapsHeight, value, m.capsHeightLocked); break;
        case 6: refreshGuideline(m, GlyphGuidelineImpl::Measurement, value, m.measurementLocked); break;
        default: break;
        }
        return;
    }
    // Stored under the name that getOtherValue looks up first, so a set value replaces the
    // computed default from then on.
    m.otherData.insert(getOtherName(index), QVariant(value));
}
