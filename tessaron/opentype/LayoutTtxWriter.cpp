// Compiled layout data as a TTX document: tables, scripts, features, lookups and names; each
// subtable writes its own element.
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/FeatureParams.h"
#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/LayoutBinParser.h"
#include "tessaron/opentype/LayoutBinWriter.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/opentype/LayoutTtxDecoder.h"
#include "tessaron/opentype/Script.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/Strings.h"
#include "tessaron/support/XmlText.h"

#include <iostream>
#include <memory>
#include <sstream>

namespace otl {

// Writes feature data as indented XML, driven by FeaBinData::writeTTX. After the name records it
// takes GPOS, then GSUB, makes a copy of each table that has content, removes glyphs the font
// lacks and gives the copy to LayoutBinWriter. That numbers features and lookups before it walks
// scripts, features and lookups, because these refer to one another by number. Subtables are not
// printed from memory: they are compiled to bytes and decoded again, so the text shows what the
// binary form holds.
void Coverage::dumpXML(const std::list<unsigned>& glyphs, std::ostream& out, const std::string& name, int indent,
                       bool withIndex, uint16_t index)
{
    out << ts::__ident(indent) << '<' << name;
    // The index is optional since a coverage that stands alone has none, while those in a numbered
    // list need it.
    if (withIndex)
        out << " index=\"" << index << '"';
    out << " Format=\"1\">\n";
    out.flush();
    for (unsigned id : glyphs) {
        out << ts::__ident(indent + 2) << "<Glyph value=\"" << _names.name(id) << "\"/>\n";
        out.flush();
    }
    out << ts::__ident(indent) << "</" << name << ">\n";
    out.flush();
}

void LookupSubtable::dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                             const GlyphOrder& order) const
{
    // One glyph order serves both compiling and decoding; with two different ones the glyph
    // indices in the bytes would come back as other names. The lookup map supplies the numbers for
    // lookups that a contextual subtable calls.
    LayoutTtxDecoder(out, LayoutTtxDecoder::compile(*this, lookupIndices, order), order).decode(lookupType, index);
}

} // namespace otl

namespace otl {

namespace {

// Writes the text as it is, so anything that needs escaping must be escaped by the caller. The
// flush sends each finished line on at once, so it is not held back if a later step throws.
void xmlLine(std::ostream& out, int indent, const std::string& text)
{
    out << ts::__ident(indent) << text << '\n';
    out.flush();
}

// Begins with a blank so that several attributes can be joined directly behind an element name:
// "index" and 3 give index="3" with the blank in front.
std::string valueAttr(const char* name, long v)
{
    return std::string(" ") + name + "=\"" + std::to_string(v) + "\"";
}

std::string tagAttr(const ot::Tag& tag)
{
    return " value=\"" + tag.text() + "\"";
}

// Counts go out as XML comments, for people to read; an XML reader has to count the elements
// themselves.
void countComment(std::ostream& out, int indent, const char* word, size_t n)
{
    xmlLine(out, indent, std::string("<!-- ") + word + "=" + std::to_string(n) + " -->");
}

// Both spellings of the default tag are accepted, so either one ends up as the default language
// system.
bool isDefaultLanguage(const ot::Tag& tag)
{
    return tag == ot::Tag("dflt") || tag == ot::Tag("DFLT");
}

} // namespace

namespace ot_bin_layout {

void LayoutBinWriter::writeNameTableXML(std::ostream& out,
                                        const std::multimap<unsigned short, ot::NameTableRecordData>& records)
{
    xmlLine(out, 0, "<name>");
    // The map is ordered by name ID and may hold several records under one ID, such as one per
    // platform or language; each gets its own element.
    for (const auto& entry : records) {
        const ot::NameTableRecordData& r = entry.second;
        // A stream of its own keeps the hexadecimal mode away from out, where it would stick and
        // change later numbers. Language 1033 becomes 0x409.
        std::ostringstream lang;
        lang << std::hex << r.languageID;
        xmlLine(out, 2, "<namerecord nameID=\"" + std::to_string(entry.first) + "\" platformID=\"" +
                            std::to_string(r.platformID) + "\" platEncID=\"" + std::to_string(r.encodingID) +
                            "\" langID=\"0x" + lang.str() + "\">");
        // Escaped, since a name may contain characters such as an ampersand. No indent is used, as
        // blanks put in front would become part of the element's text.
        xmlLine(out, 0, xml::makeSafeString(r.text, xml::xeUTF8));
        xmlLine(out, 2, "</namerecord>");
    }
    xmlLine(out, 0, "</name>");
}

void LayoutBinWriter::writeBinaryTableXML(std::ostream& out, const FeaturesData* table, const std::string& tableName,
                                          const GlyphOrder& order)
{
    // Has to come before the numbering, which takes no argument and works on the writer's current
    // data.
    data = table;
    // Numbers the table as it stands now. The methods below look features and lookups up in these
    // maps, so they must not run before this.
    makeOrderIndices();
    xmlLine(out, 0, "<" + tableName + ">");
    xmlLine(out, 2, "<Version value=\"1.0\"/>");
    xmlLine(out, 2, "<ScriptList>");
    writeScriptsXML(out, 4);
    xmlLine(out, 2, "</ScriptList>");
    xmlLine(out, 2, "<FeatureList>");
    writeFeaturesXML(out, 4);
    xmlLine(out, 2, "</FeatureList>");
    xmlLine(out, 2, "<LookupList>");
    writeLookupsXML(out, order, 4);
    xmlLine(out, 2, "</LookupList>");
    xmlLine(out, 0, "</" + tableName + ">");
}

void LayoutBinWriter::writeScriptsXML(std::ostream& out, int indent) const
{
    countComment(out, indent, "ScriptCount", data->scripts.size());
    uint16_t i = 0;
    for (const auto& script : data->scripts) {
        xmlLine(out, indent, "<ScriptRecord" + valueAttr("index", i++) + ">");
        xmlLine(out, indent + 2, "<ScriptTag" + tagAttr(script.first) + "/>");
        xmlLine(out, indent + 2, "<Script>");
        writeScriptXML(out, &script.second, indent + 4);
        xmlLine(out, indent + 2, "</Script>");
        xmlLine(out, indent, "</ScriptRecord>");
    }
}

// Splits the languages first, because the default one has an element of its own and takes no part
// in the count or the numbering. A script with dflt and two other languages gives one
// DefaultLangSys, a LangSysCount of 2 and records 0 and 1.
void LayoutBinWriter::writeScriptXML(std::ostream& out, const Script* script, int indent) const
{
    const Language* defaultLanguage = nullptr;
    std::vector<const Language*> records;
    for (const auto& l : script->languages) {
        if (isDefaultLanguage(l.first)) {
            // The first default entry is the one kept; a second is neither written as default nor
            // added to the records.
            if (!defaultLanguage)
                defaultLanguage = &l.second;
        } else {
            records.push_back(&l.second);
        }
    }
    const ot::Tag& scriptTag = script->tag;
    if (defaultLanguage) {
        xmlLine(out, indent, "<DefaultLangSys>");
        writeLanguageXML(out, scriptTag, defaultLanguage, indent + 2);
        xmlLine(out, indent, "</DefaultLangSys>");
    }
    countComment(out, indent, "LangSysCount", records.size());
    uint16_t j = 0;
    for (const Language* l : records) {
        xmlLine(out, indent, "<LangSysRecord" + valueAttr("index", j++) + ">");
        xmlLine(out, indent + 2, "<LangSysTag" + tagAttr(l->tag) + "/>");
        xmlLine(out, indent + 2, "<LangSys>");
        writeLanguageXML(out, scriptTag, l, indent + 4);
        xmlLine(out, indent + 2, "</LangSys>");
        xmlLine(out, indent, "</LangSysRecord>");
    }
}

void LayoutBinWriter::writeLanguageXML(std::ostream& out, const ot::Tag& scriptTag, const Language* language,
                                       int indent) const
{
    // 65535 (0xFFFF) is the OpenType value for no required feature. It stays in place when the
    // language names none and also when the one named has no number.
    long required = 65535;
    if (language->requiredFeature != ot::Tag()) {
        // The key joins script, language and feature tag, since the same feature tag may have a
        // different record, with other lookups, under each language.
        auto it = featureIndices.find(TagsUniqueId{scriptTag, language->tag, language->requiredFeature});
        if (it != featureIndices.end())
            required = it->second;
    }
    xmlLine(out, indent, "<ReqFeatureIndex" + valueAttr("value", required) + "/>");
    countComment(out, indent, "FeatureCount", language->features.size());
    uint16_t p = 0;
    for (const auto& f : language->features) {
        auto it = featureIndices.find(TagsUniqueId{scriptTag, language->tag, f.first});
        if (it != featureIndices.end())
            xmlLine(out, indent, "<FeatureIndex" + valueAttr("index", p) + valueAttr("value", it->second) + "/>");
        // Counts each feature, written or not, so the index is the place in the language's list.
        // If the second of three has no number, the lines carry index 0 and 2.
        ++p;
    }
}

// The order of the records matters: the FeatureIndex values in the language systems refer to a
// record by its place in this list.
void LayoutBinWriter::writeFeaturesXML(std::ostream& out, int indent) const
{
    countComment(out, indent, "FeatureCount", featureRecords.size());
    uint16_t i = 0;
    for (const FeatureTableRecord& r : featureRecords) {
        xmlLine(out, indent, "<FeatureRecord" + valueAttr("index", i++) + ">");
        xmlLine(out, indent + 2, "<FeatureTag" + tagAttr(r.tag) + "/>");
        xmlLine(out, indent + 2, "<Feature>");
        // Parameters are optional and belong to few features; they stand ahead of the lookup list.
        if (r.feature->featureParams)
            r.feature->featureParams->dumpXML(out, indent + 4);
        countComment(out, indent + 4, "LookupCount", r.feature->lookups.size());
        uint16_t j = 0;
        // Lookups are stored by id and written by number. As with features, an id without a number
        // is left out but still uses up its index.
        for (int32_t id : r.feature->lookups) {
            auto it = lookupIndices.find(id);
            if (it != lookupIndices.end())
                xmlLine(out, indent + 4, "<LookupListIndex" + valueAttr("index", j) + valueAttr("value", it->second) + "/>");
            ++j;
        }
        xmlLine(out, indent + 2, "</Feature>");
        xmlLine(out, indent, "</FeatureRecord>");
    }
}

// Lookups are written in the order of the container and numbered from 0; the LookupListIndex
// values written for features must mean the same order.
void LayoutBinWriter::writeLookupsXML(std::ostream& out, const GlyphOrder& order, int indent) const
{
    countComment(out, indent, "LookupCount", data->lookupsTable.lookups.size());
    uint16_t i = 0;
    for (const auto& entry : data->lookupsTable.lookups) {
        const Lookup* l = entry.second;
        xmlLine(out, indent, "<Lookup" + valueAttr("index", i++) + ">");
        // The code depends on the table as well as the kind, because GSUB and GPOS number their
        // lookup types separately.
        xmlLine(out, indent + 2, "<LookupType" + valueAttr("value", makeLookupTypeCode(l->lookupType, l->tableType)) + "/>");
        xmlLine(out, indent + 2, "<LookupFlag" + valueAttr("value", l->flag.flags) + "/>");
        countComment(out, indent + 2, "SubTableCount", l->subtables.size());
        int k = 0;
        for (const LookupSubtable* st : l->subtables)
            writeLookupSubtableXML(out, k++, st, lookupIndices, order);
        // The set is part of the lookup: dropping it would make the flag name a set that is gone.
        if (l->flag.flags & 0x0010)
            xmlLine(out, indent + 2, "<MarkFilteringSet" + valueAttr("value", l->flag.markFilteringSet) + "/>");
        xmlLine(out, indent, "</Lookup>");
    }
}

void LayoutBinWriter::writeLookupSubtableXML(std::ostream& out, const int& subtableIndex, const LookupSubtable* subtable,
                                             const LookupNumberMap& lookupIndices, const GlyphOrder& order)
{
    subtable->dumpXML(out, uint16_t(subtableIndex), lookupIndices, order);
}

} // namespace ot_bin_layout

// False means no parent font, a stream already in a bad state, or an exception on the way, in
// which case part of the document may have been written. Empty data counts as success and writes
// nothing at all, not even the header.
bool FeaBinData::writeTTX(std::ostream& out, bool, bool header) const
{
    if (!parentFont)
        return false;
    if (empty())
        return true;
    if (!out.good())
        return false;
    try {
        const GlyphOrder order(parentFont->glyphs);
        if (header) {
            xmlLine(out, 0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
            xmlLine(out, 0, "<OTLayout>");
        }
        // The object's own style comes first and the parent style is the fallback; with neither,
        // or with no records, the name element is left out.
        const ts::Style* names = style ? style : parentStyle;
        if (names && !names->names.records.empty())
            ot_bin_layout::LayoutBinWriter::writeNameTableXML(out, names->names.records);
        for (TableType type : {GPOS, GSUB}) {
            const FeaturesData* source = table(type);
            if (source->empty())
                continue;
            // A glyph the font lacks has no index to compile, and a subtable too large for 16-bit
            // offsets no bytes to decode: both are written as the binary table would be.
            FeaturesData copy;
            copy.setNamedCoverages(const_cast<NamedCoverages*>(&namedCoverages));
            // From here on the changes go to the copy, so removing glyphs and rewriting lookups
            // leave the caller's data as it was.
            copy = *source;
            GlyphIDsSet absent;
            // The absent glyphs are collected first and deleted in one pass, before anything is
            // numbered, so the numbers fit the table that is left.
            copy.lookupsTable.getAbsentGlyphs(absent, order);
            if (!absent.empty())
                copy.deleteGlyphs(absent);
            ot_bin_layout::LayoutBinWriter writer;
            writer.data = &copy;
            // The rewriting step below is handed lookupIndices, so they must exist by then;
            // writeBinaryTableXML makes the numbers again afterwards, from the rewritten copy.
            writer.makeOrderIndices();
            writer.rewriteWriting(copy, writer.lookupIndices, order);
            writer.writeBinaryTableXML(out, &copy, type == GPOS ? "GPOS" : "GSUB", order);
        }
        if (header)
            xmlLine(out, 0, "</OTLayout>");
    } catch (const ot::Exception& e) {
        // The error is reported here and goes no further; callers learn of it from the result
        // alone.
        e.say();
        return false;
    }
    return true;
}

// The second flag has no effect: binData is given false in its place and does not read it.
bool LayoutFea::writeTTX(std::ostream& out, bool, bool header) const
{
    return binData.writeTTX(out, false, header);
}

} // namespace otl
