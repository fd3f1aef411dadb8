/*
 * Pins down CompactString as a pointer-sized holder that reads, compares and searches like the
 * std::string it stands for. Copies must be independent, and a moved-from object must be empty.
 */
#include "tessaron/support/CompactString.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

using ts::CompactString;

namespace {

// The const std::string& parameter forces the implicit conversion, which has to work for an empty
// object too.
std::string through(const std::string& s) { return s; }

TEST(CompactString, EmptyCostsOnePointerAndReadsAsTheEmptyString)
{
    EXPECT_EQ(sizeof(CompactString), sizeof(void*));
    CompactString s;
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.size(), 0u);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(through(s), "");
    s = "";
    EXPECT_TRUE(s.empty());
}

TEST(CompactString, BehavesAsTheStringItHolds)
{
    CompactString a = std::string("stem.1");
    CompactString b = a; // deep copy
    // edit() gives access to the held string itself; a keeping "stem.1" afterwards shows that the
    // copy shares nothing with it.
    b.edit() += "x";
    EXPECT_EQ(a, "stem.1");
    EXPECT_EQ(b, std::string("stem.1x"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(a < b);
    EXPECT_EQ(a.find('.'), 4u);
    EXPECT_EQ(a.substr(5), "1");
    EXPECT_EQ(a.compare(0, 4, "stem"), 0);
    EXPECT_EQ(a + "-y", "stem.1-y");
    std::ostringstream out;
    out << a;
    EXPECT_EQ(out.str(), "stem.1");

    CompactString c = std::move(b);
    EXPECT_EQ(c, "stem.1x");
    c = a;
    EXPECT_EQ(c, a);
    c = c; // self-assignment keeps the value
    EXPECT_EQ(c, "stem.1");
    c.clear();
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(a, "stem.1");

    // A moved-from name is left empty, never holding the name it was moved over.
    CompactString d = "old", e = "new";
    d = std::move(e);
    EXPECT_EQ(d, "new");
    EXPECT_TRUE(e.empty());
}

} // namespace
