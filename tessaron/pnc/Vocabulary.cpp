// The class and tag names a Pennacrafter database may introduce.
#include "tessaron/pnc/Atoms.h"

#include <unordered_map>

namespace pnc {

// The position in the list is the class number: classOfName returns the index, and the reader
// compares it with the constants of Atoms.h. Inserting or reordering a name without the same
// change there would decode objects with the wrong layout.
const std::vector<std::string>& classNames()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<std::string> names = {
        "Object", "PncDoc", "MName", "BackgroundFont", "BackgroundCharacter", "MesaPoint", "MesaRect", "MListExt",
        "OutlineFont", "LODict", "OutlineCharacter", "CharHint", "TagDict", "StemHint", "SerifHint", "DiagonalHint",
        "CompPath", "CubicPath", "PncStyle", "Clusters", "Cluster", "MRealArray", "PSArray", "BlueZone",
        "GuidesCharacter", "PSString", "Kerning", "OidArray", "MString", "Guidelines", "BitmapFont",
        "BitmapCharacter", "CCBitmap", "Bitmap", "LLDict", "CharCompPath", "Xform", "MEItem", "ULArray", "TrueType"};
    return names;
}

// The position is the tag number, "ascent" being 0 and "background" 1. Names are matched byte for
// byte with those in the file, so an odd spelling must stay as it is, or entries using it would
// turn into unknown tags.
const std::vector<std::string>& tagNames()
{
    static const std::vector<std::string> names = {
        "ascent", "background", "basePoint", "bbox", "bboxFlags", "bitmapFonts", "bitmapID", "bits", "BlueScale",
        "BrowserValidation", "charNum", "changed", "chars", "class", "clusters", "descent", "DocMan", "document",
        "em", "Encoding", "FamilyName", "file", "fillGray", "flags", "font", "fontWindowViewBy", "hintDefaults",
        "hints", "id", "InterpLinks", "ItalicAngle", "guidelines", "guides", "KernEqu1", "KernEqu2", "kernPairs",
        "leading", "len", "lineGray", "maxAscent", "maxChars", "maxDescent", "menuName", "MetEqu", "MetEquDict",
        "MultiMaster", "name", "notdef", "Notice", "NoticeTrail", "OriginalEncoding", "pasteBits", "path",
        "PCFamily", "pos", "previousBottom", "previousTop", "printInfo", "screenCache", "selectedRect",
        "strokeWidth", "style", "StyleName", "temp", "tempfile", "ttTables", "ttTagTable", "UnderlinePosition",
        "UnderlineThickness", "Unicode", "UniqueID", "UniqueTTID", "UserEm", "UserStemSnapH", "UserStemSnapV",
        "version", "vertOrigin", "vertWidth", "Weight", "WeightVector", "width", "xZones", "yZones", "Finfo",
        "FinfoAverageWidth", "FinfoCharRange0", "FinfoCodePageRange1", "FinfoFamily", "FinfoFontFlags",
        "FinfoFontRevision", "FinfoLastUnicode", "FinfoMinPixelsPerEm", "FinfoPCLTcapHeight",
        "FinfoPCLTcharacterComplement", "FinfoPCLTfileName", "FinfoPCLTpitch", "FinfoPCLTserifStyle",
        "FinfoPCLTstrokeWeight", "FinfoPCLTstyle", "FinfoPCLTsymbolSet", "FinfoPanoseProportion",
        "FinfoPCLTfontNumber", "FinfoTradeMarkName", "FinfoTypeSpecification", "FinfoTypographicAscender",
        "FinfoTypographicDescender", "FinfoTypographicLineGap", "FinfoUniqueName", "FinfoVendorID",
        "FinfoVersionName", "FinfoWindowsAscender", "FinfoWindowsDescender", "FinfoyStrikeoutPosition",
        "FinfoyStrikeoutSize", "FinfoySubscriptXOffset", "FinfoySubscriptXSize", "FinfoySubscriptYOffset",
        "FinfoySubscriptYSize", "FinfoySuperscriptXOffset", "FinfoySuperscriptXSize", "FinfoySuperscriptYOffset",
        "FinfoySuperscriptYSize", "FinfoWeight", "FinfoAppleEncodingID", "FinfoAppleLanguageID",
        "FinfoCaretSlopeRise", "FinfoCaretSlopeRun", "FinfoItalicAngle", "FinfoMacStyle", "FinfoMaxCompression",
        "FinfoMaxExpansion", "FinfoMinMemoryType1", "FinfoMinMemoryType42", "FinfoMaxMemoryType1",
        "FinfoMaxMemoryType42", "FinfoMinSpaceChar", "FinfoMaxSpaceChar", "FinfoMicrosoftLanguageID",
        "FinfoPCLTtypeFace", "FinfoINFPCLStyle", "FinfoINFPCLWeight", "FinfoINFVPPi", "FinfoINFVPSerif",
        "FinfoPFMPixWidth", "FinfoPFMStrikeout", "FinfoPFMUnderline", "FinfoSlopRatio", "FinfoINFPCharacterSet",
        "_last"};
    return names;
}

// Exact, case-sensitive lookup. Every unknown name gives lastTag, so unknown tags cannot be told
// apart. Code that asks for a name absent from the list would also get lastTag and so match any
// unknown entry of a dictionary.
uint32_t tagIndex(const std::string& name)
{
    // The map is filled once, on the first call, because readTag comes here for each tag not yet
    // in its reference table.
    static const std::unordered_map<std::string, uint32_t> index = [] {
        std::unordered_map<std::string, uint32_t> m;
        const auto& names = tagNames();
        // Reads names[0] to names[lastTag - 1], so the list needs at least lastTag elements and
        // has to grow together with the constant. readTag stores the result as int16_t, which
        // limits the numbers to 32767.
        for (uint32_t i = 0; i < lastTag; ++i)
            m.emplace(names[i], i);
        return m;
    }();
    auto it = index.find(name);
    return it == index.end() ? lastTag : it->second;
}

} // namespace pnc
