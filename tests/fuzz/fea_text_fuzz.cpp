// Feature text of any bytes: cut into blocks, its prefix classes split off, classes written into
// its automatic blocks, glyphs renamed, written back; every step must stay inside the text and keep
// the line bookkeeping whole.
#include "tessaron/opentype/ClassesToFeaData.h"
#include "tessaron/opentype/FeaErrorDescription.h"
#include "tessaron/opentype/FeaTextStorage.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

// Takes one text through the storage in a fixed order: load, split the prefix, add classes,
// rename, refresh tags, dump, then look up a line. The same storage object carries the result of
// each step into the next, and bits of the input length choose the options.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    const std::string text(reinterpret_cast<char const*>(data), size);
    otl::FeaTextStorage storage(nullptr, nullptr);
    std::istringstream in(text);
    storage.loadFeaTextInfo(in, false);
    int32_t sum = 0;
    // Blocks must tile the text without gaps or overlaps: line counts of 3 and 2 require starts of
    // 0 and 3.
    for (const auto& b : storage.featureBlocks) {
        if (b->startLine != sum)
            std::abort();
        sum += b->lineCount;
    }
    std::istringstream prefix(text);
    std::ostringstream classes, rest;
    storage.parseClassesFromPrefixText(prefix, classes, rest);
    ts::ClassesToFeaData selection;
    ts::FeaClass ot("FUZZ_OT"), kern("@FUZZ_KERN");
    ot.addGlyph(otl::_names.id("a"));
    kern.type = ts::FeaClassFromKerning;
    kern.addGlyph(otl::_names.id("f"));
    selection.allClasses.classes.push_back(ot);
    selection.allClasses.classes.push_back(kern);
    selection.classesToDump = selection.allClasses;
    // Separate bits of the length drive separate switches, so size 5 selects by options with
    // OpenType classes but without kerning classes.
    selection.selectByOptions = (size & 4) != 0;
    selection.options.addOpenTypeClasses = (size & 1) != 0;
    selection.options.addKerningClasses = (size & 8) != 0;
    storage.includeClassesToPrefix(selection, (size & 2) != 0);
    storage.renameGlyph({{"a", "sub"}, {"f", "f.alt"}, {"lookup", "x"}});
    storage.updateKeyTags();
    storage.addLanguagesystemInfo(false, nullptr);
    otl::FeaErrorDescription d;
    std::ostringstream out;
    storage.dumpFeaFile(out, &d);
    std::string name;
    int32_t line = 0;
    // The dump received d first, so its lineOffset is read after that call.
    storage.getFeatureLine(static_cast<int32_t>(size % 97), d.lineOffset, name, line);
    return 0;
}
