// Layout features: queries answered by the text or the compiled data, the font's tables rebuilt from
// the compiled data, the kern feature written from and read into kerning.
#include "tessaron/opentype/LayoutFea.h"

#include "tessaron/core/Font.h"
#include "tessaron/geometry/Transfer.h"
#include "tessaron/opentype/FeaCompiler.h"
#include "tessaron/opentype/FeaErrorDescription.h"
#include "tessaron/opentype/FeaTextStorage.h"
#include "tessaron/opentype/GDefTableData.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/LpPair.h"
#include "tessaron/opentype/OTTagNamesEngine.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/variation/layout_kerning.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace otl {

std::ostream* LayoutFea::stdoutput = nullptr;

LayoutFea::LayoutFea(const ts::Font* f, ts::Font* pf, const ts::Style* s, ts::Style* ps,
                     const std::string& tagNamesPath)
    : font(f), parentFont(pf), style(s), parentStyle(ps), binData(f, s)
{
    binData.parentFont = pf;
    binData.parentStyle = ps;
    static bool tagNamesLoaded = false;
    if (!tagNamesLoaded) {
        tagNamesLoaded = true;
        _tags.loadEmbeddedTagNames();
    }
    if (!tagNamesPath.empty()) {
        std::ifstream in(tagNamesPath, std::ios::binary);
        _tags.loadTagNames(in);
    }
}

LayoutFea::LayoutFea(const LayoutFea& other)
    : LayoutFea(other.font, other.parentFont, other.style, other.parentStyle)
{
    *this = other;
}

LayoutFea::~LayoutFea() = default;

LayoutFea& LayoutFea::operator=(const LayoutFea& other)
{
    if (this != &other) {
        if (other.textStorage)
            ensureTextStorage() = *other.textStorage;
        else
            textStorage.reset();
        FeaClasses::operator=(other);
        binData = other.binData;
        feaPath = other.feaPath;
        feaFolders = other.feaFolders;
    }
    return *this;
}

void LayoutFea::setParentStyle(ts::Style* s)
{
    style = s;
    parentStyle = s;
    binData.style = s;
    binData.parentStyle = s;
}

void LayoutFea::setFont(ts::Font* f)
{
    font = f;
    parentFont = f;
    binData.font = f;
    binData.parentFont = f;
    if (textStorage)
        textStorage->font = f;
}

FeaTextStorage& LayoutFea::ensureTextStorage()
{
    if (!textStorage)
        textStorage.reset(new FeaTextStorage(this, font));
    return *textStorage;
}

bool LayoutFea::hasFeaText() const { return textStorage && !textStorage->empty(); }

std::string LayoutFea::storedFeaText() const
{
    if (!textStorage)
        return std::string();
    std::ostringstream out;
    if (textStorage->prefixBlock)
        out << textStorage->prefixBlock->str();
    textStorage->dumpAllFeaturesText(out);
    for (const auto& b : textStorage->tableBlocks)
        out << b->str();
    return out.str();
}

void LayoutFea::storedBlocks(std::string& prefix, std::list<std::pair<std::string, std::string>>& features,
                             std::string& tables) const
{
    prefix.clear();
    features.clear();
    tables.clear();
    if (!textStorage)
        return;
    if (textStorage->prefixBlock)
        prefix = textStorage->prefixBlock->str();
    for (const auto& b : textStorage->featureBlocks)
        features.emplace_back(b->keyTag, b->str());
    for (const auto& b : textStorage->tableBlocks)
        tables += b->str();
}

int LayoutFea::features(std::list<std::string>& list, bool) const
{
    list.clear();
    if (!hasFeaText())
        return binData.features(list);
    // A feature may have several blocks; it is listed once.
    std::list<std::string> blocks;
    textStorage->features(blocks);
    for (const std::string& tag : blocks)
        if (std::find(list.begin(), list.end(), tag) == list.end())
            list.push_back(tag);
    return int(list.size());
}

int LayoutFea::featuresCount() const
{
    std::list<std::string> list;
    return features(list);
}

bool LayoutFea::hasFeatures() const
{
    if (hasFeaText())
        return featuresCount() > 0;
    return binData.gsub.hasFeatures() || binData.gpos.hasFeatures();
}

bool LayoutFea::hasFeature(const ot::Tag& tag) const
{
    std::list<std::string> list;
    features(list);
    const std::string text = tag.getText();
    return std::find(list.begin(), list.end(), text) != list.end();
}

bool LayoutFea::deleteFeature(const ot::Tag& tag)
{
    removeFeatureText(tag.getText());
    const bool inGpos = binData.gpos.deleteFeature(tag);
    const bool inGsub = binData.gsub.deleteFeature(tag);
    if (inGpos || inGsub)
        rebuildParentFontOpenTypeBinaryTables();
    return inGpos || inGsub;
}

void LayoutFea::clearFeaturesData(bool alsoClasses)
{
    clearFeaText(alsoClasses);
    binData.clear();
}

bool LayoutFea::loadBinaryTable(ot::Stream* s, TableType type, const GlyphOrder& order)
{
    const bool ok = binData.loadBinaryTable(s, type, order);
    if (ok && type == GDEF && parentFont)
        binData.gdef->writeToFont(*parentFont);
    return ok;
}

bool LayoutFea::writeBinaryTable(ot::Stream* s, TableType type, const GlyphOrder& order, bool force) const
{
    return binData.writeBinaryTable(s, type, order, force);
}

void LayoutFea::rebuildParentFontOpenTypeBinaryTables()
{
    if (!parentFont)
        return;
    const GlyphOrder order(parentFont->glyphs);
    parentFont->dropLayoutTables();
    for (const std::pair<TableType, const char*> t : {std::make_pair(GSUB, "GSUB"), std::make_pair(GPOS, "GPOS"),
                                                       std::make_pair(GDEF, "GDEF")}) {
        if (!binData.hasTable(t.first))
            continue;
        std::stringstream bytes(std::ios::in | std::ios::out | std::ios::binary);
        ot::Stream out(&bytes);
        if (binData.writeBinaryTable(&out, t.first, order, true))
            parentFont->tables[t.second] = bytes.str();
    }
}

bool LayoutFea::generateAnchors()
{
    return parentFont && binData.putAnchorsToFontGlyphs();
}

bool LayoutFea::replace_autofea(const std::string& tag, std::string& text)
{
    if (text.empty() || tag.empty() || !hasFeature(ot::Tag(tag.substr(0, 4))))
        return false;
    std::ostringstream dump;
    dumpFeature(tag, dump, false);
    std::string old = dump.str();

    const size_t firstLine = text.find('\n');
    const size_t lastTag = text.rfind(tag);
    const size_t closing = lastTag == std::string::npos ? std::string::npos : text.rfind('}', lastTag);

    size_t start = std::string::npos, end = std::string::npos;
    if (old.size() >= 12) {
        start = old.find("\n#> feature\n");
        if (start != std::string::npos)
            end = old.find("\n#< feature", start + 11);
    }
    const size_t npos = std::string::npos;
    if (start != npos && end != npos) {
        const std::string generated = firstLine != npos && closing != npos && closing > firstLine
                                          ? text.substr(firstLine + 1, closing - firstLine - 1)
                                          : text;
        old.replace(start + 12, end + 1 - (start + 12), generated);
        text = old;
        return true;
    }
    if (firstLine != npos && closing != npos && closing > firstLine) {
        text.insert(closing, "#< feature\n");
        text.insert(firstLine + 1, "#> feature\n");
    }
    return false;
}

bool LayoutFea::makeKernFeatureFromKerning(const ts::Kerning& kerning, bool flag)
{
    std::ostringstream out;
    if (hasFeaText()) {
        if (!kerning.dumpKernFeature(out, *this, false, flag))
            return false;
        std::string code = out.str();
        replace_autofea("kern", code);
        setFeatureText("kern", code);
        return true;
    }
    if (!kerning.dumpKernFeature(out, *this, true, flag))
        return false;
    setFeaText(out.str());
    return true;
}

namespace {

// The glyph pairs of the kern feature's "pos" rules, standing in for compiling that feature.
bool textKernPairs(const std::string& block, ts::Kerning& kerning)
{
    std::istringstream in(block);
    std::string word;
    ts::Kerning read;
    bool any = false;
    while (in >> word) {
        if (word != "pos")
            continue;
        std::string left, right, value;
        if (!(in >> left >> right >> value))
            return false;
        if (!value.empty() && value.back() == ';')
            value.pop_back();
        char* stop = nullptr;
        const double v = std::strtod(value.c_str(), &stop);
        if (stop == value.c_str() || *stop)
            return false;
        read.setKerningValue(left, right, v, true);
        any = true;
    }
    if (any)
        for (const auto& p : read.pairs)
            kerning.setKerningValue(p.first.left, p.first.right, p.second, true);
    return any;
}

} // namespace

bool LayoutFea::loadKerningFromKernFeature(ts::Kerning& kerning, VarDeltaInfo* delta) const
{
    if (!hasFeature("kern"))
        return false;
    if (!hasFeaText() || !textStorage->findTextBlock("kern"))
        return binData.loadKerningFromKernFeature(kerning, KernConvByFormat, delta);
    std::string kern;
    for (const auto& b : textStorage->featureBlocks)
        if (b->keyTag == "kern")
            kern += b->str();
    // Without glyphs to compile against, the pos rules of the text are all there is.
    if (!font)
        return textKernPairs(kern, kerning);
    // The prefix and the kern feature alone.
    const std::string prefix = textStorage->prefixBlock ? textStorage->prefixBlock->str() : std::string();
    std::istringstream text(prefix + kern + "\n");
    FeaBinData scratch(font, style);
    std::list<std::string> missing;
    FeaErrorDescription error;
    bool compiled = false;
    try {
        compiled = scratch.readFea(text, "none", std::list<std::string>(), missing, &error);
    } catch (const FeaCompilerException& x) {
        getFeaCompilerErrorInfo(error, x, nullptr);
        ts::eLog << "Fea compilation error: " << error.message << " --- "
                 << " " << error.blockName << " " << error.line << std::endl;
    } catch (...) {
    }
    return (compiled ? scratch : binData).loadKerningFromKernFeature(kerning, KernConvByFormat, delta);
}

ts::FeaClass* LayoutFea::addGroup(const std::string& name, const std::list<unsigned>& members, int type)
{
    return FeaClasses::addGroup(name, members, ts::FeaClassType(type));
}

bool LayoutFea::renameGroup(unsigned from, unsigned to)
{
    if (contains(to))
        return false;
    ts::FeaClass* g = getGroup(from);
    if (!g)
        return false;
    g->nameId = to;
    return true;
}

bool LayoutFea::renameGroup(const std::string& from, const std::string& to)
{
    return renameGroup(_names.id(from), _names.id(to));
}

void LayoutFea::deleteGroup(unsigned id, bool) { FeaClasses::deleteGroup(id); }

void LayoutFea::send(ts::Transfer& t) const
{
    if (hasFeaText())
        t.feature(std::string(), storedFeaText());
}

} // namespace otl
