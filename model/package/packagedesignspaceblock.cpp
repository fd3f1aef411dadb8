// The block form of the design space: axes with their maps and named axis instances, instances
// and locations, and the older parameters form. A record cut short is refused with a reason.
#include "model/storage/blockvalueskip.h"
#include "model/package/packageimpl.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/datablock.h"
#include "model/storage/storageinfo.h"

namespace {

// Writer and reader share these tags. The maximum has two: kTagMaximum is the one written, while
// readAxis accepts kTagMaxumum as well.
constexpr int kTagName = -7, kTagShortName = -183, kTagTag = -184;
constexpr int kTagDesignMinimum = -198, kTagDesignMaximum = -199;
constexpr int kTagMinimum = -180, kTagMaximum = -181, kTagDefault = -182, kTagMaxumum = -20001;
constexpr int kTagPlayStart = -185, kTagPlayEnd = -186, kTagHidden = -189;
constexpr int kTagAxisMap = 53, kTagAxisGraph = 58, kTagAxisInstances = 209, kTagAxisInstance = 210;
constexpr int kTagAxis = 214, kTagInstance = 211, kTagLocation = 117, kTagParameters = 205;
constexpr int kTagHorizontal = -264, kTagOpacity = -4, kTagPoint = -33;
constexpr int kTagValue = -46, kTagNameValue = -187, kTagLinkedValue = -188;
constexpr int kTagTsn = -100, kTagSgn = -161, kTagTfn = -160, kTagWeightName = -121, kTagWidthName = -122;
constexpr int kTagWeight = -110, kTagItalic = -104, kTagBold = -103, kTagExportable = -190;
constexpr int kTagKey = -1101, kTagReal = -1104;

// A writer can be set to JSON by its flags alone; a reader knows it only from the storage mode.
bool isJson(const BlockWriter& w) { return (w.flags & 2) || (w.storage() && w.storage()->mode == 5); }
bool isJson(const BlockReader& r) { return r.storage() && r.storage()->mode == 5; }

// Leaves an empty text out, so on reading the field keeps the value the record was reset to.
void writeBytes(BlockWriter& w, int tag, const QString& text)
{
    if (!text.isEmpty())
        w.appendValueNoDefault(tag, text.toUtf8());
}

// Fixed decimals with the trailing zeros cut: 400.50 gives "400.5" and 400.00 gives "400". Zeros
// are cut only behind a decimal point, or 100 written with no decimals would shrink to "1".
QString valueText(double v, int decimals)
{
    QString s = QString::number(v, 'f', decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // A small negative value rounds to a signed zero: -0.001 with two decimals is "-0.00", is cut
    // to "-0" and ends as "0".
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// A record whose reader met the end of the data or a broken value was not read to its end.
bool cutShort(BlockReader& r, const char* what)
{
    // Called after the tag loops, which end in the same way at the end of a record and on an
    // error. The message names the kind of record, as in "Axis record cut short".
    if (!r.hasErrorMsg())
        return false;
    r.errorMsg(QStringLiteral("%1 record cut short").arg(QLatin1String(what)));
    return true;
}

} // namespace

// Writes the map in one of two forms: text pairs under kTagAxisGraph for JSON, read by
// readAxisMapNew, or points under kTagAxisMap with the key as x and the value as y, read by
// readAxisMap. JSON keeps two decimals, so 100.126 becomes "100.13". An empty map writes nothing.
void PackageImpl::writeAxisMap(const ovAxis& axis, BlockWriter& w)
{
    if (axis.map.isEmpty())
        return;
    if (isJson(w)) {
        w.dictCreate(kTagAxisGraph);
        for (auto it = axis.map.constBegin(); it != axis.map.constEnd(); ++it)
            w.appendPair(valueText(it.key(), 2), valueText(it.value(), 2), true);
        w.dictClose();
        return;
    }
    w.dictCreate(kTagAxisMap);
    // readAxisMap takes this value off the stream and ignores it.
    w.appendValueNoDefault(kTagHorizontal, 1);
    for (auto it = axis.map.constBegin(); it != axis.map.constEnd(); ++it)
        w.appendValueNoDefault(kTagPoint, QPointF(it.key(), it.value()));
    w.dictClose();
}

void PackageImpl::writeAxisInstance(const ovAxisInstance& a, BlockWriter& w)
{
    w.dictCreate(0);
    // Parentheses around the name carry the elided state; the reader passes the whole text to
    // setNameCheckElided. An empty name gets none, so it is left out as usual.
    writeBytes(w, kTagName, a.elided && !a.name.isEmpty() ? QStringLiteral("(") + a.name + QStringLiteral(")") : a.name);
    // Has to stay ahead of the next three: on reading, this tag sets all four numbers, and would
    // overwrite any that came before it.
    w.appendValue(kTagValue, a.value, 0.0);
    // Only what differs from the value is written. For value 400, name value 400, minimum 350 and
    // maximum 450, the record holds the value, the minimum and the maximum.
    if (a.nameValue != a.value)
        w.appendValueNoDefault(kTagNameValue, a.nameValue);
    if (a.minimum != a.value)
        w.appendValueNoDefault(kTagMinimum, a.minimum);
    if (a.maximum != a.value)
        w.appendValueNoDefault(kTagMaximum, a.maximum);
    w.dictClose();
}

void PackageImpl::writeAxis(const ovAxis& axis, BlockWriter& w, bool tagged)
{
    // Tag 0 is for an axis that is an element of a list; kTagAxis marks one that stands as a
    // tagged value.
    w.dictCreate(tagged ? kTagAxis : 0);
    writeBytes(w, kTagName, axis.name);
    writeBytes(w, kTagShortName, axis.shortName);
    writeBytes(w, kTagTag, axis.tag);
    w.appendValueNoDefault(kTagDesignMinimum, axis.designMinimum);
    w.appendValueNoDefault(kTagDesignMaximum, axis.designMaximum);
    w.appendValueNoDefault(kTagMinimum, axis.minimum);
    w.appendValueNoDefault(kTagMaximum, axis.maximum);
    w.appendValueNoDefault(kTagDefault, axis.defaultValue);
    // With the play range off the design limits take its place, so an axis designed from 200 to
    // 800 writes 200 and 800. The ends 0 and 1000 are left out, and readAxis starts from the same
    // two numbers.
    const double start = axis.playRangeOn ? axis.playStart : axis.designMinimum;
    const double end = axis.playRangeOn ? axis.playEnd : axis.designMaximum;
    if (start != 0)
        w.appendValueNoDefault(kTagPlayStart, start);
    if (end != 1000)
        w.appendValueNoDefault(kTagPlayEnd, end);
    w.appendValue(kTagHidden, axis.hidden, false);
    writeAxisMap(axis, w);
    // The array is closed only if arrayCreate opened it, which keeps the nesting balanced.
    if (!axis.instances.isEmpty() && w.arrayCreate(kTagAxisInstances, axis.instances.size())) {
        for (const ovAxisInstance& a : axis.instances)
            writeAxisInstance(a, w);
        w.arrayClose();
    }
    w.dictClose();
}

// Writes one entry for each axis in the location. JSON joins key and value in a pair, with up to
// four decimals, so 412.5 is "412.5"; otherwise key and number are two tagged values, and the key
// must come directly before its number. An empty location writes no dictionary.
void PackageImpl::writeLocation(const ovLocation& location, BlockWriter& w)
{
    if (location.isEmpty())
        return;
    w.dictCreate(kTagLocation);
    const bool json = isJson(w);
    for (auto it = location.constBegin(); it != location.constEnd(); ++it) {
        if (json) {
            w.appendPair(it.key(), valueText(it.value().value, 4), false);
        } else {
            if (!it.key().isEmpty())
                w.appendValueNoDefault(kTagKey, it.key());
            w.appendValueNoDefault(kTagReal, it.value().value);
        }
    }
    w.dictClose();
}

// Reads through the overload for plain numbers and wraps each in a LocationValue. The location is
// replaced even when the read fails, so a caller that wants to keep its old one must pass a
// temporary, as readInstance does.
bool PackageImpl::readLocation(BlockReader& r, ovLocation& location)
{
    QMap<QString, double> values;
    const bool ok = readLocation(r, values);
    location.clear();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        location.insert(it.key(), LocationValue(it.value()));
    return ok;
}

void PackageImpl::writeInstance(BlockWriter& w, const ovInstance& i, bool tagged)
{
    w.dictCreate(tagged ? kTagInstance : 0);
    writeBytes(w, kTagName, i.name);
    w.appendValue(kTagTsn, i.tsn, QString());
    w.appendValue(kTagSgn, i.sgn, QString());
    w.appendValue(kTagTfn, i.tfn, QString());
    w.appendValue(kTagWeightName, i.weightName, QString());
    w.appendValue(kTagWidthName, i.widthName, QString());
    // Zero can be left out because readInstance sets the weight to 0 before it reads.
    if (i.weight != 0)
        w.appendValueNoDefault(kTagWeight, i.weight);
    // The two style bits share one flags field in memory but are separate booleans in the block.
    w.appendValue(kTagItalic, (i.flags & ovInstance::Italic) != 0, false);
    w.appendValue(kTagBold, (i.flags & ovInstance::Bold) != 0, false);
    w.appendValue(kTagExportable, i.exportable, true);
    writeLocation(i.location, w);
    w.dictClose();
}

// Collects the points and gives them to the axis in one step. Of two points with the same x the
// later one wins. The answer is true in all cases; a reader error stays set and is found by the
// caller. Without a dictionary the map of the axis is left alone.
bool PackageImpl::readAxisMap(BlockReader& r, ovAxis& axis)
{
    if (!r.dictOpen())
        return true;
    QMap<double, double> map;
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        if (tag == kTagHorizontal || tag == kTagOpacity) {
            r.takeInt();
        } else if (tag == kTagPoint) {
            QPointF p(0, 0);
            r.readValue(p);
            map[p.x()] = p.y();
        } else if (!skipBlockValue(r)) {
            // The points read before this are still handed to the axis below.
            break;
        }
    }
    r.dictClose();
    axis.setMap(map, false);
    return true;
}

// The JSON form has no tags: the key of each pair is itself a number in text. "400" with "80"
// becomes map[400] = 80.
bool PackageImpl::readAxisMapNew(BlockReader& r, ovAxis& axis)
{
    if (!r.dictOpen())
        return true;
    QMap<double, double> map;
    QString key;
    while (!r.hasErrorMsg() && r.readToken(key)) {
        QString text;
        r.readValue(text);
        bool okKey = false, okValue = false;
        // The raw key token is unescaped before the conversion, and a pair is dropped unless both
        // sides are numbers.
        const double k = BlockReaderJSON::unescape(key).toDouble(&okKey);
        const double v = text.toDouble(&okValue);
        if (okKey && okValue)
            map[k] = v;
    }
    r.dictClose();
    axis.setMap(map, false);
    return true;
}

bool PackageImpl::readAxisInstance(BlockReader& r, ovAxisInstance& a)
{
    // Reset first, so nothing from an earlier use of the object survives in fields the record does
    // not mention.
    a = ovAxisInstance();
    if (!r.dictOpen())
        return false;
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        double v = 0;
        switch (tag) {
        case kTagName: {
            QString text;
            r.readValueUTF8(text);
            a.setNameCheckElided(text);
            break;
        }
        case kTagValue:
            r.readValue(v);
            // Sets all four, because the writer leaves out those equal to the value. A record with
            // only 400 gives a name value, minimum and maximum of 400; a minimum of 350 after it
            // changes just that one.
            a.value = a.nameValue = a.minimum = a.maximum = v;
            break;
        case kTagNameValue:
            r.readValue(v);
            if (v != 0)
                a.nameValue = v;
            break;
        case kTagMinimum:
            r.readValue(v);
            if (v != 0)
                a.minimum = v;
            break;
        case kTagMaximum:
            r.readValue(v);
            if (v != 0)
                a.maximum = v;
            break;
        case kTagLinkedValue:
            r.readValue(v);
            if (v != 0)
                a.linkedValue = v;
            break;
        default:
            if (!skipBlockValue(r)) {
                r.dictClose();
                // A value that cannot be skipped ends the record. Without a reader error that
                // still counts as success, with the fields read so far.
                return !cutShort(r, "Axis instance");
            }
            break;
        }
    }
    r.dictClose();
    return !cutShort(r, "Axis instance");
}

bool PackageImpl::readAxisInstances(BlockReader& r, ovAxis& axis)
{
    if (!r.arrayOpen())
        return !r.hasErrorMsg();
    while (!r.hasErrorMsg() && !r.dictAtEnd()) {
        ovAxisInstance a;
        if (readAxisInstance(r, a))
            axis.instances.append(a);
        else if (r.hasErrorMsg())
            return false;
    }
    r.arrayClose();
    return !r.hasErrorMsg();
}

// Fills the axis from a record whose tags may come in any order. Results of the nested map and
// instance readers are not looked at here: an error they meet stays in the reader, ends the loop
// and is reported by cutShort.
bool PackageImpl::readAxis(BlockReader& r, ovAxis& axis)
{
    if (!r.dictOpen())
        return false;
    axis = ovAxis();
    // These three count as 0 when the record lacks them, whatever a new axis starts with.
    axis.defaultValue = axis.designMinimum = axis.designMaximum = 0;
    double start = 0, end = 1000;
    bool hasStart = false, hasEnd = false;
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        QString text;
        switch (tag) {
        case kTagName:
            r.readValueUTF8(text);
            axis.setName(text);
            break;
        case kTagShortName:
            r.readValueUTF8(text);
            // Short names are kept in lower case whatever the record holds, so "WG" becomes "wg".
            axis.shortName = text.toLower();
            break;
        case kTagTag:
            r.readValueUTF8(text);
            // Longer text is cut to the four characters of an OpenType axis tag: "wghtx" becomes
            // "wght".
            axis.tag = text.left(4);
            break;
        case kTagMinimum: r.readValue(axis.minimum); break;
        case kTagMaximum:
        case kTagMaxumum: r.readValue(axis.maximum); break;
        case kTagDefault: r.readValue(axis.defaultValue); break;
        case kTagDesignMinimum: r.readValue(axis.designMinimum); break;
        case kTagDesignMaximum: r.readValue(axis.designMaximum); break;
        case kTagHidden: r.readValue(axis.hidden); break;
        case kTagPlayStart:
            r.readValue(start);
            hasStart = true;
            break;
        case kTagPlayEnd:
            r.readValue(end);
            hasEnd = true;
            break;
        // Both map forms are accepted whatever the storage mode, since the tag alone tells them
        // apart.
        case kTagAxisMap: readAxisMap(r, axis); break;
        case kTagAxisGraph: readAxisMapNew(r, axis); break;
        case kTagAxisInstances: readAxisInstances(r, axis); break;
        // A single instance outside the array; it joins the same list as those from
        // kTagAxisInstances.
        case kTagAxisInstance: {
            ovAxisInstance a;
            if (readAxisInstance(r, a))
                axis.instances.append(a);
            break;
        }
        default:
            if (!skipBlockValue(r)) {
                r.dictClose();
                return !cutShort(r, "Axis");
            }
            break;
        }
    }
    // Waits for the end of the loop because setPlayRange takes both ends together, and the design
    // limits may come after them in the record.
    if (hasStart && hasEnd)
        axis.setPlayRange(start, end);
    r.dictClose();
    return !cutShort(r, "Axis");
}

bool PackageImpl::readInstance(BlockReader& r, ovInstance& i)
{
    i = ovInstance();
    // Both names and the weight are emptied because writeInstance leaves them out when they are
    // empty or 0; otherwise the values of a new instance would show up in their place.
    i.weightName.clear();
    i.widthName.clear();
    i.weight = 0;
    // An element that is no dictionary is no instance: answering true would hold a list reader
    // on it for ever.
    if (!r.dictOpen()) {
        cutShort(r, "Instance");
        return false;
    }
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        bool b = false;
        switch (tag) {
        case kTagName: r.readValueUTF8(i.name); break;
        case kTagTsn: r.readValue(i.tsn); break;
        case kTagSgn: r.readValue(i.sgn); break;
        case kTagTfn: r.readValue(i.tfn); break;
        case kTagWeightName: r.readValue(i.weightName); break;
        case kTagWidthName: r.readValue(i.widthName); break;
        case kTagWeight: r.readValue(i.weight); break;
        case kTagItalic:
            r.readValue(b);
            // Sets or clears one bit and keeps the other, so the order of the italic and bold tags
            // does not matter.
            i.flags = b ? (i.flags | ovInstance::Italic) : (i.flags & ~ovInstance::Italic);
            break;
        case kTagBold:
            r.readValue(b);
            i.flags = b ? (i.flags | ovInstance::Bold) : (i.flags & ~ovInstance::Bold);
            break;
        case kTagExportable: r.readValue(i.exportable); break;
        case kTagLocation: {
            // Read into a temporary, so a location that fails leaves the instance with the one it
            // had.
            ovLocation at;
            if (readLocation(r, at))
                i.location = at;
            break;
        }
        default:
            if (!skipBlockValue(r)) {
                r.dictClose();
                return !cutShort(r, "Instance");
            }
            break;
        }
    }
    r.dictClose();
    return !cutShort(r, "Instance");
}

// The older form is one flat dictionary with no record for each axis: a name starts a new axis,
// and the values after it belong to that axis until the next name. Name, tag, minimum, name thus
// gives two axes, the second still with its initial values. Axes are appended to the caller's list
// as they come and stay there if the read fails later.
bool PackageImpl::readParameters(BlockReader& r, QList<ovAxis>& axes)
{
    if (!r.dictOpen())
        return false;
    ovAxis* current = nullptr;
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        QString text;
        double v = 0;
        switch (tag) {
        case kTagName:
            r.readValueUTF8(text);
            axes.append(ovAxis(text));
            // Taken anew after each append, because growing the list can move its elements and
            // leave an older pointer dangling.
            current = &axes.last();
            break;
        case kTagTag:
            r.readValueUTF8(text);
            // A value ahead of the first name has no axis to go to; it is read all the same, to
            // bring the reader to the next tag.
            if (current)
                current->tag = text.left(4);
            break;
        case kTagShortName:
            r.readValueUTF8(text);
            if (current)
                current->shortName = text.toLower();
            break;
        case kTagMinimum:
        case kTagMaximum:
        case kTagDefault:
            r.readValue(v);
            // One read serves three tags; the condition picks the field to receive the number.
            if (current)
                (tag == kTagMinimum ? current->minimum : tag == kTagMaximum ? current->maximum : current->defaultValue) = v;
            break;
        case kTagAxisMap:
            // Unlike the plain values, a map ahead of the first name refuses the whole block.
            if (!current)
                return false;
            if (r.dictOpen()) {
                // The map is wrapped twice here: the outer dictionary holds a second kTagAxisMap,
                // and that one has the points readAxisMap expects.
                int inner = 0;
                if (r.readTag(inner) && inner == kTagAxisMap)
                    readAxisMap(r, *current);
                r.dictClose();
            }
            break;
        default:
            if (!skipBlockValue(r)) {
                r.dictClose();
                return !r.hasErrorMsg();
            }
            break;
        }
    }
    r.dictClose();
    return !r.hasErrorMsg();
}
