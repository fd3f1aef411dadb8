// Text operations of the layout features: the feature text is cut into its blocks (prefix,
// features, tables), changed block by block and written back.
#include "tessaron/opentype/LayoutFea.h"

#include "tessaron/opentype/FeaTextStorage.h"
#include "tessaron/opentype/LayoutFeaWriter.h"
#include "tessaron/sfnt/Tag.h"
#include "tessaron/support/FileSystem.h"

#include <algorithm>
#include <sstream>

namespace otl {

namespace {

// A string stream starts empty; other streams only have their state reset.
void emptyStream(std::ostream& out)
{
    // The two string stream types are not derived from each other, so each needs its own cast.
    if (auto* s = dynamic_cast<std::ostringstream*>(&out))
        s->str(std::string());
    else if (auto* s = dynamic_cast<std::stringstream*>(&out))
        s->str(std::string());
    // This clear resets the error state and leaves the content alone, which is why the strings are
    // emptied above.
    out.clear();
}

// The three switches pick the sections to write. Lookups are asked for inline, so one with a
// single plain use is written out inside its feature.
ts::Options::OTExportFeaFile writerOptions(bool prefix, bool classes, bool body)
{
    ts::Options::OTExportFeaFile o;
    o.verbose = true;
    o.write_prefix = prefix;
    o.write_classes = classes;
    o.write_body = body;
    o.inlineLookups = true;
    o.value0 = 8;
    o.value1 = 2;
    o.value2 = 5;
    return o;
}

void dumpBlocks(const FeaTextStorage& storage, const std::string& tag, std::ostream& out)
{
    if (tag.empty())
        storage.dumpAllFeaturesText(out);
    else
        storage.dumpFeatureText(tag, out);
}

} // namespace

// Works from one of three sources: the compiled data if asked for, else the stored text, else text
// written from the compiled data and cut into blocks. An empty tag means every feature.
void LayoutFea::dumpFeature(const std::string& tag, std::ostream& out, bool fromCompiled) const
{
    emptyStream(out);
    if (fromCompiled) {
        const ts::Options::OTExportFeaFile options = writerOptions(false, false, true);
        if (tag.empty()) {
            binData.writeFea(options, out);
            return;
        }
        // A fresh data set receives the wanted feature from both tables along with the lookups it
        // uses, so the writer puts out that feature alone.
        FeaBinData one(font, style);
        const ot::Tag t(tag);
        makeF(t, binData.gsub, one.gsub);
        makeF(t, binData.gpos, one.gpos);
        one.writeFea(options, out);
        return;
    }
    if (hasFeaText()) {
        dumpBlocks(*textStorage, tag, out);
        return;
    }
    std::stringstream file;
    if (!binData.writeFea(writerOptions(true, true, true), file))
        return;
    // The stream was just written; reading starts from its beginning.
    file.seekg(0);
    // Classes found in the text land in this throwaway object, so a dump leaves the layout's own
    // classes untouched.
    FeaClasses none;
    FeaTextStorage storage(&none, font);
    storage.loadFeaTextInfo(file, true);
    dumpBlocks(storage, tag, out);
}

// Without stored text the prefix is written from the compiled data, and there the classes are
// included whatever withClasses says.
void LayoutFea::dumpFeaPrefix(std::ostream& out, bool withClasses) const
{
    emptyStream(out);
    if (!hasFeaText()) {
        binData.writeFea(writerOptions(true, true, false), out);
        return;
    }
    const FeaTextStorage* storage = textStorage.get();
    if (!withClasses) {
        storage->dumpPrefixText(out, nullptr);
        return;
    }
    // The generated languagesystems come first, then the classes the prefix lacks, then the prefix.
    std::ostringstream whole;
    storage->dumpPrefixText(whole, nullptr);
    const std::string prefix = storage->prefixBlock ? storage->prefixBlock->str() : std::string();
    const std::string text = whole.str();
    // The dump is taken to end with the prefix block, so its length is cut off the end. With 80
    // characters in all and a prefix of 50, the first 30 are the language systems and the classes
    // go in after them.
    out << text.substr(0, text.size() - prefix.size()) << undefinedClassesText(*storage) << prefix;
}

// The code is the whole block, from its feature keyword to the closing tag, not just the rules.
void LayoutFea::setFeatureText(const std::string& tag, const std::string& code)
{
    FeaTextStorage& storage = ensureTextStorage();
    storage.putTextBlock(std::unique_ptr<FeaTextBlock>(new FeaTextBlock(tag, code.c_str())), TaggedTextType::Feature,
                         true);
    // A changed block shifts the ones after it, so the start lines are counted again.
    storage.recalculateStartLines();
}

void LayoutFea::addFeatureText(const std::string& tag, const std::string& code)
{
    FeaTextStorage& storage = ensureTextStorage();
    if (!storage.findTextBlock(tag)) {
        setFeatureText(tag, code);
        return;
    }
    // A feature file may hold several blocks for one tag. The new block goes to the end and the
    // existing one is kept.
    storage.featureBlocks.emplace_back(new FeaTextBlock(tag, code.c_str()));
    storage.recalculateStartLines();
}

// Moves a name table block out of the given text and into the storage. If the storage already has
// one, or the text holds none, the answer is false and the text is unchanged.
bool LayoutFea::takeTableText(std::string& text)
{
    if (textStorage)
        for (const auto& b : textStorage->tableBlocks)
            if (b->keyTag == "name")
                return false;
    std::istringstream in(text);
    std::stringstream rest, table;
    FeaClasses none;
    if (!FeaTextStorage(&none, font).loadTableTextInfo(in, rest, "name", table))
        return false;
    ensureTextStorage().putTextBlock(std::unique_ptr<FeaTextBlock>(new FeaTextBlock("name", table.str().c_str())),
                         TaggedTextType::Table, false);
    // Assigned only after the block is stored, so the caller's text loses the table only once it
    // is kept here.
    text = rest.str();
    return true;
}

// Old features are removed before the new text is loaded, and classes in that text are not read
// into the class list.
void LayoutFea::setFeaturesText(const std::string& text)
{
    FeaTextStorage& storage = ensureTextStorage();
    storage.removeAllFeatures();
    std::istringstream in(text);
    storage.loadFeaTextInfo(in, false);
    storage.recalculateStartLines();
}

void LayoutFea::setFeaText(std::istream& in, bool loadClasses, bool clearFirst)
{
    FeaTextStorage& storage = ensureTextStorage();
    if (clearFirst)
        storage.clear();
    // A read that ran to the end may leave the stream failed, and seekg does nothing on a failed
    // stream, so the state is reset first.
    in.clear();
    in.seekg(0);
    storage.loadFeaTextInfo(in, loadClasses);
    storage.recalculateStartLines();
}

void LayoutFea::setFeaText(const std::string& text)
{
    // Empty text drops the storage itself rather than leaving an empty one behind.
    if (text.empty()) {
        textStorage.reset();
        return;
    }
    std::istringstream in(text);
    setFeaText(in, false, true);
}

int LayoutFea::setPrefixText(const std::string& text)
{
    return ensureTextStorage().setPrefixText(text.c_str(), false);
}

bool LayoutFea::updateKeyTags()
{
    return getFeaTextStorage()->updateKeyTags();
}

void LayoutFea::includeClassesToPrefix(const ts::ClassesToFeaData& data, bool commentedMarkers)
{
    FeaTextStorage* storage = getFeaTextStorage();
    storage->includeClassesToPrefix(data, commentedMarkers);
    storage->recalculateStartLines();
}

void LayoutFea::removeFeatureText(const std::string& tag)
{
    if (hasFeaText())
        textStorage->removeFeature(tag);
}

void LayoutFea::clearFeaText(bool clearClasses)
{
    textStorage.reset();
    // The layout's class list holds only normal classes.
    if (clearClasses)
        classes.clear();
}

// With no stored text both results are 0. The locals exist because the storage fills int32_t
// references.
void LayoutFea::getFeatureLinesInFeaFile(const std::string& tag, int& first, int& count) const
{
    first = 0;
    count = 0;
    if (!hasFeaText())
        return;
    int32_t f = 0, c = 0;
    textStorage->getFeatureLinesInFeaFile(tag, f, c);
    first = f;
    count = c;
}

// Answers false for empty data, for data the writer refuses and for an exception. In the first two
// cases the stored text is untouched, because it is cleared only by setFeaText at the end.
bool LayoutFea::updateTextStorageFromBinary(const FeaBinData& data, const ts::Options::OTExportFeaFile* options)
{
    const ts::Options::OTExportFeaFile effective = options ? *options : writerOptions(true, true, true);
    try {
        if (data.empty())
            return false;
        std::stringstream text;
        if (!data.writeFea(effective, text))
            return false;
        // The export record has no switch of its own for class loading; classes are loaded.
        setFeaText(text, true, true);
        return true;
    } catch (...) {
        ts::eLog << "Making fea-text from binary error: something is wrong." << std::endl;
        return false;
    }
}

// Adds to the folders already there, in the order given, and does not replace them.
void LayoutFea::setFeaFolders(const std::list<std::string>& folders)
{
    for (const std::string& f : folders)
        addFeaFolder(f, false);
}

void LayoutFea::addFeaFolder(const std::string& folder, bool atFront)
{
    // A known folder keeps its place, even if it is now asked for at the front.
    if (std::find(feaFolders.begin(), feaFolders.end(), folder) != feaFolders.end())
        return;
    if (atFront)
        feaFolders.push_front(folder);
    else
        feaFolders.push_back(folder);
}

} // namespace otl
