// What a font answers by name (a master's metric guidelines and variables, as expressions use
// them) and the walk of a visitor through a master's guidelines, mask and glyph layers.
#include "model/glyph/ovglyph.h"
#include "model/shapes/ovguideline.h"
#include "model/shapes/ovpinpoint.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"

namespace {

// Splits "Bold:.:name" into the master "Bold" and the object "name".
const char* const kMasterSeparator = ":.:";
constexpr unsigned int kSnapKindMask = 0x7000;
constexpr int kPinPointType = 27;
constexpr int kGuidelineType = 51;
constexpr int kDoublePropertyType = 210;

// The type is tested before the object is wrapped as a guideline. The mask then compares the kind
// bits as a whole: 0x2001 gives 0x2000 and passes, while 0x6000 has both accepted bits set and
// equals neither value, so it fails.
bool isMetricGuideline(const ovObject& o)
{
    if (o.type() != kGuidelineType)
        return false;
    const unsigned int kind = ovGuideLine(o).snapFlags() & kSnapKindMask;
    return kind == 0x2000 || kind == 0x4000;
}

} // namespace

bool PackageImpl::getProperty(const char* name, ovObject& value) const
{
    const QString full = QString::fromUtf8(name);
    const int at = full.indexOf(QLatin1String(kMasterSeparator));
    const PackageMaster* master = nullptr;
    QString objectName = full;
    // A separator at the very start names no master, so the whole text is then looked up in the
    // current one.
    if (at > 0) {
        const QString masterName = full.left(at);
        objectName = full.mid(at + int(qstrlen(kMasterSeparator)));
        for (const PackageMaster& m : masters)
            if (m.name == masterName) {
                master = &m;
                break;
            }
        // An unknown master ends the lookup; falling back to the current master would answer with
        // another master's value.
        if (!master)
            return false;
    } else {
        master = &const_cast<PackageImpl*>(this)->currentMaster();
    }
    // Guidelines come before variables, so a metric guideline hides a variable of the same name.
    for (const ovObject& g : master->guidelines)
        if (isMetricGuideline(g) && g.name() == objectName) {
            value = g;
            return true;
        }
    for (const ovObject& v : master->variables)
        if (v.isLive() && v.name() == objectName) {
            value = v;
            return true;
        }
    // The base class gets the full name, master prefix included, not the shortened objectName.
    return HistObjectImpl::getProperty(name, value);
}

bool PackageImpl::getProperty(const char* name, QPointF& value) const
{
    // The object lookup does the name work, so a master prefix is understood here as well. An
    // object of another type is not an answer, and the base class is asked for a point under the
    // same name.
    ovObject o;
    if (getProperty(name, o)) {
        if (o.type() == kPinPointType) {
            value = ovPinPoint(o).point();
            return true;
        }
        if (o.type() == kGuidelineType) {
            value = ovGuideLine(o).centerPoint();
            return true;
        }
    }
    return HistObjectImpl::getProperty(name, value);
}

bool PackageImpl::getProperty(const char* name, double& value, double def) const
{
    ovObject o;
    // A double property keeps its number as its own "value".
    if (getProperty(name, o) && o.type() == kDoublePropertyType && o.getProperty("value", value, def))
        return true;
    return HistObjectImpl::getProperty(name, value, def);
}

// Appends to the list without clearing it. A metric guideline contributes its own properties, a
// variable is listed as itself; the isLive() test comes before impl() is used.
void PackageImpl::getProperties(QList<ovObject>& list)
{
    const PackageMaster& m = currentMaster();
    for (const ovObject& g : m.guidelines)
        if (isMetricGuideline(g) && g.isLive())
            g.impl()->getProperties(list);
    for (const ovObject& v : m.variables)
        list << v;
}

void PackageImpl::accept(Visitor* v) { acceptMaster(v, QString()); }

// An empty master name walks the guidelines and masks of all masters and leaves the current master
// alone. A given name limits the walk to that master, which is made current for the duration if it
// is not so already.
void PackageImpl::acceptMaster(Visitor* v, const QString& master)
{
    if (!v)
        return;
    QString remembered;
    const bool switched = !master.isEmpty() && master != currentMasterName;
    if (switched) {
        // The name has to be saved before setKeyLayer, since it is what the switch back at the end
        // uses.
        remembered = currentMasterName;
        setKeyLayer(master, false);
    }
    // The visitor may change the lists: walk copies, by position.
    for (int i = 0; i < masters.size(); ++i) {
        if (!master.isEmpty() && masters[i].name != master)
            continue;
        const QList<ovObject> guidelines = masters[i].guidelines;
        const ovLayer mask = masters[i].mask;
        for (ovObject g : guidelines) {
            v->visit(&g);
            if (v->stop)
                return;
        }
        if (mask.isLive())
            mask.accept(v);
    }
    if (package && package->font) {
        // The list is copied so that the loop does not depend on the font's own list while the
        // visitor runs.
        const ts::Font::GlyphList glyphs = package->font->glyphs;
        for (ts::Glyph* tg : glyphs) {
            // Glyphs that have no instance yet are passed over, so a visitor does not see the
            // font's full glyph set.
            if (!tg || !ovGlyph::hasInstance(tg))
                continue;
            ovGlyph g(tg, package);
            if (!g.isValid())
                continue;
            // Completion comes before the glyph is walked, so that the visitor meets the completed
            // glyph.
            if (completeOnVisit)
                if (GlyphImpl* gi = g.d())
                    gi->ensureComplete(false);
            g.acceptMaster(v, master);
            if (v->stop)
                return;
        }
    }
    // A stopped walk returns above without switching back, so a visitor that stops knows which
    // master it saw last.
    if (switched)
        setKeyLayer(remembered, false);
}
