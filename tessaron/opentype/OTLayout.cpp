// The layout container: the layout features made on first use, copied with the layout, and the
// parent font's kerning seen from the layout.
#include "tessaron/opentype/OTLayout.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/variation/layout_kerning.h"

namespace otl {

// The features are copied in the body because they are constructed with the parent font set in the
// initializer list.
OTLayout::OTLayout(const OTLayout& other)
    : metricsClasses(other.metricsClasses), value(other.value), parentFont_(other.parentFont_)
{
    if (other.fea_)
        copyLayoutFea(*other.fea_);
}

// Unlike the copy constructor, assignment keeps this layout's own parent font and style.
OTLayout& OTLayout::operator=(const OTLayout& other)
{
    if (this != &other)
        copyLayout(other);
    return *this;
}

void OTLayout::setParentFont(ts::Font* font)
{
    parentFont_ = font;
    if (fea_)
        fea_->setFont(font);
}

void OTLayout::setParentStyle(ts::Style* style)
{
    // Layout features receive the style when they are constructed, so it belongs here before the
    // first getLayoutFea call.
    parentStyle_ = style;
}

LayoutFea* OTLayout::getLayoutFea()
{
    if (!fea_)
        fea_.reset(new LayoutFea(parentFont_, parentFont_, parentStyle_, parentStyle_, ""));
    return fea_.get();
}

LayoutFea* OTLayout::copyLayoutFea(const LayoutFea& fea)
{
    std::unique_ptr<LayoutFea> fresh(new LayoutFea(parentFont_, parentFont_, parentStyle_, parentStyle_, ""));
    *fresh = fea;
    // The old features are released only after the copy is complete, so `fea` may be this layout's
    // own and an exception leaves the old ones in place. Pointers obtained earlier from
    // getLayoutFea become invalid.
    fea_ = std::move(fresh);
    return fea_.get();
}

void OTLayout::setLayoutFea(const LayoutFea& fea)
{
    copyLayoutFea(fea)->rebuildParentFontOpenTypeBinaryTables();
}

// A source without layout features removes the ones held here, too.
void OTLayout::copyLayout(const OTLayout& other)
{
    value = other.value;
    metricsClasses = other.metricsClasses;
    if (other.fea_)
        copyLayoutFea(*other.fea_);
    else
        fea_.reset();
}

void OTLayout::deleteFeature(const ot::Tag& tag)
{
    if (fea_)
        fea_->deleteFeature(tag);
}

ts::Kerning* OTLayout::getKerning() const
{
    return parentFont_ ? &parentFont_->kerning : nullptr;
}

const ts::KerningGroups* OTLayout::getConstKerningGroups() const
{
    return parentFont_ ? &parentFont_->kerning.groups : nullptr;
}

// Without a parent font the list is emptied, so the caller never mistakes its old content for a
// result.
void OTLayout::getKernTablePairs(std::list<ts::Pair>& pairs) const
{
    if (parentFont_)
        parentFont_->kerning.getGlyphPairs(pairs);
    else
        pairs.clear();
}

void OTLayout::loadKernTablePairs(const std::list<ts::Pair>& pairs)
{
    if (!parentFont_)
        return;
    // The shared name map is filled from this font's glyphs only if it is still empty, and before
    // the pairs are loaded.
    if (_names.nameToId.empty())
        _names.update(parentFont_->glyphs);
    parentFont_->kerning.loadGlyphPairs(pairs);
}

bool OTLayout::writeFea(const ts::Options::OTExportFeaFile& options, std::ostream& out) const
{
    if (fea_)
        return fea_->writeFea(options, out);
    // A local object, because this method is const and must not leave features behind in the
    // layout.
    const LayoutFea empty(parentFont_, parentFont_, parentStyle_, parentStyle_);
    return empty.writeFea(options, out);
}

} // namespace otl
