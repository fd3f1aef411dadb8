// Feature parameters: binary tables, feature text with name lines, TTX elements, used name IDs.
#include "tessaron/opentype/FeatureParams.h"

#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/Strings.h"
#include "tessaron/support/Utf.h"

#include <algorithm>
#include <cstdio>
#include <list>

namespace otl {

namespace {

// Keeps the parameters of three kinds of feature as plain fields and converts them: getBin fills
// them from a stream, while dumpBin, dumpFea and dumpXML write them as binary, feature text and
// XML elements. typeForTag maps a tag to a kind and createFeatureParams makes the matching object.
// The fields hold name ids, but feature text needs the strings, so dumpFea takes the name records
// from its caller; dumpFeaNameRec sorts those of one id and makeOTNameString escapes each string.
void xmlValue(std::ostream& out, int indent, const char* name, unsigned value)
{
    out << ts::__ident(unsigned(indent)) << '<' << name << " value=\"" << value << "\"/>\n";
}

// Id 0 stands for "no name" and a null map for "no records"; the dumpFea methods use this to avoid
// opening a block that would stay empty.
bool hasRecords(const NameRecords* names, uint16_t id) { return names && id && names->count(id) != 0; }

// Windows ranks 0, Macintosh 1, and the remaining platforms share rank 2.
int platformRank(int32_t p) { return p == 3 ? 0 : p == 1 ? 1 : 2; }

} // namespace

FeatureParamsType FeatureParams::typeForTag(const std::string& tag)
{
    if (tag == "size")
        return FeatureParamsSize;
    // The length test comes first, so the two digit positions are read only in a four-character
    // tag. Only the shape counts: "ss47" passes, "ss1" does not.
    auto digits = [&tag] { return tag.size() == 4 && tag[2] >= '0' && tag[2] <= '9' && tag[3] >= '0' && tag[3] <= '9'; };
    if (tag.compare(0, 2, "ss") == 0 && digits())
        return FeatureParamsSs;
    if (tag.compare(0, 2, "cv") == 0 && digits())
        return FeatureParamsCv;
    return FeatureParamsNone;
}

// The caller owns the returned object.
FeatureParams* FeatureParams::createFeatureParams(const FeatureParamsType& type)
{
    switch (type) {
    case FeatureParamsSize:
        return new FeatureParams_size;
    case FeatureParamsCv:
        return new FeatureParams_cv01_cv99;
    case FeatureParamsSs:
        return new FeatureParams_ss01_ss20;
    default:
        return nullptr;
    }
}

FeatureParams* FeatureParams::createCopyFeatureParams(const FeatureParams* source)
{
    if (!source)
        return nullptr;
    // The static casts rely on type, which each subclass constructor sets once and which is const
    // afterwards. A new subclass needs its own case here and in createFeatureParams.
    switch (source->type) {
    case FeatureParamsSize:
        return new FeatureParams_size(static_cast<const FeatureParams_size&>(*source));
    case FeatureParamsCv:
        return new FeatureParams_cv01_cv99(static_cast<const FeatureParams_cv01_cv99&>(*source));
    case FeatureParamsSs:
        return new FeatureParams_ss01_ss20(static_cast<const FeatureParams_ss01_ss20&>(*source));
    default:
        return nullptr;
    }
}

void FeatureParams::dumpFeaNameRec(std::ostream& out, const std::string& keyword, uint16_t nameID,
                                   const NameRecords* names, int indent, bool comments) const
{
    if (!names)
        return;
    std::vector<ot::NameTableRecordData> records;
    auto range = names->equal_range(nameID);
    for (auto it = range.first; it != range.second; ++it)
        records.push_back(it->second);
    // Sorting a copy makes the output independent of the order in which the records entered the
    // map.
    std::sort(records.begin(), records.end(), compareNameRecs);
    for (const ot::NameTableRecordData& r : records) {
        out << ts::__ident(unsigned(indent)) << keyword;
        // The Windows, Unicode, US English triple is the default of the syntax, so the string
        // follows the keyword directly. Macintosh Roman English shortens to a single 1, and other
        // records spell out all three numbers, such as 3 1 0x411 for Japanese.
        if (r.platformID == 3 && r.encodingID == 1 && r.languageID == 0x409) {
        } else if (r.platformID == 1 && r.encodingID == 0 && r.languageID == 0) {
            out << " 1";
        } else {
            // The hex mode sticks to the stream, so it is switched back at once; otherwise later
            // numbers would come out in hex too.
            out << ' ' << r.platformID << ' ' << r.encodingID << " 0x" << std::hex << r.languageID << std::dec;
        }
        std::string escaped;
        const bool comment = makeOTNameString(r.text, escaped, r.platformID == 3);
        out << " \"" << escaped << "\";";
        if (comments && comment)
            out << " # \"" << r.text << '"';
        out << '\n';
    }
}

// Each step decides only when the two values differ and otherwise falls through to the next, which
// gives std::sort the strict ordering it requires.
bool compareNameRecs(const ot::NameTableRecordData& a, const ot::NameTableRecordData& b)
{
    if (a.platformID != b.platformID) {
        const int ra = platformRank(a.platformID), rb = platformRank(b.platformID);
        if (ra != rb)
            return ra < rb;
        // Reached by two different platforms of equal rank, such as 0 and 2, which then go by
        // number.
        return a.platformID < b.platformID;
    }
    if (a.platformID == 3) {
        // Encoding 1 goes ahead of the other Windows encodings, so 0, 1, 10 sort as 1, 0, 10.
        // Within one encoding, language 0x409 leads in the same way.
        if ((a.encodingID == 1) != (b.encodingID == 1))
            return a.encodingID == 1;
        if (a.encodingID != b.encodingID)
            return a.encodingID < b.encodingID;
        if ((a.languageID == 0x409) != (b.languageID == 0x409))
            return a.languageID == 0x409;
    } else if (a.encodingID != b.encodingID) {
        return a.encodingID < b.encodingID;
    }
    if (a.languageID != b.languageID)
        return a.languageID < b.languageID;
    return a.nameID < b.nameID;
}

void replace_string(std::string& s, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    // The search resumes behind the inserted text. The replacement for a backslash itself begins
    // with a backslash, so resuming at its start would never end.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

bool makeOTNameString(const std::string& text, std::string& out, bool windows)
{
    out.clear();
    bool escaped = false;
    char buf[16];
    // Other platforms are escaped byte by byte without decoding: byte 0x8E becomes \8e, and a
    // quote becomes \22.
    if (!windows) {
        for (unsigned char c : text) {
            if (c >= 0x80 || c == '"' || c == '\\') {
                std::snprintf(buf, sizeof buf, "\\%.2x", unsigned(c));
                out += buf;
                escaped = true;
            } else {
                out += char(c);
            }
        }
        return escaped;
    }
    std::string s = text;
    // The backslash must go first. In the other order, the backslash of an inserted \0022 would be
    // escaped again and give \005c0022. Neither replacement sets the flag, so a text with only
    // these escapes returns false.
    replace_string(s, "\\", "\\005c");
    replace_string(s, "\"", "\\0022");
    // UTF-8 spends at least one byte on each character, so one slot per byte is enough.
    std::vector<UTF32> chars(s.size() + 1);
    const UTF8* src = reinterpret_cast<const UTF8*>(s.data());
    UTF32* dst = chars.data();
    // The conversion moves dst past the last character written, and that is where the loop below
    // stops.
    ConvertUTF8toUTF32(&src, src + s.size(), &dst, chars.data() + chars.size(), strictConversion);
    for (const UTF32* c = chars.data(); c != dst; ++c) {
        if (*c <= 0x7F) {
            out += char(*c);
            continue;
        }
        // Beyond the Basic Multilingual Plane the syntax knows 16-bit units only: a surrogate pair.
        if (*c > 0xFFFF) {
            // For U+1F600, v is 0xF600; its upper bits give 0x3D and its low ten bits 0x200, so
            // the text reads \d83d\de00.
            const UTF32 v = *c - 0x10000;
            std::snprintf(buf, sizeof buf, "\\%04x\\%04x", unsigned(0xD800 + (v >> 10)), unsigned(0xDC00 + (v & 0x3FF)));
        } else {
            std::snprintf(buf, sizeof buf, "\\%04x", unsigned(*c));
        }
        out += buf;
        escaped = true;
    }
    return escaped;
}

// --- size

void FeatureParams_size::getBin(ot::Stream* s, uint32_t offset)
{
    // Five 16-bit fields in the same order as dumpBin writes them, 10 bytes in all.
    s->seekg(offset);
    designSize = s->us();
    subfamilyID = s->us();
    subfamilyNameID = s->us();
    rangeStart = s->us();
    rangeEnd = s->us();
}

void FeatureParams_size::dumpBin(ot::Stream* s) const
{
    s->us(designSize);
    s->us(subfamilyID);
    s->us(subfamilyNameID);
    s->us(rangeStart);
    s->us(rangeEnd);
}

void FeatureParams_size::dumpFea(std::ostream& out, const NameRecords* names, bool comments) const
{
    // A design size of 0 means there is nothing to state, so no parameters line is written.
    if (!designSize)
        return;
    out << "  parameters " << designSize;
    // Without a subfamily, the range and the menu name have no meaning, and the statement closes
    // at once: a design size of 100 gives "parameters 100 0;".
    if (!subfamilyID) {
        out << " 0;";
        if (comments)
            out << " # Indicate intended design size to be " << designSize << " pts.";
        out << '\n';
        return;
    }
    // Ends the line in both modes, so turning comments off changes no line breaks.
    auto note = [&](const char* text) {
        if (comments)
            out << text;
        out << '\n';
    };
    note(" # design size(decipoints)");
    out << "    " << subfamilyID;
    note(" # subfamily identifier");
    out << "    " << rangeStart;
    note(" # range start(exclusive, decipoints)");
    out << "    " << rangeEnd << ';';
    note(" # range end(inclusive, decipoints)");
    // Writes nothing when there is no name map or it has no record for the id.
    dumpFeaNameRec(out, "sizemenuname", subfamilyNameID, names, 4, comments);
}

void FeatureParams_size::dumpXML(std::ostream& out, int indent) const
{
    out << ts::__ident(unsigned(indent)) << "<FeatureParamsSize>\n";
    xmlValue(out, indent + 2, "DesignSize", designSize);
    xmlValue(out, indent + 2, "SubfamilyID", subfamilyID);
    xmlValue(out, indent + 2, "SubfamilyNameID", subfamilyNameID);
    xmlValue(out, indent + 2, "RangeStart", rangeStart);
    xmlValue(out, indent + 2, "RangeEnd", rangeEnd);
    out << ts::__ident(unsigned(indent)) << "</FeatureParamsSize>\n";
}

void FeatureParams_size::getUsedNameIDs(std::set<uint16_t>& ids) const
{
    // Id 0 marks an unset name and must not be reported as used.
    if (subfamilyNameID)
        ids.insert(subfamilyNameID);
}

// --- stylistic sets

void FeatureParams_ss01_ss20::getBin(ot::Stream* s, uint32_t offset)
{
    s->seekg(offset);
    version = s->us();
    uiNameID = s->us();
}

void FeatureParams_ss01_ss20::dumpBin(ot::Stream* s) const
{
    s->us(0);
    s->us(uiNameID);
}

void FeatureParams_ss01_ss20::dumpFea(std::ostream& out, const NameRecords* names, bool comments) const
{
    // An id without records would give an empty featureNames block, so the whole block is left
    // out.
    if (!hasRecords(names, uiNameID))
        return;
    out << "  featureNames {\n";
    dumpFeaNameRec(out, "name", uiNameID, names, 4, comments);
    out << "  };\n\n";
}

void FeatureParams_ss01_ss20::dumpXML(std::ostream& out, int indent) const
{
    out << ts::__ident(unsigned(indent)) << "<FeatureParamsStylisticSet>\n";
    out << ts::__ident(unsigned(indent + 2)) << "<Version value=\"0\"/>\n";
    xmlValue(out, indent + 2, "UINameID", uiNameID);
    out << ts::__ident(unsigned(indent)) << "</FeatureParamsStylisticSet>\n";
}

void FeatureParams_ss01_ss20::getUsedNameIDs(std::set<uint16_t>& ids) const
{
    if (uiNameID)
        ids.insert(uiNameID);
}

// --- character variants

void FeatureParams_cv01_cv99::getBin(ot::Stream* s, uint32_t offset)
{
    // The fixed part is seven 16-bit fields, the last being the character count, and 24-bit values
    // follow. Two characters therefore make a table of 14 + 6 = 20 bytes.
    s->seekg(offset);
    format = s->us();
    featUILabelNameID = s->us();
    featUITooltipTextNameID = s->us();
    sampleTextNameID = s->us();
    numNamedParameters = s->us();
    firstParamUILabelNameID = s->us();
    const uint16_t count = s->us();
    // Drops the values of an earlier read, as the loop only appends.
    characters.clear();
    // Each value is read before it is kept, so a count larger than the table ends at its last byte.
    for (uint16_t i = 0; i < count; ++i)
        characters.push_back(s->u24());
}

void FeatureParams_cv01_cv99::dumpBin(ot::Stream* s) const
{
    s->us(0);
    s->us(featUILabelNameID);
    s->us(featUITooltipTextNameID);
    s->us(sampleTextNameID);
    s->us(numNamedParameters);
    s->us(firstParamUILabelNameID);
    s->us(uint16_t(characters.size()));
    for (uint32_t c : characters)
        s->u24(c);
}

void FeatureParams_cv01_cv99::dumpFea(std::ostream& out, const NameRecords* names, bool comments) const
{
    // Pairing each id with its opening text lets the test and the output below walk the same list,
    // so the blocks come out in a fixed order.
    const std::pair<uint16_t, const char*> blocks[] = {{featUILabelNameID, "FeatUILabelNameID{"},
                                                       {featUITooltipTextNameID, "FeatUITooltipTextNameID{"},
                                                       {sampleTextNameID, "SampleTextNameID{"},
                                                       {firstParamUILabelNameID, "ParamUILabelNameID{"}};
    // One id with records is enough to open cvParameters; the ids without any are then skipped one
    // by one.
    if (std::none_of(std::begin(blocks), std::end(blocks), [names](const auto& b) { return hasRecords(names, b.first); }))
        return;
    out << "  cvParameters{\n";
    for (const auto& b : blocks) {
        if (!hasRecords(names, b.first))
            continue;
        out << "    " << b.second << '\n';
        dumpFeaNameRec(out, "name", b.first, names, 6, comments);
        out << "    };\n";
    }
    out << "  };\n";
}

void FeatureParams_cv01_cv99::dumpXML(std::ostream& out, int indent) const
{
    out << ts::__ident(unsigned(indent)) << "<FeatureParamsCharacterVariants Format=\"0\">\n";
    out << ts::__ident(unsigned(indent + 2)) << "<Format value=\"0\"/>\n";
    xmlValue(out, indent + 2, "FeatUILabelNameID", featUILabelNameID);
    xmlValue(out, indent + 2, "FeatUITooltipTextNameID", featUITooltipTextNameID);
    xmlValue(out, indent + 2, "SampleTextNameID", sampleTextNameID);
    xmlValue(out, indent + 2, "NumNamedParameters", numNamedParameters);
    xmlValue(out, indent + 2, "FirstParamUILabelNameID", firstParamUILabelNameID);
    out << ts::__ident(unsigned(indent)) << "</FeatureParamsCharacterVariants>\n";
}

void FeatureParams_cv01_cv99::getUsedNameIDs(std::set<uint16_t>& ids) const
{
    // numNamedParameters is a count rather than a name id, so it is not in this list.
    for (uint16_t id : {featUILabelNameID, featUITooltipTextNameID, sampleTextNameID, firstParamUILabelNameID})
        if (id)
            ids.insert(id);
}

} // namespace otl
