// The class-based kern feature stored in the layout's feature text.
#include "tessaron/opentype/LayoutFea.h"

#include "tessaron/opentype/KernData.h"
#include "tessaron/opentype/KerningSplit.h"
#include "tessaron/support/FileSystem.h"

namespace otl {

namespace {

// Builds the kern feature text from kerning data and stores it in the layout. Where the kerning
// can be split by direction, the left-to-right part and the right-to-left part each go through
// import, class naming and generation, and the two texts are joined into one. Messages that the
// generator collects on the way go to the log and, if set, to the shared output stream.
void report(const mkf::kernData& generator)
{
    const std::string text = generator.errorStream.str();
    if (text.empty())
        return;
    ts::eLog << "[kern] feature making output:\n" << text << "\n";
    if (LayoutFea::stdoutput)
        *LayoutFea::stdoutput << text << "\n";
}

} // namespace

bool LayoutFea::makeKernFeatureFromKerningZEMB(FeaClasses* target, const ts::Kerning& kerning,
                                               const ts::Options::ZEMBmakeKernFeature* options, ts::Font* withFont)
{
    FeaClasses& feaClasses = target ? *target : *this;
    // The layout's own font comes first; withFont serves a layout that has none.
    const ts::Font* source = font ? font : withFont;
    ts::KerningSplit parts;
    const bool split = kerning.split(parts, true, withFont);
    // Without a split the single pass below takes the whole kerning, and the second pass is not
    // run.
    const ts::Kerning* ltr = split ? parts.ltr.get() : &kerning;

    mkf::kernLookups lookups;
    mkf::kernClassList list;
    bool useExtension = false;
    mkf::kernData first(source, ltr, options);
    first.import(ltr, lookups, list, useExtension, false);
    std::string code;
    if (mkf::kernData::anySubtablesThere(lookups)) {
        first.assignSmartClassNames(lookups, list);
        code = first.generateAFDKOKernFeature(feaClasses, lookups, list, useExtension, true, !split, false);
        report(first);
    }
    if (split) {
        // Both containers are shared by the passes. Left full, they would carry the left-to-right
        // lookups into the second text.
        lookups.clear();
        list.clear();
        // Must happen before the second generator is made and imports the groups.
        for (ts::KerningGlyphGroup& g : parts.rtl->groups)
            g.mode = ts::KernBothSide;
        mkf::kernData second(source, parts.rtl.get(), options);
        second.import(parts.rtl.get(), lookups, list, useExtension, true);
        if (mkf::kernData::anySubtablesThere(lookups)) {
            second.assignSmartClassNames(lookups, list);
            // The first generator's console collects what both passes write.
            const std::string rtl =
                first.generateAFDKOKernFeature(feaClasses, lookups, list, useExtension, code.empty(), true, true);
            // The gap is needed only if the first pass wrote something.
            if (!code.empty())
                code += "\n\n";
            code += rtl;
        }
    }
    // No text from either pass: a stored kern feature stays as it was.
    if (code.empty()) {
        report(first);
        return false;
    }
    replace_autofea("kern", code);
    setFeatureText("kern", code);
    return true;
}

} // namespace otl
