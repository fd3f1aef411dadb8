// Records of the SFD tree that own outlines are moved, never copied, so that nothing is released twice.
#include "tessaron/sfd/SfdRecords.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

using fontforge_sfd::SfdLayer;
using fontforge_sfd::SplineFont;
using fontforge_sfd::SplinePointList;

static_assert(!std::is_copy_constructible<SplineFont>::value, "a filled font record must not be copied");
static_assert(!std::is_copy_assignable<SplineFont>::value, "a filled font record must not be copied");
static_assert(!std::is_copy_constructible<SfdLayer>::value, "a layer shares its contours only by moving");
static_assert(std::is_nothrow_move_constructible<SfdLayer>::value,
              "a growing layer vector must move its layers rather than copy them");

TEST(SfdRecords, MovedLayerTakesEverythingAndLeavesTheSourceEmpty)
{
    SfdLayer a;
    a.contours = new SplinePointList;
    a.script_data = "x = 1";
    a.images.emplace_back();
    a.guidelines.emplace_back();
    a.quadratic = true;
    SplinePointList* const contours = a.contours;

    SfdLayer b(std::move(a));
    EXPECT_EQ(b.contours, contours);
    EXPECT_TRUE(b.quadratic);
    EXPECT_EQ(b.script_data, "x = 1");
    EXPECT_EQ(b.images.size(), 1u);
    EXPECT_EQ(b.guidelines.size(), 1u);
    EXPECT_EQ(a.contours, nullptr);
    EXPECT_TRUE(a.images.empty());
    EXPECT_TRUE(a.guidelines.empty());

    // Assignment releases what the target held and takes the source's contours.
    SfdLayer c;
    c.contours = new SplinePointList;
    c = std::move(b);
    EXPECT_EQ(c.contours, contours);
    EXPECT_EQ(b.contours, nullptr);
}

TEST(SfdRecords, GrowingLayerVectorKeepsEveryContourOnce)
{
    // Under ASan a copy that released shared contours would show as a double free here.
    std::vector<SfdLayer> layers;
    std::vector<SplinePointList*> made;
    for (int i = 0; i < 40; ++i) {
        layers.emplace_back();
        layers.back().contours = new SplinePointList;
        made.push_back(layers.back().contours);
    }
    ASSERT_EQ(layers.size(), made.size());
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(layers[i].contours, made[i]);
}
