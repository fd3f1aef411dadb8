// The font's OpenType classes as a block: one array of class records in the binary and JSON
// layouts, names as text or as indexes into the storage's name table, and the older dictionary.
#include "model/storage/blockvalueskip.h"
#include "model/package/packageimpl.h"
#include "model/storage/datablock.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/opentype/FeaClasses.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"

#include <QDebug>

#include <list>

namespace {

// A glyph list can arrive under three tags: kTagClassGlyphs and kTagNames for arrays, and
// kTagDictClassGlyphs for the counted dictionary that readClasses_2016_1 takes. The tags tie
// writer and readers together, so a changed number leaves blocks already written unreadable.
constexpr int kTagOtClasses = 118;
constexpr int kTagClass = 119;
constexpr int kTagDictClassGlyphs = 121;
constexpr int kTagClasses = 1026;
constexpr int kTagClassGlyphs = 1027;
constexpr int kTagNames = 1010;
constexpr int kTagName = -7;
constexpr int kTagNameIx = -6;
constexpr int kTagMark = -22;
constexpr int kTagColorFlag = -257;

// Bit 2 of the flags selects JSON even for a writer that has no storage.
bool jsonWriter(const BlockWriter& w) { return (w.flags & 2) || (w.storage() && w.storage()->mode == 5); }

// Must agree with the choice of text in writeGroups: a mode added on one side only would have
// names read as indexes. Without storage the answer is false.
bool textNamesForReading(const BlockReader& r)
{
    const StorageInfo* s = r.storage();
    return s && (s->mode == 3 || s->mode == 4 || s->mode == 5);
}

bool jsonReader(const BlockReader& r) { return r.storage() && r.storage()->mode == 5; }

// Id 0 stands for an empty name, which is not passed to the name table.
unsigned idOf(const QString& name) { return name.isEmpty() ? 0 : otl::_names.id(name.toStdString()); }

// Callers take an empty result as "no such name"; a reader without storage gives that for every
// index.
QString tableName(const BlockReader& r, int ix) { return r.storage() ? r.storage()->getName(ix) : QString(); }

// A reader that met the end of the data or a broken value inside a class record.
bool cutShort(BlockReader& r)
{
    // The tag loops stop both at the end of a dictionary and on an error; this check after the
    // loop tells the two apart.
    if (!r.hasErrorMsg())
        return false;
    r.errorMsg(QStringLiteral("class record cut short"));
    return true;
}

} // namespace

// Writes each class as name, mark and glyph list. The name and the glyphs go out as text in JSON
// and in storage modes 3 and 4, otherwise as indexes into the storage's name table. A font without
// classes writes nothing, not even an empty array.
void PackageImpl::writeGroups(BlockWriter& w, StorageInfo* storage) const
{
    if (!package || !package->font)
        return;
    const bool json = jsonWriter(w);
    const bool text = json || (storage && (storage->mode == 3 || storage->mode == 4));
    const otl::FeaClasses* classes = package->font->getFeaGlyphGroups();
    if (!classes || classes->classes.empty())
        return;
    if (!w.arrayCreate(kTagClasses, static_cast<int>(classes->classes.size())))
        return;
    for (const ts::FeaClass& c : classes->classes) {
        const QString name = QString::fromStdString(c.name());
        const int nameIx = storage ? storage->getNameIx(name) : -1;
        // In the index layout the record holds only the index, so a class whose name is not in the
        // table could not be named again.
        if (!text && nameIx == -1)
            continue;
        // JSON elements carry tag 0, and readClasses_2016_2 hands them straight to
        // readClassContent; the others need kTagClass, which readClass_2016_2 insists on.
        w.dictCreate(json ? 0 : kTagClass);
        if (text) {
            if (!name.isEmpty())
                w.appendValueNoDefault(kTagName, name.toUtf8());
        } else {
            w.appendValue(kTagNameIx, nameIx, -1);
        }
        w.appendValue(json ? kTagColorFlag : kTagMark, static_cast<int>(c.mark), 0);
        if (w.arrayCreate(json ? kTagNames : kTagClassGlyphs, static_cast<int>(c.glyphList.size()))) {
            for (unsigned id : c.glyphList) {
                // The list holds ids of the running program's name table; they go through the
                // name, since the block stores only text or indexes of its own table.
                const QString glyph = QString::fromStdString(otl::_names.name(id));
                if (text)
                    w.appendString(glyph);
                else
                    w.appendInt(storage ? storage->getNameIx(glyph) : -1);
            }
            w.arrayClose();
        }
        w.dictClose();
    }
    w.arrayClose();
}

// Reads up to the end of an array it neither opens nor closes; that is left to the caller. With no
// font the records are still read through, but no class is made.
bool PackageImpl::readClasses_2016_2(BlockReader& r)
{
    ts::Font* font = package ? package->font : nullptr;
    const bool json = jsonReader(r);
    while (!r.hasErrorMsg() && !r.dictAtEnd()) {
        const bool ok = json ? readClassContent(r, font) : readClass_2016_2(r, font);
        if (!ok)
            return false;
    }
    return !cutShort(r);
}

// Takes tagged records for as long as tags follow, so one call can read several classes. A foreign
// tag ends the read with false, where readClasses_2016_1 would skip it.
bool PackageImpl::readClass_2016_2(BlockReader& r, ts::Font* font)
{
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        if (tag != kTagClass) {
            qWarning() << "Undefined Class tag:" << tag;
            return false;
        }
        if (!readClassContent(r, font))
            return false;
    }
    return !cutShort(r);
}

// Gathers name, mark and glyph ids in locals and adds the class only after the dictionary has
// closed. The tags may therefore come in any order.
bool PackageImpl::readClassContent(BlockReader& r, ts::Font* font)
{
    if (!r.dictOpen()) {
        cutShort(r);
        // False even without a reader error, so the loop in readClasses_2016_2 ends instead of
        // staying on an element that is no dictionary.
        return false;
    }
    const bool text = textNamesForReading(r);
    QString name;
    int nameIx = -1;
    bool nameIndexOutside = false;
    int mark = 0;
    std::list<unsigned> ids;
    int missingGlyphNames = 0;
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        switch (tag) {
        case kTagMark:
        case kTagColorFlag: r.readValue(mark); break;
        case kTagName: r.readValueUTF8(name); break;
        case kTagNameIx:
            r.readValue(nameIx);
            name = tableName(r, nameIx);
            // Remembered only to choose the message below: if index 40 has no entry, name stays
            // empty and the message quotes 40.
            nameIndexOutside = name.isEmpty();
            break;
        case kTagClassGlyphs:
        case kTagNames:
            if (!r.arrayOpen())
                break;
            while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                QString glyph;
                if (text) {
                    r.readValueUTF8(glyph);
                } else {
                    int ix = -1;
                    r.readValue(ix);
                    glyph = tableName(r, ix);
                    if (glyph.isEmpty())
                        ++missingGlyphNames;
                }
                ids.push_back(idOf(glyph));
            }
            r.arrayClose();
            break;
        // A class nested in another is added before the one around it, whose own addGroup waits
        // for the end of its loop.
        case kTagClass:
            if (!readClassContent(r, font))
                return false;
            break;
        default: qWarning() << "Undefined Class Glyphs tag:" << tag; return false;
        }
    }
    // Comes before addGroup, so a half-read class never reaches the font.
    if (cutShort(r))
        return false;
    r.dictClose();
    if (!name.isEmpty()) {
        if (otl::LayoutFea* layout = font ? font->getLayoutFea() : nullptr) {
            // The mark is no argument of addGroup, so it is set on the class returned, if there is
            // one.
            if (ts::FeaClass* c = layout->addGroup(name.toStdString(), ids, ts::FeaClassFromFea))
                c->mark = mark;
        }
        if (missingGlyphNames)
            loadMessage(QStringLiteral("Class %1: %2 glyph names not in the file's name table were dropped")
                            .arg(name)
                            .arg(missingGlyphNames));
    } else {
        // A nameless class is counted and reported, yet the answer stays true so that the classes
        // after it are still read.
        ++droppedClasses;
        loadMessage(nameIndexOutside
                        ? QStringLiteral("A class whose name index %1 is not in the file's name table was dropped")
                              .arg(nameIx)
                        : QStringLiteral("A class without a name was dropped"));
    }
    return true;
}

// Reads the older form, where the glyphs sit in a dictionary of their own: a count, then that many
// name indexes. Unknown tags between classes are skipped.
bool PackageImpl::readClasses_2016_1(BlockReader& r)
{
    ts::Font* font = package ? package->font : nullptr;
    otl::LayoutFea* layout = font ? font->getLayoutFea() : nullptr;
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        if (tag != kTagClass) {
            if (!skipBlockValue(r))
                break;
            continue;
        }
        if (!r.dictOpen())
            continue;
        QString name;
        int mark = 0;
        int entry = 0;
        while (!r.hasErrorMsg() && r.readTag(entry)) {
            switch (entry) {
            case kTagMark:
            case kTagColorFlag: r.readValue(mark); break;
            case kTagName: r.readValueUTF8(name); break;
            case kTagNameIx: {
                int ix = -1;
                r.readValue(ix);
                name = tableName(r, ix);
                break;
            }
            case kTagDictClassGlyphs: {
                if (!r.dictOpen())
                    break;
                int count = 0;
                r.readValue(count);
                std::list<unsigned> ids;
                // The count is only an upper limit: with a count of 5 and 3 entries, the loop
                // stops at the end of the dictionary with 3 ids.
                for (int i = 0; i < count && !r.hasErrorMsg() && !r.dictAtEnd(); ++i) {
                    int ix = -1;
                    r.readValue(ix);
                    ids.push_back(idOf(tableName(r, ix)));
                }
                r.dictClose();
                // The class is made here, with what was read so far; an empty name makes none.
                if (layout && !name.isEmpty()) {
                    if (ts::FeaClass* c = layout->addGroup(name.toStdString(), ids, ts::FeaClassFromFea))
                        c->mark = mark;
                } else if (name.isEmpty()) {
                    // Only a missing name counts as a dropped class; a named class in a font
                    // without layout passes silently.
                    ++droppedClasses;
                    loadMessage(QStringLiteral("A class without a name was dropped"));
                }
                break;
            }
            // An unknown tag inside a class leaves by exception, not by a false result, so callers
            // must be ready to catch it.
            default: throw StorageInfo::BlockParserException{7};
            }
        }
        r.dictClose();
    }
    return !cutShort(r);
}
