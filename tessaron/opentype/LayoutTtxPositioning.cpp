// TTX input of the positioning subtables and of the records they share (device tables, value
// records, anchors), and the choice of a parser for each subtable kind.
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutTtxSubtables.h"
#include "tessaron/opentype/LpPair.h"
#include "tessaron/opentype/LpSingle.h"
#include "tessaron/opentype/LsChainedContext.h"
#include "tessaron/support/XmlText.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace otl {
namespace ttx {

namespace {
bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Looks the attribute up by name, so it's found behind an index too: index="2" empty="1" counts as
// empty. A missing attribute or empty="0" means the element has content.
bool isEmptyElement(const char** attributes)
{
    const char* e = LayoutObjectParser::attribute(attributes, "empty");
    return e && LayoutObjectParser::number(e) != 0;
}
} // namespace

// --- device tables

bool DeviceTableParser::startElementDeviceTable(const char* name, const char** attributes)
{
    // Without a target table nothing is taken, and false tells the caller that the element wasn't
    // used. The value and anchor parsers set the target when a device element opens.
    if (!device)
        return false;
    const bool known = is(name, "StartSize") || is(name, "EndSize") || is(name, "DeltaFormat") || is(name, "DeltaValue");
    if (!known)
        return false;
    const char* v = LayoutObjectParser::firstAttribute(attributes, "value");
    // A known element without a value still counts as handled; the field keeps what it had.
    if (!v)
        return true;
    if (is(name, "StartSize")) {
        startSize = uint16_t(LayoutObjectParser::number(v));
    } else if (is(name, "EndSize")) {
        endSize = uint16_t(LayoutObjectParser::number(v));
    } else if (is(name, "DeltaFormat")) {
        deltaFormat = uint16_t(LayoutObjectParser::number(v));
    } else {
        // StartSize and EndSize must have been read by now, because the deltas carry no sizes of
        // their own. They are numbered from startSize upward and cut off at endSize.
        std::string text(v);
        if (text.size() >= 3) {
            const size_t open = text.find('[');
            if (open != std::string::npos)
                text.erase(open, 1);
            const size_t close = text.find(']');
            if (close != std::string::npos)
                text.erase(close, 1);
        }
        // With StartSize 12, EndSize 14 and the text "[1, 0, -1]", the brackets are gone by now
        // and the pieces "1", "0" and "-1" become the records (12, 1), (13, 0) and (14, -1). A
        // fourth piece would be dropped, since 15 is past endSize.
        uint16_t size = startSize;
        size_t from = 0;
        while (from <= text.size()) {
            size_t comma = text.find(',', from);
            if (comma == std::string::npos)
                comma = text.size();
            std::string piece = text.substr(from, comma - from);
            xml::trimString(piece);
            // Keeps the low eight bits and reads them as signed: -3 masked is 253, which becomes
            // -3 again.
            device->records.push_back({size, int8_t(LayoutObjectParser::number(piece.c_str()) & 0xFF)});
            from = comma + 1;
            // The size after the last one ends the list, also when it wraps past 65535.
            if (size == 0xFFFF || uint16_t(size + 1) > endSize)
                break;
            ++size;
        }
    }
    return true;
}

// --- value records

bool PosValueParser::isDeviceElement(const char* name)
{
    return is(name, "XPlaDevice") || is(name, "YPlaDevice") || is(name, "XAdvDevice") || is(name, "YAdvDevice");
}

// Drops the pointer and doesn't free the value, which is a member of the subtable parser. After
// this, device elements are refused until setPosValue names a new target.
void PosValueParser::release()
{
    value = nullptr;
    deviceParser.reset();
}

// Makes v the target of the device elements that follow and fills in the numbers from the
// attributes. Fields without an attribute keep their content, so the subtable parsers clear a
// value once its record is stored, or one record's numbers would show up in the next.
void PosValueParser::setPosValue(GPosValue* v, const char** attributes)
{
    if (!v)
        return;
    deviceParser.reset();
    value = v;
    for (int i = 0; attributes[i]; i += 2) {
        const char* a = attributes[i];
        const int16_t n = int16_t(LayoutObjectParser::number(attributes[i + 1]));
        if (is(a, "XPlacement"))
            v->xPlacement = n;
        else if (is(a, "YPlacement"))
            v->yPlacement = n;
        else if (is(a, "XAdvance"))
            v->xAdvance = n;
        else if (is(a, "YAdvance"))
            v->yAdvance = n;
    }
}

bool PosValueParser::startElementPosValue(const char* name, const char** attributes)
{
    if (!value)
        return false;
    // Picks the address of the value's own pointer, so that a table created below is stored in the
    // value itself. A null link means the name isn't a device element; it may still be a child of
    // one, such as StartSize, and goes to the device parser.
    DeviceTable** link = is(name, "XPlaDevice")   ? &value->xPlacementDevice
                         : is(name, "YPlaDevice") ? &value->yPlacementDevice
                         : is(name, "XAdvDevice") ? &value->xAdvanceDevice
                         : is(name, "YAdvDevice") ? &value->yAdvanceDevice
                                                  : nullptr;
    if (!link)
        return deviceParser.startElementDeviceTable(name, attributes);
    // A device element that comes twice for one value fills the table that is already there, so
    // the first one isn't lost without an owner.
    if (!*link)
        *link = new DeviceTable;
    deviceParser.reset();
    deviceParser.device = *link;
    return true;
}

// Closes the device and leaves the value open, so an XAdvDevice can follow an XPlaDevice in the
// same value. False means the name was something else and the caller must go on testing it.
bool PosValueParser::endElementPosValue(const char* name)
{
    if (!value || !isDeviceElement(name))
        return false;
    deviceParser.reset();
    return true;
}

// --- anchors

bool AnchorTableParser::startElementAnchorTable(const char* name, const char** attributes)
{
    // No anchor is open between anchor elements, so stray coordinates are refused here and don't
    // reach an anchor that was already stored.
    if (!anchor)
        return false;
    const bool x = is(name, "XCoordinate"), y = is(name, "YCoordinate"), point = is(name, "AnchorPoint");
    if (x || y || point) {
        if (const char* v = LayoutObjectParser::firstAttribute(attributes, "value")) {
            // One assignment serves three fields: the conditional selects the member to write, x
            // first, then y, then the contour point.
            const int16_t n = int16_t(LayoutObjectParser::number(v));
            (x ? anchor->x : y ? anchor->y : anchor->contourPoint) = n;
        }
        return true;
    }
    if (is(name, "XDeviceTable") || is(name, "YDeviceTable")) {
        // A reference to the anchor's own pointer, so that the new table belongs to the anchor and
        // not to this parser.
        DeviceTable*& link = is(name, "XDeviceTable") ? anchor->xDevice : anchor->yDevice;
        if (!link)
            link = new DeviceTable;
        deviceParser.reset();
        deviceParser.device = link;
        return true;
    }
    return deviceParser.startElementDeviceTable(name, attributes);
}

// Forgets the anchor without deleting it, because the record or row being built holds it. It has
// to run before that anchor is freed or its record is reset, or the pointer would dangle.
void AnchorTableParser::release()
{
    anchor = nullptr;
    deviceParser.reset();
}

// Ends the device table alone; the anchor stays the target until its own end element, so a
// YDeviceTable can follow an XDeviceTable.
bool AnchorTableParser::endElementAnchorTable(const char* name)
{
    if (!anchor || !(is(name, "XDeviceTable") || is(name, "YDeviceTable")))
        return false;
    deviceParser.reset();
    return true;
}

// --- single adjustment

void LpSingleXMLParser::startElement(const char* name, const char** attributes)
{
    unsigned id;
    if (is(name, "Coverage")) {
        inCoverage = true;
    } else if (is(name, "Glyph")) {
        // readGlyph fills id when it returns true; otherwise the element is skipped. Glyph order
        // matters: values are matched to glyphs by position.
        if (inCoverage && readGlyph(attributes, id))
            glyphs.push_back(id);
    } else if (is(name, "ValueFormat")) {
        if (const char* v = firstAttribute(attributes, "value"))
            valueFormat = uint16_t(number(v));
    } else if (is(name, "Value")) {
        // Value elements all fill the same member, which is copied into the subtable when the
        // element ends, so the device children in between still reach it.
        valueParser.setPosValue(&value, attributes);
    } else {
        valueParser.startElementPosValue(name, attributes);
    }
}

void LpSingleXMLParser::endElement(const char* name)
{
    LpSingle* s = static_cast<LpSingle*>(subtable);
    if (is(name, "Coverage")) {
        inCoverage = false;
        return;
    }
    if (valueParser.endElementPosValue(name))
        return;
    if (is(name, "Value")) {
        // The value is stored first, then the parser lets go of it, then it's cleared for the next
        // Value element.
        s->values.push_back(value);
        valueParser.release();
        value.clear();
    } else if (is(name, "SinglePos") && format == 1) {
        // Format 1 has one value for all covered glyphs, while the subtable keeps one per glyph.
        // With three glyphs and one value, the value is repeated until there are three; with no
        // value, three default ones are made. This must happen before the shared endElement below,
        // which compares the counts.
        const size_t n = glyphs.size();
        if (s->values.empty())
            s->values.resize(n);
        else if (s->values.size() == 1)
            while (s->values.size() < n)
                s->values.push_back(s->values.front());
    }
    // For SinglePos this finishes the subtable; for the names of inner elements the shared method
    // returns without doing anything.
    SubtableXMLParser::endElement(name);
}

// Called by the shared endElement just before checkConsistency, which would otherwise compare the
// values with a coverage that isn't filled yet.
void LpSingleXMLParser::postActions()
{
    static_cast<LpSingle*>(subtable)->coverage.set(glyphs);
    glyphs.clear();
}

// Values and covered glyphs are parallel lists, so a difference in length means some glyph has no
// value or some value no glyph. The subtable is then left out and reported.
bool LpSingleXMLParser::checkConsistency() const
{
    const LpSingle* s = static_cast<const LpSingle*>(subtable);
    return s->coverage.size() == s->values.size();
}

// --- pair adjustment

LpPair* LpPairXMLParser::pair() const { return static_cast<LpPair*>(subtable); }

// Gives the subtable the one implementation that fits the format and removes whichever it had. It
// must run before the first element arrives, since the element methods write into that
// implementation. A format other than 1 or 2 leaves both null, and checkConsistency then refuses
// the subtable.
void LpPairXMLParser::makeFormat()
{
    LpPair* p = pair();
    delete p->format1;
    delete p->format2;
    p->format1 = nullptr;
    p->format2 = nullptr;
    if (format == 2) {
        p->format = 2;
        p->format2 = new LpPairFormat2Impl(p->namedCoverages);
    } else if (format == 1) {
        p->format = 1;
        p->format1 = new LpPairFormat1Impl;
    }
}

void LpPairXMLParser::startElement(const char* name, const char** attributes)
{
    if (format == 1)
        startElement1(name, attributes);
    else if (format == 2)
        startElement2(name, attributes);
}

void LpPairXMLParser::endElement(const char* name)
{
    // With an unknown format nothing is handled here, yet the end still goes to the shared method,
    // so the subtable is closed and control returns to the lookup parser.
    const bool handled = format == 1 ? endElement1(name) : format == 2 ? endElement2(name) : false;
    if (!handled)
        SubtableXMLParser::endElement(name);
}

// Elements common to both formats. Value1 and Value2 fill separate members that stay until the
// enclosing record ends, because a pair is stored with both at once.
bool LpPairXMLParser::startValue(const char* name, const char** attributes)
{
    if (is(name, "Value1"))
        valueParser.setPosValue(&value1, attributes);
    else if (is(name, "Value2"))
        valueParser.setPosValue(&value2, attributes);
    else if (is(name, "ValueFormat1") || is(name, "ValueFormat2")) {
        if (const char* v = firstAttribute(attributes, "value"))
            (is(name, "ValueFormat1") ? valueFormat1 : valueFormat2) = uint16_t(number(v));
    } else
        return false;
    return true;
}

bool LpPairXMLParser::endValue(const char* name)
{
    if (is(name, "Value1") || is(name, "Value2")) {
        // Only the parser's pointer is dropped here. The numbers in value1 and value2 are still
        // needed when PairValueRecord or Class2Record closes.
        valueParser.release();
        return true;
    }
    return valueParser.endElementPosValue(name);
}

void LpPairXMLParser::startElement1(const char* name, const char** attributes)
{
    unsigned id;
    if (is(name, "Coverage")) {
        inCoverage = true;
    } else if (is(name, "Glyph")) {
        if (inCoverage && readGlyph(attributes, id))
            glyphs1.push_back(id);
    } else if (is(name, "PairSet")) {
        const char* v = firstAttribute(attributes, "index");
        // The index names the first glyph by its place in the coverage: index 2 means glyphs1[2].
        // The coverage therefore has to come before the pair sets. A missing index becomes 65535,
        // which the range test at the end of the pair record is there to refuse.
        index1 = v ? uint16_t(number(v)) : uint16_t(65535);
    } else if (is(name, "SecondGlyph")) {
        if (readGlyph(attributes, id))
            secondGlyph = id;
    } else if (!startValue(name, attributes)) {
        valueParser.startElementPosValue(name, attributes);
    }
}

bool LpPairXMLParser::endElement1(const char* name)
{
    if (is(name, "Coverage")) {
        inCoverage = false;
        return true;
    }
    if (is(name, "PairValueRecord")) {
        // A pair of zero values is kept: it ends the lookup for that pair before a later class
        // subtable could adjust it.
        if (index1 < glyphs1.size() && pair()->format1) {
            // Both values are stored before they are cleared, and the parser lets go of its target
            // in between.
            pair()->format1->pairs.emplace_back(glyphs1[index1], secondGlyph, value1, value2);
            valueParser.release();
            value1.clear();
            value2.clear();
        }
        return true;
    }
    return endValue(name);
}

void LpPairXMLParser::startElement2(const char* name, const char** attributes)
{
    unsigned id;
    LpPairFormat2Impl* impl = pair()->format2;
    if (is(name, "Coverage")) {
        inCoverage = true;
    } else if (is(name, "Glyph")) {
        if (inCoverage && readGlyph(attributes, id))
            glyphs2.push_back(id);
    } else if (is(name, "ClassDef1")) {
        inClassDef1 = true;
    } else if (is(name, "ClassDef2")) {
        inClassDef2 = true;
    } else if (is(name, "ClassDef")) {
        // An entry carries both a glyph and a class, so they are found by name and not by
        // position. A missing class reads as 0. Outside ClassDef2 the entry goes to the left
        // classes.
        const char* glyph = attribute(attributes, "glyph");
        if (!impl || !glyph)
            return;
        (inClassDef2 ? impl->classesRight : impl->classesLeft)
            .addGlyphToClass(_names.id(glyph), uint16_t(number(attribute(attributes, "class"))));
    } else if (is(name, "Class1Record")) {
        const char* v = firstAttribute(attributes, "index");
        // 65535 stands for no index; it fails the comparison with maxClass1 at the end of the
        // record, unless the classes reach that number.
        index1 = v ? uint16_t(number(v)) : uint16_t(65535);
    } else if (is(name, "Class2Record")) {
        const char* v = firstAttribute(attributes, "index");
        index2 = v ? uint16_t(number(v)) : uint16_t(65535);
    } else if (!startValue(name, attributes)) {
        valueParser.startElementPosValue(name, attributes);
    }
}

bool LpPairXMLParser::endElement2(const char* name)
{
    LpPairFormat2Impl* impl = pair()->format2;
    if (is(name, "Coverage")) {
        inCoverage = false;
        return true;
    }
    if (is(name, "ClassDef1")) {
        inClassDef1 = false;
        if (!impl)
            return true;
        // Class 0 isn't listed in a class definition: it is the covered glyphs left over. With A,
        // B and C covered and B in class 1, held is {B} and class 0 gets A and C. The coverage
        // must have been read before ClassDef1 ends.
        std::set<unsigned> held;
        for (const auto& c : impl->classesLeft.classes)
            if (c.second)
                c.second->addTo(held);
        std::set<unsigned> zero;
        for (unsigned g : glyphs2)
            if (!held.count(g))
                zero.insert(g);
        glyphs2.assign(zero.begin(), zero.end());
        if (!glyphs2.empty())
            impl->classesLeft.setClassGlyphs(0, glyphs2);
        // Taken after class 0 is set. Class1Record indices above it are refused, so the class
        // definitions have to come before the records.
        maxClass1 = impl->classesLeft.getMaxClassValue();
        return true;
    }
    if (is(name, "ClassDef2")) {
        inClassDef2 = false;
        // The right side gets no class 0 list, as there is no coverage of second glyphs from which
        // the leftover ones could be worked out.
        if (impl)
            maxClass2 = impl->classesRight.getMaxClassValue();
        return true;
    }
    if (is(name, "Class2Record")) {
        // Format 2 writes a record for each combination of classes, so combinations with two empty
        // values are dropped, unlike in format 1. With maxClass1 at 1 and maxClass2 at 2, indices
        // 0 to 1 and 0 to 2 are accepted.
        if (impl && index1 <= maxClass1 && index2 <= maxClass2 && !(value1.empty() && value2.empty())) {
            impl->pairs.emplace_back(index1, index2, value1, value2);
            valueParser.release();
            value1.clear();
            value2.clear();
        }
        return true;
    }
    return endValue(name);
}

// The implementation must match the format, must be the sole one and must hold something. A
// subtable without pairs is left out.
bool LpPairXMLParser::checkConsistency() const
{
    const LpPair* p = pair();
    if (p->format == 1)
        return p->format1 && !p->format2 && !p->format1->empty();
    if (p->format == 2)
        return p->format2 && !p->format1 && !p->format2->empty();
    return false;
}

// --- cursive attachment

void LpCursiveXMLParser::startElement(const char* name, const char** attributes)
{
    unsigned id;
    if (is(name, "Coverage")) {
        inCoverage = true;
    } else if (is(name, "Glyph")) {
        if (inCoverage && readGlyph(attributes, id))
            glyphs.push_back(id);
    } else if (is(name, "EntryAnchor") || is(name, "ExitAnchor")) {
        // An anchor marked empty stays absent: the glyph has no entry, or no exit.
        if (isEmptyElement(attributes))
            return;
        // Refers to the pointer inside the record, so the anchor made here is stored there at once
        // and gets its coordinates from the child elements.
        AnchorTable*& a = is(name, "EntryAnchor") ? record.entry : record.exit;
        if (!a)
            a = new AnchorTable;
        anchorParser.release();
        anchorParser.anchor = a;
    } else {
        anchorParser.startElementAnchorTable(name, attributes);
    }
}

void LpCursiveXMLParser::endElement(const char* name)
{
    LpCursive* s = static_cast<LpCursive*>(subtable);
    if (is(name, "Coverage")) {
        inCoverage = false;
        s->records.reserve(glyphs.size());
    } else if (is(name, "EntryExitRecord")) {
        // Stored even when it has neither entry nor exit, because records are matched to the
        // coverage by position and a gap would shift the later ones.
        s->records.push_back(record);
        anchorParser.release();
        record.clear();
    } else if (is(name, "EntryAnchor") || is(name, "ExitAnchor")) {
        anchorParser.release();
    } else if (!anchorParser.endElementAnchorTable(name)) {
        SubtableXMLParser::endElement(name);
    }
}

void LpCursiveXMLParser::postActions()
{
    static_cast<LpCursive*>(subtable)->coverage.set(glyphs);
    glyphs.clear();
}

// One record per covered glyph, counting those without anchors.
bool LpCursiveXMLParser::checkConsistency() const
{
    const LpCursive* s = static_cast<const LpCursive*>(subtable);
    return s->coverage.size() == s->records.size();
}

// --- mark attachment

LpMarkTo* LpMarkToBaseXMLParser::marks() const
{
    if (LpMarkToBase* b = dynamic_cast<LpMarkToBase*>(subtable))
        return b;
    return dynamic_cast<LpMarkToLigature*>(subtable);
}

// Opens the anchor of one mark class in the current row. The index gives the slot, or the next
// free one is used: index 2 in a row of one anchor grows it to three, with slot 1 null. A null
// slot means no anchor for that class.
void LpMarkToBaseXMLParser::startClassAnchor(const char** attributes)
{
    size_t slot = anchors.size();
    if (const char* index = attribute(attributes, "index"))
        slot = size_t(uint16_t(number(index)));
    if (anchors.size() <= slot)
        anchors.resize(slot + 1, nullptr);
    // The parser may still point at the anchor about to be deleted when an index is repeated, so
    // it lets go first.
    anchorParser.release();
    delete anchors[slot];
    anchors[slot] = nullptr;
    if (isEmptyElement(attributes))
        return;
    anchors[slot] = new AnchorTable;
    anchorParser.anchor = anchors[slot];
}

// Every record of the subtable gets the class count's anchors, so no writer reads past a record.
void LpMarkToBaseXMLParser::endAnchorList(std::vector<MarkClassAnchors>& target)
{
    LpMarkTo* m = marks();
    // The first finished row sets the class count while it is unknown. Rows of another length are
    // brought to the final count in postActions.
    if (m->classCount == 0)
        m->classCount = uint16_t(std::min<size_t>(anchors.size(), 0xFFFF));
    // The row is stored before the local anchors are deleted, and the list ends up empty so that
    // the next row starts again at slot 0.
    target.push_back(anchors);
    anchorParser.release();
    anchors.deleteAll();
    anchors.clear();
}

bool LpMarkToBaseXMLParser::startMarkElement(const char* name, const char** attributes)
{
    unsigned id;
    if (is(name, "MarkCoverage") || is(name, "Mark1Coverage")) {
        inMarkCoverage = true;
    } else if (is(name, "Glyph")) {
        if (readGlyph(attributes, id)) {
            if (inMarkCoverage)
                markGlyphs.push_back(id);
            else
                return false;
        }
    } else if (is(name, "Class")) {
        if (const char* v = firstAttribute(attributes, "value"))
            markRecord.markClass = uint16_t(number(v));
    } else if (is(name, "MarkAnchor") || is(name, "Mark1Anchor")) {
        anchorParser.release();
        // This anchor is a plain member of markRecord, not allocated, so the parser points into
        // the record and must be released before the record is reset.
        anchorParser.anchor = &markRecord.anchor;
    } else {
        return false;
    }
    return true;
}

bool LpMarkToBaseXMLParser::endMarkElement(const char* name)
{
    LpMarkTo* m = marks();
    if (is(name, "MarkCoverage") || is(name, "Mark1Coverage")) {
        inMarkCoverage = false;
        m->markRecords.reserve(markGlyphs.size());
    } else if (is(name, "MarkRecord") || is(name, "Mark1Record")) {
        m->markRecords.push_back(markRecord);
        anchorParser.release();
        markRecord = MarkRecord();
    } else if (is(name, "MarkAnchor") || is(name, "Mark1Anchor")) {
        anchorParser.release();
    } else {
        return false;
    }
    return true;
}

void LpMarkToBaseXMLParser::startElement(const char* name, const char** attributes)
{
    unsigned id;
    if (is(name, "BaseCoverage") || is(name, "Mark2Coverage")) {
        // A Glyph inside the mark coverage fails the !inMarkCoverage test below and falls through
        // to startMarkElement, which collects it with the marks.
        inBaseCoverage = true;
    } else if (is(name, "Glyph") && !inMarkCoverage) {
        if (inBaseCoverage && readGlyph(attributes, id))
            baseGlyphs.push_back(id);
    } else if (is(name, "BaseAnchor") || is(name, "Mark2Anchor")) {
        startClassAnchor(attributes);
    } else if (!startMarkElement(name, attributes)) {
        anchorParser.startElementAnchorTable(name, attributes);
    }
}

void LpMarkToBaseXMLParser::endElement(const char* name)
{
    LpMarkToBase* s = static_cast<LpMarkToBase*>(subtable);
    if (is(name, "BaseCoverage") || is(name, "Mark2Coverage")) {
        inBaseCoverage = false;
        s->baseRecords.reserve(baseGlyphs.size());
    } else if (is(name, "BaseRecord") || is(name, "Mark2Record")) {
        endAnchorList(s->baseRecords);
    } else if (is(name, "BaseAnchor") || is(name, "Mark2Anchor")) {
        anchorParser.release();
    } else if (!endMarkElement(name) && !anchorParser.endElementAnchorTable(name)) {
        SubtableXMLParser::endElement(name);
    }
}

namespace {
// Pads or cuts a row of class anchors to the class count.
void fitRow(MarkClassAnchors& row, uint16_t classCount)
{
    // The row holds raw pointers, so the anchors cut off are deleted one by one; a plain resize
    // would lose them. With a class count of 2, a row of three loses its last anchor and a row of
    // one gains a null.
    while (row.size() > classCount) {
        delete row.back();
        row.pop_back();
    }
    row.resize(classCount, nullptr);
}

uint16_t classCountFor(const LpMarkTo* m)
{
    // The highest mark class also counts: with a count of 2 and marks in classes 0 and 3 the
    // result is 4, so class 3 has a slot in every row. Class 0xFFFF is passed over, since its
    // count of 65536 doesn't fit 16 bits.
    uint16_t count = m->classCount;
    for (const MarkRecord& r : m->markRecords)
        if (r.markClass != 0xFFFF)
            count = std::max<uint16_t>(count, uint16_t(r.markClass + 1));
    return count;
}
} // namespace

void LpMarkToBaseXMLParser::postActions()
{
    LpMarkToBase* s = static_cast<LpMarkToBase*>(subtable);
    s->markCoverage.set(markGlyphs);
    s->baseCoverage.set(baseGlyphs);
    markGlyphs.clear();
    baseGlyphs.clear();
    // The count depends on the mark records as well as the rows, so it is settled now that both
    // are read, and the rows are fitted after it.
    s->classCount = classCountFor(s);
    for (MarkClassAnchors& row : s->baseRecords)
        fitRow(row, s->classCount);
}

// Checks both pairs of parallel lists: marks with their records, and bases with theirs.
bool LpMarkToBaseXMLParser::checkConsistency() const
{
    const LpMarkToBase* s = static_cast<const LpMarkToBase*>(subtable);
    return s->markRecords.size() == s->markCoverage.size() && s->baseRecords.size() == s->baseCoverage.size();
}

void LpMarkToLigatureXMLParser::startElement(const char* name, const char** attributes)
{
    unsigned id;
    if (is(name, "LigatureCoverage")) {
        inLigatureCoverage = true;
    } else if (is(name, "Glyph") && !inMarkCoverage) {
        if (inLigatureCoverage && readGlyph(attributes, id))
            ligatureGlyphs.push_back(id);
    } else if (is(name, "LigatureAnchor")) {
        startClassAnchor(attributes);
    } else if (!startMarkElement(name, attributes)) {
        anchorParser.startElementAnchorTable(name, attributes);
    }
}

void LpMarkToLigatureXMLParser::endElement(const char* name)
{
    LpMarkToLigature* s = static_cast<LpMarkToLigature*>(subtable);
    if (is(name, "LigatureCoverage")) {
        inLigatureCoverage = false;
        s->ligatureRecords.reserve(ligatureGlyphs.size());
    } else if (is(name, "ComponentRecord")) {
        // Two levels are collected here. A ComponentRecord adds one row of class anchors to
        // components, and the end of LigatureAttach stores those rows as one ligature: three
        // components give a ligature of three rows.
        endAnchorList(components);
    } else if (is(name, "LigatureAttach")) {
        s->ligatureRecords.push_back(components);
        components.clear();
    } else if (is(name, "LigatureAnchor")) {
        anchorParser.release();
    } else if (!endMarkElement(name) && !anchorParser.endElementAnchorTable(name)) {
        SubtableXMLParser::endElement(name);
    }
}

void LpMarkToLigatureXMLParser::postActions()
{
    LpMarkToLigature* s = static_cast<LpMarkToLigature*>(subtable);
    s->markCoverage.set(markGlyphs);
    s->ligatureCoverage.set(ligatureGlyphs);
    markGlyphs.clear();
    ligatureGlyphs.clear();
    s->classCount = classCountFor(s);
    // Each component has a row of its own, so the fitting goes one level deeper than for bases.
    for (LigatureComponents& ligature : s->ligatureRecords)
        for (MarkClassAnchors& row : ligature)
            fitRow(row, s->classCount);
}

bool LpMarkToLigatureXMLParser::checkConsistency() const
{
    const LpMarkToLigature* s = static_cast<const LpMarkToLigature*>(subtable);
    return s->markRecords.size() == s->markCoverage.size() && s->ligatureRecords.size() == s->ligatureCoverage.size();
}

// --- the parser of each kind

SubtableXMLParser* SubtableXMLParser::createSubtableXMLParser(LookupSubtable* subtable, unsigned short format)
{
    // Null means that no parser took the subtable and the caller still has to delete it. A parser
    // that is returned deletes it in its destructor, unless a lookup has taken it over.
    if (!subtable)
        return nullptr;
    if (subtable->tableType == GPOS) {
        switch (subtable->lookupType) {
        case GPosSingle:
            return new LpSingleXMLParser(format, subtable);
        case GPosPair: {
            LpPairXMLParser* p = new LpPairXMLParser(format, subtable);
            // Called before the parser is handed out, so the pair implementation exists when the
            // first element comes.
            p->makeFormat();
            return p;
        }
        case GPosCursive:
            return new LpCursiveXMLParser(format, subtable);
        case GPosMarkToBase:
            return new LpMarkToBaseXMLParser(format, subtable);
        case GPosMarkToLigature:
            return new LpMarkToLigatureXMLParser(format, subtable);
        case GPosMarkToMark:
            return new LpMarkToMarkXMLParser(format, subtable);
        case GPosContext:
            return new LpContextXMLParser(format, subtable);
        case GPosChainedContext:
            return new LpChainedContextXMLParser(format, subtable);
        default:
            return nullptr;
        }
    }
    // Whatever isn't GPOS is treated as GSUB.
    switch (subtable->lookupType) {
    case GSubSingle:
        return new LsSingleXMLParser(format, subtable);
    case GSubMultiple:
        return new LsMultipleXMLParser(format, subtable);
    case GSubAlternate:
        return new LsAlternateXMLParser(format, subtable);
    case GSubLigature:
        return new LsLigatureXMLParser(format, subtable);
    case GSubContext:
        return new LsContextXMLParser(format, subtable);
    case GSubChainedContext:
        return new LsChainedContextXMLParser(format, subtable);
    case GSubReverseChainedContext:
        return new LsReverseChainedContextXMLParser(format, subtable);
    default:
        return nullptr;
    }
}

} // namespace ttx
} // namespace otl
