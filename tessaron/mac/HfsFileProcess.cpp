// Decoding the byte-stream forms of Mac files. Every offset and length a header gives is checked
// against the file before bytes are read or room is made for them.
#include "tessaron/mac/HfsFileProcess.h"

#include "tessaron/mac/Exception.h"
#include "tessaron/support/FileSystem.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace mac {

namespace {

uint32_t const kAppleSingle = 0x00051600;
uint32_t const kAppleDouble = 0x00051607;

char const kBinHexAlphabet[] = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";

uint64_t streamSize(std::istream& in)
{
    // A read that ran into the end leaves the stream failed, and seeks on a failed stream do
    // nothing, so the state is cleared first. The stream is left at its start.
    in.clear();
    in.seekg(0, std::ios::end);
    std::streamoff const end = in.tellg();
    in.seekg(0);
    return end < 0 ? 0 : uint64_t(end);
}

// `length` bytes at `offset`, or false when they do not all lie inside the stream.
bool readAt(std::istream& in, uint64_t size, uint64_t offset, uint64_t length, std::string& out)
{
    // Compared by subtraction because offset + length could wrap. With size 100, offset 90 and
    // length 20, 20 is more than the 10 left, and out is not touched.
    if (offset > size || length > size - offset) return false;
    in.clear();
    in.seekg(std::streamoff(offset));
    out.resize(size_t(length));
    if (length) in.read(&out[0], std::streamsize(length));
    return uint64_t(in.gcount()) == length;
}

uint32_t magicOf(std::istream& in)
{
    MacStream s;
    s.in = &in;
    in.clear();
    in.seekg(0);
    return s.ul();
}

std::string resolved(char const* path)
{
    std::string out;
    // Falls back to the path as given, so a missing file still yields a name and the callers'
    // existence tests decide.
    if (ts::realpath_file(path, out)) return out;
    if (char* r = ::realpath(path, nullptr)) {
        out = r;
        std::free(r);
        return out;
    }
    return path;
}

std::string endingOf(std::string const& path)
{
    io::FName n(path);
    return n.ext;
}

// Only the path's side is lowered, so e must be given in lower case.
bool endingIs(std::string const& path, char const* e)
{
    std::string const x = endingOf(path);
    if (x.size() != std::strlen(e)) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        char c = x[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != e[i]) return false;
    }
    return true;
}

// Puts "._" before the last path component: "/a/b.bin" becomes "/a/._b.bin", and "b.bin" becomes
// "._b.bin".
std::string companionOf(std::string const& path)
{
    size_t const slash = path.find_last_of("/\\");
    size_t const at = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, at) + "._" + path.substr(at);
}

// Highest byte first, stopping at the first zero byte: 0x4646494C gives "FFIL", 0x46464900 gives
// "FFI".
std::string codeText(uint32_t code)
{
    std::string t;
    for (int i = 3; i >= 0; --i) {
        char const c = char(code >> (8 * i));
        if (c == 0) break;
        t += c;
    }
    return t;
}

bool opensAppleDouble(std::ifstream& in, std::string const& path)
{
    return ts::open_ifstream(in, path, std::ios::binary) && magicOf(in) == kAppleDouble;
}

} // namespace

void HfsFileProcess::init()
{
    fileType.clear();
    fileCreator.clear();
    fileName.clear();
    resourceFork.clear();
    dataFork.clear();
    // The streams belong to the callers; the pointers are only dropped.
    stream.in = nullptr;
    stream.out = nullptr;
}

void HfsFileProcess::setTypeCreator(uint32_t type, uint32_t creator)
{
    if (type) fileType = codeText(type);
    if (creator) fileCreator = codeText(creator);
}

// Tries the forms in a fixed order, each attempt starting only when the ones before it did not
// apply: a given resource path, .dfont, AppleSingle, a "._" companion, MacBinary, then BinHex.
// False means that no form fitted.
bool HfsFileProcess::go(char const* path, char const* resourcePath)
{
    if (!path) throw Exception(3003);
    std::string const name = resolved(path);
    uint64_t const size = ts::fileSize(name);
    // The loaders take an unsigned size. Clamping keeps a file of 4 GB plus 10 bytes from passing
    // as one of 10 bytes.
    unsigned const size32 = unsigned(std::min<uint64_t>(size, UINT_MAX));
    if (resourcePath && *resourcePath) {
        std::ifstream rf;
        // A resource path that cannot be opened or is not AppleDouble is no error; the search goes
        // on with the main file.
        if (opensAppleDouble(rf, resourcePath)) return loadApple(&rf, name, size32);
    }
    // No platform call reaches a real resource fork here: a file that exists counts as one whose
    // resource fork is empty, so the byte-stream forms are tried.
    if (!ts::fileExists(name)) throw Exception(3003);
    std::ifstream in;
    if (!ts::open_ifstream(in, name, std::ios::binary)) throw Exception(3009);
    stream.in = &in;
    if (endingIs(path, ".dfont")) {
        if (!readAt(in, streamSize(in), 0, size, resourceFork)) resourceFork.clear();
        fileType = "FFIL";
        return true;
    }
    // AppleSingle carries its data fork inside, so the empty path and zero size keep loadApple()
    // from looking for it in another file.
    if (magicOf(in) == kAppleSingle) return loadApple(&in, std::string(), 0);
    in.clear();
    in.seekg(0);
    {
        std::ifstream companion;
        // Here the named file is itself the data fork. A companion that fails to load does not end
        // the search.
        if (opensAppleDouble(companion, companionOf(name)) && loadApple(&companion, name, size32)) return true;
    }
    // The MacBinary header test looks at a few bytes and lengths only, so it is tried just for
    // files with this ending.
    if (endingIs(path, ".bin") && loadMacBin(&in, size32)) return true;
    if (loadBinHex(&in, size32)) return true;
    in.clear();
    stream.in = nullptr;
    return false;
}

bool HfsFileProcess::validate(char const* path, char const* resourcePath)
{
    if (!path) return false;
    std::string const name = resolved(path);
    if (!ts::fileExists(name)) return false;
    uint64_t const size = ts::fileSize(name);
    if (resourcePath && *resourcePath) {
        std::ifstream rf;
        if (opensAppleDouble(rf, resourcePath)) return true;
    }
    std::ifstream in;
    if (!ts::open_ifstream(in, name, std::ios::binary)) return false;
    if (endingIs(path, ".dfont")) {
        MacStream s;
        s.in = &in;
        // Each declarator is evaluated completely before the next, so the four reads follow the
        // order of the file.
        uint64_t const dataOffset = s.ul(), mapOffset = s.ul(), dataLength = s.ul(), mapLength = s.ul();
        // The sums are taken wide, so that lengths near 4 GB cannot wrap past the checks.
        return dataOffset == 256 && size > mapOffset + mapLength && size > dataLength + 256 &&
               mapOffset >= dataLength + 256;
    }
    if (magicOf(in) == kAppleSingle) return true;
    {
        std::ifstream companion;
        if (opensAppleDouble(companion, companionOf(name))) return true;
    }
    unsigned const size32 = unsigned(std::min<uint64_t>(size, UINT_MAX));
    if (endingIs(path, ".bin")) return validateMacBin(&in, size32);
    // For BinHex, checking means decoding the whole file: this fills the forks and throws 3010 on
    // damaged data, where the other forms only have their headers looked at.
    return loadBinHex(&in, size32);
}

bool HfsFileProcess::loadApple(std::istream* in, std::string const& dataPath, unsigned dataSize)
{
    if (!in || !in->good()) return false;
    uint64_t const size = streamSize(*in);
    MacStream s;
    s.in = in;
    in->seekg(24);
    uint16_t const count = s.us();
    // The entry table starts at byte 26 with 12 bytes an entry, so 3 entries need a file of at
    // least 62 bytes.
    if (26 + uint64_t(count) * 12 > size) return false;
    struct Entry {
        uint32_t id, offset, length;
    };
    // The whole table is read before any entry is followed, because following one moves the
    // stream.
    std::vector<Entry> entries(count);
    for (Entry& e : entries) {
        e.id = s.ul();
        e.offset = s.ul();
        e.length = s.ul();
    }
    for (Entry const& e : entries) {
        // Entry ids: 9 is the Finder information, which starts with type and creator, 2 the
        // resource fork and 1 the data fork. Others are skipped.
        if (e.id == 9) {
            in->clear();
            in->seekg(e.offset);
            uint32_t const type = s.ul();
            uint32_t const creator = s.ul();
            setTypeCreator(type, creator);
        } else if (e.id == 2) {
            in->clear();
            // The third word of a resource fork is the length of its data. Zero means a fork
            // without resources, and the load is refused.
            in->seekg(std::streamoff(e.offset) + 8);
            if (s.ul() == 0) return false;
            if (!readAt(*in, size, e.offset, e.length, resourceFork)) return false;
        } else if (e.id == 1) {
            if (!readAt(*in, size, e.offset, e.length, dataFork)) return false;
        }
    }
    // With AppleDouble the data fork is the separate file, whose bytes replace whatever an entry
    // with id 1 supplied.
    if (dataSize && !dataPath.empty()) {
        std::ifstream data;
        if (ts::open_ifstream(data, dataPath, std::ios::binary) &&
            !readAt(data, streamSize(data), 0, dataSize, dataFork))
            dataFork.clear();
    }
    return true;
}

bool HfsFileProcess::macBinHeader(std::istream* in, unsigned size, uint32_t& dataLength, uint32_t& resourceLength)
{
    if (!in || !in->good() || size < 128) return false;
    unsigned char h[128];
    in->seekg(0);
    in->read(reinterpret_cast<char*>(h), 128);
    if (in->gcount() != 128) return false;
    auto be = [&](int at) {
        // Assembled byte by byte since offsets 83 and 87 are unaligned. The casts come before the
        // shifts so that a high byte cannot overflow an int.
        return (uint32_t(h[at]) << 24) | (uint32_t(h[at + 1]) << 16) | (uint32_t(h[at + 2]) << 8) | h[at + 3];
    };
    dataLength = be(83);
    resourceLength = be(87);
    // Wide sums: stated lengths near 4 GB must not wrap around to pass.
    return h[0] == 0 && (h[1] & 0xC0) == 0 && 128 + uint64_t(dataLength) <= size &&
           128 + uint64_t(dataLength) + resourceLength <= size;
}

bool HfsFileProcess::validateMacBin(std::istream* in, unsigned size)
{
    uint32_t d = 0, r = 0;
    return macBinHeader(in, size, d, r);
}

bool HfsFileProcess::loadMacBin(std::istream* in, unsigned size)
{
    uint32_t dataLength = 0, resourceLength = 0;
    if (!macBinHeader(in, size, dataLength, resourceLength)) return false;
    MacStream s;
    s.in = in;
    char name[63];
    in->seekg(2);
    in->read(name, 63);
    // A name of 63 characters fills its field and has no terminator, hence the bounded length.
    fileName.assign(name, strnlen(name, 63));
    in->seekg(65);
    uint32_t const type = s.ul();
    uint32_t const creator = s.ul();
    setTypeCreator(type, creator);
    // The resource fork starts on the next multiple of 128 after the data: 130 bytes of data take
    // up 256, so it starts at 384. Without the 64-bit cast, lengths near 4 GB would wrap.
    uint64_t const resourceStart = 128 + (uint64_t(dataLength) + 127) / 128 * 128;
    if (dataLength && !readAt(*in, size, 128, dataLength, dataFork)) return false;
    // The padding after the data fork may be missing at the end of a file: what is there is kept.
    if (resourceLength) {
        // The header check does not count the padding. With 130 bytes of data, 100 of resources
        // and a file of 400, it passes on 358, yet only 16 bytes follow offset 384; those 16 are
        // read.
        uint64_t const have = resourceStart < size ? std::min<uint64_t>(resourceLength, size - resourceStart) : 0;
        readAt(*in, size, std::min<uint64_t>(resourceStart, size), have, resourceFork);
    }
    return true;
}

// Has to run before each decode, or buffered bytes, a pending run or a partial CRC of the last
// file would enter the new one.
void HfsFileProcess::resetDecoder()
{
    repeats_ = 0;
    last_ = 0;
    finalGroup_ = 0;
    ended_ = false;
    bufferLength_ = 0;
    bufferPos_ = 0;
    crc_ = 0;
}

// Skips to the line that starts with "(This file", then to a colon at the start of a line. On
// success the stream stands just after that colon, where get6bits() begins.
bool HfsFileProcess::find_header()
{
    std::istream* in = stream.in;
    if (!in) return false;
    std::string line;
    for (;;) {
        line.clear();
        int c;
        while ((c = in->get()) != EOF && c != '\r') {
            line += char(c);
            // Ends the search in input that has no carriage returns, instead of collecting all of
            // it as one line.
            if (line.size() > 1023) return false;
        }
        if (line.compare(0, 10, "(This file") == 0) break;
        if (c == EOF) return false;
    }
    bool lineStart = true;
    for (;;) {
        int const c = in->get();
        if (c == EOF) return false;
        if (c == '\n' || c == '\r') {
            lineStart = true;
        } else if (c == ':' && lineStart) {
            return true;
        } else if (c == '#' && lineStart) {
            in->unget();
            return false;
        } else {
            lineStart = false;
        }
    }
}

// Returns 0 to 63. The closing colon, the end of input and a character outside the alphabet all
// give -1, so callers cannot tell them apart.
int HfsFileProcess::get6bits()
{
    std::istream* in = stream.in;
    if (!in) return -1;
    int c;
    do {
        c = in->get();
    } while (c == '\n' || c == '\r');
    if (c == EOF || c == ':') return -1;
    char const* p = std::strchr(kBinHexAlphabet, c);
    // strchr() also finds the terminating zero, which would turn a zero byte into the value 64.
    if (!p || c == 0) return -1;
    return int(p - kBinHexAlphabet);
}

int HfsFileProcess::getq_raw()
{
    if (bufferPos_ < bufferLength_) return buffer_[bufferPos_++];
    if (ended_) return -1;
    int v[4] = {0, 0, 0, 0};
    int n = 0;
    while (n < 4) {
        int const x = get6bits();
        if (x < 0) break;
        v[n++] = x;
    }
    // Four values of 6 bits make three bytes: 1, 2, 3, 4 become 4, 32 and 196.
    buffer_[0] = (unsigned char)(v[0] * 4 + v[1] / 16);
    buffer_[1] = (unsigned char)((v[1] % 16) * 16 + v[2] / 4);
    buffer_[2] = (unsigned char)((v[2] % 4) * 64 + v[3]);
    bufferPos_ = 0;
    bufferLength_ = 3;
    if (n < 4) {
        ended_ = true;
        // A short last group holds one byte less than its characters: 3 give two bytes, 2 give
        // one. A single character has only 6 bits and gives none.
        finalGroup_ = n < 2 ? 0 : n - 1;
        bufferLength_ = finalGroup_;
        if (bufferLength_ == 0) return -1;
    }
    return buffer_[bufferPos_++];
}

// Undoes the run-length coding, where 0x90 and a count follow the byte to repeat. A count of 0
// stands for a literal 0x90, which then becomes the byte a later run repeats.
int HfsFileProcess::getq_nocrc()
{
    for (;;) {
        if (repeats_ > 0) {
            --repeats_;
            return last_;
        }
        int const c = getq_raw();
        if (c < 0) return -1;
        if (c != 0x90) {
            last_ = c;
            return c;
        }
        int const n = getq_raw();
        if (n < 0) return -1;
        if (n == 0) {
            last_ = 0x90;
            return 0x90;
        }
        // A count of 1 repeats nothing: the byte before the marker was already given.
        if (n == 1) continue;
        // The count includes the byte already given and the one returned now: 0x41 0x90 0x05 gives
        // 0x41 once before, once here and three times from repeats_, five in all.
        repeats_ = n - 2;
        return last_;
    }
}

int HfsFileProcess::getq()
{
    int const c = getq_nocrc();
    // The CRC covers the bytes after runs are expanded, so it is taken here and not in getq_raw().
    if (c >= 0) comp_q_crc(unsigned(c));
    return c;
}

// A CRC with polynomial 0x1021, highest bit first. Data bits enter at the low end, so a byte takes
// full effect only once 16 more bits have been shifted in.
void HfsFileProcess::comp_q_crc(unsigned byte)
{
    for (int i = 7; i >= 0; --i) {
        // Read before the shift, which pushes this bit out of the 16 kept.
        bool const top = (crc_ & 0x8000) != 0;
        crc_ = ((crc_ << 1) | ((byte >> i) & 1)) & 0xFFFF;
        if (top) crc_ ^= 0x1021;
    }
}

long HfsFileProcess::get2q()
{
    // Two declarators, not one expression, which fixes the order: the high byte is read first.
    int const a = getq(), b = getq();
    if (a < 0 || b < 0) return -1;
    return (long(a) << 8) | b;
}

long HfsFileProcess::get4q()
{
    long const a = get2q(), b = get2q();
    if (a < 0 || b < 0) return -1;
    // With a 64-bit long, 0xFFFFFFFF stays positive and distinct from the -1 that marks the end of
    // the data.
    return (a << 16) | b;
}

int HfsFileProcess::getqbuf(std::string& out, uint32_t n)
{
    // Grown as bytes arrive, never to a stated length ahead of them.
    for (uint32_t i = 0; i < n; ++i) {
        int const c = getq();
        if (c < 0) return -1;
        out += char(c);
    }
    return 0;
}

void HfsFileProcess::checkCrc()
{
    // Two zero bytes push the last 16 data bits through the register, as the stored value expects.
    comp_q_crc(0);
    comp_q_crc(0);
    uint32_t const computed = crc_;
    // The stored value is read past the CRC, after the computed one is saved, so it cannot change
    // what it is compared with. Clearing crc_ then starts the next section.
    int const a = getq_nocrc(), b = getq_nocrc();
    if (a < 0 || b < 0 || ((uint32_t(a) << 8) | uint32_t(b)) != computed) throw Exception(3010);
    crc_ = 0;
}

bool HfsFileProcess::validateBinHex(std::istream* in, unsigned size)
{
    if (!in || !in->good() || size < 45) return false;
    resetDecoder();
    stream.in = in;
    in->seekg(0);
    // Only the banner and the opening colon are looked for; nothing is decoded.
    return find_header();
}

// Decodes header, data fork and resource fork in that order, each followed by its own CRC. False
// means no BinHex banner was found; once past it, damaged or short data throws 3010.
bool HfsFileProcess::loadBinHex(std::istream* in, unsigned size)
{
    if (!in || !in->good() || size < 45) return false;
    resetDecoder();
    stream.in = in;
    in->clear();
    in->seekg(0);
    if (!find_header()) return false;
    int const nameLength = getq();
    if (nameLength < 0) throw Exception(3010);
    std::string ignored;
    if (getqbuf(ignored, uint32_t(nameLength)) < 0) throw Exception(3010);
    // Unused fields still go through getq(), because the header's CRC includes them. If the data
    // ends here, the reads after it give -1 too and are caught below.
    getq(); // version
    long const type = get4q();
    long const creator = get4q();
    get2q(); // Finder flags
    long const dataLength = get4q();
    long const resourceLength = get4q();
    if (type < 0 || creator < 0 || dataLength < 0 || resourceLength < 0) throw Exception(3010);
    checkCrc();
    if (type) fileType = codeText(uint32_t(type));
    if (creator) fileCreator = codeText(uint32_t(creator));
    // getqbuf() appends, so bytes from an earlier load must go first.
    dataFork.clear();
    resourceFork.clear();
    // A fork that ends before its stated length fails its check like a damaged one.
    if (getqbuf(dataFork, uint32_t(dataLength)) < 0) throw Exception(3010);
    checkCrc();
    if (getqbuf(resourceFork, uint32_t(resourceLength)) < 0) throw Exception(3010);
    checkCrc();
    return true;
}

} // namespace mac
