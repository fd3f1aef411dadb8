/*
 * Resolves references against a base path and then opens, creates or refuses real files under the
 * test temp folder. Each of the two tests that touch the disk starts from an emptied folder, sets
 * the base path and then passes references, so a wrong resolution shows as wrong content, an
 * unexpected open or a stray folder. The helpers look at the disk through plain system calls and
 * streams, so the checks do not depend on the classes they check.
 */
#include "tessaron/support/UriBase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

// Whatever an earlier run left is removed, because the writer test expects some folders not to
// exist. The quotes keep a path with spaces in one shell argument, so the name must not contain a
// single quote.
std::string freshFolder(const std::string& name)
{
    std::string folder = testing::TempDir() + name;
    std::system(("rm -rf '" + folder + "'").c_str());
    mkdir(folder.c_str(), 0775);
    return folder;
}

std::string contents(std::ifstream& in)
{
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool isFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

TEST(UriBase, BaseAndPaths)
{
    xml::UriReader reader;
    EXPECT_TRUE(reader.setBasePath("C:\\fonts\\ufo\\glyphs\\a.glif", false));
    EXPECT_EQ(reader.getBasePath(), "C:/fonts/ufo/glyphs/a.glif");
    // The last segment a.glif is replaced, ".." takes away glyphs, and %20 becomes a space.
    EXPECT_EQ(reader.getPath("../images/b%20c.png"), "C:/fonts/ufo/images/b c.png");
    EXPECT_TRUE(reader.setBasePath("/svg/font.svg#x", true));
    EXPECT_EQ(reader.getBasePath(), "/svg/font.svg#x");
    // The fragment #x stays in the base path but takes no part in resolving a reference.
    EXPECT_EQ(reader.getPath("pic.png"), "/svg/pic.png");
}

// A reference opens the file that its resolution names, and no other.
TEST(UriBase, ReaderOpensOnlyTheResolvedFile)
{
    std::string root = freshFolder("uri_reader");
    mkdir((root + "/fonts").c_str(), 0775);
    mkdir((root + "/fonts/images").c_str(), 0775);
    writeFile(root + "/secret.txt", "secret");
    writeFile(root + "/fonts/images/a b.png", "picture");
    xml::UriReader reader;
    reader.setBasePath(root + "/fonts/doc.svg", false);

    struct Case {
        const char* reference;
        const char* content; // null: nothing may open
    };
    // An encoded dot pair between slashes still climbs a level, but %2F and %00 stay encoded. So
    // %2e%2e%2Fsecret.txt is looked up as one name inside fonts, and the %00 case is not cut short
    // to the existing picture.
    const Case cases[] = {
        {"images/a%20b.png", "picture"},
        {"./images/../images/a b.png", "picture"},
        {"../secret.txt", "secret"}, // named by the resolution itself
        {"%2e%2e/secret.txt", "secret"},
        {"%2e%2e%2Fsecret.txt", nullptr},
        {"images%2F..%2F..%2Fsecret.txt", nullptr},
        {"images/a%20b.png%00.txt", nullptr},
        {"images/missing.png", nullptr},
    };
    for (const Case& c : cases) {
        std::ifstream in;
        bool opened = reader.getStream(c.reference, &in);
        EXPECT_EQ(opened, c.content != nullptr) << c.reference;
        // A failed EXPECT does not end the loop, so the null check must come before the content is
        // compared as text.
        if (opened && c.content) {
            EXPECT_EQ(contents(in), c.content) << c.reference;
        }
    }
    EXPECT_FALSE(reader.getStream("x", nullptr));
}

TEST(UriBase, WriterMakesOneFolderLevel)
{
    std::string root = freshFolder("uri_writer");
    xml::UriWriter writer;
    writer.setBasePath(root + "/font.ufo/", false);
    // The base folder has to be there before the first write, since the writer adds a single level
    // below it.
    mkdir((root + "/font.ufo").c_str(), 0775);

    EXPECT_TRUE(writer.putStream("sub/a.png", "abc", 3));
    EXPECT_TRUE(isFolder(root + "/font.ufo/sub"));
    std::ifstream back(root + "/font.ufo/sub/a.png", std::ios::binary);
    EXPECT_EQ(contents(back), "abc");

    // Both deep and deeper are absent, so the write fails and not even the first of them may be
    // left behind.
    EXPECT_FALSE(writer.putStream("deep/deeper/a.png", "abc", 3));
    EXPECT_FALSE(isFolder(root + "/font.ufo/deep"));

    std::ofstream out;
    ASSERT_TRUE(writer.getStream("other/b.glif", &out));
    out << "glif";
    // Closing flushes the text, so that the second stream can read it.
    out.close();
    std::ifstream glif(root + "/font.ufo/other/b.glif");
    EXPECT_EQ(contents(glif), "glif");

    EXPECT_TRUE(writer.makeDir(root + "/font.ufo/sub/x.png")); // already there
    // a file in the way of the folder
    writeFile(root + "/font.ufo/blocked", "");
    EXPECT_FALSE(writer.putStream("blocked/a.png", "abc", 3));
}
