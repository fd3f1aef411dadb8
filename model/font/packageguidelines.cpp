// The font's guidelines: each master keeps its own, the six metric lines among them following the
// master's vertical metrics and their locks.
#include "model/font/ovglyphguideline.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include <cmath>

namespace {

// A kind without a case of its own gives position 0 and is unlocked.
double metricValue(const PackageMaster& m, int kind, bool& locked)
{
    switch (kind) {
    case GlyphGuidelineImpl::Ascender: locked = m.ascenderLocked; return m.ascender;
    case GlyphGuidelineImpl::Descender: locked = m.descenderLocked; return m.descender;
    case GlyphGuidelineImpl::CapsHeight: locked = m.capsHeightLocked; return m.capsHeight;
    case GlyphGuidelineImpl::XHeight: locked = m.xHeightLocked; return m.xHeight;
    case GlyphGuidelineImpl::Measurement: locked = m.measurementLocked; return m.measurement;
    default: locked = false; return 0;
    }
}

// The tolerance is relative: at 700 units a difference up to 7e-10 counts as equal. Two zeros
// match, but zero and a tiny non-zero value do not.
bool samePosition(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b)); }

// Brings the master's line of this kind to the metric's value and lock state, or creates it if
// there is none. The first line with the code is the one used.
void updateGuideline(PackageMaster& m, int kind, PackageImpl* owner)
{
    bool locked = false;
    const double value = metricValue(m, kind, locked);
    for (const ovObject& o : m.guidelines) {
        const ovGlyphGuideline line(o);
        if (line.guideLineCode() != kind)
            continue;
        // An up-to-date line is left untouched, so frequent refreshes do not unlock and move it
        // again.
        if (samePosition(line.centerPoint().y(), value) && line.isLocked() == locked)
            return;
        // A locked line refuses to move; the master's value moves it all the same.
        line.setLocked(false);
        // The horizontal position is kept; just the height follows the metric.
        line.setCenterPoint(QPointF(line.centerPoint().x(), value), true, false);
        line.setLocked(locked);
        return;
    }
    const ovPackage font{ovObject(owner)};
    ovGlyphGuideline line(QPointF(0, value), font, kind);
    line.setLocked(locked);
    line.setOwner(ovObject(owner));
    // Its first history state is where it was made, so that the first move can be undone.
    if (HistObjectImpl* h = HistObjectImpl::cast(line))
        h->checkInitHistoryState(0);
    // Prepending changes the list, which is fine here because the search loop above has ended.
    // Lines created in one pass end up in reverse order of their kinds.
    m.guidelines.prepend(line);
}

} // namespace

// Covers every master, not just the current one. The loop relies on the metric kinds being
// consecutive from Ascender to Measurement; a new kind needs a place in that range and a case in
// metricValue.
void PackageImpl::_update_guidelines()
{
    for (PackageMaster& m : masters)
        for (int kind = GlyphGuidelineImpl::Ascender; kind <= GlyphGuidelineImpl::Measurement; ++kind)
            updateGuideline(m, kind, this);
}

// Returns a list by value after a refresh, so adding to or removing from it does not alter the
// font; guidelines() gives access to the master's own list.
QList<ovObject> ovPackage::allGuidelines() const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || p->isReleased())
        return {};
    // The font's lines are those of its current master, as its guideline host shows them.
    PackageMaster& m = p->currentMaster();
    p->_update_guidelines();
    return m.guidelines;
}

// The reference leads to the current master's own list, so changes through it change the font.
// Without refresh the metric lines may lag behind the metrics.
QList<ovObject>& ovPackage::guidelines(bool refresh) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || p->isReleased()) {
        static QList<ovObject> none;
        // The placeholder list is shared by all calls, so it is emptied each time in case an
        // earlier caller added to it.
        none.clear();
        return none;
    }
    PackageMaster& m = p->currentMaster();
    if (refresh)
        p->_update_guidelines();
    return m.guidelines;
}

// Data flows from the metrics to the guidelines here: the lines are moved and the metric values
// stay as they are.
void ovPackage::updateFontMetrics() const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->_update_guidelines();
}

// Replaces both zone lists of the current master and reports the change. The overload below hands
// the zones to the caller and leaves the master's lists alone.
void ovPackage::updateZonesFromGuidelines() const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || p->isReleased())
        return;
    PackageMaster& m = p->currentMaster();
    // The zones are collected in local lists, so the master's own are not overwritten until the
    // computation is finished.
    QList<ovZone> top, bottom;
    p->_update_zones_from_guidelines(m, top, bottom);
    m.fontZonesT = top;
    m.fontZonesB = bottom;
    p->changed();
}

void ovPackage::updateZonesFromGuidelines(QList<ovZone>& top, QList<ovZone>& bottom) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || p->isReleased())
        return;
    p->_update_zones_from_guidelines(p->currentMaster(), top, bottom);
}

// The reverse direction: the zones come from the caller, not from the master's stored lists, and
// go to the current master's guidelines.
void ovPackage::convertZonesToGuidelines(const QList<ovZone>& top, const QList<ovZone>& bottom) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || p->isReleased())
        return;
    p->_convert_zones_to_guidelines(p->currentMaster(), top, bottom);
}
