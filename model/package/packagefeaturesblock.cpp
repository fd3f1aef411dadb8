// The feature code of a font as a block: the whole feature-file text, the older compiled form as
// TTX, and the normalisation that ends every text block in exactly one line feed.
#include "model/storage/blockvalueskip.h"
#include "model/package/packageimpl.h"
#include "model/storage/datablock.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/opentype/LayoutFea.h"

#include <exception>
#include <list>
#include <sstream>
#include <utility>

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

namespace {

constexpr int kTagFeatures = 510;
constexpr int kTagFeaturesBinTtx = -296;
constexpr int kTagOpenTypeFeatures = 522;
constexpr int kTagFeature = -321;
constexpr int kTagName = -7;

bool jsonWriter(const BlockWriter& w) { return (w.flags & 2) || (w.storage() && w.storage()->mode == 5); }

} // namespace

void PackageImpl::writeFeatures(BlockWriter& w) const
{
    if (!jsonWriter(w)) {
        w.dictCreate(kTagFeatures);
        writeFeaturesFea(w);
        w.dictClose();
        return;
    }
    const otl::LayoutFea* layout = package && package->font ? package->font->getLayoutFeaConst() : nullptr;
    if (!layout)
        return;
    std::string prefixText;
    std::list<std::pair<std::string, std::string>> blocks;
    if (layout->hasFeaText()) {
        // The blocks as they are stored, so that the reopened font holds the text the binary form
        // gives back: each block of a feature that has several, and the prefix without the
        // languagesystems a compile adds to it. Table blocks have no element of their own; they
        // go with the text they follow in the whole text, and the reader takes them out again.
        std::string tables;
        layout->storedBlocks(prefixText, blocks, tables);
        if (blocks.empty())
            prefixText += tables;
        else
            blocks.back().second += tables;
    } else {
        std::list<std::string> names;
        layout->features(names);
        std::stringstream text;
        layout->dumpFeaPrefix(text, false);
        prefixText = text.str();
        for (const std::string& name : names) {
            layout->dumpFeature(name, text, false);
            blocks.emplace_back(name, text.str());
        }
    }
    const int count = int(blocks.size()) + (prefixText.empty() ? 0 : 1);
    if (count == 0 || !w.arrayCreate(kTagOpenTypeFeatures, count))
        return;
    if (!prefixText.empty()) {
        w.dictCreate(0);
        w.appendValueNoDefault(kTagFeature, QString::fromStdString(prefixText));
        w.dictClose();
    }
    for (const auto& block : blocks) {
        w.dictCreate(0);
        w.appendValueNoDefault(kTagName, QString::fromStdString(block.first));
        w.appendValueNoDefault(kTagFeature, QString::fromStdString(block.second));
        w.dictClose();
    }
    w.arrayClose();
}

bool PackageImpl::readFeatures(BlockReader& r)
{
    if (otl::LayoutFea* layout = layoutOf(package))
        layout->clearFeaText(false);
    int tag = 0;
    while (!r.hasErrorMsg() && !r.dictAtEnd() && r.readTag(tag)) {
        if (tag == kTagFeaturesFeaText)
            readFeaturesFea(r);
        else if (tag == kTagFeaturesBinTtx)
            readFeaturesBinTtx(r);
        else if (!skipBlockValue(r))
            break;
    }
    return !r.hasErrorMsg();
}

bool PackageImpl::readOpenTypeFeatures(BlockReader& r)
{
    otl::LayoutFea* layout = layoutOf(package);
    if (layout)
        layout->clearFeaText(false);
    if (!r.arrayOpen())
        return !r.hasErrorMsg();
    while (!r.hasErrorMsg() && !r.dictAtEnd()) {
        if (!r.dictOpen())
            return false;
        QString name, text;
        int tag = 0;
        while (!r.hasErrorMsg() && !r.dictAtEnd() && r.readTag(tag)) {
            if (tag == kTagName)
                r.readValue(name);
            else if (tag == kTagFeature)
                r.readValue(text);
            else
                return false;
        }
        r.dictClose();
        if (!layout)
            continue;
        const QByteArray utf8 = text.toUtf8();
        std::string block(utf8.constData(), size_t(utf8.size()));
        // Table blocks come in the text they follow, and a feature with several blocks in one
        // element per block.
        layout->takeTableText(block);
        if (name.isEmpty())
            layout->setPrefixText(block);
        else
            layout->addFeatureText(name.toStdString(), block);
    }
    r.arrayClose();
    return !r.hasErrorMsg();
}
