/*
 * Ties horizontal guidelines to the vertical metrics of a font's master through a kind number. The
 * kind selects the name and snap flags when a line is built, and later the metric and lock that
 * applyChanges writes to. The handle class finds its implementation by a cast and does nothing
 * when the guideline is of another type.
 */
#include "model/font/ovglyphguideline.h"

#include "model/object/ovnotices.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Package.h"

namespace {

// Records are found at kind - 1, so their order must follow the Kind enum. The metric code inside
// the flags is a different number: CapsHeight is kind 4, reads record 3 and carries code 5.
struct KindRecord {
    const char* name;
    unsigned int flags;
};

// Bits 12 to 14 say horizontal, bits 16 to 19 carry the metric code (caps height 5, x-height 4).
const KindRecord kKinds[] = {{"ascender", 0x12040},    {"descender", 0x22040}, {"baseline", 0x32040},
                             {"caps_height", 0x52040}, {"x_height", 0x42040},  {"m", 0x62040}};

// Null for Baseline and unknown kinds, which have no stored metric; lock is then left unset. The
// pointers lead into the master itself, so writing through them changes it.
double* metricOf(PackageMaster& m, int kind, bool** lock)
{
    switch (kind) {
    case GlyphGuidelineImpl::Ascender: *lock = &m.ascenderLocked; return &m.ascender;
    case GlyphGuidelineImpl::Descender: *lock = &m.descenderLocked; return &m.descender;
    case GlyphGuidelineImpl::CapsHeight: *lock = &m.capsHeightLocked; return &m.capsHeight;
    case GlyphGuidelineImpl::XHeight: *lock = &m.xHeightLocked; return &m.xHeight;
    case GlyphGuidelineImpl::Measurement: *lock = &m.measurementLocked; return &m.measurement;
    default: return nullptr;
    }
}

} // namespace

GlyphGuidelineImpl::GlyphGuidelineImpl(const QPointF& position, SnapObjectsStyle style, const ovPackage& f, int k)
    : font(f), kind(k)
{
    this->style = style;
    centerNode = ovNode(position, ovNode::On);
    // The second node only gives the direction: a line at (0, 700) gets (1, 700), which makes it
    // horizontal.
    vectorNode = ovNode(position + QPointF(1, 0), ovNode::On);
    if (kind >= 1 && kind <= 6) {
        snapFlags = kindFlags(kind);
        if (kind == Measurement)
            this->style = gsCustomFontGuideline;
        setName(kindName(kind));
    } else {
        setName(QString());
    }
}

GlyphGuidelineImpl::~GlyphGuidelineImpl() = default;

void GlyphGuidelineImpl::release()
{
    // Cut first: a released line that is still referenced must not reach a closed font.
    font = ovPackage();
    GuideLineImpl::release();
}

QString GlyphGuidelineImpl::kindName(int kind)
{
    return kind >= 1 && kind <= 6 ? QLatin1String(kKinds[kind - 1].name) : QString();
}

unsigned int GlyphGuidelineImpl::kindFlags(int kind) { return kind >= 1 && kind <= 6 ? kKinds[kind - 1].flags : 0; }

void GlyphGuidelineImpl::applyChanges()
{
    PackageImpl* p = packageImplOf(font);
    if (!p)
        return;
    PackageMaster& m = p->currentMaster();
    bool* lock = nullptr;
    double* metric = metricOf(m, kind, &lock);
    if (!metric)
        return;
    // Kept for the exact comparison below. Moving a line from 700 to 710 sends the notice, while
    // changing only its lock still calls font.changed() but sends none.
    const double before = *metric;
    *metric = centerNode.isLive() ? centerNode.point().y() : 0;
    *lock = locked;
    font.changed();
    if (*metric != before && ovNotices::hasInstance())
        ovNotices::instance()->noticePackageUpdated(p->package ? p->package->id : 0, false);
}

ovGlyphGuideline::ovGlyphGuideline(const QPointF& position, const ovPackage& font, int kind)
    : ovGuideLine(ovObject(new GlyphGuidelineImpl(position, static_cast<SnapObjectsStyle>(gsBasicFontGuideline),
                                                  ovPackage(), kind)))
{
    // The line is built with an empty package and given the font afterwards, so the link can be
    // marked weak on the stored member itself.
    if (GlyphGuidelineImpl* g = glyphImpl()) {
        g->font = font;
        g->font.setWeakRef(true);
    }
}

GlyphGuidelineImpl* ovGlyphGuideline::glyphImpl() const
{
    // The cast also gives null for a null pointer, so an empty handle and a plain guideline are
    // treated alike.
    GuideLineImpl* g = d();
    return dynamic_cast<GlyphGuidelineImpl*>(g);
}

int ovGlyphGuideline::guideLineCode() const
{
    GlyphGuidelineImpl* g = glyphImpl();
    return g ? g->kind : 0;
}

void ovGlyphGuideline::applyChanges() const
{
    if (GlyphGuidelineImpl* g = glyphImpl())
        g->applyChanges();
}
