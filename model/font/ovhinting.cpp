/*
 * Reads and writes alignment zones and stems as tagged block records, compares them, and copies
 * hinting parameters to and from the font data. Records come in two layouts, JSON and plain, and
 * isJson picks the one in use at each step. On writing, a list opens its container and passes each
 * item to the record writer, which leaves name, tags and program to writeTagged. On reading, the
 * list readers first settle which of two lists is the target, then build a fresh item from each
 * record and append it. The order of entries matters there, since a side marker affects only the
 * arrays after it.
 */
#include "model/font/ovhinting.h"

#include "model/storage/blockvalueskip.h"
#include "model/storage/datablock.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/FontHinting.h"

#include <algorithm>
#include <cmath>

namespace {

// These numbers are the keys in stored data, shared by readers and writers, so changing one makes
// existing records unreadable. The keys ending in Old are only read here, never written.
constexpr int kTagName = -7;
constexpr int kTagTagsString = -266;
constexpr int kTagNameIx = -6;
constexpr int kTagDeltaProgram = 1021;
constexpr int kTagDeltas = 1033;
constexpr int kTagZoneDeltaProgram = 105;
constexpr int kTagPosition = -12;
constexpr int kTagValue = -46;
constexpr int kTagZoneAlign = -87;
constexpr int kTagZoneLink = -88;
constexpr int kTagZoneRC = -89;
constexpr int kTagZoneRR = -90;
constexpr int kTagZoneRN = -91;
constexpr int kTagObjectType = -2;
constexpr int kTagZone = 103;
constexpr int kTagStem = 104;
constexpr int kTagZones = 1204;
constexpr int kTagZonesOld = 1004;
constexpr int kTagStems = 1005;
constexpr int kTagTop = -265;
constexpr int kTagTopOld = -5;
constexpr int kTagHorizontal = -264;
constexpr int kTagHorizontalOld = -4;

// A writer can be switched to JSON by its own flag, even without a storage; a reader depends on
// the storage mode alone.
bool isJson(const BlockWriter& w) { return (w.flags & 2) || (w.storage() && w.storage()->mode == 5); }
bool isJson(const BlockReader& r) { return r.storage() && r.storage()->mode == 5; }

// Relative comparison to about twelve digits. For 700 and 700.0000000001 the scaled difference is
// about 100, below 700, so they are equal; with 700.000001 it is about 1000000 and they differ.
// Zero equals only zero, because the smaller magnitude is then 0.
bool sameValue(double a, double b)
{
    return std::min(std::fabs(a), std::fabs(b)) >= std::fabs(a - b) * 1e12;
}

void readUtf8(BlockReader& r, QString& out)
{
    r.readValueUTF8(out);
}

// The three stored forms of a program; each replaces what was there.
bool readProgramTag(BlockReader& r, int tag, QMap<int, int>& program)
{
    // False means the tag is no program and its value is still unread, so the caller has to deal
    // with it.
    switch (tag) {
    case kTagDeltaProgram:
        program.clear();
        // Keys and values alternate in one flat array: 9, 1, 12, 2 gives 9 to 1 and 12 to 2. The
        // end is tested again after the key, so a last key without a value is dropped.
        if (r.arrayOpen()) {
            while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                int k = r.takeInt();
                if (r.hasErrorMsg() || r.dictAtEnd())
                    break;
                program.insert(k, r.takeInt());
            }
            r.arrayClose();
        }
        return true;
    case kTagDeltas:
        program.clear();
        if (r.dictOpen()) {
            QString key;
            while (!r.hasErrorMsg() && r.readToken(key)) {
                int v = 0;
                // The value is taken before the key is checked, which keeps the reader in step
                // when a key is not a decimal number and the pair is dropped.
                r.readValue(v);
                bool ok = false;
                const int k = key.toInt(&ok, 10);
                if (ok)
                    program.insert(k, v);
            }
            r.dictClose();
        }
        return true;
    case kTagZoneDeltaProgram:
        program.clear();
        // The same alternating integers as in the array form, but enclosed in a dictionary.
        if (r.dictOpen()) {
            while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                int k = r.takeInt();
                if (r.hasErrorMsg() || r.dictAtEnd())
                    break;
                program.insert(k, r.takeInt());
            }
            r.dictClose();
        }
        return true;
    default:
        return false;
    }
}

} // namespace

bool ovZone::operator==(const ovZone& o) const
{
    return name == o.name && tags == o.tags && program == o.program && sameValue(position, o.position) &&
           sameValue(width, o.width) && zoneAlign == o.zoneAlign && zoneRC == o.zoneRC && zoneRR == o.zoneRR &&
           zoneRN == o.zoneRN;
}

bool ovStem::operator==(const ovStem& o) const
{
    return name == o.name && tags == o.tags && program == o.program && sameValue(width, o.width);
}

void ovHintingParameters::load(const ts::FontHinting* h)
{
    if (!h)
        return;
    forceBold = h->forceBold;
    forceBoldTreshold = h->forceBoldTreshold;
    blueFuzz = h->blueFuzz;
    blueShift = h->blueShift;
    blueScale = h->blueScale;
    flex = h->flex;
    zonePPM = h->zonePPM;
    stemSnapLimit = h->stemSnapLimit;
    codePPM = h->codePPM;
    dropoutPPM = h->dropoutPPM;
    // The font data has no named fields for these two, so they travel in extra1 and extra2. store
    // must use the same pairing or the values change places on the next load.
    lowestRecPPEM = static_cast<unsigned int>(h->extra1);
    fontDirectionHint = static_cast<unsigned int>(h->extra2);
    maxZones = h->maxp.maxZones;
    maxTwilightPoints = h->maxp.maxTwilightPoints;
    maxStorage = h->maxp.maxStorage;
    maxFunctionDefs = h->maxp.maxFunctionDefs;
    maxInstructionDefs = h->maxp.maxInstructionDefs;
    maxStackElements = h->maxp.maxStackElements;
}

void ovHintingParameters::store(ts::FontHinting* h) const
{
    if (!h)
        return;
    h->forceBold = forceBold;
    h->forceBoldTreshold = forceBoldTreshold;
    h->blueFuzz = blueFuzz;
    h->blueShift = blueShift;
    h->blueScale = blueScale;
    h->flex = flex;
    h->zonePPM = zonePPM;
    h->stemSnapLimit = stemSnapLimit;
    h->codePPM = codePPM;
    h->dropoutPPM = dropoutPPM;
    h->extra1 = static_cast<int>(lowestRecPPEM);
    h->extra2 = static_cast<int>(fontDirectionHint);
    // The casts keep the low 16 bits, so only values up to 65535 come back unchanged from load:
    // 70000 would return as 4464.
    h->maxp.maxZones = static_cast<unsigned short>(maxZones);
    h->maxp.maxTwilightPoints = static_cast<unsigned short>(maxTwilightPoints);
    h->maxp.maxStorage = static_cast<unsigned short>(maxStorage);
    h->maxp.maxFunctionDefs = static_cast<unsigned short>(maxFunctionDefs);
    h->maxp.maxInstructionDefs = static_cast<unsigned short>(maxInstructionDefs);
    h->maxp.maxStackElements = static_cast<unsigned short>(maxStackElements);
}

bool ovHintingParameters::operator==(const ovHintingParameters& o) const
{
    // The doubles are compared exactly here, without the tolerance zones and stems get. A new
    // parameter has to be added here as well as in load and store.
    return forceBold == o.forceBold && forceBoldTreshold == o.forceBoldTreshold && blueFuzz == o.blueFuzz &&
           blueShift == o.blueShift && blueScale == o.blueScale && flex == o.flex && zonePPM == o.zonePPM &&
           stemSnapLimit == o.stemSnapLimit && codePPM == o.codePPM && dropoutPPM == o.dropoutPPM &&
           lowestRecPPEM == o.lowestRecPPEM && fontDirectionHint == o.fontDirectionHint && maxZones == o.maxZones &&
           maxTwilightPoints == o.maxTwilightPoints && maxStorage == o.maxStorage &&
           maxFunctionDefs == o.maxFunctionDefs && maxInstructionDefs == o.maxInstructionDefs &&
           maxStackElements == o.maxStackElements;
}

void writeTagged(const ovTagged& item, BlockWriter& w)
{
    if (!item.name.isEmpty())
        w.appendValueNoDefault(kTagName, item.name.toUtf8());
    if (!item.tags.isEmpty())
        w.appendValueNoDefault(kTagTagsString, item.tags);
    if (item.program.isEmpty())
        return;
    // JSON keys are text, so the program becomes a dictionary of strings: size 9 with value 1 is
    // written as "9" and "1". readProgramTag turns the keys back into numbers.
    if (isJson(w)) {
        w.dictCreate(kTagDeltas);
        for (auto it = item.program.constBegin(); it != item.program.constEnd(); ++it)
            w.appendPair(QString::number(it.key()), QString::number(it.value()), false);
        w.dictClose();
        return;
    }
    // The count is in integers, not pairs: a program of three entries announces six.
    if (w.arrayCreate(kTagDeltaProgram, 2 * item.program.size())) {
        for (auto it = item.program.constBegin(); it != item.program.constEnd(); ++it) {
            w.appendInt(it.key());
            w.appendInt(it.value());
        }
        w.arrayClose();
    }
}

void writeZone(const ovZone& zone, BlockWriter& w)
{
    w.dictCreate(isJson(w) ? 0 : kTagZone);
    w.appendValueNoDefault(kTagPosition, zone.position);
    w.appendValueNoDefault(kTagValue, zone.width);
    writeTagged(zone, w);
    // The default of 0 passed for the four settings must match the value readZone resets them to.
    w.appendValue(kTagZoneAlign, zone.zoneAlign, 0);
    w.appendValue(kTagZoneRC, zone.zoneRC, 0);
    w.appendValue(kTagZoneRR, zone.zoneRR, 0);
    w.appendValue(kTagZoneRN, zone.zoneRN, 0);
    if (!zone.zoneLink.isEmpty())
        w.appendValueNoDefault(kTagZoneLink, zone.zoneLink.toUtf8());
    w.dictClose();
}

void writeStem(const ovStem& stem, BlockWriter& w)
{
    w.dictCreate(isJson(w) ? 0 : kTagStem);
    w.appendValueNoDefault(kTagValue, stem.width);
    writeTagged(stem, w);
    w.dictClose();
}

void writeZones(int tag, const QList<ovZone>& zones, BlockWriter& w)
{
    if (zones.isEmpty())
        return;
    // JSON holds the array directly under the caller's tag. The plain form puts a dictionary there
    // and the array inside it under kTagZones, the key readZones looks for.
    if (isJson(w)) {
        if (w.arrayCreate(tag, zones.size())) {
            for (const ovZone& z : zones)
                writeZone(z, w);
            w.arrayClose();
        }
        return;
    }
    w.dictCreate(tag);
    if (w.arrayCreate(kTagZones, zones.size())) {
        for (const ovZone& z : zones)
            writeZone(z, w);
        w.arrayClose();
    }
    w.dictClose();
}

void writeStems(int tag, const QList<ovStem>& stems, BlockWriter& w)
{
    if (stems.isEmpty())
        return;
    // Same two layouts as for zones, with kTagStems as the inner key that readStems expects.
    if (isJson(w)) {
        if (w.arrayCreate(tag, stems.size())) {
            for (const ovStem& s : stems)
                writeStem(s, w);
            w.arrayClose();
        }
        return;
    }
    w.dictCreate(tag);
    if (w.arrayCreate(kTagStems, stems.size())) {
        for (const ovStem& s : stems)
            writeStem(s, w);
        w.arrayClose();
    }
    w.dictClose();
}

bool readZone(BlockReader& r, ovZone& zone)
{
    // Entries can be absent from a record, so these fields start out empty. Position, width and
    // tags are not reset and would keep old values in a reused zone; readZoneElement passes a new
    // one each time.
    zone.name.clear();
    zone.zoneLink.clear();
    zone.zoneAlign = zone.zoneRC = zone.zoneRR = zone.zoneRN = 0;
    zone.program.clear();
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        switch (tag) {
        case kTagPosition: r.readValue(zone.position); break;
        case kTagValue: r.readValue(zone.width); break;
        case kTagZoneAlign: r.readValue(zone.zoneAlign); break;
        case kTagZoneRC: r.readValue(zone.zoneRC); break;
        case kTagZoneRR: r.readValue(zone.zoneRR); break;
        case kTagZoneRN: r.readValue(zone.zoneRN); break;
        case kTagName: readUtf8(r, zone.name); break;
        case kTagZoneLink: readUtf8(r, zone.zoneLink); break;
        case kTagTagsString:
        case kTagNameIx: r.readValue(zone.tags); break;
        // The value is not used, but it must be taken to bring the reader to the next tag.
        case kTagObjectType: r.takeInt(); break;
        default:
            // Unknown entries are stepped over, so a zone with additional data still loads. If
            // that fails, reading stops and the zone keeps what it has so far.
            if (!readProgramTag(r, tag, zone.program) && !skipBlockValue(r))
                return true;
            break;
        }
    }
    return true;
}

bool readStem(BlockReader& r, ovStem& stem)
{
    // Nothing is reset here, so the caller must pass a new stem, as readStems does.
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        switch (tag) {
        case kTagValue: r.readValue(stem.width); break;
        case kTagName: readUtf8(r, stem.name); break;
        case kTagTagsString:
        case kTagNameIx: r.readValue(stem.tags); break;
        case kTagObjectType: r.takeInt(); break;
        default:
            // Unlike in readZone, an unknown entry is not stepped over but ends the stem. In JSON
            // the stem is still accepted; in the plain form the failure also ends readStems.
            if (!readProgramTag(r, tag, stem.program))
                return isJson(r);
            break;
        }
    }
    return true;
}

namespace {

// One zone record element of a "zones" array in either form.
bool readZoneElement(BlockReader& r, QList<ovZone>& target)
{
    int tag = 0;
    // A JSON element is a dictionary around the tagged zone, and each zone entry found in it is
    // appended. In the plain form the tag and its record stand directly in the array, one per
    // element.
    if (isJson(r)) {
        if (!r.dictOpen())
            return false;
        bool ok = true;
        while (ok && !r.hasErrorMsg() && r.readTag(tag)) {
            if (tag == kTagZone) {
                if (!r.dictOpen()) {
                    ok = false;
                    break;
                }
                ovZone z;
                readZone(r, z);
                target.append(z);
                r.dictClose();
            } else if (tag == kTagObjectType) {
                r.takeInt();
            } else {
                ok = false;
            }
        }
        // Reached after a failure too, so the element's dictionary is closed before the result
        // goes back.
        r.dictClose();
        return ok;
    }
    if (!r.readTag(tag) || tag != kTagZone || !r.dictOpen())
        return false;
    ovZone z;
    readZone(r, z);
    target.append(z);
    r.dictClose();
    return true;
}

} // namespace

bool readZones(BlockReader& r, QList<ovZone>& top, QList<ovZone>& bottom, bool startTop)
{
    // Arrays go to the starting list until a marker changes the target. One call can fill both
    // lists: marker true, array, marker false, array.
    QList<ovZone>* target = startTop ? &top : &bottom;
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        switch (tag) {
        case kTagTop:
        case kTagTopOld: {
            bool b = false;
            r.readValue(b);
            target = b ? &top : &bottom;
            break;
        }
        case kTagZones:
        case kTagZonesOld: {
            // An array replaces its list, so a second one for the same side wins over the first. A
            // list for which no array comes keeps its contents.
            target->clear();
            if (!r.arrayOpen())
                break;
            while (!r.hasErrorMsg() && !r.dictAtEnd())
                if (!readZoneElement(r, *target))
                    return false;
            r.arrayClose();
            break;
        }
        default:
            return false;
        }
    }
    return !r.hasErrorMsg();
}

bool readStems(BlockReader& r, QList<ovStem>& horizontal, QList<ovStem>& vertical, int startHorizontal)
{
    QList<ovStem>* target = startHorizontal ? &horizontal : &vertical;
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        switch (tag) {
        case kTagHorizontal:
        case kTagHorizontalOld: {
            // Read as a number, and any value but 0 selects the horizontal list; zones use a bool
            // for their marker.
            int v = 0;
            r.readValue(v);
            target = v ? &horizontal : &vertical;
            break;
        }
        case kTagStems: {
            target->clear();
            if (!r.arrayOpen())
                break;
            const bool json = isJson(r);
            while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                if (json && !r.dictOpen())
                    return false;
                int inner = 0;
                bool more = true;
                while (more && !r.hasErrorMsg() && r.readTag(inner)) {
                    if (inner == kTagStem) {
                        if (!r.dictOpen())
                            return false;
                        ovStem s;
                        if (!readStem(r, s))
                            return false;
                        target->append(s);
                        r.dictClose();
                    } else if (inner == kTagObjectType) {
                        r.takeInt();
                    } else {
                        return false;
                    }
                    // A plain element is a single tag with its value, so the inner loop must stop
                    // after one; the next tag belongs to the next element. In JSON it runs on to
                    // the end of the element's dictionary.
                    if (!json)
                        more = false;
                }
                if (json)
                    r.dictClose();
            }
            r.arrayClose();
            break;
        }
        default:
            // readZones refuses unknown entries, while here they are skipped. When skipping fails,
            // the stems read so far count as a success unless the reader has reported an error.
            if (!skipBlockValue(r))
                return !r.hasErrorMsg();
            break;
        }
    }
    return !r.hasErrorMsg();
}
