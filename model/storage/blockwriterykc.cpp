/*
 * Encodes objects as a compact binary stream in which a value usually follows an integer tag, and
 * a dictionary is its tag, its length in bytes and its content. The length comes first but is
 * known only at the end, so the content of an open dictionary gathers in a level of its own, and
 * dictClose hands length and content to the enclosing level or to the output. One encoder, m_bin,
 * does the writing, and target() points it at the innermost open dictionary whenever one is opened
 * or closed. Large contents travel as whole segments that are moved, not copied. Each opening call
 * that succeeds needs its closing call, or the bytes end up in the wrong dictionary.
 */
#include "model/storage/blockwriterykc.h"

#include "model/storage/ovgraphics.h"
#include "model/storage/storageinfo.h"
#include "model/storage/tagtypes.h"
#include "tessaron/support/Strings.h"

#include <QBuffer>

#include <algorithm>
#include <memory>

namespace {

// A string being written becomes a segment at this size, and a dictionary at least this long
// passes its segments on whole.
constexpr size_t kSegment = size_t(1) << 20;
// Starting capacity of a level's string, so that small dictionaries fill it without reallocating.
constexpr size_t kReserve = 16384;

} // namespace

// Turns the bytes gathered so far into a finished segment. The content of a level reads as the
// segments of full in order and then tail, and fullSize is the sum of the segments alone. The
// string object stays where it is, so an encoder pointed at tail can go on writing after a seal.
void BlockWriterYKCLevel::seal()
{
    if (tail.empty())
        return;
    fullSize += tail.size();
    full.push_back(std::move(tail));
    // A moved-from string has no specified content, so a fresh one is assigned before writing goes
    // on.
    tail = std::string();
    tail.reserve(kReserve);
}

// Keeps one level per nesting depth and empties it for reuse, so the level at this depth must no
// longer be in use. Two sibling dictionaries at the top both get level 0, one after the other. The
// levels are held by pointer, so growing m_buffers does not move a string the encoder is pointed
// at.
BlockWriterYKCLevel* BlockWriterYKCHelper::bufferAt(size_t depth)
{
    while (m_buffers.size() <= depth) {
        m_buffers.push_back(std::make_unique<BlockWriterYKCLevel>());
        m_buffers.back()->tail.reserve(kReserve);
    }
    BlockWriterYKCLevel* level = m_buffers[depth].get();
    level->full.clear();
    level->fullSize = 0;
    // Emptied, the string keeps its memory for the next dictionary of its level.
    level->tail.clear();
    return level;
}

BlockWriterYKC::BlockWriterYKC(QDataStream* stream, StorageInfo* storage, ProgressNotifier* progress, bool ownsStream)
    : BlockWriter(storage, progress, 1), m_output(stream), m_ownsOutput(ownsStream), m_bin(stream, false)
{
    if (storage && storage->mode == 2)
        flags |= 4;
}

// The stream made here belongs to the writer, hence the true, and is deleted in the destructor.
// The array stays the caller's.
BlockWriterYKC::BlockWriterYKC(QByteArray* array, StorageInfo* storage, ProgressNotifier* progress)
    : BlockWriterYKC(new QDataStream(array, QIODevice::WriteOnly), storage, progress, true)
{
}

BlockWriterYKC::BlockWriterYKC(std::string* bytes, StorageInfo* storage)
    : BlockWriterYKC(static_cast<QDataStream*>(nullptr), storage, nullptr, false)
{
    // There is no stream in this case, so the sink must be set before anything is written at the
    // top level.
    setSink(bytes);
}

// A sink takes the place of the stream at the top level, and null brings the stream back. While a
// dictionary is open the encoder stays on its level, and the change takes effect when the
// outermost one closes and calls target(0). The string is borrowed and must outlive the writing.
void BlockWriterYKC::setSink(std::string* bytes)
{
    m_sink = bytes;
    if (m_frames.empty())
        target(0);
}

// Adds bytes that are already encoded to the innermost open dictionary, or to the output if none
// is open. No tag or length is added, so the bytes must be complete entries by themselves.
void BlockWriterYKC::appendEncoded(std::string&& bytes)
{
    if (bytes.empty())
        return;
    if (m_frames.empty()) {
        m_bin.writeRaw(bytes.data(), static_cast<int>(bytes.size()));
        return;
    }
    BlockWriterYKCLevel* level = m_frames.back();
    // Only an empty tail allows this shortcut: segments come before tail, so one pushed past a
    // filled tail would overtake older bytes.
    if (level->tail.empty()) {
        // The bytes become a segment as they are: copied into the level, a large font's 40 MB
        // went through memory touched for the first time, a page fault every 4 KB, on the saving
        // thread. The other threads have touched these already.
        level->fullSize += bytes.size();
        level->full.push_back(std::move(bytes));
        return;
    }
    // After bytes written here, the level's string takes what follows up to a whole segment at
    // once instead of doubling, and copying what it holds, on its way there.
    std::string& tail = level->tail;
    // With 100 bytes in a tail of capacity 16384 and 20000 arriving, 20100 does not fit, and
    // 1048576 + 20000 = 1068576 bytes are reserved.
    if (tail.size() + bytes.size() > tail.capacity())
        tail.reserve(std::max(kSegment, tail.size()) + bytes.size());
    m_bin.writeRaw(bytes.data(), static_cast<int>(bytes.size()));
    if (tail.size() >= kSegment)
        level->seal();
}

// Closes nothing: the content of a dictionary still open here never reaches the output.
BlockWriterYKC::~BlockWriterYKC()
{
    if (m_ownsOutput)
        delete m_output;
}

// The precision is read from the storage before each real number, rectangle or point, so a change
// made during writing applies from the next one on. Without a storage it is 4.
void BlockWriterYKC::syncPrecision()
{
    int wanted = m_storage ? static_cast<int>(m_storage->precision) : 4;
    if (wanted != m_bin.precision())
        m_bin.setPrecisionCount(wanted);
}

// Depth counts the open dictionaries: 0 is the output, and depth 2 is the level in m_frames[1].
// Call it after m_frames has changed, since the encoder keeps the old target until then.
void BlockWriterYKC::target(size_t depth)
{
    if (depth == 0 && m_sink)
        m_bin.setBuffer(m_sink);
    else if (depth == 0)
        m_bin.setStream(m_output);
    else
        m_bin.setBuffer(&m_frames[depth - 1]->tail);
}

void BlockWriterYKC::dictCreate(int tag)
{
    // The tag belongs to the enclosing level, so it is written before the encoder moves on. A tag
    // of 0 or less is left out, which gives a dictionary without a tag.
    if (tag > 0)
        m_bin.writeInt(tag);
    // The count before the push is the new level's index: with one dictionary open, level 1 is
    // taken and target(2) then selects it.
    m_frames.push_back(m_pool.bufferAt(m_frames.size()));
    target(m_frames.size());
}

void BlockWriterYKC::dictCreate(const QString& token) { dictCreate(TagTypes::tokenToTag(token)); }

// Writes the length and the content of the innermost dictionary to what encloses it, by one of
// three routes: gathered writes to the stream, a copy for small content or for the output, or a
// move of whole segments into the parent. A close without an open dictionary does nothing.
void BlockWriterYKC::dictClose()
{
    if (m_frames.empty())
        return;
    BlockWriterYKCLevel* content = m_frames.back();
    // The pointer stays good after the pop, because the pool owns the level and reuses it only at
    // the next dictCreate of this depth.
    m_frames.pop_back();
    // Must come before the length is written, or the length would land inside the content it
    // measures.
    target(m_frames.size());
    m_bin.writeInt(static_cast<int>(content->size()));
    BlockWriterYKCLevel* parent = m_frames.empty() ? nullptr : m_frames.back();
    if (!parent && !m_sink && content->full.size() > 1) {
        writeParts(*content);
    } else if (!parent || content->size() < kSegment) {
        // Segments first, then tail, which is the order they were written in. A dictionary of 3000
        // bytes is simply copied into the parent's tail.
        for (const std::string& part : content->full)
            m_bin.writeRaw(part.data(), static_cast<int>(part.size()));
        m_bin.writeRaw(content->tail.data(), static_cast<int>(content->tail.size()));
    } else {
        // The parent's tail holds its earlier entries and the tag and length of this dictionary.
        // Sealed first, they stay in front of the segments that follow.
        parent->seal();
        for (std::string& part : content->full) {
            parent->fullSize += part.size();
            parent->full.push_back(std::move(part));
        }
        // The strings left here have been moved from; they are dropped before the seal so that the
        // loop below passes on just the tail.
        content->full.clear();
        content->fullSize = 0;
        content->seal();
        for (std::string& part : content->full) {
            parent->fullSize += part.size();
            parent->full.push_back(std::move(part));
        }
        content->full.clear();
        content->fullSize = 0;
    }
    // Copies of small dictionaries add up: 1048000 bytes and another 1000 make 1049000, above the
    // 1048576 of kSegment, so the tail is sealed.
    if (parent && parent->tail.size() >= kSegment)
        parent->seal();
}

// Writes a top-level dictionary of several segments to the stream and empties the level as it
// goes. The length must already have been written.
void BlockWriterYKC::writeParts(BlockWriterYKCLevel& content)
{
    // The segments of objects encoded apart are small: gathered into one reused buffer, they
    // reach the device in big writes instead of one write each.
    if (m_staging.capacity() < kSegment)
        m_staging.reserve(kSegment);
    auto put = [&](const std::string& part) {
        // Flushing first keeps the buffer within kSegment: 700000 bytes held and 400000 arriving
        // make 1100000, so the 700000 go out and the 400000 start anew. A part of full segment
        // size also flushes whatever is held, so its direct write below keeps the order.
        if (m_staging.size() + part.size() > kSegment && !m_staging.empty()) {
            m_bin.writeRaw(m_staging.data(), static_cast<int>(m_staging.size()));
            m_staging.clear();
        }
        if (part.size() >= kSegment)
            m_bin.writeRaw(part.data(), static_cast<int>(part.size()));
        else
            m_staging.append(part);
    };
    // Each segment is freed as soon as it is taken, while what the heap keeps beside it is still
    // in the cache: freed all together later, the glyphs of a large font were a cache miss each.
    for (std::string& part : content.full) {
        put(part);
        // Swapping with an empty string releases the memory at once; clear() would keep the
        // capacity.
        std::string().swap(part);
    }
    content.full.clear();
    content.fullSize = 0;
    // The tail holds the newest bytes and so goes last.
    put(content.tail);
    content.tail.clear();
    m_bin.writeRaw(m_staging.data(), static_cast<int>(m_staging.size()));
    m_staging.clear();
}

// An array is a dictionary whose content begins with the number of elements. For a count of 0
// nothing is written and false is returned; the caller must then not call arrayClose, which would
// close the enclosing dictionary instead.
bool BlockWriterYKC::arrayCreate(int tag, int count)
{
    if (count == 0)
        return false;
    dictCreate(tag);
    appendInt(count);
    return true;
}

bool BlockWriterYKC::arrayCreate(const QString& token, int count) { return arrayCreate(TagTypes::tokenToTag(token), count); }

void BlockWriterYKC::arrayClose() { dictClose(); }

// Writes -1 and then the index, and nothing of the object itself.
void BlockWriterYKC::appendHref(int index, const ovObject&)
{
    m_bin.writeInt(-1);
    m_bin.writeInt(index);
}

void BlockWriterYKC::appendBlock(const QByteArray& data) { m_bin << data; }
// Writes the bare number without a tag; arrayCreate uses it for the count.
void BlockWriterYKC::appendInt(int v) { m_bin.writeInt(v); }

void BlockWriterYKC::appendFloat(float v)
{
    syncPrecision();
    m_bin.writeFloat(v);
}

void BlockWriterYKC::appendString(const QString& s) { m_bin << s.toUtf8(); }

void BlockWriterYKC::appendValue(int tag, double value, double def)
{
    // A default of -1.0 means that there is none, so the value is written even if equal. The
    // comparison is relative: 1.0000000000001 counts as 1.0 and is left out, but against 0 only an
    // exact 0 matches.
    if (def != -1.0 && qFuzzyCompare(value, def))
        return;
    appendValueNoDefault(tag, value);
}

void BlockWriterYKC::appendValue(int tag, int value, int def)
{
    // As with real numbers, -1 stands for no default: value -1 with default -1 is written, value 0
    // with default 0 is not.
    if (value == def && def != -1)
        return;
    appendValueNoDefault(tag, value);
}

void BlockWriterYKC::appendValue(int tag, unsigned int value, unsigned int def)
{
    // The largest value plays the part of -1 here, and likewise in the 64-bit form below.
    if (value == def && def != 0xFFFFFFFFu)
        return;
    appendValueNoDefault(tag, value);
}

void BlockWriterYKC::appendValue(int tag, unsigned long long value, unsigned long long def)
{
    if (value == def && def != ~0ULL)
        return;
    appendValueNoDefault(tag, value);
}

void BlockWriterYKC::appendValue(int tag, char value, char def)
{
    // Characters have no value that means "no default"; an equal one is always left out.
    if (value == def)
        return;
    m_bin.writeInt(tag);
    m_bin << value;
}

void BlockWriterYKC::appendValue(int tag, unsigned char value, unsigned char def)
{
    if (value == def)
        return;
    m_bin.writeInt(tag);
    m_bin << value;
}

void BlockWriterYKC::appendValue(int tag, const QRectF& value, const QRectF& def)
{
    // Qt compares the coordinates of rectangles and points with a tolerance, so a tiny difference
    // from the default is dropped.
    if (value == def)
        return;
    m_bin.writeInt(tag);
    syncPrecision();
    m_bin << value;
}

void BlockWriterYKC::appendValue(int tag, const QPointF& value, const QPointF& def)
{
    if (value == def)
        return;
    appendValueNoDefault(tag, value);
}

void BlockWriterYKC::appendValue(int tag, const QColor& value, const QColor& def)
{
    // Qt also compares the colour model, so a colour given as HSV differs from the same colour
    // given as RGB and is written.
    if (value == def)
        return;
    appendValueNoDefault(tag, value);
}

void BlockWriterYKC::appendValueNoDefault(int tag, const QByteArray& v)
{
    m_bin.writeInt(tag);
    m_bin << v;
}

void BlockWriterYKC::appendValueNoDefault(int tag, const QString& v)
{
    m_bin.writeInt(tag);
    m_bin << v;
}

void BlockWriterYKC::appendValueNoDefault(int tag, const QColor& v)
{
    m_bin.writeInt(tag);
    // Packs the colour into 32 bits with alpha on top: opaque red becomes 0xFFFF0000.
    m_bin << static_cast<unsigned int>(v.rgba());
}

void BlockWriterYKC::appendValueNoDefault(int tag, const QPointF& v)
{
    m_bin.writeInt(tag);
    syncPrecision();
    m_bin << v;
}

void BlockWriterYKC::appendValueNoDefault(int tag, bool v)
{
    m_bin.writeInt(tag);
    m_bin.writeInt(v ? 1 : 0);
}

void BlockWriterYKC::appendValueNoDefault(int tag, double v)
{
    m_bin.writeInt(tag);
    syncPrecision();
    m_bin.writeFloat(v);
}

void BlockWriterYKC::appendValueNoDefault(int tag, int v)
{
    m_bin.writeInt(tag);
    m_bin.writeInt(v);
}

void BlockWriterYKC::appendValueNoDefault(int tag, unsigned int v)
{
    m_bin.writeInt(tag);
    m_bin << v;
}

void BlockWriterYKC::appendValueNoDefault(int tag, unsigned long long v)
{
    m_bin.writeInt(tag);
    // The low half goes first: 0x100000002 is written as 2 and then 1.
    m_bin << static_cast<unsigned int>(v & 0xFFFFFFFFu);
    m_bin << static_cast<unsigned int>(v >> 32);
}

void BlockWriterYKC::appendRawData(int tag, const char* data, int length)
{
    // Empty data leaves no trace, not even the tag.
    if (length <= 0)
        return;
    m_bin.writeInt(tag);
    m_bin.writeInt(length);
    m_bin.writeRaw(data, length);
}

void BlockWriterYKC::appendPen(int tag, const QPen& pen, bool force)
{
    // No pen is the default and is left out; force writes it all the same.
    if (pen.style() == Qt::NoPen && !force)
        return;
    dictCreate(tag);
    appendPenEntries(pen, force);
    dictClose();
}

void BlockWriterYKC::appendBrush(int tag, const QBrush& brush, bool force)
{
    // A plain solid black brush is the default and is left out unless forced.
    if (brush == QBrush(Qt::black) && !force)
        return;
    dictCreate(tag);
    int style = static_cast<int>(brush.style());
    // Style 1 is Qt's solid pattern, so a solid brush carries just its colour.
    appendValue(-11, style, 1);
    QColor color(Qt::black);
    if (style == Qt::LinearGradientPattern || style == Qt::RadialGradientPattern || style == Qt::ConicalGradientPattern) {
        // A gradient is written in full under 1035, and its colour at position 0.5 goes into the
        // plain colour entry that follows for every style. For a texture that entry stays black.
        color = gradient2color(brush.gradient(), 0.5);
        writeVariantDict(1035, gradient2variant(brush.gradient()));
    } else if (style != Qt::TexturePattern) {
        color = brush.color();
    }
    appendValueNoDefault(-9, color);
    dictClose();
}

void BlockWriterYKC::appendImage(int tag, const QImage& image)
{
    dictCreate(tag);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << image;
    }
    // The bytes are Qt's own serialised form of the image, added raw because the length of the
    // dictionary already bounds them.
    m_bin.writeRaw(bytes.constData(), bytes.size());
    dictClose();
}

void BlockWriterYKC::appendObject(const ovObject& object) { appendObject(0, object); }

void BlockWriterYKC::appendObject(int tag, const ovObject& object)
{
    // An object that is not live writes nothing, so a caller that counts elements must leave such
    // objects out of the count.
    if (!object.isLive())
        return;
    object.impl()->writeBlock(tag, *this);
}

namespace {

enum class ScalarKind { Bool, Integer, Real, Text };

// Sorts a text by its form and sets only the output that belongs to the returned kind. "TRUE" is a
// truth value, "12" an integer, "1.5" a real number, and "99999999999" stays text because it
// exceeds 32 bits.
ScalarKind classify(const QString& text, bool& boolValue, int& intValue, double& realValue)
{
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        boolValue = true;
        return ScalarKind::Bool;
    }
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        boolValue = false;
        return ScalarKind::Bool;
    }
    const std::string utf8 = text.toStdString();
    if (ts::_is_integer(utf8)) {
        bool ok = false;
        intValue = text.toInt(&ok, 10);
        // Integer text without a 32-bit value (a lone sign, too many digits) stays text, so
        // that it is not stored as 0.
        return ok ? ScalarKind::Integer : ScalarKind::Text;
    }
    if (ts::_is_number(utf8)) {
        bool ok = false;
        realValue = text.toDouble(&ok);
        return ok ? ScalarKind::Real : ScalarKind::Text;
    }
    return ScalarKind::Text;
}

} // namespace

// Writes one value, preceded by its key if named, and calls itself for the contents of maps and
// lists. Invalid values and empty maps or lists write nothing, and the key is written only after
// those checks, so no key is left without a value.
void BlockWriterYKC::writeVariantEntry(bool named, const QString& name, const QVariant& v)
{
    if (v.isNull() && !v.isValid())
        return;
    if (!v.isValid())
        return;
    // Map entries always carry their key, the empty key included, so that the map reads back.
    auto writeName = [&] {
        if (named)
            appendValueNoDefault(-1101, name);
    };
    // The kinds are told apart before Qt is asked about conversions: that looks the kind up in a
    // table under a lock, which the threads of a save writing glyph libraries all waited on.
    const int kind = v.userType();
    const bool scalar = kind == QMetaType::QString || kind == QMetaType::QByteArray || kind == QMetaType::QChar ||
                        kind == QMetaType::Bool || kind == QMetaType::Int || kind == QMetaType::UInt ||
                        kind == QMetaType::LongLong || kind == QMetaType::ULongLong || kind == QMetaType::Double ||
                        kind == QMetaType::Float;
    if (v.type() == QVariant::Map || v.type() == QVariant::Hash ||
        (!scalar && v.type() != QVariant::List && v.type() != QVariant::StringList && v.canConvert<QVariantMap>())) {
        // A hash becomes a map here as well, so its entries come out sorted by key and equal
        // contents give equal bytes.
        QVariantMap map = v.toMap();
        if (map.isEmpty())
            return;
        writeName();
        dictCreate(1100);
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            writeVariantEntry(true, it.key(), it.value());
        dictClose();
        return;
    }
    if (v.type() == QVariant::List || v.type() == QVariant::StringList || (!scalar && v.canConvert<QVariantList>())) {
        QVariantList list = v.toList();
        if (list.isEmpty())
            return;
        writeName();
        arrayCreate(1101, list.size());
        for (const QVariant& e : list)
            writeVariantEntry(false, QString(), e);
        arrayClose();
        return;
    }
    // The kind is chosen by the text, not by the type held: a double of 3.0 reads "3" and is
    // stored as an integer, and a 64-bit 5000000000 is stored as text.
    QString text = v.toString();
    bool b = false;
    int i = 0;
    double r = 0;
    writeName();
    // Text stays text: "1234" or "true" held as a string reads back as that string, not as a
    // number or a truth value. Numbers, truth values and other kinds go by their text.
    if (kind == QMetaType::QString || kind == QMetaType::QByteArray || kind == QMetaType::QChar) {
        appendValueNoDefault(-1102, text);
        return;
    }
    switch (classify(text, b, i, r)) {
    case ScalarKind::Bool: appendValueNoDefault(-1105, b); break;
    case ScalarKind::Integer: appendValueNoDefault(-1103, i); break;
    case ScalarKind::Real: appendValueNoDefault(-1104, r); break;
    case ScalarKind::Text: appendValueNoDefault(-1102, text); break;
    }
}

// An empty name means no key here, unlike in a map, where an empty key is written too.
void BlockWriterYKC::writeVariant(const QString& name, const QVariant& v) { writeVariantEntry(!name.isEmpty(), name, v); }

// Writes the map under the caller's tag instead of 1100. Anything that is not a map, and an empty
// map, writes nothing, not even the tag.
void BlockWriterYKC::writeVariantDict(int tag, const QVariant& v)
{
    if (!v.isValid() || (v.type() != QVariant::Map && !v.canConvert<QVariantMap>()))
        return;
    QVariantMap map = v.toMap();
    if (map.isEmpty())
        return;
    dictCreate(tag);
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        writeVariantEntry(true, it.key(), it.value());
    dictClose();
}

void BlockWriterYKC::writeVariantList(int tag, const QVariant& v)
{
    if (!v.isValid() || (v.type() != QVariant::List && !v.canConvert<QVariantList>()))
        return;
    QVariantList list = v.toList();
    if (list.isEmpty())
        return;
    // The list is not empty at this point, so the array is sure to open and the close below has
    // its match.
    arrayCreate(tag, list.size());
    for (const QVariant& e : list)
        writeVariantEntry(false, QString(), e);
    arrayClose();
}
