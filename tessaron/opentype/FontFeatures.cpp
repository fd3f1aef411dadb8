#include "tessaron/core/Font.h"

#include "tessaron/opentype/FeaErrorDescription.h"
#include "tessaron/opentype/LayoutFea.h"

namespace ts {

int32_t Font::appendFeatures()
{
    if (!mapsValid)
        rebuildMaps();
    otl::LayoutFea* fea = getLayoutFea();
    if (!fea)
        return 0;
    const int32_t count = fea->appendDefaultFeaText(glyphsByName);
    if (count > 0) {
        // The count is the answer whatever the compile makes of the text.
        otl::FeaErrorDescription description;
        std::list<std::string> missing;
        fea->compileFeaText(std::string(), &description, missing, false, false);
    }
    return count;
}

} // namespace ts
