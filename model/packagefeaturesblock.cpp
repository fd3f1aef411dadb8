// The feature code of a font as a block: the whole feature-file text, the older compiled form as
// TTX, and the normalisation that ends every text block in exactly one line feed.
#include "model/packageimpl.h"
#include "model/storage/datablock.h"
#include "model/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/opentype/LayoutFea.h"

#include <exception>
#include <sstream>

namespace {

constexpr int kTagFeaturesFeaText = -295;

otl::LayoutFea* layoutOf(ts::Package* package)
{
    return package && package->font ? package->font->getLayoutFea() : nullptr;
}

} // namespace

void PackageImpl::writeFeaturesFea(BlockWriter& w) const
{
    if (!package || !package->font || !package->font->hasFeaText())
        return;
    try {
        const otl::LayoutFea* layout = package->font->getLayoutFeaConst();
        if (!layout)
            return;
        const std::string text = layout->storedFeaText();
        w.appendRawData(kTagFeaturesFeaText, text.data(), static_cast<int>(text.size()));
    } catch (const std::exception&) {
        // A text that cannot be dumped writes no entry; the font reads back with a generated prefix.
    }
}

bool PackageImpl::readFeaturesFea(BlockReader& r)
{
    std::vector<char> bytes;
    readBuffer(r, bytes);
    if (otl::LayoutFea* layout = layoutOf(package)) {
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        layout->setFeaText(in, false, true);
    }
    return true;
}

void PackageImpl::readFeaturesBinTtx(BlockReader& r)
{
    std::vector<char> bytes;
    readBuffer(r, bytes);
    if (otl::LayoutFea* layout = layoutOf(package)) {
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        layout->readTTX(in);
    }
}

std::string PackageImpl::endInOneLineFeed(const std::string& text)
{
    // Control bytes only: spaces and the bytes of multi-byte characters stay.
    size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) < 32)
        --end;
    return text.substr(0, end) + "\n";
}

void PackageImpl::truncateFeatures()
{
    otl::LayoutFea* layout = layoutOf(package);
    if (!layout)
        return;
    std::list<std::string> names;
    layout->features(names);
    names.push_front("PREFIX");
    for (const std::string& name : names) {
        std::stringstream out;
        if (name == "PREFIX")
            layout->dumpFeaPrefix(out, false);
        else
            layout->dumpFeature(name, out, false);
        const std::string text = endInOneLineFeed(out.str());
        if (name == "PREFIX")
            layout->setPrefixText(text);
        else
            layout->setFeatureText(name, text);
    }
}
