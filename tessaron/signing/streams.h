// Byte streams of the signing library: files, memory, a copying reader and base64 text readers.
#pragma once

#include <cstdint>
#include <vector>

namespace dsig {

// Read delivers exactly n bytes or throws `error`; Left is -1 when the stream cannot tell.
class InputStream {
public:
    virtual ~InputStream() = default;
    virtual void Read(void* buffer, int n) = 0;
    virtual bool Eos() = 0;
    virtual int Left() = 0;
};

// Write takes exactly n bytes or throws `error`.
class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual void Write(void const* buffer, int n) = 0;
};

// A file opened for reading through the POSIX calls; writing to it fails.
class FileStream : public InputStream, public OutputStream {
public:
    int fd = -1;
    bool reference = false;
    int position = 0;
    int size = 0;

    FileStream() = default;
    ~FileStream() override;
    FileStream(FileStream const&) = delete;
    FileStream& operator=(FileStream const&) = delete;

    // Throws 261 when the file cannot be opened or is too large to measure in an int.
    void Open(char const* path);
    void Close();

    void Read(void* buffer, int n) override;
    void Write(void const* buffer, int n) override;
    bool Eos() override { return position >= size; }
    int Left() override { return size - position; }
};

// Memory for reading (borrowed bytes) or writing (an owned buffer that grows in `step`s, or a
// borrowed one of fixed size).
class MemoryStream : public InputStream, public OutputStream {
public:
    static constexpr int defaultStep = 16384;

    unsigned char* data = nullptr;
    int size = 0;
    bool reference = false;
    int position = 0;
    int step = defaultStep;

    // Empty, growable, for writing.
    MemoryStream() = default;
    // An owned buffer of `capacity` bytes for writing.
    explicit MemoryStream(int capacity, int growth = defaultStep);
    // Borrowed bytes: readable, or writable up to their size.
    MemoryStream(void const* bytes, int length);
    ~MemoryStream() override;
    MemoryStream(MemoryStream const&) = delete;
    MemoryStream& operator=(MemoryStream const&) = delete;

    void Read(void* buffer, int n) override;
    void Write(void const* buffer, int n) override;
    bool Eos() override { return position >= size; }
    int Left() override { return size - position; }

    // The `position` bytes written, handed to the caller; the stream is empty afterwards.
    std::vector<unsigned char> GetBuffer();
};

// Reads through `source` and keeps a copy of what it read in the caller's buffer.
class DupStream : public InputStream {
public:
    unsigned char* copy;
    int capacity;
    int used = 0;
    InputStream* source;

    DupStream(unsigned char* buffer, int cap, InputStream* src) : copy(buffer), capacity(cap), source(src) {}
    void Read(void* buffer, int n) override;
    bool Eos() override { return source->Eos(); }
    int Left() override { return source->Left(); }
};

// Decodes base64 text from `source`; the data ends at the first character outside the alphabet.
class Base64InStream : public InputStream {
public:
    explicit Base64InStream(InputStream* src, bool wide = false) : source(src), wide(wide) {}
    void Read(void* buffer, int n) override;
    bool Eos() override;
    int Left() override { return -1; }

protected:
    unsigned char bytes[3] = {0, 0, 0};
    int byte_pos = 0;
    int byte_count = 0; // decoded bytes held; -1 once the data has ended
    unsigned char text[512] = {};
    int text_pos = 0;
    int text_len = 0;
    InputStream* source;
    bool wide;

private:
    bool refill();
    int nextSymbol(); // -1 at the end of the text
    bool decodeBlock();
    bool more();
};

// The same for UTF-16 big-endian text without a byte-order mark.
class UniBase64InStream : public Base64InStream {
public:
    explicit UniBase64InStream(InputStream* src) : Base64InStream(src, true) {}
};

} // namespace dsig
