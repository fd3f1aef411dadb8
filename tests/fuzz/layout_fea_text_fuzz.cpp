// Feature text of any bytes through the layout's text operations: blocks merged, replaced and
// removed by tag, features and the prefix written back, line ranges asked for.
#include "tessaron/opentype/LayoutFea.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    const std::string text(reinterpret_cast<char const*>(data), size);
    otl::LayoutFea fea(nullptr, nullptr);
    fea.setFeaText(text);
    std::istringstream in(text);
    fea.setFeaText(in, false, false);
    fea.setFeatureText("kern", text);
    fea.setFeaturesText(text);
    fea.removeFeatureText("liga");
    std::ostringstream out;
    fea.dumpFeature("kern", out, false);
    fea.dumpFeatures(out, false);
    fea.dumpFeaPrefix(out, true);
    int first = 0, count = 0;
    fea.getFeatureLinesInFeaFile("kern", first, count);
    if (first < 0 || count < 0)
        std::abort();
    fea.setPrefixText(text);
    return 0;
}
