// Compiling a font's feature code: the text written as one feature file (generated languagesystem
// statements ahead of the prefix), compiled, loaded as the compiled layout data; compiler errors
// mapped back to the block and line of the user's text.
#include "tessaron/opentype/LayoutFea.h"

#include <cctype>

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/opentype/FeaCompiler.h"
#include "tessaron/opentype/FeaErrorDescription.h"
#include "tessaron/opentype/FeaGlyphName.h"
#include "tessaron/opentype/FeaTextStorage.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Name.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace otl {

bool FeaBinData::readFea(std::istream& in, const std::string& fontPath, const std::list<std::string>& folders,
                         std::list<std::string>& missing, FeaErrorDescription* description)
{
    // The line offset is what the writing of the text measured; it stays for the compile.
    if (description) {
        description->warnings.clear();
        description->message.clear();
        description->blockName.clear();
        description->line = 0;
    }
    if (!font)
        return false;
    std::vector<ts::Glyph*> glyphs;
    for (ts::Glyph* g : font->glyphs)
        if (g)
            glyphs.push_back(g);
    FeaCompiler compiler(fontPath, folders);
    compiler.compile(0, &glyphs, &in, LayoutFea::stdoutput, true, description ? description->lineOffset : 0);
    maxContext = compiler.maxContext();
    // Names the font lacks take the ids after its glyphs, as the compiler numbered them.
    GlyphOrder order(glyphs, font);
    std::vector<uint16_t> indices;
    for (size_t k = 0; k < compiler.missingGlyphs().size() && glyphs.size() + k <= 0xFFFF; ++k)
        indices.push_back(static_cast<uint16_t>(glyphs.size() + k));
    order.addIndices(compiler.missingGlyphs(), indices);
    missing.insert(missing.end(), compiler.missingGlyphs().begin(), compiler.missingGlyphs().end());
    clear();
    bool loaded = true;
    const std::pair<TableType, const std::string*> tables[] = {
        {GSUB, &compiler.GSUB()}, {GPOS, &compiler.GPOS()}, {GDEF, &compiler.GDEF()}};
    for (const auto& t : tables) {
        if (t.second->empty())
            continue;
        std::istringstream bytes(*t.second);
        ot::Stream s(&bytes);
        if (!loadBinaryTable(&s, t.first, order))
            loaded = false;
    }
    if (parentStyle && !compiler.NAME().empty()) {
        // The feature code's name statements own the style's custom records from now on.
        std::multimap<uint16_t, ot::NameTableRecordData> records;
        try {
            std::istringstream bytes(compiler.NAME());
            ot::Stream s(&bytes);
            ot::tName table;
            table.offset = 0;
            table.length = static_cast<uint32_t>(compiler.NAME().size());
            table.get(&s);
            for (const ot::NameRecord& n : table.names) {
                if (n.nameID < 256)
                    continue;
                const ot::NameTableRecordData r(n.platformID, n.encodingID, n.languageID, n.nameID, n.text);
                auto range = records.equal_range(r.nameID);
                if (std::none_of(range.first, range.second, [&r](const auto& e) { return e.second == r; }))
                    records.emplace(r.nameID, r);
            }
            parentStyle->names.records = records;
        } catch (const ot::Exception&) {
            // The compiler's name bytes did not read; the style keeps its records.
        }
    }
    if (description && !compiler.missingGlyphs().empty()) {
        std::string names;
        for (const std::string& n : compiler.missingGlyphs())
            names += " " + n;
        description->warnings += "[W] Glyphs used by the features are not in the font:" + names + "\n";
    }
    return loaded;
}

void LayoutFea::getFeaCompilerErrorInfo(FeaErrorDescription& description, const FeaCompilerException& e,
                                        const FeaTextStorage* storage) const
{
    description.warnings.clear();
    description.message.clear();
    description.blockName.clear();
    description.line = 0;
    // The compiler counts lines from 1: its line n is line n - 1 of the written text, which finds
    // the block; the line within the block is again counted from 1.
    int n = e.line;
    if (storage) {
        if (n + description.lineOffset < 0) {
            n = -1;
        } else if (n - 1 < storage->prefixLineCount) {
            description.blockName = "PREFIX";
        } else {
            const int r = n - 1 - storage->prefixLineCount;
            n = -1;
            for (const auto& b : storage->featureBlocks)
                if (b->startLine <= r && r < b->startLine + b->lineCount) {
                    description.blockName = b->keyTag;
                    n = r - b->startLine + 1;
                    break;
                }
        }
    }
    description.line = n;
    if (e.code == 0)
        description.message = "[E] Unknown exception when compiling features\n";
    else if (e.code == 2)
        description.message = "[N] Glyph names are used but are not in the font\n";
    if (!e.message.empty())
        description.message += ": " + e.message + "\n";
}

bool LayoutFea::readFeaToBin(std::istream& in, bool, bool withGlyphData, const std::string& fontPath,
                             std::list<std::string>& missing, FeaErrorDescription* description,
                             const FeaTextStorage* storage)
{
    if (!feaPath.empty()) {
        std::string dir, base;
        ts::relative_dir_base_split(feaPath, dir, base);
        bool listed = false;
        for (const std::string& f : feaFolders)
            listed = listed || f == dir;
        if (!listed && !dir.empty())
            feaFolders.push_front(dir);
    }
    try {
        if (!binData.readFea(in, fontPath, feaFolders, missing, description))
            return false;
        // Generated languagesystems name every script the glyphs might use: keep the used ones.
        if (storage && storage->doesPrefixContainAutoMark("languagesystem")) {
            std::set<std::string> scripts;
            ot_fea_layout::Languagesystems::makeScriptListByFontGlyphs(font ? &font->glyphs : nullptr, scripts);
            binData.gsub.deleteUnusedScripts(scripts);
            binData.gpos.deleteUnusedScripts(scripts);
        }
        if (withGlyphData)
            binData.putAnchorsToFontGlyphs();
        rebuildParentFontOpenTypeBinaryTables();
        return true;
    } catch (const FeaCompilerException& e) {
        if (description)
            getFeaCompilerErrorInfo(*description, e, storage);
        return false;
    } catch (...) {
        return false;
    }
}

namespace {

// A prefix that defines the class itself: "@NAME" followed by "=".
bool definesClass(const std::string& prefix, const std::string& name)
{
    for (size_t at = prefix.find(name); at != std::string::npos; at = prefix.find(name, at + 1)) {
        size_t after = at + name.size();
        if (at > 0 && !std::isspace(static_cast<unsigned char>(prefix[at - 1])) && prefix[at - 1] != ';')
            continue;
        while (after < prefix.size() && (prefix[after] == ' ' || prefix[after] == '\t'))
            ++after;
        if (after < prefix.size() && prefix[after] == '=')
            return true;
    }
    return false;
}

} // namespace

std::string LayoutFea::undefinedClassesText(const FeaTextStorage& storage) const
{
    return undefinedClassesText(storage.prefixBlock ? storage.prefixBlock->str() : std::string());
}

std::string LayoutFea::undefinedClassesText(const std::string& prefix) const
{
    std::ostringstream out;
    for (const ts::FeaClass& g : classes) {
        std::string name = g.name();
        if (name.empty())
            continue;
        if (name[0] != '@')
            name = "@" + name;
        if (definesClass(prefix, name))
            continue;
        out << name << " = [";
        bool first = true;
        for (unsigned id : g.glyphList) {
            out << (first ? "" : " ") << dumpFeaGlyphName(id);
            first = false;
        }
        out << "];\n";
    }
    return out.str();
}

bool LayoutFea::compileFeaText(const std::string& fontPath, FeaErrorDescription* description,
                               std::list<std::string>& missing, bool flag1, bool flag2)
{
    if (!textStorage)
        return false;
    const FeaTextStorage& storage = *textStorage;
    if (storage.empty())
        return true;
    std::stringstream file;
    const std::string classText = undefinedClassesText(storage);
    file << classText;
    if (description)
        description->lineOffset += stringsCount(classText);
    storage.dumpFeaFile(file, description);
    return readFeaToBin(file, flag1, flag2, fontPath.empty() ? std::string("font") : fontPath, missing, description,
                        &storage);
}

bool LayoutFea::compileFeaText(const std::string& fontPath, FeaErrorDescription* description, bool flag1, bool flag2)
{
    std::list<std::string> missing;
    return compileFeaText(fontPath, description, missing, flag1, flag2);
}

bool LayoutFea::compileCustomFeaText(const std::string& fontPath, const std::string& text,
                                     FeaErrorDescription& description, std::list<std::string>& missing, bool flag1,
                                     bool flag2)
{
    // The layout's classes belong to any code compiled for it, as they do to its own text.
    const std::string classText = undefinedClassesText(text);
    description.lineOffset += stringsCount(classText);
    std::stringstream stream(classText + text);
    return readFeaToBin(stream, flag1, flag2, fontPath.empty() ? std::string("font") : fontPath, missing,
                        &description, nullptr);
}

FeaTextStorage* LayoutFea::getFeaTextStorage()
{
    if (!hasFeaText()) {
        // The feature blocks are written too: without them the text would compile to a layout
        // without features. GDEF stays out, it is kept in the compiled data.
        ts::Options::OTExportFeaFile options;
        options.doWriteGDEF = false;
        options.simplify_substitution_rules = false;
        options.noNamedOTClasses = false;
        std::ostringstream text;
        // Cut into its blocks, so that the features of the made text are listed and edited as
        // those of a text read from a file.
        if (binData.writeFea(options, text))
            setFeaText(text.str());
    }
    return &ensureTextStorage();
}

bool LayoutFea::writeFea(const ts::Options::OTExportFeaFile& options, std::ostream& out) const
{
    if (!hasFeaText())
        return binData.writeFea(options, out);
    // The layout's classes that the prefix does not define go first, as they do for the compile:
    // the file must compile on its own.
    out << undefinedClassesText(*textStorage);
    textStorage->dumpFeaFile(out, nullptr);
    return true;
}

} // namespace otl
