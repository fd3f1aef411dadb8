// The block form of a master's kerning: groups and pairs in the binary and JSON layouts, names as
// text or as indexes into the storage's name table, and the older group and pair forms.
#include "model/storage/blockvalueskip.h"
#include "model/package/packageimpl.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/datablock.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Stores a master's kerning groups and pairs as a block and loads them again in several layouts.
// The storage mode decides between JSON and binary structure and between names as text and as
// table indexes. writeKerningInfo puts groups before pairs, and that order matters:
// read_kerning_pair accepts a group side only if the group is already loaded. readKerningInfo
// clears the kerning, then hands each tag to the reader for its layout. Unusable groups and pairs
// are mostly counted, reported through loadMessage and passed over, while structural surprises can
// make a reader return false.
constexpr int kTagKerning = 9;
constexpr int kTagKerningClasses = 1008;
constexpr int kTagKerningPairs = 1009;
constexpr int kTagPairs = 99;
constexpr int kTagGroups = 81;
constexpr int kTagDictKerningPairs = 84;
constexpr int kTagKerningGroup = 82;
constexpr int kTagName = -7;
constexpr int kTagNameIx = -6;
constexpr int kTagMode = -15;
constexpr int kTag1st = -196;
constexpr int kTag2nd = -197;
constexpr int kTagMark = -22;
constexpr int kTagColorFlag = -257;
constexpr int kTagKerningGlyphs = 1007;
constexpr int kTagNames = 1010;

// JSON is chosen by a writer flag or by storage mode 5. Reading has just the storage mode to go
// by, see jsonReader.
bool jsonWriter(const BlockWriter& w) { return (w.flags & 2) || (w.storage() && w.storage()->mode == 5); }

// Modes 3 and 4 keep the binary structure but spell names out; outside these and JSON, names go
// through the index table.
bool textNamesForWriting(const BlockWriter& w, const StorageInfo* s)
{
    return jsonWriter(w) || (s && (s->mode == 3 || s->mode == 4));
}

// Without a storage the reader expects indexes, and readName then yields empty names.
bool textNamesForReading(const BlockReader& r)
{
    const StorageInfo* s = r.storage();
    return s && (s->mode == 3 || s->mode == 4 || s->mode == 5);
}

bool jsonReader(const BlockReader& r) { return r.storage() && r.storage()->mode == 5; }

QString nameOf(unsigned id) { return QString::fromStdString(otl::_names.name(id)); }
// Id 0 stands for no name here, and the readers below test for it.
unsigned idOf(const QString& name) { return name.isEmpty() ? 0 : otl::_names.id(name.toStdString()); }

// Writes index -1 when there is no storage to supply a table.
void writeName(BlockWriter& w, const QString& name, bool text, const StorageInfo* s)
{
    if (text)
        w.appendString(name);
    else
        w.appendInt(s ? s->getNameIx(name) : -1);
}

// A text or an index into the name table; an index outside the table reads as no name, and
// outOfTable says so.
QString readName(BlockReader& r, bool text, bool* outOfTable = nullptr)
{
    if (text) {
        QString s;
        r.readValueUTF8(s);
        return s;
    }
    int ix = -1;
    r.readValue(ix);
    const QString name = r.storage() ? r.storage()->getName(ix) : QString();
    // The flag is only ever raised, so one flag can cover several reads; the caller must start it
    // at false. The text form leaves it untouched.
    if (outOfTable && name.isEmpty())
        *outOfTable = true;
    return name;
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
double roundHalfAway(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

// Gives the shortest text with at most one decimal. 12.02 is close enough to a whole number to
// become "12", and 12.34 becomes "12.3". 12.04 misses the tolerance, prints as "12.0" and loses
// its ending below, so it is "12" too.
QString valueText(double v)
{
    const double r = std::round(v);
    if (std::fabs(v - r) < 0.0316227766)
        return QString::number(static_cast<long long>(r));
    QString s = QString::number(v, 'f', 1);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

// Plain byte order, independent of locale; when one name begins the other, the shorter comes
// first, so "A" precedes "AB".
int compareNames(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Groups before glyphs, then the name's bytes.
int compareSides(const ts::KerningObject& a, const ts::KerningObject& b)
{
    if (a.isGroup() != b.isGroup())
        return a.isGroup() ? -1 : 1;
    // Equal ids mean equal names, which saves the two lookups.
    if (a.id == b.id)
        return 0;
    return compareNames(otl::_names.name(a.id), otl::_names.name(b.id));
}

} // namespace

KerningRecord::KerningRecord(const ts::KerningObjectPair& p, double v, int m) : pair(p), value(v), mark(m) {}

// Comparing the left side first brings all pairs with the same left together, which
// writeKerningPairsData needs. The mark takes no part in the order.
bool KerningRecord::operator<(const KerningRecord& o) const
{
    if (int c = compareSides(pair.left, o.pair.left))
        return c < 0;
    if (int c = compareSides(pair.right, o.pair.right))
        return c < 0;
    return value < o.value;
}

void PackageImpl::loadMessage(const QString& text)
{
    loadMessages << text;
}

// Writes one kerning block: the groups if there are any, then the pairs in the form that suits the
// layout. Null kerning still produces an empty block.
void PackageImpl::writeKerningInfo(BlockWriter& w, const ts::Kerning* kerning, StorageInfo* storage) const
{
    w.dictCreate(kTagKerning);
    if (!kerning) {
        w.dictClose();
        return;
    }
    const bool json = jsonWriter(w);
    const bool text = textNamesForWriting(w, storage);
    if (!kerning->groups.empty() && w.arrayCreate(kTagKerningClasses, static_cast<int>(kerning->groups.size()))) {
        for (const ts::KerningGlyphGroup& g : kerning->groups) {
            // JSON array entries carry no group tag, so readKerningGroups_2016_2 goes straight to
            // the content there, while in binary it expects this tag before each group.
            w.dictCreate(json ? 0 : kTagKerningGroup);
            const QString name = QString::fromStdString(g.name());
            if (text) {
                // In text form a nameless group gets no name entry at all; the reader will then
                // drop it.
                if (!name.isEmpty())
                    w.appendValueNoDefault(kTagName, name.toUtf8());
            } else {
                w.appendValue(kTagNameIx, storage ? storage->getNameIx(name) : -1, -1);
            }
            // Bit 1 means the group serves as first side, bit 2 as second, so 3 is both. JSON
            // splits the number into two booleans that readKerningGroupContent joins again.
            const int mode = static_cast<int>(g.mode);
            if (json) {
                w.appendValue(kTag1st, (mode & 1) != 0, false);
                w.appendValue(kTag2nd, (mode & 2) != 0, false);
            } else {
                w.appendValue(kTagMode, mode, 0);
            }
            const int tag = json ? kTagNames : kTagKerningGlyphs;
            if (w.arrayCreate(tag, static_cast<int>(g.glyphSet.size()))) {
                for (unsigned id : g.glyphSet)
                    writeName(w, nameOf(id), text, storage);
                w.arrayClose();
            }
            w.dictClose();
        }
        w.arrayClose();
    }
    if (json)
        writeKerningPairsData(w, kerning, &kerning->pairs, storage);
    else
        writeKerningPairs(w, kerning, &kerning->pairs, storage);
    w.dictClose();
}

// Writes the pairs as a flat array, in the map's own order, for the layouts that are not JSON.
void PackageImpl::writeKerningPairs(BlockWriter& w, const ts::Kerning* kerning, const ts::KerningIDPairs* pairs,
                                    StorageInfo* storage) const
{
    if (!pairs || pairs->empty())
        return;
    const bool text = textNamesForWriting(w, storage);
    if (!w.arrayCreate(kTagKerningPairs, static_cast<int>(pairs->size())))
        return;
    for (const auto& e : *pairs) {
        const unsigned mark = kerning ? kerning->getMark(e.first) : 0;
        // Packs three facts into one number: 1 for a glyph on the right, 2 for a glyph on the
        // left, and the mark from bit 2 up. Mark 3 with a group on the left and a glyph on the
        // right gives 12 + 0 + 1 = 13.
        const int flags = static_cast<int>(mark * 4) + (e.first.left.isGroup() ? 0 : 2) + (e.first.right.isGroup() ? 0 : 1);
        // These four items must stay in the order in which read_kerning_pair takes them: flags,
        // left, right, value.
        w.appendInt(flags);
        writeName(w, nameOf(e.first.left.id), text, storage);
        writeName(w, nameOf(e.first.right.id), text, storage);
        w.appendFloat(static_cast<float>(e.second));
    }
    w.arrayClose();
}

// Writes the JSON form: one dictionary per left side, holding right side and value.
// readKerningPairsList is its counterpart.
void PackageImpl::writeKerningPairsData(BlockWriter& w, const ts::Kerning* kerning, const ts::KerningIDPairs* pairs,
                                        StorageInfo*)
{
    if (!pairs || pairs->empty())
        return;
    std::vector<KerningRecord> records;
    records.reserve(pairs->size());
    for (const auto& e : *pairs)
        records.emplace_back(e.first, e.second, kerning ? static_cast<int>(kerning->getMark(e.first)) : 0);
    // Without sorting, a left side could turn up again later and its dictionary would be opened
    // twice under the same key.
    std::sort(records.begin(), records.end());
    w.dictCreate(kTagPairs);
    bool open = false;
    ts::KerningObject previous;
    for (const KerningRecord& rec : records) {
        // A new left side closes the dictionary of the one before. The open flag also keeps the
        // still unset previous from being compared on the first record.
        if (open && rec.pair.left != previous) {
            w.dictClose();
            open = false;
        }
        // The @ prefix tells a group from a glyph, as this form has no flags number.
        const QString left = (rec.pair.left.isGroup() ? QStringLiteral("@") : QString()) + nameOf(rec.pair.left.id);
        const QString right =
            (rec.pair.right.isGroup() ? QStringLiteral("@") : QString()) + nameOf(rec.pair.right.id);
        if (!open) {
            w.dictCreate(left);
            open = true;
            previous = rec.pair.left;
        }
        // A mark follows the value after a semicolon: -40 with mark 3 is "-40;3", and with mark 0
        // just "-40".
        QString value = valueText(rec.value);
        if (rec.mark != 0)
            value += QLatin1Char(';') + QString::number(rec.mark);
        w.appendPair(right, value, true);
    }
    // The loop closes a dictionary only when the next left side begins, so the last one is still
    // open here.
    if (open)
        w.dictClose();
    w.dictClose();
}

// Replaces the whole content of the kerning. Tags are handled as they come, so groups have to
// precede flag-coded pairs in the block, or pairs with a group side are dropped. Unknown tags are
// skipped.
bool PackageImpl::readKerningInfo(BlockReader& r, ts::Kerning* kerning)
{
    if (!kerning)
        return false;
    kerning->clear();
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        switch (tag) {
        case kTagGroups:
            if (!r.dictOpen())
                break;
            if (!readKerningGroupsData(r, kerning))
                return false;
            r.dictClose();
            break;
        case kTagDictKerningPairs: {
            if (!r.dictOpen())
                break;
            // This older form states its number of pairs. Reading stops at that count, at the end
            // of the dictionary or on an error, whichever comes first, and adds to the pairs
            // already there.
            int count = 0;
            r.readValue(count);
            for (int i = 0; i < count && !r.hasErrorMsg() && !r.dictAtEnd(); ++i)
                read_kerning_pair(r, kerning, nullptr);
            r.dictClose();
            break;
        }
        case kTagPairs:
            if (!readKerningPairsList(r, kerning, nullptr))
                return false;
            break;
        case kTagKerningClasses:
            if (!readKerningGroups_2016_2(r, kerning))
                return false;
            break;
        case kTagKerningPairs:
            if (!readKerningPairs_2016_2(r, kerning, nullptr))
                return false;
            break;
        default:
            if (!skipBlockValue(r))
                return !r.hasErrorMsg();
            break;
        }
    }
    kerning->clearFlatMap(kerning->flatCache);
    return !r.hasErrorMsg();
}

// Discards existing groups first, so a block whose array does not open leaves none and still
// counts as success.
bool PackageImpl::readKerningGroups_2016_2(BlockReader& r, ts::Kerning* kerning)
{
    kerning->deleteAllGroups();
    if (!r.arrayOpen())
        return true;
    const bool json = jsonReader(r);
    while (!r.hasErrorMsg() && !r.dictAtEnd()) {
        const bool ok = json ? readKerningGroupContent(r, kerning) : readKerningGroup_2016_2(r, kerning);
        if (!ok)
            return false;
    }
    r.arrayClose();
    return true;
}

// In the binary layout each group is introduced by its own tag; anything else in that place fails
// the whole kerning read.
bool PackageImpl::readKerningGroup_2016_2(BlockReader& r, ts::Kerning* kerning)
{
    int tag = 0;
    if (r.readTag(tag) && tag == kTagKerningGroup)
        return readKerningGroupContent(r, kerning);
    qWarning() << "Unexpected readKerningGroups_2016_2 tag:" << tag;
    return false;
}

// Reads one group in either layout. Name, mode and glyphs are collected first and the group is
// added after the loop, because its tags may come in any order.
bool PackageImpl::readKerningGroupContent(BlockReader& r, ts::Kerning* kerning)
{
    if (!r.dictOpen())
        return false;
    const bool text = textNamesForReading(r);
    QString name;
    int nameIx = -1;
    bool nameIndexOutside = false;
    int mode = 0;
    std::list<unsigned> ids;
    int missingGlyphNames = 0;
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        switch (tag) {
        case kTagMark:
        case kTagColorFlag: {
            // The value is read and discarded so that the reader moves on to the next tag.
            int mark = 0;
            r.readValue(mark);
            break;
        }
        case kTagMode: r.readValue(mode); break;
        case kTag1st: {
            bool b = false;
            r.readValue(b);
            if (b)
                mode |= 1;
            break;
        }
        case kTag2nd: {
            bool b = false;
            r.readValue(b);
            if (b)
                mode |= 2;
            break;
        }
        case kTagName: r.readValueUTF8(name); break;
        case kTagNameIx:
            r.readValue(nameIx);
            name = r.storage() ? r.storage()->getName(nameIx) : QString();
            // Remembered just for the message below, which then can name the index that had no
            // entry.
            nameIndexOutside = name.isEmpty();
            break;
        case kTagKerningGlyphs:
        case kTagNames:
            if (!r.arrayOpen())
                break;
            while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                bool outside = false;
                const QString glyph = readName(r, text, &outside);
                if (outside)
                    ++missingGlyphNames;
                // A glyph without a name gives id 0, and all zeros are removed together before the
                // group is added.
                ids.push_back(idOf(glyph));
            }
            r.arrayClose();
            break;
        // A nested group is read by recursion with its own locals, so it is added by itself and
        // leaves the outer one unchanged.
        case kTagKerningGroup:
            if (!readKerningGroupContent(r, kerning))
                return false;
            break;
        // An unknown tag fails the read here, while readKerningGroupsData skips it.
        default: qWarning() << "Unexpected readKerningGroups_2016_2 tag:" << tag; return false;
        }
    }
    // Only the name decides whether the group is kept; a named group with an empty glyph list is
    // still passed to addGroup.
    if (!name.isEmpty()) {
        ids.remove(0u);
        kerning->addGroup(name.toStdString(), ids, static_cast<ts::KerningGroupMode>(mode));
        if (missingGlyphNames)
            loadMessage(QStringLiteral("Kerning group %1: %2 glyph names not in the file's name table were dropped")
                            .arg(name)
                            .arg(missingGlyphNames));
    } else {
        ++droppedKerningGroups;
        loadMessage(nameIndexOutside
                        ? QStringLiteral("A kerning group whose name index %1 is not in the file's name table was dropped")
                              .arg(nameIx)
                        : QStringLiteral("A kerning group without a name was dropped"));
    }
    r.dictClose();
    return true;
}

// Reads the older JSON form, where each group's name is the key of its dictionary. Returns false
// for other layouts, since the names are read as text tokens.
bool PackageImpl::readKerningGroupsData(BlockReader& r, ts::Kerning* kerning)
{
    if (!kerning || !jsonReader(r))
        return false;
    kerning->deleteAllGroups();
    QString groupName;
    while (!r.hasErrorMsg() && r.readToken(groupName)) {
        groupName = BlockReaderJSON::unescape(groupName);
        if (!r.dictOpen())
            return false;
        bool first = false, second = false;
        std::list<unsigned> ids;
        int tag = 0;
        while (!r.hasErrorMsg() && r.readTag(tag)) {
            switch (tag) {
            case kTag1st: r.readValue(first); break;
            case kTag2nd: r.readValue(second); break;
            case kTagMark:
            case kTagColorFlag: {
                int mark = 0;
                r.readValue(mark);
                break;
            }
            case kTagNames:
                if (!r.arrayOpen())
                    break;
                while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                    QString glyph;
                    r.readValueUTF8(glyph);
                    // Empty glyph names give 0 and are left out, so ids holds real names only.
                    if (unsigned id = idOf(glyph))
                        ids.push_back(id);
                }
                r.arrayClose();
                break;
            default: skipBlockValue(r); break;
            }
        }
        // In this form a group needs at least one glyph. The set removes duplicates, and the two
        // booleans combine as above: first alone gives 1, second alone 2, both 3.
        if (!ids.empty()) {
            kerning->addGroup(groupName.toStdString(), std::set<unsigned>(ids.begin(), ids.end()),
                              static_cast<ts::KerningGroupMode>((first ? 1 : 0) | (second ? 2 : 0)));
        } else {
            ++droppedKerningGroups;
            loadMessage(QStringLiteral("Kerning group %1 without glyphs was dropped").arg(groupName));
        }
        r.dictClose();
    }
    return true;
}

// Fills the detached map if one is given, otherwise the kerning's own pairs, whose old pairs and
// marks are cleared first. One of the two pointers must therefore be set.
bool PackageImpl::readKerningPairs_2016_2(BlockReader& r, ts::Kerning* kerning, ts::KerningIDPairs* detached)
{
    if (detached) {
        detached->clear();
    } else {
        kerning->pairs.clear();
        kerning->marks.clear();
    }
    if (!r.arrayOpen())
        return true;
    while (!r.hasErrorMsg() && !r.dictAtEnd())
        read_kerning_pair(r, kerning, detached);
    r.arrayClose();
    return true;
}

// Reads one pair as written by writeKerningPairs and stores it only if both sides can be resolved.
// All four items are consumed before any test, so a dropped pair leaves the reader at the start of
// the next one.
void PackageImpl::read_kerning_pair(BlockReader& r, ts::Kerning* kerning, ts::KerningIDPairs* detached)
{
    unsigned int flags = 0;
    r.readValue(flags);
    const bool text = textNamesForReading(r);
    bool outside = false;
    const QString leftName = readName(r, text, &outside);
    const QString rightName = readName(r, text, &outside);
    double value = 0;
    r.readValue(value);
    // After a read error the items may be incomplete, so the pair is not counted as dropped.
    if (r.hasErrorMsg())
        return;
    // Values from this layout become whole numbers: -12.5 is stored as -13.
    value = roundHalfAway(value);
    const bool leftGlyph = flags & 2;
    const bool rightGlyph = flags & 1;
    // Counts and reports the pair, with a question mark for a side without a name; the caller
    // still has to return.
    auto drop = [&](const QString& why) {
        ++droppedKerningPairs;
        loadMessage(QStringLiteral("Kerning pair %1 %2 dropped: %3")
                        .arg(leftName.isEmpty() ? QStringLiteral("?") : leftName,
                             rightName.isEmpty() ? QStringLiteral("?") : rightName, why));
    };
    const unsigned left = idOf(leftName);
    const unsigned right = idOf(rightName);
    if (!left || !right) {
        drop(outside ? QStringLiteral("a name index is not in the file's name table")
                     : QStringLiteral("a side has no name"));
        return;
    }
    ts::Font* font = package ? package->font : nullptr;
    // The name map may lag behind glyphs added since it was built; the list is the truth.
    auto hasGlyph = [font](const QString& name) {
        const std::string n = name.toStdString();
        return font && (font->glyphsByName.count(n) != 0 || font->findGlyph(n) != font->glyphs.end());
    };
    // Only glyph sides are looked up in the font. Without a font hasGlyph is false, so any pair
    // with a glyph side is dropped.
    if ((leftGlyph && !hasGlyph(leftName)) || (rightGlyph && !hasGlyph(rightName))) {
        drop(QStringLiteral("the font has no such glyph"));
        return;
    }
    const ts::KerningObjectPair pair(ts::KerningObject(leftGlyph ? ts::glyphMode : ts::groupMode, left),
                                     ts::KerningObject(rightGlyph ? ts::glyphMode : ts::groupMode, right));
    if (detached) {
        (*detached)[pair] = value;
    } else {
        // Side is 1 for left and 2 for right, and a group of mode 3 fits both. A mode 2 group on
        // the left is refused. Detached pairs do not go through this test.
        auto fits = [kerning](unsigned id, int side) {
            const ts::KerningGlyphGroup* g = kerning->groups.getGroupConst(id);
            return g && (static_cast<int>(g->mode) == side || static_cast<int>(g->mode) == 3);
        };
        if ((!leftGlyph && !fits(left, 1)) || (!rightGlyph && !fits(right, 2))) {
            drop(QStringLiteral("its group is missing or serves the other side"));
            return;
        }
        kerning->pairs[pair] = value;
    }
    // Flags of 4 or more mean a nonzero mark: 13 >> 2 gives 3, while 0 to 3 only describe the
    // sides.
    if (flags >= 4 && kerning)
        kerning->setMark(pair, flags >> 2);
}

// Reads the nested JSON form: left keys outside, right keys inside, each with a text value. Values
// keep their fraction here, unlike in read_kerning_pair. The kerning must be given even when the
// pairs go to a detached map.
bool PackageImpl::readKerningPairsList(BlockReader& r, ts::Kerning* kerning, ts::KerningIDPairs* detached)
{
    if (!kerning || !jsonReader(r))
        return false;
    if (detached) {
        detached->clear();
    } else {
        kerning->pairs.clear();
        kerning->marks.clear();
    }
    if (!r.dictOpen())
        return false;
    QString leftKey;
    while (!r.hasErrorMsg() && r.readToken(leftKey)) {
        leftKey = BlockReaderJSON::unescape(leftKey);
        if (!r.dictOpen())
            return false;
        const bool leftGroup = leftKey.startsWith(QLatin1Char('@'));
        const QString leftName = leftGroup ? leftKey.mid(1) : leftKey;
        QString rightKey;
        while (!r.hasErrorMsg() && r.readToken(rightKey)) {
            rightKey = BlockReaderJSON::unescape(rightKey);
            QString text;
            r.readValueUTF8(text);
            const bool rightGroup = rightKey.startsWith(QLatin1Char('@'));
            const QString rightName = rightGroup ? rightKey.mid(1) : rightKey;
            // "-40;3" splits into value and mark. An empty text gives no parts, so ok stays false
            // and the pair is dropped like any other value that is not a number.
            const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
            bool ok = false;
            const double value = parts.isEmpty() ? 0 : parts[0].toDouble(&ok);
            if (!ok) {
                ++droppedKerningPairs;
                loadMessage(QStringLiteral("Kerning pair %1 %2 dropped: its value %3 is not a number")
                                .arg(leftName, rightName, text));
                continue;
            }
            // Stays false when the mark is absent or not an integer; the pair then keeps its value
            // and gets no mark.
            bool markOk = false;
            const int mark = parts.size() > 1 ? parts[1].toInt(&markOk, 10) : 0;
            const ts::KerningObject l(leftGroup ? ts::groupMode : ts::glyphMode, idOf(leftName));
            const ts::KerningObject rt(rightGroup ? ts::groupMode : ts::glyphMode, idOf(rightName));
            if (detached)
                (*detached)[ts::KerningObjectPair(l, rt)] = value;
            else
                kerning->appendKerningValue(l, rt, value);
            if (markOk && mark != 0)
                kerning->setMark(ts::KerningObjectPair(l, rt), static_cast<unsigned>(mark));
        }
        r.dictClose();
    }
    r.dictClose();
    return true;
}
