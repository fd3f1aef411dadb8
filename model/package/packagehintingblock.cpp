// The block form of the font-wide TrueType hinting values and of a master's hinting parameters,
// zone and stem lists (current and older layouts), and the zone guidelines that stand for a
// master's PostScript zones on the canvas.
#include "model/storage/blockvalueskip.h"
#include "model/shapes/ovguideline.h"
#include "model/package/packageimpl.h"
#include "model/storage/datablock.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"

#include "tessaron/core/Font.h"

#include <QDebug>

#include <cmath>

namespace {

// Moves hinting data between tagged block entries and two places: the font's FontHinting record,
// and the zone and stem lists of a PackageMaster. The writers give each parameter together with
// its default, and readHinting starts from a fresh record, so an absent entry stands for the
// default. Zone and stem entries met inside the hinting block go to the current master, while
// readZonesStems fills the master it is handed. Readers branch on the storage mode, because JSON
// wraps list items in dictionaries where the binary form puts tags directly in the array. The last
// functions turn zones into guidelines and back, with the side of a zone held in the direction of
// the guideline's extension point.
constexpr int kTagHinting = 100;
constexpr int kTagHintingParameters = 114;
constexpr int kTagVdmx = 1022, kTagHdmx = 1023, kTagGasp = 1024;
// These tags carry the same number lists as 1022 to 1024, but inside a dictionary instead of an
// array; readHinting takes both, writeHinting produces the array form.
constexpr int kTagDictVdmx = 111, kTagDictHdmx = 112, kTagDictGasp = 113;
constexpr int kTagFontZones = 101, kTagFontStems = 102, kTagFamilyZones = 158, kTagTtZones = 161;
constexpr int kTagTtStems = 162, kTagZonesStems = 1003;
constexpr int kTagFontZonesT = 107, kTagFontZonesB = 108;
constexpr int kTagTtZonesT = 163, kTagTtZonesB = 164, kTagFontStemsH = 171, kTagFontStemsV = 172;
constexpr int kTagTtStemsH = 173, kTagTtStemsV = 174;
constexpr int kTagHorizontal = -264, kTagHorizontalOld = -4, kTagStems = 1005, kTagStem = 104;
constexpr int kStyleCustomGuideline = 259;

// The eighteen values in block order: current tag, older tag.
enum Field {
    // The order is part of the stored format, since a field's tag is -270 minus its position:
    // fZonePPM is 6 and gets -276. Inserting or moving an entry would shift the tags of those
    // behind it. The fields from fMaxZones (12) on are also treated as a group by comparison, so
    // they have to stay together at the end.
    fForceBold, fForceBoldTreshold, fBlueFuzz, fBlueShift, fBlueScale, fFlex, fZonePPM, fStemSnapLimit,
    fCodePPM, fDropoutPPM, fLowestRecPPEM, fFontDirectionHint, fMaxZones, fMaxTwilightPoints, fMaxStorage,
    fMaxFunctionDefs, fMaxInstructionDefs, fMaxStackElements, fCount
};

// -270..-287 now, -22..-39 in older files.
int fieldOf(int tag)
{
    // Both ranges map to the same position: -276 gives 6 here, and the older -28 gives 6 below.
    if (tag <= -270 && tag >= -287)
        return -270 - tag;
    if (tag <= -22 && tag >= -39)
        return -22 - tag;
    // Callers take a negative result to mean that the tag is no parameter.
    return -1;
}

// A reader without storage counts as binary.
bool isJson(const BlockReader& r) { return r.storage() && r.storage()->mode == 5; }

// Every integer of the parameters record as a pointer, the two booleans and two doubles aside.
unsigned int* uintField(ovHintingParameters& p, int f)
{
    // The null result stands for fForceBold, fForceBoldTreshold, fBlueScale and fFlex. Callers
    // dereference without a check, so each of their switches must handle these four before its
    // default case; a new field that is not an unsigned int needs its own case in all of them.
    switch (f) {
    case fBlueFuzz: return &p.blueFuzz;
    case fBlueShift: return &p.blueShift;
    case fZonePPM: return &p.zonePPM;
    case fStemSnapLimit: return &p.stemSnapLimit;
    case fCodePPM: return &p.codePPM;
    case fDropoutPPM: return &p.dropoutPPM;
    case fLowestRecPPEM: return &p.lowestRecPPEM;
    case fFontDirectionHint: return &p.fontDirectionHint;
    case fMaxZones: return &p.maxZones;
    case fMaxTwilightPoints: return &p.maxTwilightPoints;
    case fMaxStorage: return &p.maxStorage;
    case fMaxFunctionDefs: return &p.maxFunctionDefs;
    case fMaxInstructionDefs: return &p.maxInstructionDefs;
    case fMaxStackElements: return &p.maxStackElements;
    default: return nullptr;
    }
}

void writeParameterValues(const ovHintingParameters& p, BlockWriter& w)
{
    const ovHintingParameters d;
    // uintField needs a non-const record to point into, hence a copy of the values and a second
    // set of defaults.
    ovHintingParameters mp = p, md;
    for (int f = 0; f < fCount; ++f) {
        const int tag = -270 - f;
        switch (f) {
        case fForceBold: w.appendValue(tag, p.forceBold, d.forceBold); break;
        case fForceBoldTreshold: w.appendValue(tag, p.forceBoldTreshold, d.forceBoldTreshold); break;
        case fBlueScale: w.appendValue(tag, p.blueScale, d.blueScale); break;
        case fFlex: w.appendValue(tag, p.flex, d.flex); break;
        default: w.appendValue(tag, *uintField(mp, f), *uintField(md, f)); break;
        }
    }
}

// The binary reader hands reals back in single precision; values written at 8 digits are taken
// back at 8 digits, so that a block read and written again keeps its bytes.
double at8Digits(double v) { return std::round(v * 1e8) / 1e8; }

// Reads one parameter value by its field; false for a tag that is none.
bool readParameterValue(BlockReader& r, int tag, ovHintingParameters& p)
{
    // On false the value of the tag has not been consumed, so the caller has to skip it or stop
    // reading.
    const int f = fieldOf(tag);
    if (f < 0)
        return false;
    switch (f) {
    case fForceBold: r.readValue(p.forceBold); break;
    case fForceBoldTreshold:
        r.readValue(p.forceBoldTreshold);
        p.forceBoldTreshold = at8Digits(p.forceBoldTreshold);
        break;
    case fBlueScale:
        r.readValue(p.blueScale);
        // For example, 0.039625 comes back from single precision off by less than 0.000000002;
        // rounding to 8 digits removes that, and the next write gives the same digits.
        p.blueScale = at8Digits(p.blueScale);
        break;
    case fFlex: r.readValue(p.flex); break;
    default: r.readValue(*uintField(p, f)); break;
    }
    return true;
}

// Saves and restores the number precision around a block written at 8 digits.
struct PrecisionScope {
    // May be null, in which case the scope does nothing and the saved 0 is not used.
    StorageInfo* s;
    double saved;
    explicit PrecisionScope(StorageInfo* storage) : s(storage), saved(storage ? storage->precision : 0)
    {
        if (s)
            s->precision = 8;
    }
    // Restoring in the destructor covers every way out of the block, so the 8 digits do not leak
    // into whatever the same storage writes next.
    ~PrecisionScope()
    {
        if (s)
            s->precision = saved;
    }
};

} // namespace

void PackageImpl::writeHintingParameters(const ovHintingParameters& p, BlockWriter& w) const
{
    w.dictCreate(kTagHintingParameters);
    {
        // The inner braces end the scope before the dictionary is closed.
        PrecisionScope scope(w.storage());
        writeParameterValues(p, w);
    }
    w.dictClose();
}

bool PackageImpl::readHintingParameters(BlockReader& r, ovHintingParameters& p)
{
    // The caller has already opened the dictionary. The record is not reset here, so a value
    // absent from the block keeps what p held on entry. Unknown tags are skipped, and the result
    // is true even after a read error, which remains visible through the reader.
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag))
        if (!readParameterValue(r, tag, p) && !skipBlockValue(r))
            break;
    return true;
}

void PackageImpl::writeHinting(BlockWriter& w)
{
    // The dictionary is written even when there is no font, and is then empty.
    w.dictCreate(kTagHinting);
    if (package && package->font) {
        const ts::FontHinting& h = package->font->hinting;
        // An empty table gets no entry; readHinting resets the record first, so it reads back as
        // empty.
        if (!h.cvt.empty())
            w.appendRawData(-267, h.cvt.data(), static_cast<int>(h.cvt.size()));
        if (!h.fpgm.empty())
            w.appendRawData(-268, h.fpgm.data(), static_cast<int>(h.fpgm.size()));
        if (!h.prep.empty())
            w.appendRawData(-269, h.prep.data(), static_cast<int>(h.prep.size()));
        {
            PrecisionScope scope(w.storage());
            ovHintingParameters p;
            p.load(&h);
            // The defaults are loaded from a fresh FontHinting, not taken from a default
            // ovHintingParameters as in writeParameterValues, because a fresh FontHinting is what
            // readHinting starts from. Comparing against anything else could change a value that
            // is left out.
            const ts::FontHinting fresh;
            ovHintingParameters d;
            d.load(&fresh);
            for (int f = 0; f < fCount; ++f) {
                const int tag = -270 - f;
                switch (f) {
                case fForceBold: w.appendValue(tag, p.forceBold, d.forceBold); break;
                case fForceBoldTreshold: w.appendValue(tag, p.forceBoldTreshold, d.forceBoldTreshold); break;
                case fBlueScale: w.appendValue(tag, p.blueScale, d.blueScale); break;
                case fFlex: w.appendValue(tag, p.flex, d.flex); break;
                default:
                    // The fields from fMaxZones on are written as int and read back through an
                    // unsigned short in readHinting.
                    if (f >= fMaxZones)
                        w.appendValue(tag, int(*uintField(p, f)), int(*uintField(d, f)));
                    else
                        w.appendValue(tag, *uintField(p, f), *uintField(d, f));
                    break;
                }
            }
        }
        // The array size counts numbers, not records: two VDMX records announce 6 and append 6. It
        // must change together with the appendInt calls below. If the array is not created,
        // nothing is appended or closed.
        if (!h.vdmx.empty() && w.arrayCreate(kTagVdmx, 3 * static_cast<int>(h.vdmx.size()))) {
            for (const ts::VdmxRecord& v : h.vdmx) {
                w.appendInt(v.yPelHeight);
                w.appendInt(v.yMax);
                w.appendInt(v.yMin);
            }
            w.arrayClose();
        }
        if (!h.hdmx.empty() && w.arrayCreate(kTagHdmx, static_cast<int>(h.hdmx.size()))) {
            for (unsigned short v : h.hdmx)
                w.appendInt(v);
            w.arrayClose();
        }
        // Two numbers per record, behaviour first and size limit second; the reader takes them in
        // the same order.
        if (!h.gasp.empty() && w.arrayCreate(kTagGasp, 2 * static_cast<int>(h.gasp.size()))) {
            for (const ts::GaspRecord& g : h.gasp) {
                w.appendInt(g.rangeGaspBehavior());
                w.appendInt(g.rangeMaxPPEM);
            }
            w.arrayClose();
        }
    }
    w.dictClose();
}

void PackageImpl::readBuffer(BlockReader& r, std::vector<char>& out)
{
    // The previous content of the output is replaced, not extended. The feature readers use this
    // helper too.
    QByteArray bytes;
    r.readRawData(bytes);
    out.assign(bytes.constBegin(), bytes.constEnd());
}

bool PackageImpl::readHinting(BlockReader& r)
{
    if (!package || !package->font) {
        // Without font data the values have nowhere to go; the entries are stepped over.
        int tag = 0;
        // The values are still consumed, so the reader ends up behind this block's entries.
        while (!r.hasErrorMsg() && r.readTag(tag))
            if (!skipBlockValue(r))
                break;
        return true;
    }
    ts::FontHinting& h = package->font->hinting;
    // Starting afresh keeps values of an earlier state from surviving where the block has no entry
    // for them.
    h = ts::FontHinting();
    h.maxp = ts::MaxpHinting();
    bool zonesCleared = false;
    // The master's lists are cleared at the first zone or stem entry and not again. A block
    // without such entries therefore leaves the current master's lists alone, and a stems entry
    // that follows a zones entry does not wipe the zones just read.
    auto clearOnce = [&] {
        if (!zonesCleared)
            clearZonesStems();
        zonesCleared = true;
    };
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        // A case that ends in continue has dealt with its value and goes on to the next tag; a tag
        // that reaches default falls through to the parameter code below the switch.
        switch (tag) {
        case -267:
        case -15: readBuffer(r, h.cvt); continue;
        case -268:
        case -16: readBuffer(r, h.fpgm); continue;
        case -269:
        case -17: readBuffer(r, h.prep); continue;
        case kTagVdmx:
        case kTagDictVdmx: {
            const bool array = tag == kTagVdmx;
            if (array ? !r.arrayOpen() : !r.dictOpen())
                continue;
            while (!(array && r.hasErrorMsg()) && !r.dictAtEnd()) {
                ts::VdmxRecord v;
                v.yPelHeight = static_cast<unsigned short>(r.takeInt());
                v.yMax = static_cast<short>(r.takeInt());
                v.yMin = static_cast<short>(r.takeInt());
                // Checked after all three numbers, so that a record cut short by an error is not
                // added.
                if (r.hasErrorMsg())
                    break;
                h.vdmx.push_back(v);
            }
            array ? r.arrayClose() : r.dictClose();
            continue;
        }
        case kTagHdmx:
        case kTagDictHdmx: {
            const bool array = tag == kTagHdmx;
            if (array ? !r.arrayOpen() : !r.dictOpen())
                continue;
            while (!r.hasErrorMsg() && !r.dictAtEnd())
                h.hdmx.push_back(static_cast<unsigned short>(r.takeInt()));
            array ? r.arrayClose() : r.dictClose();
            continue;
        }
        case kTagGasp:
        case kTagDictGasp: {
            const bool array = tag == kTagGasp;
            if (array ? !r.arrayOpen() : !r.dictOpen())
                continue;
            ts::GaspRecord g;
            while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                // Both fields are assigned on each pass, so the one record can be reused for the
                // whole list.
                g.set(static_cast<unsigned short>(r.takeInt()));
                g.rangeMaxPPEM = static_cast<unsigned short>(r.takeInt());
                if (r.hasErrorMsg())
                    break;
                h.gasp.push_back(g);
            }
            array ? r.arrayClose() : r.dictClose();
            continue;
        }
        case kTagFontZones:
        case kTagFontStems:
        case kTagFamilyZones:
        case kTagTtZones:
        case kTagTtStems:
            clearOnce();
            if (!acceptZonesStemsTag(tag, r))
                return false;
            continue;
        case kTagZonesStems: {
            // Clearing comes before the array is opened, so an empty list of zones and stems also
            // empties the master.
            clearOnce();
            if (!r.arrayOpen())
                continue;
            while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                int inner = 0;
                // In JSON each element is a dictionary around one tagged entry; in binary the tags
                // stand directly in the array and need no opening or closing.
                if (isJson(r)) {
                    if (!r.dictOpen())
                        continue;
                    if (r.readTag(inner) && !acceptZonesStemsTag(inner, r))
                        return false;
                    r.dictClose();
                } else {
                    if (!r.readTag(inner))
                        break;
                    if (!acceptZonesStemsTag(inner, r))
                        return false;
                }
            }
            r.arrayClose();
            continue;
        }
        default: break;
        }
        const int f = fieldOf(tag);
        // An unknown tag ends the read with false here, whereas readHintingParameters skips it and
        // carries on.
        if (f < 0) {
            qDebug() << "Undefined hinting tag:" << tag;
            return false;
        }
        // Parameters are stored one at a time: the whole record is loaded, one field changed and
        // the whole stored again, so that fields set by earlier entries are carried along.
        ovHintingParameters p;
        p.load(&h);
        // Covers tags -282 to -287 and the older -34 to -39. These go through an unsigned short
        // instead of readParameterValue.
        if (f >= fMaxZones) {
            unsigned short v = 0;
            r.readValue(v);
            *uintField(p, f) = v;
        } else {
            readParameterValue(r, tag, p);
        }
        p.store(&h);
    }
    return !r.hasErrorMsg();
}

void PackageImpl::clearZonesStems()
{
    // Acts on whichever master is current at the time of the call, and empties its zone and stem
    // lists for font, family and TrueType alike.
    PackageMaster& m = currentMaster();
    m.fontZonesB.clear();
    m.fontZonesT.clear();
    m.fontStemsH.clear();
    m.fontStemsV.clear();
    m.familyZonesB.clear();
    m.familyZonesT.clear();
    m.ttZonesB.clear();
    m.ttZonesT.clear();
    m.ttStemsH.clear();
    m.ttStemsV.clear();
}

bool PackageImpl::readZonesData(BlockReader& r, QList<ovZone>& first, QList<ovZone>& second, bool side)
{
    // The JSON form of a list is an array of zone records, which the writer gives; a dictionary
    // there is the binary form's. The value is always taken: one left unread would be read again
    // as the next key, for ever.
    if (isJson(r)) {
        if (r.arrayOpen()) {
            // The side matters for a JSON array, which does not say itself which list it belongs
            // to. Callers pass the top list first, so true fills the top zones; the other list is
            // not touched.
            QList<ovZone>& target = side ? first : second;
            target.clear();
            while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                if (!r.dictOpen())
                    return false;
                ovZone z;
                readZone(r, z);
                target.append(z);
                r.dictClose();
            }
            r.arrayClose();
            return !r.hasErrorMsg();
        }
        // A dictionary falls through to the binary path below; any other value is skipped.
        if (!r.canOpenDict())
            return skipBlockValue(r);
    }
    // An entry that does not open counts as read and leaves both lists as they were.
    if (!r.dictOpen())
        return true;
    if (!readZones(r, first, second, side))
        return false;
    r.dictClose();
    return true;
}

bool PackageImpl::readStemsData(BlockReader& r, QList<ovStem>& first, QList<ovStem>& second, int side)
{
    // Any non-zero side picks the first list, which callers fill with horizontal stems. Unlike
    // readZonesData, the JSON branch takes nothing but an array; a dictionary is skipped as well.
    if (isJson(r)) {
        QList<ovStem>& target = side ? first : second;
        if (r.arrayOpen()) {
            target.clear();
            while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                if (!r.dictOpen())
                    return false;
                ovStem s;
                if (!readStem(r, s))
                    return false;
                target.append(s);
                r.dictClose();
            }
            r.arrayClose();
            return !r.hasErrorMsg();
        }
        return skipBlockValue(r);
    }
    if (!r.dictOpen())
        return true;
    if (!readStems(r, first, second, side))
        return false;
    r.dictClose();
    return true;
}

bool PackageImpl::readStems_json(BlockReader& r, QList<ovStem>& first, QList<ovStem>& second, bool side)
{
    // The side is just the starting choice. A horizontal flag in the data overrides it for the
    // stem lists that follow, so the flag has to come before its list: with side false, a true
    // flag followed by a stems array fills the first list.
    QList<ovStem>* target = side ? &first : &second;
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        if (tag == kTagHorizontal || tag == kTagHorizontalOld) {
            bool b = false;
            r.readValue(b);
            target = b ? &first : &second;
        } else if (tag == kTagStems) {
            if (!r.arrayOpen())
                continue;
            // Cleared once the array is open, so an empty array empties the list while a missing
            // one leaves it as it is.
            target->clear();
            while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                if (!r.dictOpen())
                    continue;
                int inner = 0;
                // Each element is a dictionary whose entry is the stem, itself a dictionary; that
                // is why two levels are opened here and two are closed at the end of the pass.
                // Another shape fails the read.
                if (!r.readTag(inner) || inner != kTagStem || !r.dictOpen())
                    return false;
                ovStem s;
                if (!readStem(r, s))
                    return false;
                target->append(s);
                r.dictClose();
                r.dictClose();
            }
            r.arrayClose();
        } else if (!skipBlockValue(r)) {
            break;
        }
    }
    return true;
}

bool PackageImpl::readZonesStemsTag(PackageMaster& m, BlockReader& r)
{
    // Consumes one tag and its value. Having no tag to read is not an error.
    int tag = 0;
    if (!r.readTag(tag))
        return true;
    // Generic because zones and stems have different list types. A dictionary that does not open
    // is accepted with the lists unchanged; a failed reader returns with the dictionary still
    // open, and the callers then give up.
    auto openRead = [&](auto& a, auto& b, auto reader) {
        if (!r.dictOpen())
            return true;
        if (!reader(a, b))
            return false;
        r.dictClose();
        return true;
    };
    switch (tag) {
    // The T and B tags pass the two lists in the same order and differ in the flag alone: 108
    // passes false, so a JSON array under it lands in fontZonesB. Swapping the lists as well would
    // undo the choice.
    case kTagFontZones:
    case kTagFontZonesT: return readZonesData(r, m.fontZonesT, m.fontZonesB, true);
    case kTagFontZonesB: return readZonesData(r, m.fontZonesT, m.fontZonesB, false);
    case kTagFamilyZones: return readZonesData(r, m.familyZonesT, m.familyZonesB, true);
    case kTagTtZones:
        return openRead(m.ttZonesT, m.ttZonesB,
                        [&](QList<ovZone>& a, QList<ovZone>& b) { return readZones(r, a, b, true); });
    case kTagTtZonesT: return readZonesData(r, m.ttZonesT, m.ttZonesB, true);
    case kTagTtZonesB: return readZonesData(r, m.ttZonesT, m.ttZonesB, false);
    case kTagFontStems:
        return openRead(m.fontStemsH, m.fontStemsV,
                        [&](QList<ovStem>& a, QList<ovStem>& b) { return readStems(r, a, b, 1); });
    case kTagTtStems:
        return openRead(m.ttStemsH, m.ttStemsV,
                        [&](QList<ovStem>& a, QList<ovStem>& b) { return readStems(r, a, b, 1); });
    case kTagFontStemsH: return readStemsData(r, m.fontStemsH, m.fontStemsV, 1);
    case kTagFontStemsV: return readStemsData(r, m.fontStemsH, m.fontStemsV, 0);
    case kTagTtStemsH: return readStemsData(r, m.ttStemsH, m.ttStemsV, 1);
    case kTagTtStemsV: return readStemsData(r, m.ttStemsH, m.ttStemsV, 0);
    // The value stays unread, so false has to stop the surrounding loop.
    default: qDebug() << "Unexpected ZonesStems tag:" << tag; return false;
    }
}

bool PackageImpl::readZonesStems(PackageMaster& m, BlockReader& r)
{
    // Nothing is cleared up front here, unlike in readHinting; the lists belong to the given
    // master, which need not be the current one.
    if (!r.arrayOpen())
        return true;
    while (!r.hasErrorMsg() && !r.dictAtEnd()) {
        if (isJson(r)) {
            if (!r.dictOpen())
                continue;
            if (!readZonesStemsTag(m, r))
                return false;
            r.dictClose();
        } else if (!readZonesStemsTag(m, r)) {
            return false;
        }
    }
    r.arrayClose();
    return true;
}

bool PackageImpl::acceptZonesStemsTag(int tag, BlockReader& r)
{
    // The caller has already read the tag, so just the value is left. Only the combined tags are
    // known here; the separate T, B, H and V tags are handled by readZonesStemsTag.
    PackageMaster& m = currentMaster();
    bool ok = true;
    switch (tag) {
    case kTagFontZones:
    case kTagFamilyZones:
    case kTagTtZones: {
        if (!r.dictOpen())
            return true;
        QList<ovZone>& t = tag == kTagFontZones ? m.fontZonesT : tag == kTagFamilyZones ? m.familyZonesT : m.ttZonesT;
        QList<ovZone>& b = tag == kTagFontZones ? m.fontZonesB : tag == kTagFamilyZones ? m.familyZonesB : m.ttZonesB;
        ok = readZones(r, t, b, true);
        break;
    }
    case kTagFontStems:
    case kTagTtStems: {
        if (!r.dictOpen())
            return true;
        ok = tag == kTagFontStems ? readStems(r, m.fontStemsH, m.fontStemsV, 1)
                                  : readStems(r, m.ttStemsH, m.ttStemsV, 1);
        break;
    }
    default: qDebug() << "Unexpected zones or stems tag:" << tag; return false;
    }
    // The dictionary is left open on failure, as readHinting returns at once in that case.
    if (!ok)
        return false;
    r.dictClose();
    return true;
}

void PackageImpl::_zone2guide(const ovZone& zone, const ovGuideLine& g, bool top)
{
    GuideLineImpl* gi = g.d();
    if (!gi)
        return;
    // Guidelines have no tags of their own; the zone's tag text rides along as a property.
    gi->setProperty("zoneTags", zone.tags);
    g.setCenterPoint(QPointF(0, zone.position), true, false);
    g.setStyle(static_cast<SnapObjectsStyle>(kStyleCustomGuideline));
    // The sign records the side. A top zone at 500 with width 12 gets its extension point at 512,
    // a bottom zone at 0 with width 12 at -12. _update_zones_from_guidelines decides by that sign,
    // so a negative width would come back on the other side: a top zone of width -10 returns as a
    // bottom zone of width 10.
    const double w = top ? zone.width : -zone.width;
    g.setExtensionPoint(QPointF(0, zone.position + w), false);
    g.setName(zone.name);
    g.setIsZone(true);
}

void PackageImpl::_convert_zones_to_guidelines(PackageMaster& m, const QList<ovZone>& top,
                                               const QList<ovZone>& bottom)
{
    // Copies first: the lists may be the master's own.
    const QList<ovZone> t = top, b = bottom;
    // Everything but the existing zone guidelines is kept, including objects that are no valid
    // guideline. Dropping the old zone guidelines lets the conversion be repeated without piling
    // up duplicates.
    QList<ovObject> list;
    for (const ovObject& o : m.guidelines) {
        ovGuideLine g(o);
        if (!g.isValid() || !g.isZone())
            list << o;
    }
    auto add = [&](const ovZone& z, bool isTop) {
        ovGuideLine g(QPointF(0, z.position), QPointF(1, z.position), 0x2000,
                      static_cast<SnapObjectsStyle>(kStyleCustomGuideline));
        _zone2guide(z, g, isTop);
        list << g;
    };
    for (const ovZone& z : t)
        add(z, true);
    for (const ovZone& z : b)
        add(z, false);
    // The owner is set on the kept guidelines as well as on the new ones.
    ovObject self(this);
    for (const ovObject& o : list) {
        ovGuideLine g(o);
        if (g.isValid())
            g.setOwner(self);
    }
    m.guidelines = list;
}

void PackageImpl::_update_zones_from_guidelines(const PackageMaster& m, QList<ovZone>& top,
                                                QList<ovZone>& bottom) const
{
    // Results replace the previous content and follow the order of the guidelines, not that of the
    // lists they were once made from.
    top.clear();
    bottom.clear();
    for (const ovObject& o : m.guidelines) {
        ovGuideLine g(o);
        // A zone guideline that is no longer horizontal yields no zone.
        if (!g.isValid() || !g.isZone() || !g.isHorizontal())
            continue;
        ovZone z;
        z.position = g.centerPoint().y();
        // The reverse of _zone2guide: centre 500 and extension 512 give 12, a top zone of width
        // 12; centre 0 and extension -12 give -12, a bottom zone of width 12.
        const double ext = g.extensionPoint().y() - z.position;
        z.width = std::fabs(ext);
        z.name = g.name();
        if (GuideLineImpl* gi = g.d())
            gi->getProperty("zoneTags", z.tags);
        // Within 0.00001 of zero the extension no longer tells the side, so the position does: at
        // 0 or above the zone counts as top, below 0 as bottom, whichever list it came from.
        if (ext > 0.00001)
            top << z;
        else if (ext < -0.00001)
            bottom << z;
        else
            (z.position >= 0 ? top : bottom) << z;
    }
}
