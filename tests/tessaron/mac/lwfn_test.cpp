// LWFN files: PFB fonts cut into POST resources, joined back, and found with their resource forks.
#include "tessaron/mac/Lwfn.h"
#include "tessaron/mac/Post.h"
#include "tessaron/mac/ResourceFork.h"

#include "mac_test_util.h"

#include <gtest/gtest.h>

using namespace mactest;

namespace {

// Turns PFB fonts into forks of POST resources and checks that joining them gives back the font
// bytes without segment headers. Small forks are compared piece by piece through pieces and as a
// whole through joined, which passes them through saved bytes; a real font also goes through fondu
// and a MacBinary file. The last tests cover how a separate resource fork is found beside or away
// from its data file, and which font names may become file names.
struct Piece {
    uint16_t id, length, segment;
};

// Keeps the order of fork.resources, which is the order the expected lists rely on, and skips
// anything that is not a Post.
std::vector<Piece> pieces(mac::ResourceFork const& fork)
{
    std::vector<Piece> v;
    for (mac::Resource const* r : fork.resources) {
        auto const* p = dynamic_cast<mac::Post const*>(r);
        if (p) v.push_back({p->id, p->pieceLength, p->segment});
    }
    return v;
}

// The fork of POST resources written and read back, joined.
std::string joined(mac::ResourceFork& fork, bool& ok)
{
    // Saving and loading before the join tests the written form and not just the objects in
    // memory. A failed join is reported only through ok, because some callers expect it.
    std::stringstream out;
    EXPECT_TRUE(fork.save(&out));
    std::stringstream in(out.str());
    mac::ResourceFork back;
    EXPECT_TRUE(back.load(&in, true));
    std::string data;
    ok = mac::Lwfn::load(back, in, data);
    return data;
}

TEST(Lwfn, PfbSegmentsBecomePostPiecesOf2000Bytes)
{
    std::string text(4500, 't'), binary(100, '\x01');
    // 2000 is not a multiple of 26, so the full pieces start at different letters (a, then y) and
    // a swapped or repeated piece shows in the joined text.
    for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
    std::istringstream pfb(pfbSegment(1, text) + pfbSegment(2, binary) + std::string("\x80\x03", 2));
    mac::ResourceFork fork;
    ASSERT_TRUE(mac::Lwfn::PFBtoFork(&pfb, fork));
    std::vector<Piece> const p = pieces(fork);
    ASSERT_EQ(p.size(), 4u);
    // The 4500 text bytes split into 2000, 2000 and 500. The binary segment starts a piece of its
    // own although the third has room left, since a piece carries one segment word: 0x0100 for
    // text, 0x0200 for binary. Ids count up from 501.
    std::vector<std::vector<int>> const expect = {
        {501, 2000, 0x0100}, {502, 2000, 0x0100}, {503, 500, 0x0100}, {504, 100, 0x0200}};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ((std::vector<int>{p[i].id, p[i].length, p[i].segment}), expect[i]);
    bool ok = false;
    EXPECT_EQ(joined(fork, ok), text + binary);
    EXPECT_TRUE(ok);

    // Without the end segment the last piece ends with the input, and a segment that claims more
    // than there is ends there too.
    std::string cut = pfbSegment(1, text);
    // The segment is 6 + 4500 bytes long; 3506 remain, so its header still claims 4500 bytes while
    // 3500 follow.
    cut.resize(cut.size() - 1000);
    std::istringstream short_(cut);
    mac::ResourceFork f2;
    ASSERT_TRUE(mac::Lwfn::PFBtoFork(&short_, f2));
    EXPECT_EQ(joined(f2, ok), text.substr(0, 3500));

    EXPECT_FALSE(mac::Lwfn::PFBtoFork(nullptr, f2));
    EXPECT_FALSE(mac::Lwfn::PFBtoLWFN(nullptr, "x"));
}

// A POST resource of the given segment word and bytes.
void addPost(mac::ResourceFork& fork, std::string const& bytes, uint16_t segment, std::istringstream& source)
{
    auto* p = new mac::Post(&fork);
    p->source = &source;
    // Takes the first occurrence, so bytes must appear in source and be unique there if the
    // position matters. An empty string gives position 0. source must outlive any save of the
    // fork, because the piece holds just a pointer to it.
    p->sourcePosition = uint32_t(source.str().find(bytes));
    p->pieceLength = uint16_t(bytes.size());
    p->segment = segment;
    // The size is taken before the push, so the first piece gets 501, as in the forks made from a
    // PFB.
    p->id = uint16_t(501 + fork.resources.size());
    fork.resources.push_back(p);
}

TEST(Lwfn, JoiningPostResources)
{
    std::istringstream source("A\x01\x02Z");
    mac::ResourceFork fork;
    addPost(fork, "A", 0x0100, source);
    addPost(fork, "\x01\x02", 0x0200, source);
    addPost(fork, "Z", 0x0100, source);
    bool ok = false;
    EXPECT_EQ(joined(fork, ok), "A\x01\x02Z");
    EXPECT_TRUE(ok);

    mac::ResourceFork empty;
    // One POST resource of length 0: the fork has a piece but no font bytes, which fails just like
    // the fork without resources below.
    addPost(empty, "", 0x0100, source);
    joined(empty, ok);
    EXPECT_FALSE(ok);
    mac::ResourceFork none;
    joined(none, ok);
    EXPECT_FALSE(ok);

    mac::Post orphan(nullptr);
    std::ostringstream out;
    EXPECT_FALSE(orphan.save(&out));
    EXPECT_EQ(orphan.type, "POST");
}

TEST(Lwfn, UrwFontThroughAnLwfnFileAndFondu)
{
    std::string const pfbBytes = readFile(fixture() + "/C059-Roman.pfb");
    std::istringstream pfb(pfbBytes);
    mac::ResourceFork fork;
    ASSERT_TRUE(mac::Lwfn::PFBtoFork(&pfb, fork));
    std::stringstream rsrc;
    ASSERT_TRUE(fork.save(&rsrc));
    std::string const dir = tempDir("lwfn_urw");

    // fondu turns the POST resources back into the PFB font.
    writeFile(dir + "lwfn.dfont", rsrc.str());
    EXPECT_EQ(std::system(("cd '" + dir + "' && fondu -force lwfn.dfont >/dev/null 2>&1").c_str()), 0);
    // Only the bodies are compared, because fondu may divide the font into PFB segments
    // differently.
    EXPECT_TRUE(pfbBody(readFile(dir + "C059-Roman.pfb")) == pfbBody(pfbBytes));

    // The same fork as a MacBinary LWFN file, found under its name without the ending.
    writeFile(dir + "CRom.bin", macBinaryFile("LWFN", "ZPNX", "", rsrc.str()));
    mac::Lwfn lwfn(dir + "CRom", "");
    EXPECT_TRUE(lwfn.validate());
    std::string data;
    ASSERT_TRUE(lwfn.load(data));
    EXPECT_TRUE(data == pfbBody(pfbBytes));

    // An ending that names no file is not tried with ".bin".
    mac::Lwfn named(dir + "CRom.pfb", "");
    EXPECT_FALSE(named.validate());
    EXPECT_FALSE(named.load(data));
    // data still held the font from the load above, so a failed load has to clear it.
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(mac::Lwfn("", "").validate());
}

TEST(Lwfn, SeparateResourceForks)
{
    std::string const dir = tempDir("lwfn_forks");
    std::system(("mkdir -p '" + dir + "Fonts/__MACOSX' '" + dir + "Forks'").c_str());
    writeFile(dir + "Fonts/HelveBol", "");
    writeFile(dir + "Fonts/__MACOSX/._HelveBol", "double");
    io::FName name(dir + "Fonts/HelveBol");
    EXPECT_EQ(mac::getResourceName("", name), dir + "Fonts/__MACOSX/._HelveBol");
    // Once a fork folder is given, the search stays in it: the __MACOSX file that matched above is
    // not used as a fallback.
    EXPECT_EQ(mac::getResourceName(dir + "Forks/", name), "");
    writeFile(dir + "Forks/._HelveBol", "double");
    EXPECT_EQ(mac::getResourceName(dir + "Forks/", name), dir + "Forks/._HelveBol");
    writeFile(dir + "Forks/HelveBol", "fork");
    // Both names now exist in the folder, and the plain one wins over the "._" one. The contents
    // are mere words, so the lookup goes by file name alone.
    EXPECT_EQ(mac::getResourceName(dir + "Forks/", name), dir + "Forks/HelveBol");

    // An AppleDouble fork in __MACOSX beside an empty data file makes the LWFN readable.
    std::istringstream source("%!PS-AdobeFont");
    mac::ResourceFork fork;
    addPost(fork, "%!PS-AdobeFont", 0x0100, source);
    std::stringstream rsrc;
    ASSERT_TRUE(fork.save(&rsrc));
    std::string finder = "LWFNZPNX" + std::string(24, '\0');
    // Replaces the placeholder written earlier with a real AppleDouble file. The data file
    // HelveBol stays empty, so the font can come only from here.
    writeFile(dir + "Fonts/__MACOSX/._HelveBol", appleFile(0x00051607, {{9, finder}, {2, rsrc.str()}}));
    std::string data;
    ASSERT_TRUE(mac::Lwfn(dir + "Fonts/HelveBol", "").load(data));
    EXPECT_EQ(data, "%!PS-AdobeFont");
}

TEST(Lwfn, FileNamesFromFontDataStayInTheirFolder)
{
    // Separators of either kind, a colon and the bare dot names are refused, since they could lead
    // out of the folder. "..Name" is an ordinary file name, so two leading dots alone must not be
    // enough to refuse.
    std::vector<std::pair<char const*, bool>> const cases = {
        {"HelveBol", true}, {"../HelveBol", false}, {"/etc/passwd", false}, {"..", false},
        {".", false},       {"", false},            {"sub/Name", false},    {"a\\b", false},
        {"C:x", false},     {"..Name", true}};
    for (auto const& c : cases) {
        std::string path;
        EXPECT_EQ(mac::Lwfn::fileInFolder("/fonts/", c.first, path), c.second) << c.first;
        EXPECT_EQ(path, c.second ? std::string("/fonts/") + c.first : std::string());
    }
}

} // namespace
