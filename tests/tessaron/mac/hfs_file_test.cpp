// The Mac file forms: every container of the same ufond-made suitcase gives the same resource fork,
// and damaged or hostile headers are refused.
#include "tessaron/mac/Exception.h"
#include "tessaron/mac/HfsFile.h"
#include "tessaron/mac/ResourceFork.h"

#include "mac_test_util.h"

#include <gtest/gtest.h>

using namespace mactest;

namespace {

// Builds Mac container files in memory, writes them to a temporary folder and reads them back
// through mac::HfsFile. Most tests go through readMac, which gathers the validate answer, the go
// answer, both forks and the Finder codes into one Read to compare with the bytes that went in.
// The refusal tests start from a well-formed file and alter a few header bytes or its wrapping, so
// a refusal can be traced to that change. Tests that expect exceptions call HfsFile directly,
// since readMac catches none.
struct Read {
    bool valid = false;
    bool ok = false;
    std::string rsrc, data, type, creator;
};

// Validation and reading use two separate objects, so nothing that validate leaves behind can help
// go. The forks and codes are copied even when go returns false, so check ok before relying on
// them.
Read readMac(std::string const& path, char const* resourcePath = nullptr)
{
    Read r;
    mac::HfsFile v;
    v.init();
    r.valid = v.validate(path.c_str(), resourcePath);
    mac::HfsFile f;
    f.init();
    r.ok = f.go(path.c_str(), resourcePath);
    r.rsrc = f.resourceFork();
    r.data = f.dataFork();
    r.type = f.fileType();
    r.creator = f.fileCreator();
    return r;
}

std::string suitcase()
{
    return readFile(fixture() + "/ttf.dfont");
}

TEST(HfsFile, XmodemCrcOfTheTestEncoder)
{
    // 0x31C3 is the standard check value of CRC-16/XMODEM for these nine digits. It pins the
    // test's own CRC first, so that a later BinHex failure points at the reader and not at the
    // encoder.
    EXPECT_EQ(crc16("123456789"), 0x31C3);
}

TEST(HfsFile, EveryFormOfTheSuitcaseGivesItsFork)
{
    std::string const fork = suitcase();
    // readFile gives an empty string for a file it cannot open, and an empty fork would pass the
    // prefix comparison below without testing anything.
    ASSERT_GT(fork.size(), 1000u);
    std::string const dir = tempDir("hfs_forms");
    std::string const data = "data fork bytes";

    struct Case {
        char const* file;
        std::string bytes;
        std::string type, creator, data;
        // Expected answer of validate alone; go has to succeed for every row, including the one
        // that validate turns down.
        bool valid;
    };
    // The AppleSingle row stores its entries in the order 9, 2, 1, so the reader must follow the
    // offsets and not the entry order. With three entries the table ends at 26 + 3 * 12 = 62, the
    // 32 bytes of Finder info fill 62 to 93, and the fork starts at 94.
    std::vector<Case> const cases = {
        // ufond ends a .dfont with its map, which the check wants followed by more bytes; reading
        // takes it all the same.
        {"family.dfont", fork, "FFIL", "", "", false},
        {"family.DFONT", fork + std::string(4, '\0'), "FFIL", "", "", true},
        {"family.single",
         appleFile(0x00051600, {{9, finderInfo("FFIL", "DMOV")}, {2, fork}, {1, data}}), "FFIL", "DMOV", data,
         true},
        {"family.hqx", binHex("FFIL", "DMOV", data, fork), "FFIL", "DMOV", data, true},
        {"lf.hqx", binHex("FFIL", "DMOV", data, fork, "\n"), "FFIL", "DMOV", data, true},
        {"crlf.hqx", binHex("FFIL", "DMOV", data, fork, "\r\n"), "FFIL", "DMOV", data, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(dir + c.file, c.bytes);
        Read const r = readMac(dir + c.file);
        EXPECT_EQ(r.valid, c.valid);
        ASSERT_TRUE(r.ok);
        // Only the first fork.size() bytes are compared, because the padded .DFONT row has four
        // more bytes at its end. EXPECT_TRUE on the comparison keeps a failure from printing a
        // whole binary font.
        EXPECT_TRUE(r.rsrc.compare(0, fork.size(), fork) == 0);
        EXPECT_EQ(r.data, c.data);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.creator, c.creator);
    }

    // ufond's own MacBinary file.
    Read const bin = readMac(fixture() + "/ttf.bin");
    EXPECT_TRUE(bin.valid);
    ASSERT_TRUE(bin.ok);
    EXPECT_TRUE(bin.rsrc == readFile(fixture() + "/ttf.rsrc"));
    EXPECT_EQ(bin.type, "FFIL");
    EXPECT_EQ(bin.creator, "DMOV");

    // The fork read from any form holds the family and both TrueType fonts.
    std::istringstream is(bin.rsrc);
    mac::ResourceFork rf;
    ASSERT_TRUE(rf.load(&is, false));
    EXPECT_NE(rf.find("FOND", ""), nullptr);
    int sfnts = 0;
    // The comparison binds tighter than +=, so each resource adds 1 or 0.
    for (mac::Resource* r : rf.resources) sfnts += r->type == "sfnt";
    EXPECT_EQ(sfnts, 2);
}

TEST(HfsFile, FonduReadsTheTestBinHexBack)
{
    // The test's own BinHex encoder checked by a peer, so the reader is not only matched to it.
    std::string const dir = tempDir("hfs_fondu");
    writeFile(dir + "family.hqx", binHex("FFIL", "DMOV", "", suitcase()));
    // fondu writes its output into the current folder, hence the cd. It names the file after the
    // font inside, which is why the result is LiberationSans.ttf and not family.ttf.
    std::string const cmd = "cd '" + dir + "' && fondu -force family.hqx >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_TRUE(readFile(dir + "LiberationSans.ttf") == readFile(fixture() + "/Small-Regular.ttf"));
}

TEST(HfsFile, AppleDoubleCompanions)
{
    std::string const fork = suitcase();
    std::string const dir = tempDir("hfs_double");
    std::string const data = "the data file";
    // There is no entry 1 here: the data fork must come from the plain file, while the fork and
    // creator come from this one.
    std::string const dbl = appleFile(0x00051607, {{9, finderInfo("FFIL", "movr")}, {2, fork}});

    writeFile(dir + "Beside", data);
    writeFile(dir + "._Beside", dbl);
    Read r = readMac(dir + "Beside");
    EXPECT_TRUE(r.valid);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.rsrc == fork);
    EXPECT_EQ(r.data, data);
    EXPECT_EQ(r.creator, "movr");

    // A resource-fork file named by the caller (a __MACOSX folder, say).
    writeFile(dir + "Alone", data);
    // The name lacks the "._" prefix, so only the path passed to readMac can lead to it.
    writeFile(dir + "fork-elsewhere", dbl);
    r = readMac(dir + "Alone", (dir + "fork-elsewhere").c_str());
    EXPECT_TRUE(r.valid);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.rsrc == fork);
    EXPECT_EQ(r.data, data);

    // A companion whose fork header says the data area is empty is not taken: the data file is
    // then tried as BinHex, and it is none.
    std::string emptyFork = fork;
    // Bytes 8 to 11 of a resource fork header hold the data area length; the map offset at 4 and
    // map length at 12 stay as they were.
    for (int i = 8; i < 12; ++i) emptyFork[size_t(i)] = '\0';
    writeFile(dir + "Empty", data);
    writeFile(dir + "._Empty", appleFile(0x00051607, {{2, emptyFork}}));
    r = readMac(dir + "Empty");
    EXPECT_FALSE(r.ok);
}

TEST(HfsFile, DfontValidationWantsTheMapInsideTheFile)
{
    std::string const dir = tempDir("hfs_dfont");
    std::string fork = suitcase();
    uint32_t const mapOffset = be32(fork, 4), mapLength = be32(fork, 12);
    // The two cases below rest on this: if the fixture had bytes after its map, exact.dfont would
    // already pass and the one-byte difference would prove nothing.
    ASSERT_EQ(mapOffset + mapLength, fork.size());
    // ufond ends the file with the map; a byte more makes it valid.
    writeFile(dir + "exact.dfont", fork);
    writeFile(dir + "longer.dfont", fork + std::string(1, '\0'));
    EXPECT_FALSE(readMac(dir + "exact.dfont").valid);
    EXPECT_TRUE(readMac(dir + "longer.dfont").valid);
    // Lengths that would wrap a 32-bit sum.
    std::string wrap = fork + std::string(1, '\0');
    // The map length becomes 0xFFFFFFFF. Added to mapOffset in 32 bits it wraps to mapOffset - 1,
    // which looks like an end inside the file. The spare byte is kept so that the length is the
    // only reason to refuse.
    wrap[12] = wrap[13] = wrap[14] = wrap[15] = char(0xFF);
    writeFile(dir + "wrap.dfont", wrap);
    EXPECT_FALSE(readMac(dir + "wrap.dfont").valid);
}

// The defaults give an accepted header: version byte 0, and a name length that matches the four
// letters "font" written by macBinaryFile.
std::string macBinary(std::string const& data, std::string const& rsrc, uint8_t version = 0, uint8_t nameLength = 4)
{
    return macBinaryFile("FFIL", "DMOV", data, rsrc, version, nameLength);
}

TEST(HfsFile, MacBinaryHeaderChecks)
{
    std::string const dir = tempDir("hfs_macbin");
    std::string const data(200, 'd');
    std::string const rsrc = "RSRC";
    std::string const good = macBinary(data, rsrc);
    // 200 data bytes are padded to 256, so the resource fork starts at 128 + 256 = 384. The whole
    // file is 388 bytes long.
    ASSERT_EQ(good.substr(384), rsrc);
    writeFile(dir + "good.bin", good);
    Read r = readMac(dir + "good.bin");
    EXPECT_TRUE(r.valid);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.data, data);
    EXPECT_EQ(r.rsrc, rsrc);
    EXPECT_EQ(r.type, "FFIL");

    struct Bad {
        char const* file;
        std::string bytes;
    };
    std::string huge = good;
    // Offset 87 holds the resource fork length, now 0xFFFFFF00. Added to 384 in 32 bits it wraps
    // to 128, which would seem to fit in the file. The explicit count of 4 is needed because the
    // literal contains a zero byte.
    huge.replace(87, 4, std::string("\xFF\xFF\xFF\x00", 4));
    std::string wraps = good;
    // The data length at offset 83 becomes 0xFFFFFF80, already a multiple of 128. Together with
    // the 128-byte header it wraps to exactly 0 in 32 bits, and the resource length is zeroed so
    // that it adds nothing.
    wraps.replace(83, 4, std::string("\xFF\xFF\xFF\x80", 4));
    wraps.replace(87, 4, std::string("\x00\x00\x00\x00", 4));
    // The name field runs from byte 2 to byte 64, which leaves room for 63 characters, so a length
    // of 64 is the first that cannot fit. short.bin ends inside the 128-byte header.
    for (Bad const& b : std::vector<Bad>{{"version.bin", macBinary(data, rsrc, 1)},
                                         {"name64.bin", macBinary(data, rsrc, 0, 64)},
                                         {"huge.bin", huge},
                                         {"wraps.bin", wraps},
                                         {"short.bin", good.substr(0, 100)}}) {
        SCOPED_TRACE(b.file);
        writeFile(dir + b.file, b.bytes);
        Read const x = readMac(dir + b.file);
        EXPECT_FALSE(x.valid);
        EXPECT_FALSE(x.ok);
    }
    // The same bytes under another ending are not taken as MacBinary.
    writeFile(dir + "good.data", good);
    EXPECT_FALSE(readMac(dir + "good.data").ok);
}

// tempDir empties its folder on each call, so every text is read from a fresh x.hqx. The data fork
// is returned even when ok is false.
std::string decodedData(std::string const& text, bool& ok)
{
    std::string const dir = tempDir("hfs_hqx_one");
    writeFile(dir + "x.hqx", text);
    mac::HfsFile f;
    f.init();
    ok = f.go((dir + "x.hqx").c_str(), nullptr);
    return f.dataFork();
}

TEST(HfsFile, BinHexMarkerAndRunLengths)
{
    std::string const data = "\x41\x41\x41\x41\x90\x90zz";
    std::string const plain = binHexStream("n", "TEXT", "ttxt", data, "");
    bool ok = false;

    // Coded by hand: 0x90 0x00 is one 0x90, and 0x41 0x90 0x04 four 0x41.
    std::string coded;
    // The header before the data has no run of four 0x41 bytes, so the first match is the data
    // fork itself.
    size_t const dataAt = plain.find("\x41\x41\x41\x41");
    // The count after 0x90 includes the byte already written, so 0x41 0x90 0x04 stands for four
    // bytes and not five. The nine coded bytes replace the eight plain ones. All other bytes are
    // copied uncoded, so a 0x90 among them would be taken for a marker.
    coded = plain.substr(0, dataAt) + std::string("\x41\x90\x04\x90\x00\x90\x00zz", 9) + plain.substr(dataAt + 8);
    EXPECT_EQ(decodedData(binHexText(coded), ok), data);
    EXPECT_TRUE(ok);

    struct Case {
        char const* what;
        std::string text;
        bool read;
    };
    std::string const body = runLength(plain);
    std::string const good = binHexText(body);
    std::string const chatter = "Some mail header text\rmore of it\r";
    // The marker line counts only at the start of the text or directly after a carriage return,
    // and must itself end in one. Between it and the opening colon only line ends may stand. The
    // substr calls reuse the body of good from its first colon, which is the opening one because
    // the marker text has none.
    std::vector<Case> const cases = {
        {"first line", good, true},
        {"after a carriage return", binHexText(body, "\r", chatter), true},
        {"after a line feed only", binHexText(body, "\r", "header\n"), false},
        {"after CR LF", binHexText(body, "\r", "header\r\n"), false},
        {"LF line ends", binHexText(body, "\n"), true},
        {"LF after the marker line", std::string("(This file must be converted with BinHex 4.0)\n:") +
                                         good.substr(good.find(':') + 1),
         false},
        {"no carriage return in 1023 characters", std::string(1100, 'x') + good, false},
        {"a # line before the data", std::string("(This file must be converted with BinHex 4.0)\r#x\r:") +
                                         good.substr(good.find(':') + 1),
         false},
        {"blank lines before the data", std::string("(This file must be converted with BinHex 4.0)\r\r\n\r:") +
                                            good.substr(good.find(':') + 1),
         true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const got = decodedData(c.text, ok);
        EXPECT_EQ(ok, c.read);
        if (c.read) {
            EXPECT_EQ(got, data);
        }
    }
}

TEST(HfsFile, BinHexCrcMismatchThrows)
{
    std::string const dir = tempDir("hfs_crc");
    std::string const text = binHexText(runLength(binHexStream("n", "TEXT", "ttxt", "abc", "", true)));
    writeFile(dir + "bad.hqx", text);
    // Gives 0 when nothing is thrown, whether the call returned true or false, so a plain refusal
    // cannot pass for a CRC exception.
    auto code = [&](bool validate) {
        mac::HfsFile f;
        f.init();
        try {
            validate ? f.validate((dir + "bad.hqx").c_str(), nullptr) : f.go((dir + "bad.hqx").c_str(), nullptr);
        } catch (mac::Exception const& e) {
            return e.code;
        }
        return 0;
    };
    EXPECT_EQ(code(false), 3010);
    EXPECT_EQ(code(true), 3010);

    // A fork cut before its stated length fails its check the same way.
    std::string cut = binHexText(runLength(binHexStream("n", "TEXT", "ttxt", suitcase().substr(0, 300), "")));
    // The marker line and the opening colon take 47 characters. The 73 left are 72 six-bit
    // characters and one line end, or 54 coded bytes: enough for the header and its CRC, so the
    // data fork is what falls short. The added colon closes the text properly.
    cut = cut.substr(0, 120) + ":";
    writeFile(dir + "cut.hqx", cut);
    mac::HfsFile f;
    f.init();
    EXPECT_THROW(f.go((dir + "cut.hqx").c_str(), nullptr), mac::Exception);
}

TEST(HfsFile, HostileAppleEntriesAreRefused)
{
    std::string const dir = tempDir("hfs_hostile");
    std::string s = appleFile(0x00051600, {{2, suitcase()}});
    // The entry table starts at 26, and each entry holds its id, offset and length in four bytes
    // each, so 26 + 8 is the high byte of the first entry's length.
    s[26 + 8] = char(0x7F); // the fork's length runs far past the file
    writeFile(dir + "long.single", s);
    EXPECT_FALSE(readMac(dir + "long.single").ok);
    std::string many = appleFile(0x00051600, {});
    // Bytes 24 and 25 are the entry count. The file is just 26 bytes long, while 65535 entries of
    // 12 bytes would need 786420.
    many[24] = many[25] = char(0xFF); // 65535 entries that are not there
    writeFile(dir + "many.single", many);
    EXPECT_FALSE(readMac(dir + "many.single").ok);
}

TEST(HfsFile, MissingFilesAndSaving)
{
    std::string const dir = tempDir("hfs_save");
    mac::HfsFile f;
    f.init();
    EXPECT_FALSE(f.validate((dir + "absent").c_str(), nullptr));
    try {
        f.go((dir + "absent").c_str(), nullptr);
        // Reached only if go returns; without it a missing exception would go unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (mac::Exception const& e) {
        EXPECT_EQ(e.code, 3003);
    }

    std::string const bytes(5000, 'z');
    std::istringstream data(bytes);
    EXPECT_TRUE(mac::HfsFile::save(dir + "copy", "LWFN", "ZPNX", nullptr, &data, mac::HfsFile::hfsNative));
    // The native form writes the data fork alone: the type and creator leave no trace in the
    // file's bytes.
    EXPECT_EQ(readFile(dir + "copy"), bytes);
    EXPECT_FALSE(mac::HfsFile::save("", "LWFN", "ZPNX", nullptr, &data, mac::HfsFile::hfsNative));
    EXPECT_FALSE(mac::HfsFile::save(dir + "none", "LWFN", "ZPNX", nullptr, nullptr, mac::HfsFile::hfsNative));
    mac::ResourceFork fork;
    EXPECT_FALSE(mac::HfsFile::save(dir + "fork", "LWFN", "ZPNX", &fork, nullptr, mac::HfsFile::hfsAppleDouble));
    EXPECT_FALSE(mac::HfsFile::save(dir + "fork", "LWFN", "ZPNX", &fork, nullptr, mac::HfsFile::hfsNative));
}

} // namespace
