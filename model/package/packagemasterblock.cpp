// The block form of a master and of the master list: current binary and JSON layouts and the
// older dictionary layout, other values, measurements, mask layer and location.
#include "model/storage/blockvalueskip.h"
#include "model/glyph/ovglyph.h"
#include "model/shapes/ovguideline.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovpropertydouble.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/package/packageimpl.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderqjson.h"
#include "model/storage/datablock.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Tags are the keys under which values are stored. A changed number makes readPackageMaster miss
// the value in existing blocks: the old tag falls to its default branch and is skipped.
constexpr int kTagName = -7;
constexpr int kTagMark = -22;
constexpr int kTagTsn = -100, kTagFfn = -101, kTagPsn = -102, kTagBold = -103, kTagItalic = -104;
constexpr int kTagAscender = -105, kTagDescender = -106, kTagXHeight = -107, kTagCapsHeight = -108;
constexpr int kTagMeasurement = -109, kTagWeight = -110, kTagWidth = -111, kTagItalicAngle = -112;
constexpr int kTagLineGap = -113, kTagSafeTop = -114, kTagSafeBottom = -115, kTagUnderlineThickness = -116;
constexpr int kTagUnderlinePosition = -117, kTagCaretOffset = -118, kTagCurveTension = -119;
constexpr int kTagCornerTension = -120, kTagWeightName = -121, kTagWidthName = -122, kTagOtherName = -123;
constexpr int kTagSlopeName = -124, kTagNote = -125, kTagMonospaced = -126, kTagPanose = -128;
constexpr int kTagLockAscender = -140, kTagLockDescender = -141, kTagLockXHeight = -142;
constexpr int kTagLockCapsHeight = -143, kTagLockMeasurement = -144, kTagSgn = -161, kTagInktrapLen = -176;
constexpr int kTagCanInterpolate = -194;
constexpr int kTagLocation = 117, kTagGuidelines = 1237, kTagGuideline = 18, kTagGuidelinesOld = 37;
constexpr int kTagMask = 95, kTagLayer = 12, kTagOtherData = 1242, kTagOther = 1241, kTagLib = 217;
constexpr int kTagVariables = 1406, kTagHintingParameters = 114, kTagKerning = 9;
constexpr int kTagMeasurements = 1244, kTagFontMaster = 115, kTagKey = -1101, kTagString = -1102;
constexpr int kTagReal = -1104;
constexpr int kTagMasters = 1020;
// The combined zone and stem tags on this line and the next are only read here; writePackageMaster
// uses the separate tags for top and bottom, horizontal and vertical that follow.
constexpr int kTagFontZones = 101, kTagFontStems = 102, kTagFamilyZones = 158, kTagTtZones = 161;
constexpr int kTagTtStems = 162, kTagZonesStems = 1003;
constexpr int kTagFontZonesT = 107, kTagFontZonesB = 108, kTagFamilyZonesT = 109, kTagFamilyZonesB = 110;
constexpr int kTagTtZonesT = 163, kTagTtZonesB = 164, kTagFontStemsH = 171, kTagFontStemsV = 172;
constexpr int kTagTtStemsH = 173, kTagTtStemsV = 174;

constexpr int kStyleCustomGuideline = 259;

// A writer can be switched to JSON by its flags or by its storage, a reader by its storage alone;
// a reader without storage counts as binary. The two layouts differ in order and nesting, so each
// read and write pair has to branch on this test.
bool isJson(const BlockWriter& w) { return (w.flags & 2) || (w.storage() && w.storage()->mode == 5); }
bool isJson(const BlockReader& r) { return r.storage() && r.storage()->mode == 5; }

// Empty text gets no tag at all. Reading into a fresh PackageMaster then leaves the string empty,
// so nothing is lost.
void writeText(BlockWriter& w, int tag, const QString& text)
{
    if (!text.isEmpty())
        w.appendValueNoDefault(tag, text.toUtf8());
}

// Keys whose JSON value readOtherData turns into a bool. Without the entry here a stored 1 would
// come back as the integer 1 instead of true.
const QSet<QString>& flagKeys()
{
    static const QSet<QString> keys = {"TtaHintComposites", "TtaNoClipping", "TtaSharpDw", "TtaSharpGdi",
                                       "TtaSharpGray",      "ProcessLoops",  "OS2UseTypoMetrics",
                                       "hhea_use_custom"};
    return keys;
}

// Doubles keep up to 12 significant digits, so one third becomes 0.333333333333. A value that has
// no text form gives an empty string, and writeOtherData leaves such entries out.
QString variantText(const QVariant& v)
{
    if (v.userType() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.userType() == QMetaType::Double || v.userType() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 12);
    return v.toString();
}

// A JSON value written bare must still be a JSON number or boolean.
bool isBareJsonScalar(const QString& text)
{
    // The pattern follows the JSON grammar for numbers: -0.5 and 1e6 match, while 007, +5 and .5
    // do not and have to be written in quotes.
    static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][-+]?[0-9]+)?$"));
    return text == QLatin1String("true") || text == QLatin1String("false") || number.match(text).hasMatch();
}

// The JSON reader answers the next token without taking it; other readers cannot peek.
// Whether the next JSON value opens a dictionary ("_{") or an array ("_["), for either reader: the
// document reader that opens projects keeps values, not tokens.
bool jsonNextIs(BlockReader& r, const char* structural)
{
    if (auto* j = dynamic_cast<BlockReaderJSON*>(&r))
        return j->currToken() == QLatin1String(structural);
    // Only the two opening forms can be recognised on this reader, because a value has no closing
    // token. Asking it for "_}" or "_]" gives false.
    if (auto* d = dynamic_cast<BlockReaderQJSON*>(&r)) {
        const QJsonValue* v = d->currentValue();
        const QLatin1String s(structural);
        return v && ((s == QLatin1String("_{") && v->isObject()) || (s == QLatin1String("_[") && v->isArray()));
    }
    // Any other reader type answers false, so callers that serve the binary layout too test for
    // JSON before they ask.
    return false;
}

// Limits an angle to the range from -60 to 60, so 75 becomes 60. A NaN also becomes 60, because
// std::min keeps its first argument when the comparison fails.
double clampAngle(double a) { return std::max(-60.0, std::min(60.0, a)); }

} // namespace

// Measures are held in memory by code and stored by name. Names must stay unique, since
// readMeasure inverts this map, and they differ by case alone in places (STEM_H_X is 1, stem_h_X
// is 7), so lookups must respect case. Code 0 is not used, and check_value takes it to mean no
// measure.
const QMap<int, QString>& PackageImpl::_measure_keys()
{
    static const QMap<int, QString> keys = {
        {1, "STEM_H_X"},      {2, "STEM_O_X"},      {3, "STEM_O_H_X"},   {4, "STEM_H_Y"},     {5, "STEM_O_Y"},
        {6, "STEM_O_H_Y"},    {7, "stem_h_X"},      {8, "stem_o_X"},     {9, "stem_o_h_X"},   {10, "stem_h_Y"},
        {11, "stem_o_Y"},     {12, "stem_o_h_Y"},   {13, "Contrast_h_v"}, {14, "Contrast_v_h"}, {15, "COUNTER"},
        {16, "counter"},      {17, "OVERSHOOT"},    {18, "overshoot"},   {19, "SERIF"},       {20, "serif"},
        {21, "LSB"},          {22, "RSB"},          {23, "Width"},       {24, "ItalicAngle"}, {25, "Tension"},
        {26, "Ascender"},     {27, "Descender"},    {28, "CapsHeight"},  {29, "XHeight"},     {30, "UT"},
        {31, "UP"}};
    return keys;
}

// The names that readOtherData and readOther accept; both drop others silently. writeOtherData
// does not consult this set, so a key added elsewhere but not here is written and then lost at the
// next load.
const QSet<QString>& PackageImpl::_other_keys()
{
    static const QSet<QString> keys = {
        "subscript_x_size",   "subscript_y_size",   "subscript_x_offset", "subscript_y_offset",
        "superscript_x_size", "superscript_y_size", "superscript_x_offset", "superscript_y_offset",
        "strikeout_size",     "strikeout_position", "hhea_line_gap",      "hhea_ascender",
        "hhea_descender",     "hhea_use_custom",    "OS2UseTypoMetrics",  "TtHinter",
        "TtNoSmoothing",      "TtHorizSmoothing",   "TtaHintingRangeMin", "TtaIncreaseXHeight",
        "TtaHintingRangeMax", "TtaHintingLimit",    "TtaFamilyAlign",     "TtaSharpGray",
        "TtaSharpGdi",        "TtaSharpDw",         "TtaNoClipping",      "TtaHintComposites",
        "useItalicAngle",     "HintingMinV",        "HintingMinH",        "HintingMaxV",
        "HintingMaxH",        "ProcessLoops",       "DistanceX",          "DistanceY",
        "OpticalLeft",        "OpticalRight"};
    return keys;
}

// Returns wanted if it is free, else the first free name with a number added: with Regular and
// Regular1 present, Regular gives Regular2. The comparison respects case.
QString PackageImpl::makeMasterName(const QString& wanted) const
{
    auto taken = [this](const QString& candidate) {
        // The prefix is ignored for the comparison only and stays in the result: with Bold
        // present, |temp|Bold gives |temp|Bold1.
        QString bare = candidate;
        if (bare.startsWith(QLatin1String("|temp|")))
            bare = bare.mid(6);
        for (const PackageMaster& m : masters)
            if (m.name == bare)
                return true;
        return false;
    };
    QString candidate = wanted;
    for (int counter = 1; taken(candidate); ++counter)
        candidate = wanted + QString::number(counter);
    return candidate;
}

// Fills in a value only where the key is missing, so what was set before wins over what is passed
// here.
void PackageImpl::_set_other_data(QMap<QString, QVariant>& map, const QString& key, double value, bool round)
{
    if (map.contains(key))
        return;
    // Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. Using floor for both signs
    // would turn -2.5 into -2.
    if (round)
        value = value > 0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
    map.insert(key, QVariant(value));
}

void PackageImpl::_set_other_data(QMap<QString, QVariant>& map, const QString& key, bool value)
{
    // A stored false counts as present and is not replaced by true.
    if (!map.contains(key))
        map.insert(key, QVariant(value));
}

// Tests whether value equals measure a plus measure b, or minus it when b is negative. With
// measure 1 at 80 and measure 2 at 10, a = 1, b = -2 and value 70 match. Code 0 leaves a term out.
// A missing a fails the test, whereas a missing b just adds nothing.
bool PackageImpl::check_value(const QMap<int, double>& measures, int a, int b, double value)
{
    double sum = 0;
    if (a != 0) {
        auto it = measures.constFind(a);
        if (it == measures.constEnd())
            return false;
        sum = it.value();
    }
    if (b != 0) {
        auto it = measures.constFind(std::abs(b));
        if (it != measures.constEnd())
            sum += b > 0 ? it.value() : -it.value();
    }
    // The difference may be at most 1e-12 of the smaller magnitude, so the tolerance grows with
    // the values. If either side is zero, only exact equality passes.
    return std::min(std::fabs(sum), std::fabs(value)) >= std::fabs(sum - value) * 1e12;
}

// Adds a hidden copy of source to glyph under name. Callers that copy several layers pass the same
// copies map each time, so that objects shared between the sources stay shared between the copies.
// With blank set, style and advance are taken over but no shapes.
bool PackageImpl::_copy_layer(const ovPackage& target, ovGlyph& glyph, const ovLayer& source, const QString& name,
                              bool blank, QMap<unsigned long long, ovObject>& copies)
{
    if (!target.isValid() || !glyph.isValid() || !source.isValid())
        return false;
    // A name already in use ends the call before anything is created, so the glyph and the copies
    // map stay unchanged.
    const ovLayer taken = glyph.getLayerByName(name, false);
    if (taken.isValid())
        return false;

    ovLayer copy;
    if (blank) {
        copy = ovLayer::createInstance();
        copy.assignStyle(source);
    } else {
        // Flattening (0x2000) would break the sharing the map keeps between the copies.
        copy = source.cloneCustom(0xFFFFFFFFu & ~0x2000u, copies);
        if (!copy.isValid())
            return false;
        // Builders in the copy are bound to the target package, and components are pointed at the
        // new layer name without its location part.
        const QString layerRef = ovLayer::nameNoLocation(name);
        for (const ovShape& shape : copy.shapes()) {
            if (!shape.isValid())
                continue;
            const ovShapeBuilder builder = shape.shapeBuilder();
            builder.setPackage(target);
            if (shape.isComponent())
                ovCompositeShapesBuilder(builder).setLayerName(layerRef);
        }
    }

    // A location part in the source's name is carried over to the new one. If it starts at
    // position 4 of a 9 character name, the last 5 characters are appended; a position of 0 or
    // less means there is nothing to append.
    const QString sourceName = source.name();
    const int colon = ovLayer::hasLocation(sourceName);
    const QString suffix = colon > 0 ? sourceName.mid(colon) : QString();
    copy.setName(name + suffix);
    copy.setVisible(false);
    // The advance as the source holds it: a source without an own advance gives a copy without one.
    copy.d()->hasAdvanceWidth = source.d()->hasAdvanceWidth;
    copy.d()->advanceWidth = source.d()->advanceWidth;
    glyph.addLayer(copy, true, false, true);
    return true;
}

// The JSON form is one pair per axis with four decimals, so 0.12345678 is stored as 0.1235. The
// binary form is a key followed by the unrounded value. An empty location writes no dictionary.
void PackageImpl::writeLocation(const QMap<QString, double>& location, BlockWriter& w)
{
    if (location.isEmpty())
        return;
    w.dictCreate(kTagLocation);
    const bool json = isJson(w);
    for (auto it = location.constBegin(); it != location.constEnd(); ++it) {
        if (json) {
            w.appendPair(it.key(), QString::number(it.value(), 'f', 4), false);
        } else {
            // An unnamed axis writes its value without a key, and readLocation drops a binary
            // value that no key precedes.
            if (!it.key().isEmpty())
                w.appendValueNoDefault(kTagKey, it.key());
            w.appendValueNoDefault(kTagReal, it.value());
        }
    }
    w.dictClose();
}

// The previous location is cleared before the block is opened, so it is gone even when reading
// fails. Axes read before a failure stay in the map.
bool PackageImpl::readLocation(BlockReader& r, QMap<QString, double>& location)
{
    location.clear();
    if (!r.dictOpen())
        return false;
    if (isJson(r)) {
        QString token;
        double pending = 0;
        while (!r.hasErrorMsg() && r.readToken(token)) {
            token = BlockReaderJSON::unescape(token);
            // Besides plain axis and value pairs, JSON may hold a value under "real" followed by
            // its axis under "key". The value waits in pending until the axis is known: real 0.5,
            // then key wt, stores wt = 0.5.
            if (token == QLatin1String("real")) {
                r.readValue(pending);
            } else if (token == QLatin1String("key")) {
                QString axis;
                r.readValue(axis);
                location.insert(axis, pending);
            } else {
                double v = 0;
                r.readValue(v);
                location.insert(token, v);
            }
        }
    } else {
        // The binary order is the reverse of that pair: the key comes first and waits for its
        // value. Clearing it after each value keeps one name from serving two values.
        QString pendingName;
        int tag = 0;
        while (!r.hasErrorMsg() && r.readTag(tag)) {
            if (tag == kTagKey) {
                r.readValue(pendingName);
            } else if (tag == kTagReal) {
                double v = 0;
                r.readValue(v);
                if (!pendingName.isEmpty())
                    location.insert(pendingName, v);
                pendingName.clear();
            } else {
                // An unexpected tag ends the read instead of being skipped. The dictionary is
                // still closed, so the reader is not left inside it.
                r.dictClose();
                return false;
            }
        }
    }
    r.dictClose();
    return !r.hasErrorMsg();
}

void PackageImpl::writeOtherData(const PackageMaster& m, BlockWriter& w)
{
    // Keys are gathered first so that no empty dictionary is written. PANOSE values are left out
    // because writePackageMaster stores them under a tag of their own.
    QList<QString> keys;
    for (auto it = m.otherData.constBegin(); it != m.otherData.constEnd(); ++it)
        if (it.key() != QLatin1String("panose") && !variantText(it.value()).isEmpty())
            keys << it.key();
    if (keys.isEmpty())
        return;
    const bool json = isJson(w);
    w.dictCreate(kTagOtherData);
    for (const QString& key : keys) {
        const QString text = variantText(m.otherData.value(key));
        if (json) {
            // Numbers and booleans go out bare, other text in quotes. A string that looks like a
            // number, such as "12", is therefore written bare too and comes back as an integer.
            w.appendPair(key, text, !isBareJsonScalar(text));
        } else {
            // The binary form stores all values as text, so types do not survive it: an integer 5
            // is read back as the string "5".
            w.appendValueNoDefault(kTagKey, key);
            w.appendValueNoDefault(kTagString, text);
        }
    }
    w.dictClose();
}

bool PackageImpl::readOtherData(BlockReader& r, PackageMaster& m)
{
    if (!r.dictOpen())
        return false;
    const QSet<QString>& known = _other_keys();
    if (isJson(r)) {
        QString key;
        while (!r.hasErrorMsg() && r.readToken(key)) {
            key = BlockReaderJSON::unescape(key);
            QString text;
            r.readValue(text);
            if (!known.contains(key))
                continue;
            if (flagKeys().contains(key)) {
                // The word true in any case and any non-zero integer switch a flag on. Other text,
                // such as "yes", fails to convert, gives 0 and so means false.
                m.otherData.insert(key, text.toLower() == QLatin1String("true") || text.toInt() != 0);
                continue;
            }
            // The integer is tried first so that 12 stays an int. 12.5 becomes a double, and so
            // does 3000000000, which does not fit an int; what is no number stays text.
            bool ok = false;
            const int i = text.toInt(&ok, 10);
            if (ok) {
                m.otherData.insert(key, i);
                continue;
            }
            const double d = text.toDouble(&ok);
            m.otherData.insert(key, ok ? QVariant(d) : QVariant(text));
        }
        // Reader errors are not reported through the result. The loop in readPackageMaster notices
        // them, as it checks hasErrorMsg before each tag.
        r.dictClose();
        return true;
    }
    QString pendingKey;
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        if (tag == kTagKey) {
            r.readValue(pendingKey);
        } else if (tag == kTagString) {
            QString text;
            r.readValue(text);
            if (known.contains(pendingKey))
                m.otherData.insert(pendingKey, text);
            // With the key emptied, a value that follows without a key of its own finds no match
            // among the known keys and is dropped.
            pendingKey.clear();
        } else {
            r.dictClose();
            return false;
        }
    }
    r.dictClose();
    return true;
}

// Reads the array form of the other values: dictionaries as elements in JSON, alternating keys and
// strings in binary. Values stay text in both, whereas readOtherData converts those it reads from
// JSON. Unknown binary tags are skipped, and only a value that cannot be skipped ends the loop.
bool PackageImpl::readOther(BlockReader& r, QMap<QString, QVariant>& other)
{
    if (!r.arrayOpen())
        return false;
    const QSet<QString>& known = _other_keys();
    QString pendingKey;
    int tag = 0;
    while (!r.hasErrorMsg() && !r.dictAtEnd()) {
        if (isJson(r)) {
            if (!r.dictOpen())
                break;
            QString key;
            while (r.readToken(key)) {
                key = BlockReaderJSON::unescape(key);
                QString text;
                r.readValue(text);
                if (known.contains(key))
                    other.insert(key, text);
            }
            r.dictClose();
            continue;
        }
        if (!r.readTag(tag))
            break;
        if (tag == kTagKey) {
            r.readValue(pendingKey);
        } else if (tag == kTagString) {
            QString text;
            r.readValue(text);
            if (known.contains(pendingKey))
                other.insert(pendingKey, text);
            pendingKey.clear();
        } else if (!skipBlockValue(r)) {
            break;
        }
    }
    r.arrayClose();
    return true;
}

void PackageImpl::writeMeasure(const QMap<int, double>& measures, BlockWriter& w)
{
    const QMap<int, QString>& names = _measure_keys();
    // Codes without a name cannot be stored. This first pass looks for at least one that can, so
    // that a map holding only unknown codes does not produce an empty dictionary.
    bool any = false;
    for (auto it = measures.constBegin(); it != measures.constEnd(); ++it)
        any = any || names.contains(it.key());
    if (!any)
        return;
    const bool json = isJson(w);
    w.dictCreate(kTagMeasurements);
    for (auto it = measures.constBegin(); it != measures.constEnd(); ++it) {
        if (!names.contains(it.key()))
            continue;
        if (json) {
            // JSON keeps six significant digits, so 1234.567 is stored as 1234.57, while the
            // binary branch hands over the double itself.
            w.appendPair(names.value(it.key()), QString::number(it.value(), 'g', 6), true);
        } else {
            w.appendValueNoDefault(kTagKey, names.value(it.key()));
            w.appendValueNoDefault(kTagReal, it.value());
        }
    }
    w.dictClose();
}

// Adds to measures without clearing it first: a name read again replaces its value, and codes not
// mentioned stay. Unknown names are ignored, as is JSON text that is no number.
bool PackageImpl::readMeasure(BlockReader& r, QMap<int, double>& measures)
{
    QHash<QString, int> codes;
    const QMap<int, QString>& names = _measure_keys();
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        codes.insert(it.value(), it.key());
    if (!r.dictOpen())
        return false;
    if (isJson(r)) {
        QString key;
        while (!r.hasErrorMsg() && r.readToken(key)) {
            key = BlockReaderJSON::unescape(key);
            QString text;
            r.readValue(text);
            bool ok = false;
            const double v = text.toDouble(&ok);
            if (ok && codes.contains(key))
                measures.insert(codes.value(key), v);
        }
    } else {
        QString pendingKey;
        int tag = 0;
        while (!r.hasErrorMsg() && r.readTag(tag)) {
            if (tag == kTagKey) {
                r.readValue(pendingKey);
            } else if (tag == kTagReal) {
                double v = 0;
                r.readValue(v);
                if (codes.contains(pendingKey))
                    measures.insert(codes.value(pendingKey), v);
                pendingKey.clear();
            } else {
                r.dictClose();
                return false;
            }
        }
    }
    r.dictClose();
    return !r.hasErrorMsg();
}

void PackageImpl::_read_mask_layer(PackageMaster& m, BlockReader& r)
{
    // A reader without storage is treated as having the newer layout. Binary blocks up to version
    // 7 hold the layer object directly; later ones and JSON wrap it in a dictionary, of which only
    // the first tag is looked at.
    const int version = r.storage() ? r.storage()->formatVersion : 8;
    if (version <= 7 && !isJson(r)) {
        ovLayer layer(r.readObject(61));
        if (layer.isLive())
            m.mask = layer;
        return;
    }
    if (!r.dictOpen())
        return;
    int tag = 0;
    if (r.readTag(tag) && tag == kTagLayer) {
        ovLayer layer(r.readObject(61));
        // Empty shapes carry nothing a mask shows; a mask left without shapes is no mask.
        if (layer.isLive() && layer.shapesCount() > 0)
            m.mask = layer;
    }
    r.dictClose();
}

// Writes one master as a dictionary of its own. The counterpart is readPackageMaster, which
// expects that dictionary to be open already; a field added here needs a case there, or it is
// skipped on loading.
void PackageImpl::writePackageMaster(const PackageMaster& m, BlockWriter& w)
{
    const bool json = isJson(w);
    w.dictCreate(kTagFontMaster);
    // Only JSON carries the name inside the master. In binary, writePackageMasters puts it in
    // front of the master, where readPackageMasters_2016_2_ykc requires it.
    if (json)
        w.appendValueNoDefault(kTagName, m.name.toUtf8());
    writeText(w, kTagTsn, m.tsn);
    writeText(w, kTagSgn, m.sgn);
    writeText(w, kTagFfn, m.ffn);
    writeText(w, kTagPsn, m.psn);
    writeText(w, kTagWeightName, m.weightName);
    writeText(w, kTagWidthName, m.widthName);
    writeText(w, kTagOtherName, m.otherName);
    writeText(w, kTagSlopeName, m.slopeName);
    writeText(w, kTagNote, m.note);
    // The last argument has to equal the field's initial value in PackageMaster, 0.6 for
    // curveTension for instance, because a reader that finds no tag keeps that initial value.
    w.appendValue(kTagMark, m.mark, 0);
    w.appendValueNoDefault(kTagAscender, m.ascender);
    w.appendValueNoDefault(kTagDescender, m.descender);
    w.appendValueNoDefault(kTagXHeight, m.xHeight);
    w.appendValueNoDefault(kTagCapsHeight, m.capsHeight);
    w.appendValueNoDefault(kTagMeasurement, m.measurement);
    w.appendValueNoDefault(kTagWeight, m.weight);
    w.appendValueNoDefault(kTagWidth, m.width);
    w.appendValue(kTagItalicAngle, m.italicAngle, 0.0);
    w.appendValue(kTagLineGap, m.lineGap, 0.0);
    w.appendValue(kTagSafeTop, m.safeTop, 0.0);
    w.appendValue(kTagSafeBottom, m.safeBottom, 0.0);
    w.appendValue(kTagUnderlineThickness, m.underlineThickness, 0.0);
    w.appendValue(kTagUnderlinePosition, m.underlinePosition, 0.0);
    w.appendValue(kTagCaretOffset, m.caretOffset, 0.0);
    w.appendValue(kTagCurveTension, m.curveTension, 0.6);
    w.appendValue(kTagCornerTension, m.cornerTension, 0.67);
    w.appendValue(kTagInktrapLen, m.inktrapLen, 2.0);
    w.appendValue(kTagLockAscender, m.ascenderLocked, false);
    w.appendValue(kTagLockDescender, m.descenderLocked, false);
    w.appendValue(kTagLockXHeight, m.xHeightLocked, false);
    w.appendValue(kTagLockCapsHeight, m.capsHeightLocked, false);
    w.appendValue(kTagLockMeasurement, m.measurementLocked, false);
    w.appendValue(kTagBold, m.bold, false);
    w.appendValue(kTagItalic, m.italic, false);
    w.appendValue(kTagMonospaced, m.monospaced, false);
    w.appendValueNoDefault(kTagPanose, ovPackage::panose_encode(m.panose));
    writeLocation(m.location, w);
    w.appendValue(kTagCanInterpolate, m.canInterpolate, true);

    // Metric-bound and zone guidelines are rebuilt from the values and zones.
    QList<ovObject> stored;
    for (const ovObject& o : m.guidelines) {
        ovGuideLine g(o);
        GuideLineImpl* gi = g.d();
        // Stored are guidelines of the custom style that belong to no zone and have none of the
        // four bits 16 to 19 of snapFlags set: 0x10000 rules one out, 0x8000 does not.
        if (gi && gi->style == kStyleCustomGuideline && !gi->zone && (gi->snapFlags & 0xF0000) == 0)
            stored << o;
    }
    // The array is created with its element count, which is why the filtered list is built before
    // anything is written.
    if (!stored.isEmpty() && w.arrayCreate(kTagGuidelines, stored.size())) {
        for (const ovObject& o : stored)
            w.appendObject(o);
        w.arrayClose();
    }
    if (m.mask.isLive()) {
        w.dictCreate(kTagMask);
        w.appendObject(kTagLayer, m.mask);
        w.dictClose();
    }
    writeOtherData(m, w);
    ovLayer::writeLib(m.lib, w);
    // The same type test is made on reading, so other objects in the list would not come back
    // anyway.
    QList<ovObject> variables;
    for (const ovObject& o : m.variables)
        if (ovPropertyDouble(o).d())
            variables << o;
    if (!variables.isEmpty() && w.arrayCreate(kTagVariables, variables.size())) {
        for (const ovObject& o : variables)
            w.appendObject(o);
        w.arrayClose();
    }
    writeHintingParameters(m.hintingParameters, w);
    writeKerningInfo(w, &m.kerning, w.storage());

    // The font zones written are the lists filled by _update_zones_from_guidelines, not the
    // master's own two lists as they stand. On loading, _convert_zones_to_guidelines goes the
    // other way.
    QList<ovZone> top, bottom;
    _update_zones_from_guidelines(m, top, bottom);
    writeZones(kTagFontZonesT, top, w);
    writeZones(kTagFontZonesB, bottom, w);
    writeZones(kTagTtZonesT, m.ttZonesT, w);
    writeZones(kTagTtZonesB, m.ttZonesB, w);
    writeZones(kTagFamilyZonesT, m.familyZonesT, w);
    writeZones(kTagFamilyZonesB, m.familyZonesB, w);
    writeStems(kTagFontStemsH, m.fontStemsH, w);
    writeStems(kTagFontStemsV, m.fontStemsV, w);
    writeStems(kTagTtStemsH, m.ttStemsH, w);
    writeStems(kTagTtStemsV, m.ttStemsV, w);
    writeMeasure(m.measures, w);
    w.dictClose();
}

// Fills m from a dictionary the caller has opened and will close. Apart from the name, nothing is
// reset up front, so fields without a tag keep what m held; pass a fresh master. On false the
// reader may still stand inside a nested block, and m is only partly filled.
bool PackageImpl::readPackageMaster(PackageMaster& m, BlockReader& r)
{
    const bool json = isJson(r);
    m.name.clear();
    ovObject self(this);
    // Objects that are no guidelines are dropped, and the rest get this package as their owner
    // before they join the list.
    auto takeGuideline = [&](const ovObject& o) {
        ovGuideLine g(o);
        if (GuideLineImpl* gi = g.d()) {
            gi->owner = self;
            m.guidelines << o;
        }
    };
    // Zones are turned into guidelines only after the loop. Top and bottom zones arrive under
    // separate tags, and a guideline list read later would clear the guidelines already made from
    // them.
    bool zonesRead = false;
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        switch (tag) {
        case kTagName: r.readValueUTF8(m.name); break;
        case kTagTsn: r.readValueUTF8(m.tsn); break;
        case kTagSgn: r.readValueUTF8(m.sgn); break;
        case kTagFfn: r.readValueUTF8(m.ffn); break;
        case kTagPsn: r.readValueUTF8(m.psn); break;
        case kTagWeightName: r.readValueUTF8(m.weightName); break;
        case kTagWidthName: r.readValueUTF8(m.widthName); break;
        case kTagOtherName: r.readValueUTF8(m.otherName); break;
        case kTagSlopeName: r.readValueUTF8(m.slopeName); break;
        case kTagNote: r.readValueUTF8(m.note); break;
        case kTagMark: r.readValue(m.mark); break;
        case kTagAscender: r.readValue(m.ascender); break;
        case kTagDescender: r.readValue(m.descender); break;
        case kTagXHeight: r.readValue(m.xHeight); break;
        case kTagCapsHeight: r.readValue(m.capsHeight); break;
        case kTagMeasurement:
            // In JSON the single measurement and the measures can arrive under either of the two
            // tags, so the form of the value decides: a dictionary holds the measures, anything
            // else is the single number. The case for kTagMeasurements makes the same choice.
            if (json && jsonNextIs(r, "_{")) {
                if (!readMeasure(r, m.measures))
                    return false;
            } else {
                r.readValue(m.measurement);
            }
            break;
        case kTagWeight: r.readValue(m.weight); break;
        case kTagWidth: r.readValue(m.width); break;
        case kTagItalicAngle:
            r.readValue(m.italicAngle);
            m.italicAngle = clampAngle(m.italicAngle);
            break;
        case kTagLineGap: r.readValue(m.lineGap); break;
        case kTagSafeTop: r.readValue(m.safeTop); break;
        case kTagSafeBottom: r.readValue(m.safeBottom); break;
        case kTagUnderlineThickness: r.readValue(m.underlineThickness); break;
        case kTagUnderlinePosition: r.readValue(m.underlinePosition); break;
        case kTagCaretOffset: r.readValue(m.caretOffset); break;
        case kTagCurveTension: r.readValue(m.curveTension); break;
        case kTagCornerTension: r.readValue(m.cornerTension); break;
        case kTagInktrapLen: r.readValue(m.inktrapLen); break;
        case kTagLockAscender: r.readValue(m.ascenderLocked); break;
        case kTagLockDescender: r.readValue(m.descenderLocked); break;
        case kTagLockXHeight: r.readValue(m.xHeightLocked); break;
        case kTagLockCapsHeight: r.readValue(m.capsHeightLocked); break;
        case kTagLockMeasurement: r.readValue(m.measurementLocked); break;
        case kTagBold: r.readValue(m.bold); break;
        case kTagItalic: r.readValue(m.italic); break;
        case kTagMonospaced: r.readValue(m.monospaced); break;
        case kTagCanInterpolate: r.readValue(m.canInterpolate); break;
        case kTagPanose: {
            QString text;
            r.readValue(text);
            m.panose = ovPackage::panose_decode(text);
            break;
        }
        case kTagKerning:
            // In binary the value is taken to be a dictionary. In JSON something else may stand
            // there; it is skipped, and the master ends up without kerning.
            if (json ? jsonNextIs(r, "_{") : true) {
                if (!r.dictOpen()) {
                    m.kerning.clear();
                    break;
                }
                if (!readKerningInfo(r, &m.kerning))
                    return false;
                r.dictClose();
            } else {
                m.kerning.clear();
                skipBlockValue(r);
            }
            break;
        // A single guideline is added to those present, whereas both list forms below empty the
        // list first.
        case kTagGuideline: takeGuideline(r.readObject(51)); break;
        // In this list form each guideline has a tag before it and other tags can occur in
        // between; under kTagGuidelines the objects follow one another directly.
        case kTagGuidelinesOld: {
            m.guidelines.clear();
            if (!r.arrayOpen())
                break;
            int inner = 0;
            while (!r.hasErrorMsg() && r.readTag(inner)) {
                if (inner == kTagGuideline)
                    takeGuideline(r.readObject(51));
                else if (!skipBlockValue(r))
                    break;
            }
            r.arrayClose();
            break;
        }
        case kTagGuidelines:
            m.guidelines.clear();
            if (!r.arrayOpen())
                break;
            while (!r.hasErrorMsg() && !r.dictAtEnd())
                takeGuideline(r.readObject(51));
            r.arrayClose();
            break;
        case kTagMask: _read_mask_layer(m, r); break;
        case kTagHintingParameters:
            if (r.dictOpen()) {
                // The font's own hinting is loaded first and the block's values are read on top.
                // In the reverse order the load would come after the master's own values and could
                // replace them.
                m.hintingParameters.load(package && package->font ? &package->font->hinting : nullptr);
                if (!readHintingParameters(r, m.hintingParameters))
                    return false;
                r.dictClose();
            }
            break;
        case kTagLocation: readLocation(r, m.location); break;
        case kTagLib: {
            QMap<QString, QVariant> lib;
            ovLayer::readLib(r, lib);
            m.lib = lib;
            break;
        }
        // A combined tag is handled like the one for the top side, with true as the last argument.
        // Of the zones, only these font zones and the kTagZonesStems block ask for the conversion
        // to guidelines; family and TT zones are just kept as lists.
        case kTagFontZones:
        case kTagFontZonesT:
            zonesRead = true;
            if (!readZonesData(r, m.fontZonesT, m.fontZonesB, true))
                return false;
            break;
        case kTagFontZonesB:
            zonesRead = true;
            if (!readZonesData(r, m.fontZonesT, m.fontZonesB, false))
                return false;
            break;
        case kTagFamilyZones:
        case kTagFamilyZonesT:
            if (!readZonesData(r, m.familyZonesT, m.familyZonesB, true))
                return false;
            break;
        case kTagFamilyZonesB:
            if (!readZonesData(r, m.familyZonesT, m.familyZonesB, false))
                return false;
            break;
        case kTagTtZones:
        case kTagTtZonesT:
            if (!readZonesData(r, m.ttZonesT, m.ttZonesB, true))
                return false;
            break;
        case kTagTtZonesB:
            if (!readZonesData(r, m.ttZonesT, m.ttZonesB, false))
                return false;
            break;
        case kTagFontStems:
        case kTagFontStemsH:
            if (!readStemsData(r, m.fontStemsH, m.fontStemsV, 1))
                return false;
            break;
        case kTagFontStemsV:
            if (!readStemsData(r, m.fontStemsH, m.fontStemsV, 0))
                return false;
            break;
        case kTagTtStems:
        case kTagTtStemsH:
            if (!readStemsData(r, m.ttStemsH, m.ttStemsV, 1))
                return false;
            break;
        case kTagTtStemsV:
            if (!readStemsData(r, m.ttStemsH, m.ttStemsV, 0))
                return false;
            break;
        case kTagZonesStems:
            zonesRead = true;
            if (!readZonesStems(m, r))
                return false;
            break;
        case kTagOther:
            // This form replaces the other values read so far, while kTagOtherData adds to them
            // and overwrites equal keys.
            m.otherData.clear();
            readOther(r, m.otherData);
            break;
        case kTagOtherData: readOtherData(r, m); break;
        case kTagMeasurements:
            if (json && !jsonNextIs(r, "_{")) {
                r.readValue(m.measurement);
                break;
            }
            if (!readMeasure(r, m.measures))
                return false;
            break;
        case kTagVariables:
            if (json ? jsonNextIs(r, "_[") : true) {
                m.variables.clear();
                if (!r.arrayOpen())
                    break;
                while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                    // The JSON array's elements carry no object type: the list says what they are.
                    ovObject v = r.readObject(210);
                    if (ovPropertyDouble(v).d())
                        m.variables << v;
                }
                r.arrayClose();
            } else if (!skipBlockValue(r)) {
                return false;
            }
            break;
        default:
            // Unknown tags are passed over. If a value cannot be skipped, the master ends here
            // with what was read, which counts as success unless the reader reports an error.
            if (!skipBlockValue(r))
                return !r.hasErrorMsg();
            break;
        }
    }
    if (zonesRead)
        _convert_zones_to_guidelines(m, m.fontZonesT, m.fontZonesB);
    return !r.hasErrorMsg();
}

// Handles one tag of a master list for all three list layouts. A name is kept in pendingName until
// its master arrives; a name inside the master takes precedence. False is returned only when a
// master fails to read, and that master is not added.
bool PackageImpl::_accept_masters_tag(int tag, BlockReader& r, QString& pendingName)
{
    if (tag == kTagFontMaster) {
        if (!r.dictOpen())
            return true;
        PackageMaster m{QString()};
        if (!readPackageMaster(m, r))
            return false;
        if (!m.name.isEmpty())
            pendingName = m.name;
        // Names are made unique against the masters already in the list, so a second Bold in the
        // same block becomes Bold1.
        m.name = makeMasterName(pendingName);
        masters.append(m);
        // Appending can move the records in memory, so a pointer to the current master must not be
        // kept across it.
        currentMasterCache = nullptr;
        pendingName.clear();
        r.dictClose();
        return true;
    }
    if (tag == kTagName)
        r.readValueUTF8(pendingName);
    else
        skipBlockValue(r);
    return true;
}

// The binary list is a strict alternation of name and master. Any other tag, or a name with no
// master after it, fails the whole read. An empty name counts as Regular, and makeMasterName turns
// a second one into Regular1.
bool PackageImpl::readPackageMasters_2016_2_ykc(BlockReader& r)
{
    QString pending = QStringLiteral("Regular");
    int tag = 0;
    while (!r.hasErrorMsg() && !r.dictAtEnd()) {
        if (!r.readTag(tag))
            return true;
        if (tag != kTagName)
            return false;
        r.readValueUTF8(pending);
        if (pending.isEmpty())
            pending = QStringLiteral("Regular");
        if (!r.readTag(tag) || tag != kTagFontMaster)
            return false;
        if (!_accept_masters_tag(tag, r, pending))
            return false;
    }
    return true;
}

bool PackageImpl::readPackageMasters_2016_2_json(BlockReader& r)
{
    QString pending = QStringLiteral("Regular");
    int tag = 0;
    while (!r.hasErrorMsg() && !r.dictAtEnd()) {
        if (!r.dictOpen()) {
            // An element that is no dictionary is passed over; a stray closing bracket or the end
            // of the text ends the list, or the loop would wait on it for ever.
            if (jsonNextIs(r, "_}") || jsonNextIs(r, "_]") || jsonNextIs(r, ""))
                break;
            if (jsonNextIs(r, "_[")) {
                if (r.arrayOpen())
                    r.arrayClose();
                continue;
            }
            if (!skipBlockValue(r))
                break;
            continue;
        }
        // Only the first tag of an element is used, and an element without one is closed and
        // passed over.
        if (!r.readTag(tag)) {
            r.dictClose();
            continue;
        }
        if (!_accept_masters_tag(tag, r, pending))
            return false;
        r.dictClose();
        // A name may fill an element of its own. The element after it is then opened at once and
        // should hold the master, with pending carrying the name across. A first tag of another
        // kind there is passed over.
        if (tag == kTagName && !r.dictAtEnd() && r.dictOpen()) {
            if (r.readTag(tag) && tag == kTagFontMaster && !_accept_masters_tag(tag, r, pending))
                return false;
            r.dictClose();
        }
    }
    return true;
}

// Here names and masters are tags of one dictionary, each name ahead of its master. A dictionary
// that cannot be opened gives an empty list, not a failure.
bool PackageImpl::readPackageMasters_2016_1(BlockReader& r)
{
    if (!r.dictOpen())
        return true;
    QString pending = QStringLiteral("Regular");
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag))
        if (!_accept_masters_tag(tag, r, pending))
            return false;
    r.dictClose();
    return true;
}

// Masters called #instance are left out, as normaliseAfterLoad removes them after loading too. If
// the current master is one and currentOnly is set, nothing is written. The list holds pointers
// into masters, which must not change before the loop below is done.
void PackageImpl::writePackageMasters(BlockWriter& w, bool currentOnly)
{
    QList<const PackageMaster*> list;
    if (currentOnly) {
        if (currentMaster().name != QLatin1String("#instance"))
            list << &currentMaster();
    } else {
        for (const PackageMaster& m : masters)
            if (m.name != QLatin1String("#instance"))
                list << &m;
    }
    if (list.isEmpty() || !w.arrayCreate(kTagMasters, list.size()))
        return;
    const bool json = isJson(w);
    for (const PackageMaster* m : list) {
        if (json) {
            // In JSON each master's dictionary sits inside an unnamed one that serves as the array
            // element, which is why readPackageMasters_2016_2_json opens a dictionary before it
            // looks for the tag.
            w.dictCreate(0);
            writePackageMaster(*m, w);
            w.dictClose();
        } else {
            w.appendValueNoDefault(kTagName, m->name.toUtf8());
            writePackageMaster(*m, w);
        }
    }
    w.arrayClose();
}

// Replaces the master list. The old masters are released and removed before anything is read, for
// all holders of their objects, so a failed read does not bring them back and leaves only the new
// masters read up to that point.
bool PackageImpl::readPackageMasters(BlockReader& r, int tag)
{
    for (PackageMaster& m : masters)
        m.clear(true);
    masters.clear();
    currentMasterCache = nullptr;
    // Only kTagMasters marks the array layouts; with any other tag the block is read as the single
    // dictionary form.
    if (tag == kTagMasters) {
        if (!r.arrayOpen())
            return !r.hasErrorMsg();
        const bool ok = isJson(r) ? readPackageMasters_2016_2_json(r) : readPackageMasters_2016_2_ykc(r);
        if (!ok)
            return false;
        r.arrayClose();
        return !r.hasErrorMsg();
    }
    return readPackageMasters_2016_1(r);
}
