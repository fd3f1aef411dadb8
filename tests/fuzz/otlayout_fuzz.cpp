// Reads arbitrary bytes as one layout subtable or building block and writes what it read again:
// readers must fail with the format's error, never read outside the input nor expand a small
// input into unbounded work, and the writers and conversions must cope with what was let in.
#include "tessaron/opentype/ClassDefinitionTable.h"
#include "tessaron/opentype/GDefTableData.h"
#include "tessaron/opentype/GPosValue.h"
#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/LpCursive.h"
#include "tessaron/opentype/LookupsTable.h"
#include "tessaron/opentype/LsChainedContext.h"
#include "tessaron/opentype/LsReverseChainedContext.h"
#include "tessaron/opentype/LpMarkToBase.h"
#include "tessaron/opentype/LpMarkToLigature.h"
#include "tessaron/opentype/NamedCoverages.h"
#include "tessaron/opentype/LpPair.h"
#include "tessaron/opentype/LpSingle.h"
#include "tessaron/opentype/LsLigature.h"
#include "tessaron/opentype/LsMultiple.h"
#include "tessaron/opentype/LsSingle.h"
#include "tessaron/opentype/BinOffsets.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/variation/layout_kerning.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Turns one input into one layout structure, then runs the writers, substitutions, conversions and
// glyph deletion on whatever was read. The first byte picks the structure and the remaining bytes
// are its stream, read from offset 0 for nearly every kind. All readers share one glyph order of
// 300 names, built on first use, in which the name "fz7" has index 7. Subtables go through
// rewrite(), which makes both the binary and the feature text; contextual ones are written piece
// by piece instead, against a small fixed set of lookups.
const otl::GlyphOrder& order()
{
    static const otl::GlyphOrder o = [] {
        std::list<std::string> names;
        std::vector<uint16_t> indices;
        for (unsigned i = 0; i < 300; ++i) {
            names.push_back("fz" + std::to_string(i));
            indices.push_back(uint16_t(i));
        }
        otl::GlyphOrder g;
        g.addIndices(names, indices);
        return g;
    }();
    return o;
}

// Writes a subtable as binary and then as feature text, discarding both. An offset that does not
// fit the binary layout is caught here, so the text is still produced and the caller goes on to
// its next step.
void rewrite(const otl::LookupSubtable& st)
{
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&out);
    try {
        st.dumpBin(&s, otl::LookupNumberMap(), order(), 0);
    } catch (const otl::ot_bin_layout::SubtableOffsetException&) {
    }
    std::ostringstream fea;
    st.dumpFea(fea, nullptr, nullptr, 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    // Runs once per process: a stream with badbit set drops what is written to it, so log messages
    // cost little and do not flood the output.
    static bool quiet = [] {
        ts::eLog.setstate(std::ios::badbit);
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    // The kind wraps round, so first bytes 5, 25 and 45 all select the anchor table.
    const uint8_t kind = data[0] % 20;
    std::stringstream in(std::string(reinterpret_cast<char const*>(data + 1), size - 1),
                         std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    // Only the format error and the offset error are caught around the switch. Another exception
    // type escapes, and libFuzzer reports it as a crash.
    try {
        switch (kind) {
        case 0: {
            otl::Coverage c(&s, 0, order(), nullptr);
            std::ostringstream fea;
            c.dumpFeaCoverage(fea, otl::Auto);
            break;
        }
        case 1: {
            otl::ClassDefinitionTable t;
            t.getBin(&s, 0, order());
            std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
            ot::Stream w(&out);
            t.dumpBin(&w, order());
            std::map<uint16_t, uint16_t> renumbered;
            // Runs after the write, so dumpBin sees the classes as they were read, empty ones
            // included.
            t.deleteEmptyClasses(renumbered);
            break;
        }
        case 2: {
            otl::LsSingle st(nullptr);
            st.getBin(&s, 0, otl::LookupIndexMap(), order());
            rewrite(st);
            std::list<unsigned> output;
            int32_t pos = 0;
            // The glyph at index 1 is substituted whether or not the input covers it, so both a
            // hit and a miss can occur.
            st.doSubstitution({order().glyphIDByIndex(1)}, output, nullptr, pos);
            st.deleteGlyphs(otl::GlyphIDsSet{order().glyphIDByIndex(2)});
            break;
        }
        case 3: {
            otl::LpPair st(nullptr);
            st.getBin(&s, 0, otl::LookupIndexMap(), order());
            rewrite(st);
            // Conversions on what was read, kept small so that each input stays fast.
            size_t expanded = 0;
            // Adds up left glyphs times right glyphs for each class pair, the number of glyph
            // pairs the classes stand for. A class of 100 against one of 150 adds 15000; a second
            // such pair makes 30000, which is over the limit below. Without format2 the sum stays
            // 0 and only pairsCount() sets the limit.
            if (st.format2)
                for (const otl::GPosClassPair& p : st.format2->pairs)
                    expanded += st.format2->classesLeft.getClassGlyphs(p.first).size() *
                                st.format2->classesRight.getClassGlyphs(p.second).size();
            if (st.pairsCount() < 2000 && expanded < 20000) {
                ts::Kerning k;
                std::vector<ts::Kerning*> masters{&k};
                st.fillFontKerning(masters, otl::KernConvClasses, {nullptr}, false);
                // Converts to the opposite format, so the rewrite after it exercises the writer on
                // data made by the conversion rather than by the reader.
                if (st.format == 1)
                    st.moveToFormat2();
                else
                    st.moveToFormat1();
                rewrite(st);
            }
            st.deleteGlyphs(otl::GlyphIDsSet{order().glyphIDByIndex(3)});
            break;
        }
        case 4: {
            otl::GPosValue v;
            // The value format mixes the first byte, shifted up by four bits, with the next one.
            // Bytes 0x18 and 0x05 select this case (24 % 20 = 4) and give 0x180 | 0x05 = 0x185.
            // The second byte is also the first byte of the stream.
            v.getBin(&s, 2, 0, uint16_t((data[0] << 4) | (size > 1 ? data[1] : 0)));
            otl::DeviceTablesOffsets offsets;
            std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
            ot::Stream w(&out);
            // Both dump calls share offsets and take the format that the value itself makes, which
            // need not equal the one built from the input.
            v.dumpBinV(&w, 0, v.makeBinFormat(), offsets);
            v.dumpBinD(&w, 0, v.makeBinFormat(), offsets);
            break;
        }
        case 6: {
            otl::LpSingle st(nullptr);
            st.getBin(&s, 0, otl::LookupIndexMap(), order());
            rewrite(st);
            st.deleteGlyphs(otl::GlyphIDsSet{order().glyphIDByIndex(1)});
            break;
        }
        case 7:
        case 8: {
            // Both kinds are driven through the LsMultiple interface. The smart pointer frees the
            // subtable when getBin throws.
            std::unique_ptr<otl::LsMultiple> st(kind == 7 ? new otl::LsMultiple(nullptr) : new otl::LsAlternate(nullptr));
            st->getBin(&s, 0, otl::LookupIndexMap(), order());
            rewrite(*st);
            std::list<unsigned> output;
            int32_t pos = 0;
            st->doSubstitution({order().glyphIDByIndex(1)}, output, nullptr, pos);
            st->deleteGlyphs(otl::GlyphIDsSet{order().glyphIDByIndex(2)});
            break;
        }
        case 9: {
            otl::LsLigature st(nullptr);
            st.getBin(&s, 0, otl::LookupIndexMap(), order());
            rewrite(st);
            std::list<unsigned> output;
            int32_t pos = 0;
            // Two glyphs are passed, since a ligature normally needs more than one component to
            // match.
            st.doSubstitution({order().glyphIDByIndex(1), order().glyphIDByIndex(2)}, output, nullptr, pos);
            st.deleteGlyphs(otl::GlyphIDsSet{order().glyphIDByIndex(2)});
            break;
        }
        case 10: {
            otl::LpCursive st(nullptr);
            st.getBin(&s, 0, otl::LookupIndexMap(), order());
            rewrite(st);
            st.deleteGlyphs(otl::GlyphIDsSet{order().glyphIDByIndex(2)});
            break;
        }
        case 11:
        case 12:
        case 13: {
            // The subtable is created with a link to this store, so the store is declared first
            // and destroyed last.
            otl::NamedCoverages store;
            otl::NamedCoverages* link = &store;
            std::unique_ptr<otl::LookupSubtable> st(otl::Lookup::createSubtable(
                otl::GPOS, kind == 11 ? otl::GPosMarkToBase : kind == 12 ? otl::GPosMarkToLigature : otl::GPosMarkToMark,
                &link));
            st->getBin(&s, 0, otl::LookupIndexMap(), order());
            st->assignUniquieId(nullptr);
            rewrite(*st);
            otl::ProblemsMap problems;
            st->checkRules(problems);
            otl::GlyphIDsSet used;
            st->getUsedGlyphs(used);
            st->deleteGlyphs(otl::GlyphIDsSet{order().glyphIDByIndex(2)});
            // The second rewrite covers a subtable that has just lost a glyph and may have lost
            // whole rules with it.
            rewrite(*st);
            break;
        }
        case 14:
        case 15:
        case 16:
        case 17: {
            // Maps lookup indices 0 to 3 to themselves, where the other kinds pass an empty map.
            // The table of lookups below creates only 0 and 1, so a rule may also name a lookup
            // that is not there.
            static const otl::LookupIndexMap lookupMap = [] {
                otl::LookupIndexMap m;
                for (uint16_t i = 0; i < 4; ++i)
                    m[i] = i;
                return m;
            }();
            // Lookups the rules may call: a single substitution and a ligature.
            static otl::LookupsTable* lookups = [] {
                // Built once and kept for the whole process. Lookup 0 covers glyphs 1 and 2 with 3
                // and 4 as substitutes; lookup 1 has one ligature sequence from glyphs 1 and 2,
                // with glyph 5 as its ligature. The same object is passed to dumpFea and
                // deleteEmptyReferences in later runs.
                auto* t = new otl::LookupsTable;
                otl::Lookup* single = t->createLookup(0);
                single->tableType = otl::GSUB;
                single->lookupType = otl::GSubSingle;
                auto* s1 = new otl::LsSingle(nullptr);
                s1->coverage.set({order().glyphIDByIndex(1), order().glyphIDByIndex(2)});
                s1->substitutes.set({order().glyphIDByIndex(3), order().glyphIDByIndex(4)});
                single->addSubtable(s1);
                otl::Lookup* lig = t->createLookup(1);
                lig->tableType = otl::GSUB;
                lig->lookupType = otl::GSubLigature;
                auto* l1 = new otl::LsLigature(nullptr);
                l1->ligatureSequences.elements.push_back(
                    new otl::Coverage({order().glyphIDByIndex(1), order().glyphIDByIndex(2)}, nullptr));
                l1->ligatureGlyphs.set({order().glyphIDByIndex(5)});
                lig->addSubtable(l1);
                return t;
            }();
            // Indexed by kind - 14, so the order must agree with the table type chosen below: kind
            // 16 takes types[2], GPosContext, and 16 is also the first kind that gets GPOS.
            const otl::LookupType types[] = {otl::GSubContext, otl::GSubChainedContext, otl::GPosContext,
                                             otl::GPosChainedContext};
            otl::Lookup lookup(9, nullptr);
            lookup.tableType = kind < 16 ? otl::GSUB : otl::GPOS;
            lookup.lookupType = types[kind - 14];
            // createSubtable() takes no arguments, so the table and lookup types have to be set on
            // the lookup first.
            otl::LookupSubtable* st = lookup.createSubtable();
            try {
                st->getBin(&s, 0, lookupMap, order());
            } catch (...) {
                // Until addSubtable is called, nothing else owns the subtable, so a failed read
                // must delete it here. The bare throw passes the same exception on to the outer
                // handlers.
                delete st;
                throw;
            }
            lookup.addSubtable(st);
            // Rule text applies the called lookups to the rules' glyphs; keep that small.
            size_t glyphs = 0;
            // Sums the glyph counts of the separate subtables, so a glyph used by two of them
            // counts twice. That errs towards skipping the text.
            for (const otl::LookupSubtable* piece : lookup.subtables) {
                otl::GlyphIDsSet used;
                piece->getUsedGlyphs(used);
                glyphs += used.size();
            }
            if (glyphs < 5000) {
                std::ostringstream fea;
                otl::NamedLookupsMap named;
                for (const otl::LookupSubtable* piece : lookup.subtables)
                    piece->dumpFea(fea, lookups, &named, 0);
            }
            for (const otl::LookupSubtable* piece : lookup.subtables) {
                // Each piece gets its own stream and its own catch, so an offset error in one
                // neither leaves partial output for the next nor stops it from being written.
                std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
                ot::Stream w(&out);
                try {
                    piece->dumpBin(&w, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, order(), 0);
                } catch (const otl::ot_bin_layout::SubtableOffsetException&) {
                }
            }
            // References are cleaned and glyphs deleted only after both writers have run, so those
            // see the rules as they were read.
            lookup.deleteEmptyReferences(lookups);
            lookup.deleteGlyphs(otl::GlyphIDsSet{order().glyphIDByIndex(2)});
            break;
        }
        case 18: {
            otl::LsReverseChainedContext st(nullptr);
            st.getBin(&s, 0, otl::LookupIndexMap(), order());
            rewrite(st);
            st.deleteGlyphs(otl::GlyphIDsSet{order().glyphIDByIndex(2)});
            // Writes again after the deletion, when the coverages may have become empty.
            rewrite(st);
            break;
        }
        case 19: {
            otl::GDefTableData gdef(nullptr);
            gdef.loadBinaryTable(&s, order());
            std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
            ot::Stream w(&out);
            // The offset error is caught here rather than by the outer handler, so the feature
            // text, the flag and the deletion below still run.
            try {
                gdef.writeBinaryTable(&w, order());
            } catch (const otl::ot_bin_layout::SubtableOffsetException&) {
            }
            std::ostringstream fea;
            gdef.dumpFea(ts::Options::OTExportFeaFile(), fea);
            otl::LookupFlag flag;
            // Set to a fixed value instead of being read, so the flag's text is always made
            // against whatever tables the input put into gdef, even when those are empty.
            flag.flags = 0x0310;
            flag.dumpFea(fea, 0, &gdef);
            gdef.deleteGlyphs(otl::GlyphIDsSet{order().glyphIDByIndex(2)});
            break;
        }
        case 5: {
            otl::AnchorTable a;
            a.getBin(&s, 0);
            std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
            ot::Stream w(&out);
            a.dumpBin(&w);
            break;
        }
        }
    } catch (const ot::Exception&) {
    } catch (const otl::ot_bin_layout::SubtableOffsetException&) {
    }
    return 0;
}
