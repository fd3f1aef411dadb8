/*
 * Splits reference strings into scheme, authority, segments, query and fragment, rebuilds them,
 * and resolves one against another with the + operator. The second constructor argument decides
 * whether ? and # start a query and a fragment or are ordinary characters of a file name. Parsing
 * is checked first, then decoded names and predicates, then the removal of dot segments, and after
 * that resolution, which is compared both as a rebuilt reference and as a plain file path.
 */
#include "tessaron/support/UriString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using xml::UriString;

namespace {
std::vector<std::string> segs(const UriString& u) { return u.segments; }
using V = std::vector<std::string>;
} // namespace

TEST(UriString, ParsesTheParts)
{
    UriString u("res://server/dir/a.png?x=1#top", true);
    EXPECT_TRUE(u.hasScheme);
    EXPECT_EQ(u.scheme, "res");
    EXPECT_TRUE(u.hasAuthority);
    EXPECT_EQ(u.authority, "server");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments;
    // lists of one element do without them.
    EXPECT_EQ(segs(u), (V{"dir", "a.png"}));
    EXPECT_EQ(u.query, "x=1");
    EXPECT_EQ(u.fragment, "top");
    EXPECT_TRUE(u.absolute);
    // The leading slash is not part of the directory; the absolute flag carries it.
    EXPECT_EQ(u.directory, "dir");
    EXPECT_FALSE(u.isLocal());
    EXPECT_EQ(u.getUri(), "res://server/dir/a.png?x=1#top");
    EXPECT_EQ(std::string(u), u.getUri());

    // With the flag off, the whole text is one segment, since a file name may itself contain ? or
    // #.
    UriString notFull("a?b#c", false);
    EXPECT_EQ(segs(notFull), V{"a?b#c"});
    EXPECT_FALSE(notFull.hasQuery);

    // An authority without a path counts as absolute but has no segments, so rebuilding it adds no
    // slash at the end.
    UriString server("//server", true);
    EXPECT_EQ(server.authority, "server");
    EXPECT_TRUE(server.segments.empty());
    EXPECT_TRUE(server.absolute);
    EXPECT_EQ(server.getUri(), "//server");

    // The final slash is kept as an empty last segment; without it the text would be rebuilt as
    // /a/b.
    UriString folder("/a/b/", true);
    EXPECT_EQ(segs(folder), (V{"a", "b", ""}));
    EXPECT_EQ(folder.getUri(), "/a/b/");

    // No slash follows the scheme, so the rest is kept as one opaque piece. There are then no
    // folders to speak of and getPath is empty, although the data contains a slash.
    UriString data("data:image/png;base64,AAAA", true);
    EXPECT_EQ(data.scheme, "data");
    EXPECT_TRUE(data.isOpaque);
    EXPECT_EQ(data.opaquePart, "image/png;base64,AAAA");
    EXPECT_EQ(data.getUri(), "data:image/png;base64,AAAA");
    EXPECT_EQ(data.getPath(), "");

    // The drive letter is taken for a scheme, yet isLocal must still hold. Backslashes separate
    // segments on input and come back as slashes.
    UriString windows("C:\\fonts\\a.svg", true);
    EXPECT_EQ(windows.scheme, "C");
    EXPECT_TRUE(windows.absolute);
    EXPECT_EQ(segs(windows), (V{"fonts", "a.svg"}));
    EXPECT_TRUE(windows.isLocal());
    EXPECT_EQ(windows.getUri(), "C:/fonts/a.svg");

    // The first colon ends the scheme even when a slash comes before it.
    UriString odd("x/y:z", true);
    EXPECT_EQ(odd.scheme, "x/y");
    EXPECT_EQ(odd.opaquePart, "z");

    // Empty text still yields one empty segment, and a null pointer is accepted as having no text.
    UriString empty("", true);
    EXPECT_EQ(segs(empty), V{""});
    UriString none(nullptr, true);
    EXPECT_EQ(none.getUri(), "");
}

TEST(UriString, FileNamesAndPaths)
{
    EXPECT_EQ(UriString("images/a%20b.png", true).getFileName(), "a b.png");
    // The folder part is decoded too and ends without a slash.
    EXPECT_EQ(UriString("C:/a%20b/c.png", true).getFilePath(), "C:/a b");
    EXPECT_EQ(UriString("/x/y/z.png", true).getFilePath(), "/x/y");
    EXPECT_EQ(UriString("//host/x/z.png", true).getFilePath(), "//host/x");
    EXPECT_EQ(UriString("z.png", true).getFilePath(), "");
    // A host alone has neither a file name nor a folder, so the host must not be mistaken for one.
    UriString none("//host", true);
    EXPECT_EQ(none.getFileName(), "");
    EXPECT_EQ(none.getFilePath(), "");

    UriString u;
    // Hexadecimal digits count in either case: %41 is A, and both %4a and %4A are J.
    EXPECT_EQ(u.flattenString("a%41%4a%4A"), "aAJJ");
    // a '%' without two hexadecimal digits stays; nothing is read beyond the end
    EXPECT_EQ(u.flattenString("100%"), "100%");
    EXPECT_EQ(u.flattenString("%4"), "%4");
    EXPECT_EQ(u.flattenString("%zz%"), "%zz%");
    // escapes of a separator or a NUL stay encoded
    EXPECT_EQ(u.flattenString("a%2Fb%5cc%00d"), "a%2Fb%5cc%00d");
}

TEST(UriString, Predicates)
{
    EXPECT_TRUE(UriString("a.png", false).isNeighbour());
    EXPECT_FALSE(UriString("sub/a.png", false).isNeighbour());
    // A single segment is not enough to be a neighbour, because ".." names the parent folder.
    EXPECT_FALSE(UriString("..", false).isNeighbour());
    EXPECT_FALSE(UriString("/a.png", false).isNeighbour());
    EXPECT_FALSE(UriString("../a.png", false).isSubpath());
    EXPECT_TRUE(UriString("sub/a.png", false).isSubpath());
    EXPECT_FALSE(UriString("/sub/a.png", false).isSubpath());
    // A scheme rules out a subpath even when what follows it looks relative.
    EXPECT_FALSE(UriString("file:sub/a.png", false).isSubpath());
    EXPECT_TRUE(UriString("a.png", false).isLocal());
    EXPECT_FALSE(UriString("http://h/a.png", false).isLocal());
}

TEST(UriString, Simplify)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // A name followed by ".." cancels out, and a dot segment at the end leaves an empty last
    // segment, so a/b/.. becomes a/ and not a. A ".." with nothing before it to cancel is kept:
    // ../../a/../b loses only a and the ".." after it. Encoded dots count as dots, so in
    // %2e/a/%2E%2e/b the first segment vanishes, a is cancelled and b remains.
    const Case cases[] = {
        {"a/./b/../c", "a/c"}, {"a/b/..", "a/"}, {"../x", "../x"},     {"a/b/../../c", "c"},
        {"./a", "a"},          {"a/.", "a/"},    {"a/b/c/../../d", "a/d"}, {"../../a/../b", "../../b"},
        {"a/..", ""},          {"%2e/a/%2E%2e/b", "b"},
    };
    for (const Case& c : cases) {
        UriString u(c.in, false);
        u.simplify();
        EXPECT_EQ(u.getUri(), c.out) << c.in;
    }
}

// Reference resolution against the base of RFC 3986, section 5.4, for the examples on which the
// library's rules and the RFC agree.
TEST(UriString, ResolvesTheRfc3986Examples)
{
    // A relative path replaces the last segment d;p and drops the query, while an empty reference
    // or a fragment alone keeps both.
    const UriString base("http://a/b/c/d;p?q", true);
    struct Case {
        const char* reference;
        const char* result;
    };
    // For ../../g, dropping d;p leaves /b/c/, the two ".." remove c and b, and g lands directly
    // under the host. A reference with its own scheme, such as http:g, is taken as it stands even
    // though the base has the same scheme.
    const Case cases[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},
        // Where the library keeps its own rules: unresolvable ".." stay, and a query alone
        // replaces the last segment as a relative path would.
        {"../../../g", "http://a/../g"},
        {"?y", "http://a/b/c/?y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ((base + c.reference).getUri(), c.result) << c.reference;
}

TEST(UriString, ResolvesFilePaths)
{
    UriString doc("/a/b/c.svg", true);
    EXPECT_EQ((doc + "../d.png").getUri(), "/a/d.png");
    EXPECT_EQ((doc + "#f").getUri(), "/a/b/c.svg#f");
    EXPECT_EQ((doc + "/x.png").getUri(), "/x.png");
    EXPECT_EQ((UriString("C:/a/b.svg", true) + "c.png").getUri(), "C:/a/c.png");
    EXPECT_EQ((UriString("C:\\a\\b.svg", true) + "sub\\c.png").getUri(), "C:/a/sub/c.png");
    // The base ends in an empty segment, and that is the one replaced, so b stays.
    EXPECT_EQ((UriString("/a/b/", true) + "c.png").getUri(), "/a/b/c.png");
    // the copy keeps the whole state
    UriString copy = doc;
    // If the copy shared its segments with doc, parsing into it would change doc as well.
    copy.parse("x", true);
    EXPECT_EQ(doc.getUri(), "/a/b/c.svg");
}

// The file path that a reference opens is the flat path of its resolution, and decoding the
// percent escapes adds no folder level and no "..".
TEST(UriString, FlatPathStaysWhereTheResolutionPoints)
{
    // Base and references are both parsed with the flag off, as file paths, which is why a?b#c.png
    // stays a whole file name.
    const UriString base("/fonts/ufo/glyphs/a.glif", false);
    struct Case {
        const char* reference;
        const char* path;
    };
    const Case cases[] = {
        {"b.png", "/fonts/ufo/glyphs/b.png"},
        {"../images/b%20c.png", "/fonts/ufo/images/b c.png"},
        {"%2e%2e/images/b.png", "/fonts/ufo/images/b.png"},
        {"%2E%2E%2Fsecret", "/fonts/ufo/glyphs/..%2Fsecret"}, // one file name, not a folder above
        {"a%2F..%2F..%2Fetc", "/fonts/ufo/glyphs/a%2F..%2F..%2Fetc"},
        {"x%00.png", "/fonts/ufo/glyphs/x%00.png"},
        {"a?b#c.png", "/fonts/ufo/glyphs/a?b#c.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ((base + UriString(c.reference, false)).getFlatPath(), c.path) << c.reference;
}

TEST(UriString, FindOneOf)
{
    // The result is the index of the first match at or after the start: from 0 the slash at 3,
    // from 4 the backslash at 7.
    EXPECT_EQ(xml::find_one_of("abc/def\\g", "/\\", 0), 3);
    EXPECT_EQ(xml::find_one_of("abc/def\\g", "/\\", 4), 7);
    EXPECT_EQ(xml::find_one_of("abc", "/\\", 0), -1);
    // A start beyond the end of the text finds nothing and must not read there.
    EXPECT_EQ(xml::find_one_of("abc", "/", 10), -1);
    EXPECT_EQ(xml::find_one_of(nullptr, "/", 0), -1);
}
