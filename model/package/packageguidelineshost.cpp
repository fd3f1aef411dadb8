// The font as a guideline host: whatever master is current holds the guidelines it is given.
#include "model/shapes/ovguideline.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

namespace {

class FontGuidelinesHost : public GuidelinesHostIntf {
public:
    // The adapter lives inside the font, so the font outlives it.
    explicit FontGuidelinesHost(PackageImpl* font) : font(font) {}
    void appendGuidelines(const QList<ovObject>& list) override
    {
        for (const ovObject& g : list)
            appendGuideline(g);
    }
    void appendGuideline(const ovObject& g) override { font->appendGuideline(ovGuideLine(g)); }
    void removeGuideline(const ovObject& g) override { font->removeGuideline(ovGuideLine(g)); }
    bool hasGuidelineName(const QString& name) const override { return font->hasGuidelineName(name); }

    PackageImpl* font;
};

} // namespace

GuidelinesHostIntf* ovPackage::guidelinesHost() const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || p->isReleased())
        return nullptr;
    if (!p->guidelinesHostAdapter)
        p->guidelinesHostAdapter = std::make_shared<FontGuidelinesHost>(p);
    return p->guidelinesHostAdapter.get();
}
