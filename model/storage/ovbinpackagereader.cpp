/*
 * Reads a project file into a font object, in a binary form or a JSON form according to the
 * storage context's mode. Control runs from go, which opens the file, through readFrom, which
 * picks the layout by version, to go_2016, which sets up a block reader and lets
 * _read_package_data walk the top-level entries. Metainfo and font-info blocks end as
 * property-list text for the font's style, and those met before the font wait in a list until the
 * font object supplies that style. Window and canvas records go to the storage context, which also
 * tracks the objects read so that a failed or repeated pass can be undone. Failure travels up as
 * false with the first error text kept.
 */
#include "model/storage/ovbinpackagereader.h"

#include "model/object/ovmodel.h"
#include "model/package/packageimpl.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderqjson.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/datablock.h"
#include "model/storage/blockvalueskip.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <QBuffer>
#include <QDataStream>
#include <QDomDocument>
#include <QFile>
#include <QFileDevice>
#include <QLoggingCategory>
#include <QVariant>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcPackageReader, "orvanta.storage.package")

constexpr int kTagVersion = -999;
constexpr int kTagMetaInfo = 7;
constexpr int kTagFontInfo = 8;
constexpr int kTagFont = 10;
constexpr int kTagWorkspace = 519;
constexpr int kTagOld520 = 520;
// This number has two forms: at the top level its block carries the second layout text, while
// inside the workspace it is an array of canvases, each under its own canvas tag.
constexpr int kTagCanvasList = 1520;
constexpr int kTagCanvases = 1521;
constexpr int kTagCanvas = 521;
// Marks layout text in the workspace blocks, and also the single text entry of the metainfo and
// font-info blocks of format version 7.
constexpr int kTagLayout = -99;
constexpr int kTagBlocks = 57;
constexpr int kTextBlockType = 64;

// Gives null for a dead handle or an object of another type, so the static_cast is reached only
// when the type matches; callers must test the result.
BINPackageReaderImpl* implOf(const ovObject& o)
{
    return o.isLive() && o.type() == BINPackageReaderImpl::kType ? static_cast<BINPackageReaderImpl*>(o.impl())
                                                                  : nullptr;
}

// Creates the record on first use and leaves it with the info. ReadStart::restore deletes and
// replaces that record, so a reference from here must not be kept across a restore.
StorageInfo::WorkspaceInfo& workspaceOf(StorageInfo* info)
{
    if (!info->workspace)
        info->workspace = new StorageInfo::WorkspaceInfo;
    return *info->workspace;
}

// The rest of a file, from its position to its end, in one buffer of that size. A large local file
// is read in parts on a few threads at once: most of the time of one read went on taking the
// buffer's fresh pages from the kernel one by one, which several threads do side by side. The
// bytes are read, not mapped, so that the file may change or go while the project stays open.
QByteArray readRest(QIODevice& device)
{
    // 8 MiB; with less than this left to read, one plain readAll does the work and no threads are
    // started.
    constexpr qint64 kPartsFrom = 8 << 20;
    constexpr int kParts = 4;
    auto* file = qobject_cast<QFileDevice*>(&device);
    const qint64 at = device.pos();
    // A sequential device has no usable size; 0 makes the remainder zero or less, which sends it
    // to readAll below.
    const qint64 size = device.isSequential() ? 0 : device.size();
    const int fd = file ? file->handle() : -1;
    // The upper bound keeps the remainder within int, because the buffer size below is cast to
    // int.
    if (fd < 0 || size - at < kPartsFrom || size - at > qint64(std::numeric_limits<int>::max() - 64))
        return device.readAll();
    QByteArray bytes(int(size - at), Qt::Uninitialized);
    char* out = bytes.data();
    // Example: 10,000,000 bytes divide into 2,500,000 each, rounded up to 2,502,656 (611 pages of
    // 4096). Three parts have that size and the last runs from 7,507,968 to the end, 2,492,032
    // bytes.
    const qint64 total = bytes.size();
    // Parts of whole pages, so that no two threads take the same page.
    const qint64 part = ((total / kParts) + 4095) & ~qint64(4095);
    // Shared by the reading threads: any part that comes up short clears it, and the whole buffer
    // is then given up, since its bytes start out uninitialized.
    std::atomic<bool> whole{true};
    const auto readPart = [&](qint64 from, qint64 to) {
        while (from < to) {
            // pread takes its own offset and leaves the descriptor's position alone, so the
            // threads can share one descriptor. It may return fewer bytes than asked, hence the
            // loop.
            const ssize_t n = ::pread(fd, out + from, size_t(to - from), off_t(at + from));
            if (n < 0 && errno == EINTR)
                continue;
            // Zero means the file ended before the size measured earlier; a negative result here
            // is a real read error, as interrupted calls were retried above.
            if (n <= 0) {
                whole = false;
                return;
            }
            from += n;
        }
    };
    std::vector<std::thread> threads;
    try {
        // Starts at part 1 because the calling thread reads part 0 itself. Threads are added in
        // order, so if starting one throws, those already in the vector cover parts 1 up to its
        // size without gaps.
        for (int i = 1; i < kParts && i * part < total; ++i)
            threads.emplace_back(readPart, i * part, std::min(total, (i + 1) * part));
    } catch (const std::system_error&) {
        // Fewer threads: the parts without one are read below.
    }
    const qint64 threaded = qint64(threads.size());
    readPart(0, std::min(total, part));
    // The threads write into the buffer and use local variables by reference, so they must end
    // before the flag is judged or the function returns.
    for (std::thread& t : threads)
        t.join();
    // Covers the parts that got no thread. If only one of three could start, parts 0 and 1 are
    // done and this reads from 2 * part to the end in one go.
    if (whole && (threaded + 1) * part < total)
        readPart((threaded + 1) * part, total);
    // A file cut short meanwhile reads as the device reads it.
    if (!whole || !device.seek(size)) {
        // Back to where the caller's device stood, so that readAll returns the same stretch. On
        // the good path the seek to the end leaves the position where readAll would have left it.
        device.seek(at);
        return device.readAll();
    }
    return bytes;
}

// What a read changes in its storage, taken before it so that a read begun again starts alike.
class ReadStart {
public:
    // Indices and workspace hang on raw pointers that a read may change in place, so they are
    // copied in full. For the read objects only the count is kept, as a read adds to the end of
    // that list.
    explicit ReadStart(const StorageInfo* info)
        : m_objects(info->readObjects.size()), m_readFlags(info->readFlags),
          m_indices(info->indices ? new StorageInfo::Indices(*info->indices) : nullptr),
          m_workspace(info->workspace ? new StorageInfo::WorkspaceInfo(*info->workspace) : nullptr),
          m_named(info->namedObjects), m_packages(info->packagesByName), m_idMap(info->idMap)
    {
    }
    // Only cuts the object list to its old length; go_2016 calls releaseReadFrom beforehand to let
    // go of the objects themselves. The saved values are copied out again, not moved, so this
    // object stays unchanged.
    void restore(StorageInfo* info) const
    {
        info->readObjects.resize(m_objects);
        info->readFlags = m_readFlags;
        delete info->indices;
        info->indices = m_indices ? new StorageInfo::Indices(*m_indices) : nullptr;
        delete info->workspace;
        info->workspace = m_workspace ? new StorageInfo::WorkspaceInfo(*m_workspace) : nullptr;
        info->namedObjects = m_named;
        info->packagesByName = m_packages;
        info->idMap = m_idMap;
        // The on-demand fields were not saved; they go back to their idle values.
        info->storedContext.reset();
        info->steppedOverFrom = -1;
        info->glyphOnDemand = false;
        info->onDemandGlyph = -1;
    }

private:
    int m_objects;
    int m_readFlags;
    std::unique_ptr<StorageInfo::Indices> m_indices;
    std::unique_ptr<StorageInfo::WorkspaceInfo> m_workspace;
    QHash<QString, ovObject> m_named;
    QHash<QString, ovObject> m_packages;
    QHash<QString, ovObject> m_idMap;
};

} // namespace

ovBINPackageReader::ovBINPackageReader(const QString& fileName) : ovObject(new BINPackageReaderImpl(fileName)) {}

bool ovBINPackageReader::go(ovObject& package, StorageInfo* info) const
{
    BINPackageReaderImpl* d = implOf(*this);
    return d && d->go(package, info);
}

QString ovBINPackageReader::errorString() const
{
    BINPackageReaderImpl* d = implOf(*this);
    return d ? d->error : QString();
}

BINPackageReaderImpl::BINPackageReaderImpl(const QString& name) : fileName(name) {}

// Keeps only the first text, so a precise message from an inner step survives the general "could
// not be read" that go_2016 adds afterwards. It returns false in every case, so callers can return
// its result directly.
bool BINPackageReaderImpl::fail(const QString& text)
{
    if (error.isEmpty())
        error = text;
    return false;
}

bool BINPackageReaderImpl::go(ovObject& package, StorageInfo* info)
{
    if (!info)
        return fail(QStringLiteral("no storage context"));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1 cannot be opened: %2").arg(fileName, file.errorString()));
    return readFrom(file, package, info);
}

// Expects the device at the start of the file. Mode 5 is the JSON form and mode 2 the binary one;
// only the binary form has a version number in front, which is consumed here before the layout's
// reader takes over.
bool BINPackageReaderImpl::readFrom(QIODevice& file, ovObject& package, StorageInfo* info)
{
    if (!info)
        return fail(QStringLiteral("no storage context"));
    if (info->mode == 5) {
        // The JSON form has no version header; 8 passes the check in go_2016 and selects the
        // readers of typed metainfo and font-info blocks.
        info->formatVersion = 8;
        return go_2016(package, info, file);
    }
    if (info->mode == 2) {
        const QByteArray head = file.read(4);
        if (head.size() < 4)
            return fail(QStringLiteral("%1: no format version (the file ends after %2 bytes)").arg(fileName).arg(head.size()));
        // The version is stored high byte first: 00 00 00 08 gives 8. Going through quint8 keeps a
        // byte above 127 from spreading its sign into the higher bits.
        const qint32 version = qint32((quint32(quint8(head[0])) << 24) | (quint32(quint8(head[1])) << 16) |
                                      (quint32(quint8(head[2])) << 8) | quint32(quint8(head[3])));
        info->formatVersion = version;
        if (version <= 6)
            return go_2015(package, info, file);
        // Contours of the current layout keep their stored bytes until first use, and so do the
        // shapes of the font's glyphs.
        if (!info->contoursAtOnce) {
            info->newerLayout = true;
            info->shapesOnDemand = !info->glyphsAtOnce;
        }
    }
    return go_2016(package, info, file);
}

// Reads through a second handle and assigns the caller's only on success. Comparing the two tells
// whether a font was made by this read and may be released, or is the one the caller passed in.
bool BINPackageReaderImpl::go_2016(ovObject& package, StorageInfo* info, QIODevice& device)
{
    if (info->formatVersion <= 6) {
        qCWarning(lcPackageReader) << "Incorrect BinaryFormatVersion_X:" << info->formatVersion;
        return fail(QStringLiteral("Incorrect BinaryFormatVersion_X: %1").arg(info->formatVersion));
    }
    ovPackage read(package);
    // Objects from this index on belong to this read; a failure or a second pass releases exactly
    // these.
    const int firstRead = info->readObjects.size();
    bool ok = true;
    // Any exception of the object readers means a broken file; what was made of it goes.
    try {
        if (info->mode == 2) {
            // The device stands at its end after this, so a second pass has to work from the same
            // buffer. The block reader is given a pointer to it, so it must outlive the reader.
            QByteArray bytes = readRest(device);
            // A project file holds about one object per 64 bytes: room for them at once instead
            // of copying the list of read objects again at each growth. Space reserved and never
            // reached costs address room only.
            info->readObjects.reserve(info->readObjects.size() + bytes.size() / 48);
            const ReadStart start(info);
            // The stored parts keep their own share of the bytes; the storage lets go of them
            // however the read ends.
            struct LetBytesGo {
                StorageInfo* info;
                ~LetBytesGo()
                {
                    info->fileBytes = QByteArray();
                    info->storedContext.reset();
                    info->steppedOverFrom = -1;
                    info->glyphOnDemand = false;
                    info->onDemandGlyph = -1;
                }
            } letGo{info};
            info->fileBytes = bytes;
            // Only a reference past skipped shapes is handled here. A BlockParserException passes
            // through to the outer catch, with the byte cleanup run on its way out.
            try {
                BlockReaderYKC r(&bytes, info);
                ok = _read_package_data(r, read, info);
            } catch (const StorageInfo::SteppedOverReference&) {
                // A reference into or past shapes stepped over: their objects took no places in
                // the numbering, so the file is read again with everything read at once.
                qCDebug(lcPackageReader) << fileName << "refers past stored shapes; read again at once";
                if (read.isLive() && !(ovObject(read) == package))
                    read.release();
                // Must come before restore, which shortens the list these objects are found in.
                info->releaseReadFrom(firstRead);
                start.restore(info);
                read = ovPackage(package);
                // These pointers lead into the font just released. A null style also makes
                // applyText hold blocks again until the second pass reaches the font, and clearing
                // the held texts keeps them from being applied twice.
                font = nullptr;
                style = nullptr;
                lastPlist.clear();
                m_heldTexts.clear();
                // With this off, the second pass reads shapes at once, so the skipped references
                // that caused the restart do not arise from them again.
                info->shapesOnDemand = false;
                BlockReaderYKC r(&bytes, info);
                ok = _read_package_data(r, read, info);
            }
        } else if (info->mode == 5) {
            const QByteArray text = device.readAll();
            BlockReaderQJSON document(text, info);
            if (document.hasErrorMsg()) {
                // Not JSON for the document reader: the token reader may still read its start.
                QByteArray copy = text;
                // This form of QDataStream takes a pointer to a non-const array, hence the copy,
                // which shares its data with the original until one of them changes. It has to
                // live as long as the token reader.
                QDataStream in(&copy, QIODevice::ReadOnly);
                BlockReaderJSON tokens(&in, info);
                if (!tokens.dictOpen()) {
                    const QString message =
                        QStringLiteral("YKJ parse error: %1\n").arg(document.errorMessages().join(QLatin1Char('\n')));
                    // The model is told only if one already exists, so reading without a running
                    // model does not create it.
                    if (ovModel::exists())
                        ovModel::instance()->signalError(message);
                    return fail(message.trimmed());
                }
                ok = _read_package_data(tokens, read, info);
            } else if (document.dictOpen()) {
                ok = _read_package_data(document, read, info);
            }
        }
    } catch (const StorageInfo::BlockParserException& e) {
        ok = fail(QStringLiteral("%1: broken object block (code %2)").arg(fileName).arg(e.code));
    }
    if (!ok) {
        // A font read in part is closed, never handed back as open.
        if (read.isLive() && !(ovObject(read) == package))
            read.release();
        info->releaseReadFrom(firstRead);
        return fail(QStringLiteral("%1: the file could not be read").arg(fileName));
    }
    PackageImpl* impl = packageImplOf(read);
    if (!impl)
        return fail(QStringLiteral("%1: no font in the file").arg(fileName));
    // A package object without font data inside is returned as it is; finish would have nothing to
    // complete.
    if (!impl->package) {
        package = read;
        return true;
    }
    finish(read);
    package = read;
    return true;
}

// Walks the top-level entries until no tag is left. Reaching the end counts as success even
// without a font; go_2016 then looks at the package itself. An unknown tag is an error before the
// font, but after it quietly ends the read with success.
bool BINPackageReaderImpl::_read_package_data(BlockReader& r, ovPackage& package, StorageInfo* info)
{
    bool fontRead = false;
    int tag = 0;
    while (r.readTag(tag)) {
        switch (tag) {
        // Read only to move past it; the format version already in the context decides the layout.
        case kTagVersion: {
            int v = 0;
            r.readValue(v);
            break;
        }
        case kTagMetaInfo:
        case kTagFontInfo: {
            if (!r.dictOpen())
                break;
            const bool meta = tag == kTagMetaInfo;
            // Version 7 stores each block as one ready property-list text, read by the _1 methods.
            // Later versions, and JSON with its assumed 8, store typed entries that the _2 methods
            // turn into such text.
            const bool ok = info->formatVersion > 7 ? (meta ? readMetainfo_2016_2(r) : readFontinfo_2016_2(r))
                                                    : (meta ? readMetainfo_2016_1(r) : readFontinfo_2016_1(r));
            if (!ok)
                return fail(QStringLiteral("%1: the %2 block cannot be read").arg(fileName, meta ? "metainfo" : "font info"));
            r.dictClose();
            break;
        }
        case kTagFont: {
            // Bit 1 records that a font entry was met and is set before its object is read; bit 2
            // does the same job for the workspace once that block has been opened and walked.
            info->readFlags |= 1;
            ovObject object = r.readObject();
            if (!object.isLive() || object.type() != PackageImpl::kType) {
                if (object.isLive())
                    object.release();
                return fail(QStringLiteral("%1: the font object cannot be read").arg(fileName));
            }
            // The font the caller held gives way to the one read.
            if (package.isLive() && !(ovObject(package) == object))
                package.release();
            package = ovPackage(object);
            // From here on reader errors no longer fail the read, so the messages gathered so far
            // are left on the font for others to show.
            if (r.hasErrorMsg())
                package.setProperty("__attr_error_messages", QVariant(r.errorMessages()));
            if (PackageImpl* impl = packageImplOf(package)) {
                if (impl->package && impl->package->font) {
                    font = impl->package->font;
                    style = impl->package->style;
                    // The source kind differs by form, 21 for JSON and 20 for binary. The style
                    // gets a full copy of the font's source record, path included.
                    font->source.kind = info->mode == 5 ? 21 : 20;
                    font->source.path = fileName.toUtf8().toStdString();
                    if (style)
                        style->source = font->source;
                }
            }
            fontRead = true;
            // The style is now known, so blocks that came before the font can be applied. If the
            // font has no style, they stay held.
            if (style && !applyHeldTexts())
                return false;
            break;
        }
        case kTagWorkspace:
            if (!_read_workspace(r, info))
                return false;
            break;
        // Opened and closed without reading the contents. Canvases are taken only from inside the
        // workspace block.
        case kTagOld520:
        case kTagCanvases:
            if (!r.dictOpen())
                return fail(QStringLiteral("%1: entry %2 cannot be opened").arg(fileName).arg(tag));
            r.dictClose();
            break;
        case kTagCanvasList: {
            if (!r.dictOpen())
                break;
            StorageInfo::WorkspaceInfo& ws = workspaceOf(info);
            int inner = 0;
            while (!r.dictAtEnd() && r.readTag(inner)) {
                if (inner == kTagLayout)
                    r.readValueUTF8(ws.layout2);
                else if (!skipBlockValue(r))
                    break;
            }
            r.dictClose();
            break;
        }
        default:
            if (fontRead)
                return true;
            qCWarning(lcPackageReader) << "Unexpected tag go_2016:" << tag << DataBlock::tagToStr(tag);
            return fail(QStringLiteral("%1: unexpected entry %2 (%3) before the font")
                            .arg(fileName)
                            .arg(tag)
                            .arg(DataBlock::tagToStr(tag)));
        }
        // Before the font, any reader error ends the read with its messages. After it, a damaged
        // later entry does not cost the caller the font.
        if (r.hasErrorMsg() && !fontRead)
            return fail(QStringLiteral("%1: %2").arg(fileName, r.errorMessages().join(QStringLiteral("; "))));
    }
    return true;
}

// Every path returns true, so a workspace read only in part does not by itself fail the file;
// whatever was gathered stays in the record.
bool BINPackageReaderImpl::_read_workspace(BlockReader& r, StorageInfo* info)
{
    if (!r.dictOpen())
        return true;
    StorageInfo::WorkspaceInfo& ws = workspaceOf(info);
    int tag = 0;
    while (!r.dictAtEnd() && r.readTag(tag)) {
        switch (tag) {
        case kTagLayout:
            r.readValueUTF8(ws.layout);
            break;
        case kTagBlocks:
            // Text blocks belong to the sketch canvas, which lives above the model: read, then
            // dropped until a canvas takes them.
            if (r.arrayOpen()) {
                while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                    ovObject block = r.readObject(kTextBlockType);
                    // A block that cannot be read ends the array early; the array is still closed
                    // and the walk goes on with the next entry.
                    if (!block.isLive())
                        break;
                }
                r.arrayClose();
            }
            break;
        case kTagCanvasList:
            if (r.arrayOpen()) {
                int inner = 0;
                while (!r.dictAtEnd() && r.readTag(inner)) {
                    // Here each canvas follows its own tag and other entries are skipped, while
                    // the form below holds canvases directly, one dict after another. Both add to
                    // the same list.
                    if (inner == kTagCanvas && r.dictOpen()) {
                        StorageInfo::CanvasInfo canvas;
                        // A canvas that fails is not added, and those after it in this array are
                        // not read; the ones already added remain.
                        if (!_read_canvas(r, canvas))
                            break;
                        ws.canvases.append(canvas);
                        r.dictClose();
                    } else if (!skipBlockValue(r)) {
                        break;
                    }
                }
                r.arrayClose();
            }
            break;
        case kTagCanvases:
            if (r.arrayOpen()) {
                while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                    if (!r.dictOpen())
                        break;
                    StorageInfo::CanvasInfo canvas;
                    if (!_read_canvas(r, canvas))
                        break;
                    ws.canvases.append(canvas);
                    r.dictClose();
                }
                r.arrayClose();
            }
            break;
        default:
            // If a value cannot be skipped, the start of the next tag is unknown, so the walk
            // stops. The workspace still counts as met.
            if (!skipBlockValue(r)) {
                r.dictClose();
                info->readFlags |= 2;
                return true;
            }
            break;
        }
    }
    r.dictClose();
    info->readFlags |= 2;
    return true;
}

// Expects the canvas dict to be open and leaves closing it to the caller. Returns false on a
// reader error or an entry that does not belong to this form. A value that cannot be skipped ends
// the walk with true, keeping the fields read so far.
bool BINPackageReaderImpl::_read_canvas(BlockReader& r, StorageInfo::CanvasInfo& canvas)
{
    // Without a storage context the block is treated as binary.
    const bool json = r.storage() && r.storage()->mode == 5;
    int tag = 0;
    while (!r.dictAtEnd() && r.readTag(tag)) {
        switch (tag) {
        case -2: {
            int type = 0;
            r.readValue(type);
            break;
        }
        case 17:
            if (r.dictOpen()) {
                r.readTransform(canvas.viewTransform);
                r.dictClose();
            }
            break;
        case 31:
            if (r.dictOpen())
                r.dictClose();
            break;
        case 33:
        case 90:
            // Read to get past the object; the result is not stored in the canvas.
            r.readObject();
            break;
        case 160: {
            if (!r.dictOpen())
                break;
            int inner = 0;
            while (!r.dictAtEnd() && r.readTag(inner)) {
                if (inner == -323) {
                    r.readValueUTF8(canvas.viewPortId);
                } else if (inner == -293) {
                    r.readValueUTF8(canvas.viewPrefs);
                } else if (inner == -292) {
                    r.readValue(canvas.isDraftmere);
                } else if (inner == 523) {
                    // The view option set's JSON form; a binary file never holds one.
                    if (!json)
                        return false;
                    if (r.dictOpen())
                        r.dictClose();
                } else if (!skipBlockValue(r)) {
                    break;
                }
            }
            r.dictClose();
            break;
        }
        case -294:
            r.readValue(canvas.tool);
            break;
        case -101:
            r.readValueUTF8(canvas.fontName);
            break;
        case -21:
            r.readValueUTF8(canvas.text);
            break;
        default:
            if (!skipBlockValue(r))
                return true;
            break;
        }
        if (r.hasErrorMsg())
            return false;
    }
    return true;
}

// The block must start with the text entry, which already is a property list and goes to applyText
// unchanged. The font-info method below works alike, apart from the flag that routes the text.
bool BINPackageReaderImpl::readMetainfo_2016_1(BlockReader& r)
{
    int tag = 0;
    if (!r.readTag(tag) || tag != kTagLayout)
        return false;
    r.readValueUTF8(lastPlist);
    return !r.hasErrorMsg() && applyText(true, lastPlist);
}

bool BINPackageReaderImpl::readFontinfo_2016_1(BlockReader& r)
{
    int tag = 0;
    if (!r.readTag(tag) || tag != kTagLayout)
        return false;
    r.readValueUTF8(lastPlist);
    return !r.hasErrorMsg() && applyText(false, lastPlist);
}

namespace {

// The block's variant data as the property-list text the older form stored.
QString plistText(BINPackageReaderImpl& reader, BlockReader& r)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("plist"));
    root.setAttribute(QStringLiteral("Version"), QStringLiteral("1.0"));
    doc.appendChild(root);
    reader._parse_plist_block(r, root, doc);
    return doc.toString(1);
}

} // namespace

bool BINPackageReaderImpl::readMetainfo_2016_2(BlockReader& r)
{
    // The conversion has no result of its own and reports trouble only through the reader, so its
    // error state must be checked before the text is used.
    lastPlist = plistText(*this, r);
    return !r.hasErrorMsg() && applyText(true, lastPlist);
}

bool BINPackageReaderImpl::readFontinfo_2016_2(BlockReader& r)
{
    lastPlist = plistText(*this, r);
    return !r.hasErrorMsg() && applyText(false, lastPlist);
}

// True may mean only that the text was stored for later. A bad text held this way shows up as a
// failure in applyHeldTexts, once the font has been read.
bool BINPackageReaderImpl::applyText(bool meta, const QString& text)
{
    // A block met before the font object waits for it: the texts fill the font's style.
    if (!style) {
        m_heldTexts.append(qMakePair(meta, text));
        return true;
    }
    return meta ? _read_metainfo_plist(text) : _read_fontinfo_plist(text);
}

bool BINPackageReaderImpl::applyHeldTexts()
{
    // Works on a copy and empties the member first, because applyText can append to that same
    // list. The texts are applied in file order.
    const QList<QPair<bool, QString>> held = m_heldTexts;
    m_heldTexts.clear();
    for (const auto& t : held)
        if (!applyText(t.first, t.second))
            return fail(QStringLiteral("%1: the %2 block cannot be read").arg(fileName, t.first ? "metainfo" : "font info"));
    return true;
}

// Turns a run of typed entries into child elements of parent, calling itself for containers. A
// dict holding the key "a" and the integer 5 becomes a dict element with a key element "a"
// followed by an integer element "5"; key and value are paired by order alone.
void BINPackageReaderImpl::_parse_plist_block(BlockReader& r, QDomElement& parent, QDomDocument& doc, int depth)
{
    // Bounds the recursion on deeply nested input. The error is put on the reader because every
    // level's loop tests it, so all of them stop.
    if (depth > BlockReader::kMaxDepth) {
        r.errorMsg(QStringLiteral("property list nested too deep"));
        return;
    }
    int tag = 0;
    while (!r.hasErrorMsg() && !r.dictAtEnd() && r.readTag(tag)) {
        // Values go in as text nodes, so characters such as an ampersand are escaped when the
        // document is written out.
        auto text = [&](const char* name, const QString& value) {
            QDomElement e = doc.createElement(QLatin1String(name));
            e.appendChild(doc.createTextNode(value));
            parent.appendChild(e);
        };
        switch (tag) {
        case 1100:
        case 1101: {
            QDomElement e = doc.createElement(tag == 1100 ? QStringLiteral("dict") : QStringLiteral("array"));
            // Attached before its contents are read, so an empty or unopenable container still
            // leaves an empty element in its place.
            parent.appendChild(e);
            if (r.arrayOpen()) {
                _parse_plist_block(r, e, doc, depth + 1);
                r.arrayClose();
            }
            break;
        }
        case -1101:
        case -1102: {
            QString s;
            r.readValueUTF8(s);
            text(tag == -1101 ? "key" : "string", s);
            break;
        }
        case -1103: {
            int v = 0;
            r.readValue(v);
            text("integer", QString::number(v));
            break;
        }
        case -1104: {
            double v = 0;
            r.readValue(v);
            // Six significant digits: 1234.5678 becomes 1234.57, and 0.0000123 becomes 1.23e-05.
            text("real", QString::number(v, 'g', 6));
            break;
        }
        case -1105: {
            bool v = false;
            r.readValue(v);
            // A property list expresses a boolean by the element's name, with no text inside.
            parent.appendChild(doc.createElement(v ? QStringLiteral("true") : QStringLiteral("false")));
            break;
        }
        case 0:
            // JSON arrays hold each entry as an object of its own.
            if (r.dictOpen()) {
                // Same parent, since the wrapper object is not an element of its own. It still
                // uses a depth level, so a nested JSON container takes two levels where the binary
                // form takes one.
                _parse_plist_block(r, parent, doc, depth + 1);
                r.dictClose();
            } else if (!skipBlockValue(r)) {
                return;
            }
            break;
        default:
            if (!skipBlockValue(r))
                return;
            break;
        }
    }
}

// Runs only after a complete read. The has_masters property is a note for this step and is removed
// on both paths; when it is nonzero, the font info is stored and the name and fixed-pitch steps
// are skipped.
void BINPackageReaderImpl::finish(ovPackage& package)
{
    PackageImpl* impl = packageImplOf(package);
    if (!impl || !impl->package)
        return;
    int hasMasters = 0;
    package.getProperty("has_masters", hasMasters, 0);
    if (hasMasters != 0) {
        package.store_font_info(impl->package);
        package.removeProperty("has_masters");
        return;
    }
    package.removeProperty("has_masters");
    ts::Style* s = impl->package->style;
    ts::Font* f = impl->package->font;
    if (s && s->names.tfn.empty())
        s->names.tfn = "Untitled";
    // A fixed-pitch mark holds only while every advance is the first one's.
    if (s && f && s->flags.monospaced) {
        if (f->glyphs.empty()) {
            s->flags.monospaced = false;
        } else {
            // The comparison is exact: advances 600, 600, 600 keep the mark, while 600, 600, 601
            // clear it. A NaN advance clears it too, also when it is the first one.
            const double first = f->glyphs.front()->advanceWidth;
            for (const ts::Glyph* g : f->glyphs)
                if (std::isnan(g->advanceWidth) || g->advanceWidth != first) {
                    s->flags.monospaced = false;
                    break;
                }
        }
    }
}

bool BINPackageFileReader::go(ovPackage& font, const QString& path, StorageInfo* info, QString* reason)
{
    ovBINPackageReader reader(path);
    // The read works on its own handle, and font is assigned only after success. The reason
    // pointer is optional and is written only on failure.
    ovObject result = font;
    const bool ok = reader.go(result, info);
    if (!ok) {
        if (reason)
            *reason = reader.errorString();
        return false;
    }
    font = ovPackage(result);
    return true;
}
