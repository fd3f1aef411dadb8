// Process-wide glyph-name identifiers.
#include "tessaron/opentype/GlyphNamesEngine.h"

#include <gtest/gtest.h>

TEST(GlyphNamesEngine, StableIdentifiersBothWays)
{
    otl::GlyphNamesEngine e;
    EXPECT_EQ(e.id(""), 0u);
    const unsigned a = e.id("A");
    const unsigned b = e.id("B");
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(e.id("A"), a);
    EXPECT_EQ(e.name(a), "A");
    EXPECT_EQ(e.name(0), "");
    EXPECT_EQ(e.name(99), "");
    EXPECT_NE(otl::_names.id("A.sc"), 0u);
    EXPECT_EQ(otl::_names.name(otl::_names.id("A.sc")), "A.sc");
}
