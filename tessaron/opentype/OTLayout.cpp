// The layout container: the feature-code store made on first use and copied with the layout.
#include "tessaron/opentype/OTLayout.h"

#include "tessaron/core/Font.h"

namespace otl {

OTLayout::OTLayout(const OTLayout& other) : metricsClasses(other.metricsClasses), value(other.value)
{
    if (other.fea_)
        copyLayoutFea(*other.fea_);
}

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
        fea_->parentFont = font;
}

void OTLayout::setParentStyle(ts::Style* style)
{
    parentStyle_ = style;
    if (fea_)
        fea_->parentStyle = style;
}

LayoutFea* OTLayout::getLayoutFea()
{
    if (!fea_)
        fea_.reset(new LayoutFea(parentFont_, parentStyle_));
    return fea_.get();
}

LayoutFea* OTLayout::copyLayoutFea(const LayoutFea& fea)
{
    std::unique_ptr<LayoutFea> fresh(new LayoutFea(parentFont_, parentStyle_));
    *fresh = fea;
    fea_ = std::move(fresh);
    return fea_.get();
}

void OTLayout::copyLayout(const OTLayout& other)
{
    value = other.value;
    metricsClasses = other.metricsClasses;
    if (other.fea_)
        copyLayoutFea(*other.fea_);
    else
        fea_.reset();
}

ts::Kerning* OTLayout::getKerning() const
{
    return parentFont_ ? &parentFont_->kerning : nullptr;
}

} // namespace otl
