// The OpenType layout container of a font: its parent font and style, metrics classes and feature-code store.
#pragma once

#include "tessaron/core/KerningValues.h"
#include "tessaron/opentype/LayoutFea.h"

#include <list>
#include <memory>

namespace otl {

class OTLayout {
public:
    std::list<ts::MetricsClass> metricsClasses;
    unsigned value = 0;

    OTLayout() = default;
    // Copies carry the store's content; the parents are set by the owner.
    OTLayout(const OTLayout& other);
    OTLayout& operator=(const OTLayout& other);

    void setParentFont(ts::Font* font);
    void setParentStyle(ts::Style* style);
    ts::Font* parentFont() const { return parentFont_; }
    ts::Style* parentStyle() const { return parentStyle_; }

    const LayoutFea* getLayoutFeaConst() const { return fea_.get(); }
    const FeaClasses* getConstFeaGlyphGroups() const { return fea_ ? &fea_->classes : nullptr; }
    LayoutFea* getLayoutFea();
    LayoutFea* copyLayoutFea(const LayoutFea& fea);
    void copyLayout(const OTLayout& other);
    void deleteLayoutFea() { fea_.reset(); }
    ts::Kerning* getKerning() const;

private:
    ts::Font* parentFont_ = nullptr;
    ts::Style* parentStyle_ = nullptr;
    std::unique_ptr<LayoutFea> fea_;
};

} // namespace otl
