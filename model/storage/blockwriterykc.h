// The compact binary block writer: every dictionary is preceded by its byte length, so the
// content of each open dictionary goes to a buffer of its nesting level first.
#pragma once

#include "model/storage/binio.h"
#include "model/storage/datablock.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The content of one open dictionary: finished segments, then the string being written. Large
// contents pass to the enclosing dictionary segment by segment instead of being copied, so that
// the bytes of a big font are copied once on their way to the file, not once per nesting level.
struct BlockWriterYKCLevel {
    std::vector<std::string> full;
    std::string tail;
    size_t fullSize = 0;
    size_t size() const { return fullSize + tail.size(); }
    // Ends the string being written as a segment of its own.
    void seal();
};

class BlockWriterYKCHelper {
public:
    // The level of a nesting depth, emptied for a new dictionary; its memory is kept for the next.
    BlockWriterYKCLevel* bufferAt(size_t depth);

private:
    std::vector<std::unique_ptr<BlockWriterYKCLevel>> m_buffers;
};

class BlockWriterYKC : public BlockWriter {
public:
    BlockWriterYKC(QDataStream* stream, StorageInfo* storage, ProgressNotifier* progress, bool ownsStream);
    BlockWriterYKC(QByteArray* array, StorageInfo* storage, ProgressNotifier* progress);
    // Writes the top level to bytes instead of a stream: an object encoded apart from the others.
    BlockWriterYKC(std::string* bytes, StorageInfo* storage);
    ~BlockWriterYKC() override;

    // Where the top level of a writer made for bytes goes next.
    void setSink(std::string* bytes);
    // Bytes another writer encoded, appended as they are where the next value would go; the
    // writer may take them over.
    void appendEncoded(std::string&& bytes);

    // The objects of a list, written as appendObject writes them one after another, with the same
    // bytes and numbering, but each encoded into bytes of its own on up to `threads` threads.
    // `prepare` runs on the calling thread for every object in order, before another thread may
    // take it; it answers whether another thread may take the object at all. That thread runs
    // `takeApart` on it first, which answers whether it may be encoded there. The objects left are
    // written on the calling thread in order, while no other thread holds an object of the list:
    // such an object may reach into the others. An object that refers to one of its own objects,
    // or writes an object an earlier one of the list wrote, is written again in order on the
    // calling thread. `stopped` runs on the calling thread with the count of objects prepared;
    // when it answers true the writing ends, the output incomplete, and this returns false.
    bool appendObjectsParallel(const QList<ovObject>& objects, int threads, const std::function<bool(int)>& prepare,
                               const std::function<bool(int)>& takeApart,
                               const std::function<bool(int)>& stopped);
    // The threads a list of `count` objects is encoded on. Set to 0 (the default): as many as the
    // machine has cores, or the calling thread alone for a short list; set to n > 0: n, and 1 is
    // the sequential writer.
    static void setEncodingThreads(int n);
    static int encodingThreads(int count);

    void appendBlock(const QByteArray& data) override;
    void appendInt(int v) override;
    void appendFloat(float v) override;
    void appendString(const QString& s) override;
    void writeVariant(const QString& name, const QVariant& v) override;
    void writeVariantDict(int tag, const QVariant& v) override;
    void writeVariantList(int tag, const QVariant& v) override;
    void appendPair(const QString&, const QString&, bool) override {}
    using BlockWriter::appendValue;
    void appendValue(int tag, double value, double def) override;
    void appendValue(int tag, int value, int def) override;
    void appendValue(int tag, unsigned int value, unsigned int def) override;
    void appendValue(int tag, unsigned long long value, unsigned long long def) override;
    void appendValue(int tag, char value, char def) override;
    void appendValue(int tag, unsigned char value, unsigned char def) override;
    void appendValue(int tag, const QRectF& value, const QRectF& def) override;
    void appendValue(int tag, const QPointF& value, const QPointF& def) override;
    void appendValue(int tag, const QColor& value, const QColor& def) override;
    void appendValueNoDefault(int tag, const QByteArray& v) override;
    void appendValueNoDefault(int tag, const QString& v) override;
    void appendValueNoDefault(int tag, const QColor& v) override;
    void appendValueNoDefault(int tag, const QPointF& v) override;
    void appendValueNoDefault(int tag, bool v) override;
    void appendValueNoDefault(int tag, double v) override;
    void appendValueNoDefault(int tag, int v) override;
    void appendValueNoDefault(int tag, unsigned int v) override;
    void appendValueNoDefault(int tag, unsigned long long v) override;
    void appendRawData(int tag, const char* data, int length) override;
    void appendPen(int tag, const QPen& pen, bool force) override;
    void appendBrush(int tag, const QBrush& brush, bool force) override;
    void appendImage(int tag, const QImage& image) override;
    void appendObject(const ovObject& object) override;
    void appendObject(int tag, const ovObject& object) override;
    void dictCreate(int tag) override;
    void dictCreate(const QString& token) override;
    void dictClose() override;
    bool arrayCreate(int tag, int count) override;
    bool arrayCreate(const QString& token, int count) override;
    void arrayClose() override;
    void appendHref(int index, const ovObject& object) override;

    int depth() const { return static_cast<int>(m_frames.size()); }

private:
    void syncPrecision();
    void writeVariantEntry(bool named, const QString& name, const QVariant& v);
    // Where the writes of the current level go: the output stream at the top, a buffer below.
    void target(size_t depth);
    // A closed top-level dictionary's content onto the output stream; its segments are freed
    // on the way.
    void writeParts(BlockWriterYKCLevel& content);

    QDataStream* m_output;
    std::string* m_sink = nullptr;
    bool m_ownsOutput;
    BINWriter m_bin;
    // The buffers of the open dictionaries, innermost last.
    std::vector<BlockWriterYKCLevel*> m_frames;
    BlockWriterYKCHelper m_pool;
    std::string m_staging;
};
