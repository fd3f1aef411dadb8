// Byte streams of the signing library.
#include "tessaron/signing/streams.h"

#include "tessaron/signing/Error.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace dsig {

// Moves exact byte counts between callers and files, memory or base64 text, and throws where a
// request cannot be met in full. File and memory streams track a position against a size and may
// own or borrow what they work on, which decides whether it is released. The base64 reader pulls
// data on demand: Read asks more, which has decodeBlock gather four symbols through nextSymbol,
// which has refill load text from the source. Once its data has ended, it stays ended.
FileStream::~FileStream()
{
    Close();
}

void FileStream::Close()
{
    if (fd >= 0 && !reference) ::close(fd);
    fd = -1;
}

void FileStream::Open(char const* path)
{
    // Must precede the reset of reference, or a borrowed descriptor would be closed as if owned.
    Close();
    reference = false;
    position = 0;
    size = 0;
    if (!path) throw error(errFileOpen);
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw error(errFileOpen);
    off_t end = ::lseek(fd, 0, SEEK_END);
    // The size comes from seeking to the end, so the offset has to be put back to 0 before the
    // first read.
    if (end < 0 || end > INT_MAX || ::lseek(fd, 0, SEEK_SET) != 0) {
        Close();
        throw error(errFileOpen);
    }
    size = static_cast<int>(end);
}

void FileStream::Read(void* buffer, int n)
{
    if (n < 0 || fd < 0) throw error(errFileIo);
    position += n;
    auto* p = static_cast<unsigned char*>(buffer);
    int done = 0;
    // read may deliver less than asked, say 4 bytes and then 6 for n = 10. A result of 0 is the
    // end of the file and fails the request.
    while (done < n) {
        ssize_t got = ::read(fd, p + done, static_cast<size_t>(n - done));
        if (got <= 0) throw error(errFileIo);
        done += static_cast<int>(got);
    }
}

void FileStream::Write(void const* buffer, int n)
{
    if (n < 0 || fd < 0) throw error(errFileIo);
    position += n;
    ssize_t put = ::write(fd, buffer, static_cast<size_t>(n));
    if (put != n) throw error(errFileIo);
}

MemoryStream::MemoryStream(int capacity, int growth) : step(growth)
{
    if (capacity > 0) {
        data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(capacity)));
        if (!data) throw error(errMemoryFull);
        size = capacity;
    }
}

// The const is cast away so one constructor serves both directions; writing is valid just when the
// caller's bytes are really writable.
MemoryStream::MemoryStream(void const* bytes, int length)
    : data(static_cast<unsigned char*>(const_cast<void*>(bytes))), size(length < 0 ? 0 : length), reference(true)
{
}

MemoryStream::~MemoryStream()
{
    if (!reference) std::free(data);
}

void MemoryStream::Read(void* buffer, int n)
{
    // Comparing with the remainder avoids position + n, which could overflow an int.
    if (n < 0 || n > size - position) throw error(errReadPastEnd);
    if (n) std::memcpy(buffer, data + position, static_cast<size_t>(n));
    position += n;
}

void MemoryStream::Write(void const* buffer, int n)
{
    if (n < 0) throw error(errMemoryFull);
    if (n > size - position) {
        if (reference || step <= 0) throw error(errMemoryFull);
        long long want = static_cast<long long>(position) + n;
        // Rounds up to a multiple of step: position 16000 and n = 1000 need 17000, which becomes
        // 32768 with a step of 16384. The long long arithmetic lets the INT_MAX test see the true
        // value.
        long long cap = (want + step - 1) / step * step;
        if (cap > INT_MAX) throw error(errMemoryFull);
        // The result goes to a separate pointer because a failed realloc leaves the old block
        // allocated, and data must still point to it.
        auto* grown = static_cast<unsigned char*>(std::realloc(data, static_cast<size_t>(cap)));
        if (!grown) throw error(errMemoryFull);
        data = grown;
        size = static_cast<int>(cap);
    }
    if (n) std::memcpy(data + position, buffer, static_cast<size_t>(n));
    position += n;
}

std::vector<unsigned char> MemoryStream::GetBuffer()
{
    // A borrowed buffer must not reach the free below. After the reset an owned stream can be
    // written again, since realloc of null allocates.
    check(!reference, "!reference");
    std::vector<unsigned char> out(data, data + position);
    std::free(data);
    data = nullptr;
    size = 0;
    position = 0;
    return out;
}

void DupStream::Read(void* buffer, int n)
{
    if (n < 0 || n > capacity - used) throw error(errCopyFull);
    // Reads into the copy first and advances used last, so a throwing source leaves the recorded
    // length unchanged.
    source->Read(copy + used, n);
    if (n) std::memcpy(buffer, copy + used, static_cast<size_t>(n));
    used += n;
}

namespace {

int base64Value(int c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // Padding gets 64, one past the largest symbol value, to tell it from the -1 that ends the
    // data.
    if (c == '=') return 64;
    return -1;
}

} // namespace

bool Base64InStream::refill()
{
    int left = source->Left();
    int unit = wide ? 2 : 1;
    // A source that reports -1 for Left ends the data here. In wide form an odd last byte is left
    // unread: 7 bytes give 3 characters.
    if (left < unit) return false;
    int units = left / unit;
    // 256 two-byte characters just fill the 512-byte text buffer.
    if (units > 256) units = 256;
    source->Read(text, units * unit);
    text_len = units;
    text_pos = 0;
    return true;
}

int Base64InStream::nextSymbol()
{
    for (;;) {
        if (text_pos >= text_len && !refill()) return -1;
        int c;
        if (wide) {
            // High byte first; a character above 0xFF matches nothing in base64Value and so ends
            // the data.
            c = (text[2 * text_pos] << 8) | text[2 * text_pos + 1];
        } else {
            c = text[text_pos];
        }
        ++text_pos;
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
        return base64Value(c);
    }
}

bool Base64InStream::decodeBlock()
{
    int s[4];
    for (int& v : s) {
        v = nextSymbol();
        // An incomplete group of four is dropped whole.
        if (v < 0) return false;
    }
    if (s[0] == 64 || s[1] == 64) return false;
    // "TWFu" has values 19, 22, 5, 46 and gives bytes 77, 97, 110. The masks below strip bits
    // already used in the byte before.
    bytes[0] = static_cast<unsigned char>(s[0] << 2 | s[1] >> 4);
    byte_pos = 0;
    // Padding in third place leaves one byte, as in "TQ==", which gives 77; the fourth symbol is
    // not examined.
    if (s[2] == 64) {
        byte_count = 1;
        return true;
    }
    bytes[1] = static_cast<unsigned char>((s[1] << 4 | s[2] >> 2) & 0xFF);
    if (s[3] == 64) {
        byte_count = 2;
        return true;
    }
    bytes[2] = static_cast<unsigned char>((s[2] << 6 | s[3]) & 0xFF);
    byte_count = 3;
    return true;
}

// Makes a decoded byte available; false once the data has ended.
bool Base64InStream::more()
{
    if (byte_count < 0) return false;
    if (byte_pos < byte_count) return true;
    // A short block was the last one.
    if ((byte_count > 0 && byte_count < 3) || !decodeBlock()) {
        // Makes the end permanent: later calls return at the first test without touching the
        // source.
        byte_count = -1;
        return false;
    }
    return true;
}

void Base64InStream::Read(void* buffer, int n)
{
    auto* p = static_cast<unsigned char*>(buffer);
    for (int i = 0; i < n; ++i) {
        if (!more()) throw error(errReadPastEnd);
        p[i] = bytes[byte_pos++];
    }
}

bool Base64InStream::Eos()
{
    // May decode a block ahead, but its bytes stay held for the next Read.
    return !more();
}

} // namespace dsig
