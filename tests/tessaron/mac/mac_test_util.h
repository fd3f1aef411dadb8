// Shared pieces of the Mac container tests: the ufond-made fixtures, byte builders and encoders
// of the file forms written from their published layouts.
#pragma once

#include "tessaron/mac/ResourceFork.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mactest {

// Made once per build by Debian's ufond, showfond, fondu, otf2bdf and t1binary; parallel test
// processes wait for the one that makes it.
inline std::string fixture()
{
    std::string const dir = std::string(ORVANTA_BINARY_DIR) + "/mac_fixture";
    std::string const cmd = "flock " + dir + ".lock sh -c 'test -s " + dir + "/done.txt || { rm -rf " + dir +
                            ".part && " + ORVANTA_PYTHON + " " + ORVANTA_TEST_DATA_DIR +
                            "/mac/make_mac_fixtures.py " + dir + ".part >/dev/null && rm -rf " + dir + " && mv " +
                            dir + ".part " + dir + "; }'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return dir;
}

inline std::string readFile(std::string const& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void writeFile(std::string const& path, std::string const& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

// A fresh folder of this test process.
inline std::string tempDir(char const* tag)
{
    std::string const d = testing::TempDir() + std::to_string(::getpid()) + "_" + tag;
    std::system(("rm -rf '" + d + "' && mkdir -p '" + d + "'").c_str());
    return d + "/";
}

inline void put16(std::string& s, uint32_t v)
{
    s += char(v >> 8);
    s += char(v);
}

inline void put32(std::string& s, uint32_t v)
{
    put16(s, v >> 16);
    put16(s, v & 0xFFFF);
}

inline uint16_t be16(std::string const& s, size_t at)
{
    return uint16_t((uint8_t(s[at]) << 8) | uint8_t(s[at + 1]));
}

inline uint32_t be32(std::string const& s, size_t at)
{
    return (uint32_t(be16(s, at)) << 16) | be16(s, at + 2);
}

struct AppleEntry {
    uint32_t id;
    std::string bytes;
};

// AppleSingle (0x00051600) or AppleDouble (0x00051607) with the entries in the given order.
inline std::string appleFile(uint32_t magic, std::vector<AppleEntry> const& entries)
{
    std::string s;
    put32(s, magic);
    put32(s, 0x00020000);
    s.append(16, '\0');
    put16(s, uint32_t(entries.size()));
    uint32_t at = uint32_t(26 + 12 * entries.size());
    for (AppleEntry const& e : entries) {
        put32(s, e.id);
        put32(s, at);
        put32(s, uint32_t(e.bytes.size()));
        at += uint32_t(e.bytes.size());
    }
    for (AppleEntry const& e : entries) s += e.bytes;
    return s;
}

inline std::string finderInfo(std::string const& type, std::string const& creator)
{
    return type + creator + std::string(24, '\0');
}

// The CCITT/XMODEM CRC that BinHex 4.0 uses.
inline uint16_t crc16(std::string const& bytes)
{
    uint16_t crc = 0;
    for (unsigned char c : bytes) {
        crc = uint16_t(crc ^ (c << 8));
        for (int i = 0; i < 8; ++i) crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// The decoded stream of a BinHex file: header, data fork and resource fork, each with its CRC.
inline std::string binHexStream(std::string const& name, std::string const& type, std::string const& creator,
                                std::string const& data, std::string const& rsrc, bool badDataCrc = false)
{
    std::string h;
    h += char(name.size());
    h += name;
    h += '\0';
    h += type + creator;
    put16(h, 0);
    put32(h, uint32_t(data.size()));
    put32(h, uint32_t(rsrc.size()));
    std::string s = h;
    put16(s, crc16(h));
    s += data;
    put16(s, uint16_t(crc16(data) ^ (badDataCrc ? 1 : 0)));
    s += rsrc;
    put16(s, crc16(rsrc));
    return s;
}

// Run-length coding: a 0x90 byte becomes 0x90 0x00, a run of three or more becomes byte 0x90 n.
inline std::string runLength(std::string const& in)
{
    std::string out;
    for (size_t i = 0; i < in.size();) {
        unsigned char const c = uint8_t(in[i]);
        size_t n = 1;
        while (i + n < in.size() && uint8_t(in[i + n]) == c && n < 255) ++n;
        if (c == 0x90) {
            out += char(0x90);
            out += '\0';
            n = 1;
        } else if (n >= 3) {
            out += char(c);
            out += char(0x90);
            out += char(n);
        } else {
            out.append(n, char(c));
        }
        i += n;
    }
    return out;
}

// The six-bit text of already run-length-coded bytes, in lines of 64 characters.
inline std::string binHexText(std::string const& coded, std::string const& eol = "\r",
                              std::string const& before = "")
{
    static char const alphabet[] = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
    std::string chars;
    for (size_t i = 0; i < coded.size(); i += 3) {
        unsigned const a = uint8_t(coded[i]);
        unsigned const b = i + 1 < coded.size() ? uint8_t(coded[i + 1]) : 0;
        unsigned const c = i + 2 < coded.size() ? uint8_t(coded[i + 2]) : 0;
        size_t const n = std::min<size_t>(3, coded.size() - i);
        chars += alphabet[a >> 2];
        chars += alphabet[((a & 3) << 4) | (b >> 4)];
        if (n > 1) chars += alphabet[((b & 15) << 2) | (c >> 6)];
        if (n > 2) chars += alphabet[c & 63];
    }
    // The marker line ends at a carriage return whatever the data lines use.
    std::string t = before + "(This file must be converted with BinHex 4.0)\r:";
    for (size_t i = 0; i < chars.size(); i += 64) {
        if (i) t += eol;
        t += chars.substr(i, 64);
    }
    return t + ":" + eol;
}

inline std::string binHex(std::string const& type, std::string const& creator, std::string const& data,
                          std::string const& rsrc, std::string const& eol = "\r")
{
    return binHexText(runLength(binHexStream("font", type, creator, data, rsrc)), eol);
}

// MacBinary: a 128-byte header, the data fork padded to 128 bytes, the resource fork.
inline std::string macBinaryFile(std::string const& type, std::string const& creator, std::string const& data,
                                 std::string const& rsrc, uint8_t version = 0, uint8_t nameLength = 4)
{
    std::string h(128, '\0');
    h[0] = char(version);
    h[1] = char(nameLength);
    h.replace(2, 4, "font");
    h.replace(65, 8, type + creator);
    std::string lengths;
    put32(lengths, uint32_t(data.size()));
    put32(lengths, uint32_t(rsrc.size()));
    h.replace(83, 8, lengths);
    std::string padded = data;
    padded.resize((data.size() + 127) / 128 * 128, '\0');
    return h + padded + rsrc;
}

// The bytes of a PFB file without its segment headers, as LWFN files hold them.
inline std::string pfbBody(std::string const& pfb)
{
    std::string body;
    for (size_t at = 0; at + 6 <= pfb.size() && uint8_t(pfb[at + 1]) != 3;) {
        uint32_t const n = uint8_t(pfb[at + 2]) | (uint8_t(pfb[at + 3]) << 8) | (uint8_t(pfb[at + 4]) << 16) |
                           (uint32_t(uint8_t(pfb[at + 5])) << 24);
        body += pfb.substr(at + 6, n);
        at += 6 + n;
    }
    return body;
}

inline std::string pfbSegment(int type, std::string const& bytes)
{
    std::string s = {char(0x80), char(type)};
    uint32_t const n = uint32_t(bytes.size());
    for (int i = 0; i < 4; ++i) s += char(n >> (8 * i));
    return s + bytes;
}

// Keeps the bytes of every resource that is not a family, so a saved fork is whole.
class Bytes : public mac::Resource {
public:
    std::string data;
    bool load(std::istream* s) override
    {
        data.assign(length, '\0');
        s->seekg(dataOffset);
        s->read(&data[0], length);
        return true;
    }
    bool save(std::ostream* s) override
    {
        s->write(data.data(), std::streamsize(data.size()));
        return s->good();
    }
};

class WholeFork : public mac::ResourceFork {
public:
    mac::Resource* createResource(std::string const& type) override
    {
        if (type == "FOND") return mac::ResourceFork::createResource(type);
        auto* r = new Bytes;
        r->init();
        r->fork = this;
        r->type = type;
        return r;
    }
};

} // namespace mactest
