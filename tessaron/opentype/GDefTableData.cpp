// GDEF: the table and its parts read and written, "table GDEF" text, glyph classes, carets and mark
// classes moved between the table and the font's glyphs, glyph edits.
#include "tessaron/opentype/GDefTableData.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/BinOffsets.h"
#include "tessaron/opentype/FeaGlyphName.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/Lookup.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/ItemVariationStore.h"
#include "tessaron/sfnt/Stream.h"

#include <algorithm>
#include <cmath>

namespace otl {

namespace {

// Keeps the parts of a GDEF table and moves them between binary data, feature text and the fields
// of the font's glyphs. Glyphs are held as ids from _names, and a GlyphOrder translates them to
// glyph indices when binary is written. Attachment points and carets sit in containers that run
// parallel to their coverage glyphs and are matched by position alone, so an edit has to change
// both. Writers put out zero offsets first and fill each one in when its subtable begins.
// GDefTableData owns the parts and passes loading, writing and glyph edits on to them.
std::vector<uint16_t> readOffsets(ot::Stream* s, uint16_t count)
{
    std::vector<uint16_t> v(count);
    for (uint16_t& o : v)
        o = s->us();
    checkRead(s);
    return v;
}

// The positions of the first n glyphs, by ascending glyph index.
std::vector<uint16_t> indexOrder(const std::list<unsigned>& glyphs, size_t n, const GlyphOrder& order,
                                 std::vector<uint16_t>& indices)
{
    // The indices stay in list order and the result holds positions into them: indices 7, 3, 5
    // give 1, 2, 0. Callers can thus reach both a glyph's index and its entry through one
    // position.
    indices.clear();
    for (unsigned g : glyphs) {
        if (indices.size() >= n)
            break;
        indices.push_back(order.indexByGlyphID(g));
    }
    return LookupSubtable::sortIndices(indices);
}

// Removes the set's glyphs with the entry at the same position, where there is one.
template <class Entries> void deleteWithEntries(std::list<unsigned>& glyphs, Entries& entries, const GlyphIDsSet& set)
{
    // Counts the glyphs kept so far. After an erase the next entry slides into slot i, so i moves
    // on only for a kept glyph: removing B from A, B, C erases slot 1, and C then finds its own
    // entry there.
    size_t i = 0;
    for (auto it = glyphs.begin(); it != glyphs.end();) {
        if (set.contains(*it)) {
            it = glyphs.erase(it);
            if (i < entries.size())
                entries.erase(entries.begin() + long(i));
        } else {
            ++it;
            ++i;
        }
    }
}

ts::Glyph* fontGlyph(ts::Font& font, unsigned id)
{
    // An id that _names does not know yields null, and callers skip such glyphs.
    if (!_names.contains(id))
        return nullptr;
    return font.findName(_names.name(id), false, false);
}

const std::string kIndent = "    ";

} // namespace

bool CaretValue::getBin(ot::Stream* s, uint32_t offset)
{
    s->seekg(offset);
    const uint16_t format = s->us();
    checkRead(s);
    // The format selects the fields that follow: a coordinate, a contour point, or a coordinate
    // with a device table. Another format reads nothing more and leaves the value as it was.
    if (format == 1) {
        coordinate = s->s();
    } else if (format == 2) {
        pointIndex = s->us();
    } else if (format == 3) {
        coordinate = s->s();
        const uint16_t deviceOffset = s->us();
        checkRead(s);
        // The device offset counts from the start of this caret value, not from the stream
        // position.
        return device.getBin(s, offset + deviceOffset);
    }
    checkRead(s);
    return true;
}

void CaretValue::dumpBin(ot::Stream* s) const
{
    // 0xFFFF in pointIndex means "no contour point". Another value wins over the coordinate and
    // the device table, which are then not written.
    if (pointIndex != 0xFFFF) {
        s->us(2);
        s->us(pointIndex);
        return;
    }
    if (device.records.empty()) {
        s->us(1);
        s->s(coordinate);
        return;
    }
    // Format 3 takes 6 bytes, with the device offset in the last two. It is filled in just before
    // the device table is written, when the write position is exactly where that table starts.
    const uint32_t start = currentWritePos(s);
    s->us(3);
    s->s(coordinate);
    s->us(0);
    dumpCurrentOffset(s, start, start + 4);
    device.dumpBin(s);
}

void CaretValue::loadFromFont(const ts::OtValue& value)
{
    // The fraction is cut toward zero: 12.7 becomes 12 and -12.7 becomes -12.
    coordinate = static_cast<int16_t>(static_cast<int32_t>(std::trunc(value.value)));
    // The font's values carry neither a contour point nor device corrections.
    pointIndex = 0xFFFF;
    // Leftover records would make dumpBin choose format 3 for a plain coordinate.
    device.records.clear();
}

void CaretValue::writeToFont(ts::OtValue& value) const { value.value = coordinate; }

void GDefAttachmentListTable::getBin(ot::Stream* s, uint32_t offset, const GlyphOrder& order)
{
    s->seekg(offset);
    const uint16_t coverageOffset = s->us();
    checkRead(s);
    coverageGlyphs.clear();
    Coverage::getBinCoverage(coverageGlyphs, s, offset + coverageOffset, order);
    // Reading the coverage moved the stream, so the count behind the coverage offset needs a seek
    // of its own.
    s->seekg(offset + 2);
    const uint16_t count = s->us();
    checkRead(s);
    if (count == 0) {
        // Without entries the coverage glyphs would have no partners, so both containers are
        // emptied together.
        coverageGlyphs.clear();
        pointIndices.clear();
        return;
    }
    // AttachPoint tables may be shared by every glyph: their points count against the budget.
    ReadBudget budget;
    for (uint16_t o : readOffsets(s, count)) {
        // These offsets count from the start of the list table.
        s->seekg(offset + o);
        const uint16_t points = s->us();
        // The extra 1 charges a table without points as well, so a long run of empty ones still
        // uses up the budget.
        budget.take(uint64_t(points) + 1);
        pointIndices.push_back(readOffsets(s, points));
    }
}

void GDefAttachmentListTable::dumpBin(ot::Stream* s, const GlyphOrder& order) const
{
    // Only glyphs that have an entry are written, and no more than the 16-bit count can express.
    const size_t n = std::min<size_t>(std::min(coverageGlyphs.size(), pointIndices.size()), 0xFFFF);
    std::vector<uint16_t> indices;
    // A coverage table lists glyphs by ascending index, and entry i belongs to its glyph i. The
    // entries are therefore written in sorted order, not in list order.
    const std::vector<uint16_t> w = indexOrder(coverageGlyphs, n, order, indices);
    const uint32_t start = currentWritePos(s);
    s->us(0);
    s->us(uint16_t(n));
    for (size_t i = 0; i < n; ++i)
        s->us(0);
    for (size_t i = 0; i < n; ++i) {
        // Entry i has its offset behind the coverage offset and the count, 2 bytes each, so the
        // third one lies at start + 8.
        dumpCurrentOffset(s, start, start + 4 + 2 * uint32_t(i));
        const std::vector<uint16_t>& points = pointIndices[w[i]];
        s->us(uint16_t(points.size()));
        for (uint16_t p : points)
            s->us(p);
    }
    // The coverage goes last, and its offset is the first field of the table.
    dumpCurrentOffset(s, start, start);
    std::vector<uint16_t> sorted;
    for (uint16_t i : w)
        sorted.push_back(indices[i]);
    Coverage::dumpBinCoverage(s, sorted);
}

void GDefAttachmentListTable::dumpFea(std::ostream& out) const
{
    out << std::endl;
    size_t i = 0;
    for (unsigned g : coverageGlyphs) {
        // A glyph past the last entry has no points to print.
        if (i >= pointIndices.size())
            break;
        out << kIndent << "Attach " << dumpFeaGlyphName(g);
        for (uint16_t p : pointIndices[i])
            out << ' ' << p;
        out << ";" << std::endl;
        ++i;
    }
}

void GDefAttachmentListTable::deleteGlyphs(const GlyphIDsSet& set) { deleteWithEntries(coverageGlyphs, pointIndices, set); }

void GDefCaretListTable::getBin(ot::Stream* s, uint32_t offset, const GlyphOrder& order)
{
    s->seekg(offset);
    const uint16_t coverageOffset = s->us();
    checkRead(s);
    coverageGlyphs.clear();
    Coverage::getBinCoverage(coverageGlyphs, s, offset + coverageOffset, order);
    // Back to the count, since the coverage was read from elsewhere in the table.
    s->seekg(offset + 2);
    const uint16_t count = s->us();
    checkRead(s);
    if (count == 0)
        return;
    // LigGlyph tables may be shared by every glyph: their carets count against the budget.
    ReadBudget budget;
    for (uint16_t o : readOffsets(s, count)) {
        const uint32_t ligGlyph = offset + o;
        s->seekg(ligGlyph);
        const uint16_t caretCount = s->us();
        budget.take(uint64_t(caretCount) + 1);
        std::vector<CaretValue> values;
        for (uint16_t c : readOffsets(s, caretCount)) {
            CaretValue v;
            // Caret offsets count from their own LigGlyph table, while the LigGlyph offsets count
            // from the list table.
            v.getBin(s, ligGlyph + c);
            values.push_back(v);
        }
        carets.push_back(std::move(values));
    }
}

void GDefCaretListTable::dumpBin(ot::Stream* s, const GlyphOrder& order) const
{
    const size_t n = std::min<size_t>(std::min(coverageGlyphs.size(), carets.size()), 0xFFFF);
    std::vector<uint16_t> indices;
    // The same ordering rule as for attachment points: LigGlyph tables follow the ascending glyph
    // indices of the coverage.
    const std::vector<uint16_t> w = indexOrder(coverageGlyphs, n, order, indices);
    const uint32_t start = currentWritePos(s);
    s->us(0);
    s->us(uint16_t(n));
    for (size_t i = 0; i < n; ++i)
        s->us(0);
    for (size_t i = 0; i < n; ++i) {
        dumpCurrentOffset(s, start, start + 4 + 2 * uint32_t(i));
        const std::vector<CaretValue>& values = carets[w[i]];
        // Base for the inner offsets. With two carets they lie at ligGlyph + 2 and + 4, and the
        // first caret value starts at ligGlyph + 6.
        const uint32_t ligGlyph = currentWritePos(s);
        s->us(uint16_t(values.size()));
        for (size_t c = 0; c < values.size(); ++c)
            s->us(0);
        for (size_t c = 0; c < values.size(); ++c) {
            dumpCurrentOffset(s, ligGlyph, ligGlyph + 2 + 2 * uint32_t(c));
            values[c].dumpBin(s);
        }
    }
    dumpCurrentOffset(s, start, start);
    std::vector<uint16_t> sorted;
    for (uint16_t i : w)
        sorted.push_back(indices[i]);
    Coverage::dumpBinCoverage(s, sorted);
}

void GDefCaretListTable::dumpFea(std::ostream& out) const
{
    out << std::endl;
    size_t i = 0;
    for (unsigned g : coverageGlyphs) {
        if (i >= carets.size())
            break;
        // The two kinds of caret need different statements, so a glyph with both gets two lines,
        // contour points first. A glyph with no carets gets none.
        std::vector<int> byIndex, byPos;
        for (const CaretValue& c : carets[i]) {
            if (c.pointIndex != 0xFFFF)
                byIndex.push_back(int16_t(c.pointIndex));
            else
                byPos.push_back(c.coordinate);
        }
        for (const auto* list : {&byIndex, &byPos}) {
            if (list->empty())
                continue;
            out << kIndent << (list == &byIndex ? "LigatureCaretByIndex " : "LigatureCaretByPos ")
                << dumpFeaGlyphName(g);
            for (int v : *list)
                out << ' ' << v;
            out << ";" << std::endl;
        }
        ++i;
    }
    out << std::endl;
}

void GDefCaretListTable::loadFromFont(const ts::Font& font)
{
    clear();
    for (const ts::Glyph* g : font.glyphs) {
        // Glyphs without carets stay out of the coverage.
        if (!g || g->carets.empty())
            continue;
        std::vector<CaretValue> values;
        for (const ts::Caret& c : g->carets) {
            CaretValue v;
            v.loadFromFont(c.value);
            values.push_back(v);
        }
        // Both containers grow in the same pass, which keeps each glyph and its carets at the same
        // position.
        carets.push_back(std::move(values));
        coverageGlyphs.push_back(_names.id(g->name));
    }
}

void GDefCaretListTable::writeToFont(ts::Font& font) const
{
    size_t i = 0;
    for (unsigned id : coverageGlyphs) {
        if (i >= carets.size())
            break;
        if (ts::Glyph* g = fontGlyph(font, id)) {
            // Replaces the glyph's carets instead of adding to them.
            g->carets.clear();
            for (const CaretValue& v : carets[i]) {
                ts::Caret c;
                v.writeToFont(c.value);
                g->carets.push_back(c);
            }
        }
        // Advances for glyphs missing from the font too; otherwise every later glyph would receive
        // its predecessor's carets.
        ++i;
    }
}

void GDefCaretListTable::clear()
{
    coverageGlyphs.clear();
    carets.clear();
}

void GDefCaretListTable::deleteGlyphs(const GlyphIDsSet& set) { deleteWithEntries(coverageGlyphs, carets, set); }

void GDefMarkGlyphSetsTable::getBin(ot::Stream* s, uint32_t offset, const GlyphOrder& order)
{
    s->seekg(offset);
    // The format word is read only to step over it.
    s->us();
    const uint16_t count = s->us();
    checkRead(s);
    // Offsets are 32 bits wide here, unlike the 16-bit ones of the other lists. All are read
    // before the first coverage, because reading a coverage moves the stream.
    std::vector<uint32_t> offsets(count);
    for (uint32_t& o : offsets)
        o = s->ul();
    checkRead(s);
    // The sets may all be one shared coverage: their glyphs count against the budget.
    ReadBudget budget;
    for (uint32_t o : offsets) {
        std::list<unsigned> glyphs;
        Coverage::getBinCoverage(glyphs, s, offset + o, order);
        budget.take(glyphs.size() + 1);
        auto* c = new Coverage(link);
        c->set(glyphs);
        // The order of the file is kept, since a set is addressed by its position.
        sets.elements.push_back(c);
    }
}

void GDefMarkGlyphSetsTable::dumpBin(ot::Stream* s, const GlyphOrder& order) const
{
    const uint32_t start = currentWritePos(s);
    const uint16_t count = uint16_t(std::min<size_t>(sets.elements.size(), 0xFFFF));
    s->us(1);
    s->us(count);
    // An empty list ends after the format and the count.
    if (!count)
        return;
    for (uint16_t i = 0; i < count; ++i)
        s->ul(0);
    uint16_t i = 0;
    for (const Coverage* c : sets.elements) {
        if (i == count)
            break;
        // The 32-bit offset is filled in by hand: step back to the slot, write the distance from
        // the table start, and return to the end. The third set's slot is at start + 12.
        const uint32_t here = currentWritePos(s);
        s->seekp(start + 4 + 4u * i);
        s->ul(here - start);
        s->seekp(here);
        std::vector<uint16_t> indices;
        for (unsigned g : c->glyphs())
            indices.push_back(order.indexByGlyphID(g));
        // The set keeps its glyphs in its own order, while the binary coverage needs ascending
        // indices.
        std::sort(indices.begin(), indices.end());
        Coverage::dumpBinCoverage(s, indices);
        ++i;
    }
}

GlyphIDsArr* GDefMarkGlyphSetsTable::getCoverage(uint16_t set)
{
    // A set number past the end gives null. The bound also keeps the walk below within the list.
    if (set >= sets.elements.size())
        return nullptr;
    auto it = sets.elements.begin();
    std::advance(it, set);
    return *it;
}

const GlyphIDsArr* GDefMarkGlyphSetsTable::getCoverageConst(uint16_t set) const
{
    // The cast is only there to share the lookup, which changes nothing.
    return const_cast<GDefMarkGlyphSetsTable*>(this)->getCoverage(set);
}

bool GDefMarkGlyphSetsTable::getIndxByGroupName(const std::string& name, uint16_t& set) const
{
    uint16_t i = 0;
    for (const Coverage* c : sets.elements) {
        // The first set with the name wins. When none matches, the output argument keeps its old
        // value.
        if (c->getGroupName() == name) {
            set = i;
            return true;
        }
        ++i;
    }
    return false;
}

uint16_t GDefMarkGlyphSetsTable::addCoverage(Coverage* coverage)
{
    sets.elements.push_back(coverage);
    // The result is the new set's position, as getCoverage expects it: the first set added to an
    // empty list gets 0.
    return uint16_t(sets.elements.size() - 1);
}

void GDefMarkGlyphSetsTable::deleteGlyphs(const GlyphIDsSet& set)
{
    for (Coverage* c : sets.elements)
        c->deleteGlyphs(set);
}

bool GDefMarkGlyphSetsTable::replaceGlyph(unsigned from, unsigned to)
{
    bool changed = false;
    for (Coverage* c : sets.elements)
        changed = c->replaceGlyph(from, to) || changed;
    return changed;
}

bool GDefMarkGlyphSetsTable::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    bool changed = false;
    for (Coverage* c : sets.elements)
        changed = c->replaceGlyph(map) || changed;
    return changed;
}

void GDefMarkGlyphSetsTable::getUsedGlyphs(GlyphIDsSet& set) const
{
    for (const Coverage* c : sets.elements)
        set.insert(c->glyphs().begin(), c->glyphs().end());
}

// The mark classes and mark sets receive the address of the member coveragesStore, not the pointer
// stored in it, so they follow it if it is set later. The glyph classes get null; dumpFea writes
// them under fixed names.
GDefTableData::GDefTableData(NamedCoverages* store)
    : glyphClassDef(nullptr), markAttachClassDef(&coveragesStore), markGlyphSetsDef(&coveragesStore),
      coveragesStore(store)
{
}

GDefTableData::~GDefTableData() { clearAll(); }

GDefTableData& GDefTableData::operator=(const GDefTableData& other)
{
    // Without this test, self-assignment would delete the variation store and then copy from it.
    if (this == &other)
        return *this;
    majorVersion = other.majorVersion;
    minorVersion = other.minorVersion;
    glyphClassDef = other.glyphClassDef;
    markAttachClassDef = other.markAttachClassDef;
    attachList = other.attachList;
    ligCaretList = other.ligCaretList;
    // Copies the sets alone; this object's coveragesStore is not taken from the other.
    markGlyphSetsDef.sets = other.markGlyphSetsDef.sets;
    delete itemVarStore;
    // A copy of its own for each object, because each one deletes its store in clearAll.
    itemVarStore = other.itemVarStore ? new ot::ItemVariationStore(*other.itemVarStore) : nullptr;
    return *this;
}

// The variation store does not count here: a table that holds nothing else is empty, and dumpFea
// writes no text for it.
bool GDefTableData::empty() const
{
    return glyphClassDef.empty() && attachList.coverageGlyphs.empty() && ligCaretList.coverageGlyphs.empty() &&
           markAttachClassDef.empty() && markGlyphSetsDef.sets.elements.empty();
}

void GDefTableData::clearAll()
{
    glyphClassDef.clearClassCoverages();
    markAttachClassDef.clearClassCoverages();
    attachList.coverageGlyphs.clear();
    attachList.pointIndices.clear();
    ligCaretList.clear();
    markGlyphSetsDef.sets.clear();
    delete itemVarStore;
    // Reset after the delete, so that a further clearAll, such as the one in the destructor, does
    // not delete the store twice.
    itemVarStore = nullptr;
}

bool GDefTableData::loadBinaryTable(ot::Stream* s, const GlyphOrder& order)
{
    if (!s)
        throw ot::Exception(2);
    s->seekg(0);
    majorVersion = s->us();
    minorVersion = s->us();
    // Slots in file order: glyph classes, attachment points, ligature carets, mark classes, mark
    // sets. The fifth exists from minor version 2 and the 32-bit store offset from 3, so the
    // header takes 12, 14 or 18 bytes.
    uint16_t offsets[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        offsets[i] = s->us();
    if (minorVersion >= 2)
        offsets[4] = s->us();
    uint32_t varStore = 0;
    if (minorVersion >= 3)
        varStore = s->ul();
    // The whole header is read before the first part, because each part seeks elsewhere. A zero
    // offset means the part is absent.
    checkRead(s);
    if (offsets[0])
        glyphClassDef.getBin(s, offsets[0], order);
    if (offsets[1])
        attachList.getBin(s, offsets[1], order);
    if (offsets[2])
        ligCaretList.getBin(s, offsets[2], order);
    if (offsets[3])
        markAttachClassDef.getBin(s, offsets[3], order);
    if (offsets[4])
        markGlyphSetsDef.getBin(s, offsets[4], order);
    if (varStore) {
        // The new store stays in a local owner until it has been read completely; if reading
        // throws, it is freed and the old one remains.
        auto store = std::make_unique<ot::ItemVariationStore>();
        store->get(s, varStore);
        checkRead(s);
        delete itemVarStore;
        itemVarStore = store.release();
    }
    return true;
}

bool GDefTableData::writeBinaryTable(ot::Stream* s, const GlyphOrder& order) const
{
    if (!s)
        throw ot::Exception(6);
    const uint32_t start = currentWritePos(s);
    const bool sets = !markGlyphSetsDef.sets.elements.empty();
    // Mark sets need the fifth offset and so version 1.2; otherwise version 1.0 with four offsets
    // is written.
    s->ul(sets ? 0x00010002 : 0x00010000);
    for (int i = 0; i < (sets ? 5 : 4); ++i)
        s->us(0);
    if (!glyphClassDef.empty()) {
        // Offsets start at byte 4 of the header in the order loadBinaryTable reads them. A part
        // that is empty keeps its zero.
        dumpCurrentOffset(s, start, start + 4);
        glyphClassDef.dumpBin(s, order);
    }
    if (!attachList.coverageGlyphs.empty()) {
        dumpCurrentOffset(s, start, start + 6);
        attachList.dumpBin(s, order);
    }
    if (!ligCaretList.coverageGlyphs.empty()) {
        dumpCurrentOffset(s, start, start + 8);
        ligCaretList.dumpBin(s, order);
    }
    if (!markAttachClassDef.empty()) {
        dumpCurrentOffset(s, start, start + 10);
        markAttachClassDef.dumpBin(s, order);
    }
    if (sets) {
        dumpCurrentOffset(s, start, start + 12);
        markGlyphSetsDef.dumpBin(s, order);
    }
    return true;
}

// Replaces the glyph classes, carets and mark classes. Attachment points, mark sets and the
// variation store are left alone, as they are not taken from the glyphs.
void GDefTableData::loadFromFont(const ts::Font& font)
{
    glyphClassDef.clearClassCoverages();
    // Only classes 1 to 4 are taken over; a glyph with another value stays unclassified.
    for (const ts::Glyph* g : font.glyphs)
        if (g && g->otGlyphClass >= 1 && g->otGlyphClass <= 4)
            glyphClassDef.addGlyphToClass(_names.id(g->name), uint16_t(g->otGlyphClass));
    ligCaretList.loadFromFont(font);
    markAttachClassDef.clearClassCoverages();
    for (const ts::Glyph* g : font.glyphs)
        if (g && g->otMarkClass != 0)
            markAttachClassDef.addGlyphToClass(_names.id(g->name), uint16_t(g->otMarkClass & 0xFFFF));
}

void GDefTableData::writeToFont(ts::Font& font) const
{
    // Every glyph is reset first, so one that the table does not mention ends up with no class and
    // no carets. Null slots in the list are skipped.
    for (ts::Glyph* g : font.glyphs)
        if (g) {
            g->otGlyphClass = 0;
            g->otMarkClass = 0;
            g->carets.clear();
        }
    if (!glyphClassDef.empty())
        for (int k = 1; k <= 4; ++k)
            writeGlyphsTypeToFont(k, font);
    ligCaretList.writeToFont(font);
    if (!markAttachClassDef.empty()) {
        std::list<unsigned> glyphs;
        std::vector<uint16_t> classes;
        // Fills two parallel arrays, so i must advance even when the font lacks the glyph.
        markAttachClassDef.getClassesArrays(glyphs, classes);
        size_t i = 0;
        for (unsigned id : glyphs) {
            if (i >= classes.size())
                break;
            if (ts::Glyph* g = fontGlyph(font, id))
                g->otMarkClass = classes[i];
            ++i;
        }
    }
}

void GDefTableData::writeGlyphsTypeToFont(const int& type, ts::Font& font) const
{
    // Checked before the cast, which would otherwise wrap 65537 to class 1. Classes from 5 up are
    // stored in the glyph as 0.
    if (type < 0 || type > 0xFFFF)
        return;
    for (unsigned id : glyphClassDef.getClassGlyphs(uint16_t(type)))
        if (ts::Glyph* g = fontGlyph(font, id))
            g->otGlyphClass = type < 5 ? type : 0;
}

void GDefTableData::dumpFea(const ts::Options::OTExportFeaFile& options, std::ostream& out) const
{
    if (empty())
        return;
    out << std::endl;
    if (options.verbose)
        out << "#" << std::endl << "# GDEF table classes definitions" << std::endl << "#" << std::endl;
    // Indexed by class minus one, and used both for the definitions and for the references inside
    // the table, so the two agree.
    static const char* const names[] = {"@BASE", "@LIGATURES", "@MARKS", "@COMPONENT"};
    if (!glyphClassDef.empty())
        for (uint16_t k = 1; k <= 4; ++k) {
            const std::list<unsigned>& glyphs = glyphClassDef.getClassGlyphs(k);
            if (glyphs.empty())
                continue;
            out << std::endl << names[k - 1] << " = ";
            Coverage::dumpFeaCoverageGlyphs(glyphs, out, 10);
            out << ";" << std::endl;
        }
    out << std::endl << "table GDEF {" << std::endl;
    if (!glyphClassDef.empty()) {
        out << kIndent << "GlyphClassDef ";
        // GlyphClassDef tells its classes apart by position, so the commas are written for missing
        // ones too: with classes 1 and 3 only, the line reads "@BASE, , @MARKS, ;".
        for (uint16_t k = 1; k <= 4; ++k) {
            if (glyphClassDef.contains(k))
                out << names[k - 1];
            if (k < 4)
                out << ", ";
        }
        out << ";" << std::endl;
    }
    if (!attachList.coverageGlyphs.empty())
        attachList.dumpFea(out);
    if (!ligCaretList.coverageGlyphs.empty())
        ligCaretList.dumpFea(out);
    out << "} GDEF;" << std::endl;
}

// Each part must take part in this, or a deleted id would live on in one of them and still be
// reported by getUsedGlyphs.
void GDefTableData::deleteGlyphs(const GlyphIDsSet& set)
{
    glyphClassDef.deleteGlyphs(set);
    markAttachClassDef.deleteGlyphs(set);
    attachList.deleteGlyphs(set);
    ligCaretList.deleteGlyphs(set);
    markGlyphSetsDef.deleteGlyphs(set);
}

bool GDefTableData::replaceGlyph(unsigned from, unsigned to)
{
    glyphClassDef.replaceGlyph(from, to);
    markAttachClassDef.replaceGlyph(from, to);
    attachList.replaceGlyph(from, to);
    ligCaretList.replaceGlyph(from, to);
    markGlyphSetsDef.replaceGlyph(from, to);
    // True whether or not a glyph was replaced, so the result does not tell a caller that
    // something changed.
    return true;
}

bool GDefTableData::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    glyphClassDef.replaceGlyph(map);
    markAttachClassDef.replaceGlyph(map);
    attachList.replaceGlyph(map);
    ligCaretList.replaceGlyph(map);
    markGlyphSetsDef.replaceGlyph(map);
    return true;
}

// Adds to the set without clearing it, so callers can collect over several tables.
void GDefTableData::getUsedGlyphs(GlyphIDsSet& set) const
{
    glyphClassDef.getUsedGlyphs(set);
    set.insert(attachList.coverageGlyphs.begin(), attachList.coverageGlyphs.end());
    set.insert(ligCaretList.coverageGlyphs.begin(), ligCaretList.coverageGlyphs.end());
    markAttachClassDef.getUsedGlyphs(set);
    markGlyphSetsDef.getUsedGlyphs(set);
}

void GDefTableData::getAbsentGlyphs(GlyphIDsSet& absent, const GlyphOrder& order) const
{
    GlyphIDsSet used;
    getUsedGlyphs(used);
    for (unsigned g : used)
        if (!order.contains(g))
            absent.insert(g);
}

void GDefTableData::deleteAbsentGlyphs(const GlyphOrder& order)
{
    // Absent glyphs are collected in full before the deletion begins, so no list is edited while
    // it is being walked.
    GlyphIDsSet absent;
    getAbsentGlyphs(absent, order);
    if (!absent.empty())
        deleteGlyphs(absent);
}

} // namespace otl
