// The OpenType layout container of a font: its parent font and style, metrics classes, feature
// max-context value and the layout features made on first use.
#pragma once

#include "tessaron/core/KerningValues.h"
#include "tessaron/opentype/LayoutFea.h"

#include <list>
#include <memory>

namespace ts {
class KerningGroups;
struct Pair;
} // namespace ts

namespace otl {

class OTLayout {
public:
    std::list<ts::MetricsClass> metricsClasses;
    // The largest context length of the font's lookups.
    unsigned value = 0;

    explicit OTLayout(ts::Font* font = nullptr) : parentFont_(font) {}
    // Copies the content and the parent font; the parent style stays unset.
    OTLayout(const OTLayout& other);
    OTLayout& operator=(const OTLayout& other);

    // The font's copy of the layout follows it: existing layout features write back into `font` too.
    void setParentFont(ts::Font* font);
    void setParentStyle(ts::Style* style);
    ts::Font* parentFont() const { return parentFont_; }
    ts::Style* parentStyle() const { return parentStyle_; }

    const LayoutFea* getLayoutFeaConst() const { return fea_.get(); }
    const FeaClasses* getConstFeaGlyphGroups() const { return fea_.get(); }
    LayoutFea* getLayoutFea();
    LayoutFea* copyLayoutFea(const LayoutFea& fea);
    // copyLayoutFea, then the parent font's tables made from the copy.
    void setLayoutFea(const LayoutFea& fea);
    void copyLayout(const OTLayout& other);
    void deleteLayoutFea() { fea_.reset(); }

    bool hasFeature(const ot::Tag& tag) const { return fea_ && fea_->hasFeature(tag); }
    void deleteFeature(const ot::Tag& tag);
    bool hasTable(TableType type) const { return fea_ && fea_->binData.hasTable(type); }
    bool hasLayoutFeaTables() const { return fea_ && !fea_->binData.empty(); }
    // The layout features' feature file; a layout never asked for its features writes the file of
    // empty compiled data and still makes none.
    bool writeFea(const ts::Options::OTExportFeaFile& options, std::ostream& out) const;

    ts::Kerning* getKerning() const;
    const ts::Kerning* getKerningConst() const { return getKerning(); }
    const ts::KerningGroups* getConstKerningGroups() const;
    // The flat glyph-to-glyph pairs of a legacy kern table.
    void getKernTablePairs(std::list<ts::Pair>& pairs) const;
    void loadKernTablePairs(const std::list<ts::Pair>& pairs);

private:
    ts::Font* parentFont_ = nullptr;
    ts::Style* parentStyle_ = nullptr;
    std::unique_ptr<LayoutFea> fea_;
};

} // namespace otl
