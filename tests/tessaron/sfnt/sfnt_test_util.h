// Helpers of the sfnt tests: building small sfnt files in memory and asking fontTools about fonts.
#pragma once

#include "tessaron/sfnt/Exception.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

namespace sfnttest {

// Builds sfnt data in strings, runs Python scripts for expected values and turns thrown
// ot::Exception objects into plain codes. The be16 and be32 helpers append big-endian numbers, and
// put32 overwrites a place reserved earlier, which is how makeSfnt fills in its directory once the
// offsets are known. codeOf gives -1 when nothing is thrown and lets other exception types pass
// through. The script runners return only what the script printed, so a test has to judge success
// by that text.
inline int codeOf(std::function<void()> const& f)
{
    try {
        f();
    } catch (ot::Exception const& e) {
        return e.code;
    }
    return -1;
}

// The casts keep the low eight bits of each part, so anything above 16 bits is dropped: 0x1234
// appends 12 and then 34.
inline void be16(std::string& s, uint32_t v)
{
    s.push_back(char(v >> 8));
    s.push_back(char(v));
}

inline void be32(std::string& s, uint32_t v)
{
    be16(s, v >> 16);
    be16(s, v & 0xFFFF);
}

// Overwrites four bytes in place and never grows the string, so at + 3 must already lie inside it.
inline void put32(std::string& s, size_t at, uint32_t v)
{
    s[at] = char(v >> 24);
    s[at + 1] = char(v >> 16);
    s[at + 2] = char(v >> 8);
    s[at + 3] = char(v);
}

// Each byte passes through uint8_t because char may be signed: 0x80 would otherwise widen to
// 0xFFFFFF80 and set all the higher bits.
inline uint32_t get32(std::string const& s, size_t at)
{
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint8_t(s[at + 3]);
}

inline uint16_t get16(std::string const& s, size_t at)
{
    return uint16_t((uint8_t(s[at]) << 8) | uint8_t(s[at + 1]));
}

// A head table of 54 bytes.
inline std::string headTable(uint32_t version = 0x00010000, uint16_t unitsPerEm = 1000, int16_t locFormat = 0)
{
    std::string h;
    be32(h, version);
    be32(h, 0x00010000); // fontRevision
    be32(h, 0);          // checkSumAdjustment
    be32(h, 0x5F0F3CF5);
    be16(h, 0x000B);
    be16(h, unitsPerEm);
    // Each date takes 64 bits, written as a zero high half followed by the low half.
    be32(h, 0);
    be32(h, 0xE0000000u); // created: some date in 2023
    be32(h, 0);
    be32(h, 0xE0000000u);
    for (int i = 0; i < 4; ++i) be16(h, 0);
    be16(h, 0); // macStyle
    be16(h, 8);
    be16(h, 2);
    // The format of the loca offsets: 0 for short, 1 for long.
    be16(h, uint16_t(locFormat));
    be16(h, 0);
    return h;
}

// The tag may have any length, as makeSfnt brings it to four characters.
struct Entry {
    std::string tag;
    std::string data;
};

// An sfnt with the tables laid out in the given order, each at a multiple of four.
inline std::string makeSfnt(std::vector<Entry> const& entries, uint32_t version = 0x00010000)
{
    std::string f;
    be32(f, version);
    be16(f, uint16_t(entries.size()));
    be16(f, 0);
    be16(f, 0);
    be16(f, 0);
    size_t dir = f.size();
    // Room for all the 16-byte records is reserved before any data, so table offsets are final as
    // soon as they are taken. With two tables the data starts at 12 + 32 = 44; a first table of 54
    // bytes ends at 98 and the second starts at 100.
    f.append(entries.size() * 16, '\0');
    for (size_t i = 0; i < entries.size(); ++i) {
        while (f.size() % 4) f.push_back('\0');
        size_t off = f.size();
        f += entries[i].data;
        std::string tag = entries[i].tag;
        // Pads "cvt" to "cvt " and cuts longer tags. Exactly four characters must replace four, or
        // every later offset would shift.
        tag.resize(4, ' ');
        f.replace(dir + 16 * i, 4, tag);
        // Bytes 4 to 7 of the record, the checksum, keep the zeros of the fill.
        put32(f, dir + 16 * i + 8, uint32_t(off));
        // The length is that of the data alone, without the padding after it.
        put32(f, dir + 16 * i + 12, uint32_t(entries[i].data.size()));
    }
    while (f.size() % 4) f.push_back('\0');
    return f;
}

// Runs /usr/bin/python3 with the script and returns its standard output.
inline std::string python(std::string const& script)
{
    // The name depends only on the process id, so calls within one process share the file and must
    // not overlap.
    std::string path = std::string(testing::TempDir()) + "sfnt_oracle_" + std::to_string(::getpid()) + ".py";
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return {};
    std::fwrite(script.data(), 1, script.size(), f);
    std::fclose(f);
    std::string cmd = std::string(ORVANTA_PYTHON) + " " + path;
    std::string outText;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) outText.append(buf, n);
    // Waits for the interpreter to end, so the script is removed only after it has run.
    pclose(p);
    std::remove(path.c_str());
    return outText;
}

// Compares two texts line by line and reports the first few lines that differ.
inline void expectSameLines(std::string const& got, std::string const& expected, std::string const& what)
{
    std::istringstream a(got), b(expected);
    std::string la, lb;
    int line = 0, reported = 0;
    while (true) {
        // Both sides are read on every turn, even when one has ended, to keep the line numbers in
        // step. A missing newline at the very end makes no difference.
        bool ha = bool(std::getline(a, la)), hb = bool(std::getline(b, lb));
        ++line;
        if (!ha && !hb) break;
        if (ha != hb || la != lb) {
            ADD_FAILURE() << what << " line " << line << "\n  got:      " << (ha ? la : "<end>")
                          << "\n  expected: " << (hb ? lb : "<end>");
            // Stops after five differences, so one shifted line does not flood the log.
            if (++reported >= 5) break;
        }
    }
}

// A file that cannot be opened gives the same empty string as an empty file.
inline std::string readFile(std::string const& path)
{
    std::string s;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return s;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

inline void writeFile(std::string const& path, std::string const& data)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

inline std::string bytes(std::initializer_list<int> v)
{
    std::string s;
    for (int c : v) s.push_back(static_cast<char>(c));
    return s;
}

inline std::string hex(std::string const& data)
{
    static char const* digits = "0123456789abcdef";
    std::string h;
    // The byte must be unsigned: 0xFE gives the indexes 15 and 14, while a negative char would
    // index before the digits.
    for (unsigned char c : data) {
        h.push_back(digits[c >> 4]);
        h.push_back(digits[c & 15]);
    }
    return h;
}

// Runs /usr/bin/python3 with the script and one argument text; returns its standard output.
inline std::string runPython(std::string const& script, std::string const& arg = {})
{
    // mkstemp writes the final name into this array, which is why it is not a pointer to a
    // literal. Each call gets a file of its own.
    char path[] = "/tmp/orvanta_oracle_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return {};
    FILE* f = fdopen(fd, "w");
    fputs(script.c_str(), f);
    fclose(f);
    // The shell splits the command at blanks, so an argument with blanks reaches the script as
    // several.
    std::string cmd = std::string(ORVANTA_PYTHON) + " " + path + " " + arg;
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    std::remove(path);
    return out;
}

// Writes the bytes into a new temporary file and returns its path.
inline std::string tempFile(std::string const& content)
{
    // The file stays on disk after the call; removing it is up to the caller.
    char path[] = "/tmp/orvanta_data_XXXXXX";
    int fd = mkstemp(path);
    if (fd >= 0) {
        if (write(fd, content.data(), content.size()) != ssize_t(content.size()))
            ADD_FAILURE() << "cannot write " << path;
        close(fd);
    }
    return path;
}

} // namespace sfnttest
