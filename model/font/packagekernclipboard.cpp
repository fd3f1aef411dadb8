// Kerning pairs and kerning or feature classes as the compact clipboard blocks the kerning and
// classes panels copy and paste. Pair records carry their names as text; a class record carries
// name identifiers of this process's names engine, so the block says which process wrote it and
// a reader refuses a block from any other.
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/opentype/FeaClass.h"
#include "tessaron/opentype/FeaClasses.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/KerningGlyphGroup.h"

#include <QDebug>
#include <QUuid>

#include <list>
#include <memory>

namespace {

constexpr int kTagClipboardData = 500;
constexpr int kTagOrigin = -323; // "uuid"
constexpr int kTagKerningPairs = 1009;
constexpr int kTagClasses = 1026;
constexpr int kTagClass = 119;
constexpr int kTagId = -65;
constexpr int kTagMode = -15;
constexpr int kTagMark = -22;
constexpr int kTagColorFlag = -257;
constexpr int kTagClassGlyphs = 1027;
// Added to the mode of a kerning group, so that a reader can tell it from a feature class, whose
// mode is written as 0. A kerning group of mode 1 is written as 0x11.
constexpr unsigned kKerningGroupBit = 0x10;

// Succeeds only if the block starts with the clipboard tag, and leaves the reader inside that
// dictionary, ready for the first inner tag.
bool openClipboard(BlockReader& r)
{
    int tag = 0;
    return r.readTag(tag) && tag == kTagClipboardData && r.dictOpen();
}

} // namespace

QString PackageImpl::clipboardOrigin()
{
    // Made at the first call and kept until the process ends, so fonts open in the same process
    // can exchange classes while a block from an earlier run no longer matches.
    static const QString origin = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return origin;
}

// Reads one class record and hands the new group to the caller, who owns it. The result is null
// for a wrong tag, a read error, an unknown inner tag, an unknown class identifier or a record
// without a glyph array.
ts::GlyphGroup* PackageImpl::_readGlyphGroup(BlockReader& r)
{
    int tag = 0;
    if (!r.readTag(tag) || tag != kTagClass || !r.dictOpen())
        return nullptr;
    // These starting values equal the defaults that writeClassesArray passes for the same tags.
    unsigned id = 0, mode = 0;
    int mark = 0;
    std::unique_ptr<ts::GlyphGroup> group;
    bool refused = false;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        switch (tag) {
        case kTagId: r.readValue(id); break;
        case kTagMode: r.readValue(mode); break;
        // Both tags end in the same variable, so if a record holds both, the later one counts.
        case kTagMark:
        case kTagColorFlag: r.readValue(mark); break;
        // The group is built at this point from the identifier, mode and mark read so far. A
        // writer must therefore put those three before the glyphs, as writeClassesArray does.
        case kTagClassGlyphs: {
            if (!r.arrayOpen())
                break;
            std::list<unsigned> glyphs;
            while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                unsigned glyph = 0;
                r.readValue(glyph);
                // An identifier the engine never gave out names no glyph of any font here.
                if (!r.hasErrorMsg() && otl::_names.contains(glyph))
                    glyphs.push_back(glyph);
            }
            r.arrayClose();
            // The array has been read to its end and closed before this test, so an unknown class
            // leaves the reader at the next tag of the record.
            if (id == 0 || !otl::_names.contains(id))
                break;
            const std::string name = otl::_names.name(id);
            if (mode & kKerningGroupBit) {
                auto* g = new ts::KerningGlyphGroup(name);
                // Takes the group bit off and keeps the two lowest bits: 0x11 becomes mode 1
                // again.
                g->mode = static_cast<ts::KerningGroupMode>(mode & ~kKerningGroupBit & 3u);
                group.reset(g);
            } else {
                auto* c = new ts::FeaClass(name);
                c->type = ts::FeaClassFromFea;
                group.reset(c);
            }
            group->setMark(mark);
            group->set(glyphs);
            break;
        }
        default:
            qWarning() << "Undefined Class Glyphs tag:" << tag;
            // A break here would leave just the switch, so the flag carries the refusal out to the
            // loop.
            refused = true;
            break;
        }
        if (refused)
            break;
    }
    r.dictClose();
    // A group that was already built is freed by the unique_ptr when the record turns out to be
    // bad later on.
    if (refused || r.hasErrorMsg())
        return nullptr;
    return group.release();
}

void ovPackage::writeKerningPairs(ts::Kerning* kerning, ts::KerningIDPairs* pairs, QByteArray& bytes) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return;
    StorageInfo storage(4);
    BlockWriterYKC w(&bytes, &storage, nullptr);
    w.dictCreate(kTagClipboardData);
    p->writeKerningPairs(w, kerning, pairs, &storage);
    w.dictClose();
}

// Reads into the kerning, the pair list or both, but at least one must be given. A tag other than
// the kerning pairs stops the reading and makes the result false.
bool ovPackage::readKerningPairs(ts::Kerning* kerning, ts::KerningIDPairs* pairs, QByteArray& bytes) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || (!kerning && !pairs))
        return false;
    StorageInfo storage(4);
    BlockReaderYKC r(&bytes, &storage);
    if (!openClipboard(r))
        return false;
    int tag = 0;
    bool ok = true;
    while (ok && !r.hasErrorMsg() && r.readTag(tag)) {
        if (tag == kTagKerningPairs)
            p->readKerningPairs_2016_2(r, kerning, pairs);
        else
            ok = false;
    }
    // Values cached before the read may be out of date. The cache is emptied after a failure too,
    // since some pairs may have been taken in before it.
    if (kerning)
        kerning->clearFlatMap(kerning->flatCache);
    return ok && !r.hasErrorMsg();
}

void ovPackage::writeKerningPairs(BlockWriter& w, const ts::Kerning* kerning, const ts::KerningIDPairs* pairs,
                                  StorageInfo* storage) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return;
    // Bit 2 of the writer's flags, or mode 5 in either the given storage or the writer's own,
    // selects the static pair writer; in the other cases the font object's member writes the
    // pairs.
    if ((w.flags & 2) || (storage && storage->mode == 5) || (w.storage() && w.storage()->mode == 5))
        PackageImpl::writeKerningPairsData(w, kerning, pairs, storage);
    else
        p->writeKerningPairs(w, kerning, pairs, storage);
}

bool ovPackage::readKerningPairsList(BlockReader& r, ts::Kerning* kerning, ts::KerningIDPairs* pairs) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || !kerning)
        return false;
    const bool ok = p->readKerningPairsList(r, kerning, pairs);
    // Cleared before the result is looked at, because a list that fails half way may already have
    // changed the pairs.
    kerning->clearFlatMap(kerning->flatCache);
    return ok && !r.hasErrorMsg();
}

// Looks each identifier up first among the kerning groups of the current master and then among the
// font's feature classes. An identifier found in neither is skipped.
void ovPackage::writeClassesArray(const QList<unsigned int>& ids, QByteArray& bytes) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || ids.isEmpty())
        return;
    const ts::Font* font = p->package ? p->package->font : nullptr;
    const otl::FeaClasses* classes = font ? font->getFeaGlyphGroups() : nullptr;
    // A font object without masters has no kerning to search, and only the feature classes remain.
    const ts::Kerning* kerning = p->masters.isEmpty() ? nullptr : &p->currentMaster().kerning;
    StorageInfo storage(4);
    BlockWriterYKC w(&bytes, &storage, nullptr);
    w.dictCreate(kTagClipboardData);
    // The origin has to come before the classes: readClassesArray refuses a class array as long as
    // it has not seen a matching origin.
    w.appendValueNoDefault(kTagOrigin, PackageImpl::clipboardOrigin());
    w.arrayCreate(kTagClasses, ids.size());
    for (unsigned id : ids) {
        const ts::KerningGlyphGroup* kerningGroup = kerning ? kerning->groups.getGroupConst(id) : nullptr;
        const ts::GlyphGroup* group = kerningGroup;
        if (!group && classes)
            group = classes->getGroupConst(id);
        const unsigned mode = kerningGroup ? static_cast<unsigned>(kerningGroup->mode) + kKerningGroupBit : 0u;
        if (!group)
            continue;
        w.dictCreate(kTagClass);
        w.appendValue(kTagId, id, 0u);
        w.appendValue(kTagMode, mode, 0u);
        w.appendValue(kTagMark, static_cast<int>(group->mark), 0);
        const std::list<unsigned>& glyphs = group->glyphs();
        if (w.arrayCreate(kTagClassGlyphs, static_cast<int>(glyphs.size()))) {
            for (unsigned glyph : glyphs)
                w.appendInt(static_cast<int>(glyph));
            w.arrayClose();
        }
        w.dictClose();
    }
    w.arrayClose();
    w.dictClose();
}

// The groups appended to the list belong to the caller. That also holds when the result is false,
// because an error may come after some classes have been read.
bool ovPackage::readClassesArray(QList<ts::GlyphGroup*>& groups, QByteArray& bytes) const
{
    if (!packageImplOf(*this))
        return false;
    StorageInfo storage(4);
    BlockReaderYKC r(&bytes, &storage);
    if (!openClipboard(r))
        return false;
    // Stays false until a matching origin is read, so a block without any origin is refused as
    // well.
    bool ours = false;
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        if (tag == kTagOrigin) {
            QString origin;
            r.readValue(origin);
            ours = origin == PackageImpl::clipboardOrigin();
            continue;
        }
        // Another process's identifiers would name other glyphs here, or none.
        if (tag != kTagClasses || !ours || !r.arrayOpen())
            return false;
        while (!r.hasErrorMsg() && !r.dictAtEnd())
            if (ts::GlyphGroup* g = PackageImpl::_readGlyphGroup(r))
                groups.append(g);
        r.arrayClose();
    }
    return !r.hasErrorMsg();
}
