// Layer name rules: location parts, copy suffixes and the date stamps of backup copies.
#include "model/variations/ovaxis.h"
#include "model/layer/ovlayer.h"

#include <gtest/gtest.h>

namespace {

TEST(LayerNames, LocationPartsAreFoundOnlyWhenAnItemReads)
{
    struct Case {
        const char* name;
        int at;
        const char* bare;
    };
    const std::vector<Case> cases = {
        {"Bold", -1, "Bold"},
        {"Bold:x", -1, "Bold:x"},           // no '=', '<' or '>'
        {"Bold:wt=abc", -1, "Bold:wt=abc"}, // the value does not read
        {"Bold:=5", -1, "Bold:=5"},         // no key
        {":wt=5", 0, ":wt=5"},              // nothing before the part: the name stays whole
        {"Sketch:wt=550, wd=90", 6, "Sketch"},
        {"Sketch:Weight>550", 6, "Sketch"},
        {"Sketch:wt<550", 6, "Sketch"},
        {"Bold.1:wt=700 wd=75", 6, "Bold.1"}, // blanks separate items too
        {"Bold:x;wt=700", 4, "Bold"},         // a bad item does not hide a good one
        {"Bold:wt=700,,", 4, "Bold"},
        {"Bold:wt = 700", -1, "Bold:wt = 700"}, // blanks split the item itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ovLayer::hasLocation(QString(c.name)), c.at);
        EXPECT_EQ(ovLayer::nameNoLocation(QString(c.name)), QString(c.bare));
        ovLayer l = ovLayer::createInstance();
        l.setName(c.name);
        EXPECT_EQ(l.nameNoLocation(), QString(c.bare));
    }
}

TEST(LayerNames, CopySuffixesAreCutAtTheFirstMark)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Bold#2@3", "Bold"}, {"Bold@x#y", "Bold"}, {"Bold", "Bold"},
        {"#instance", ""},    {"Bold:wt=7", "Bold:wt=7"}, {"|temp|Bold@2", "|temp|Bold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(ovLayer::trimmedLayerName(QString(c.first)), QString(c.second));
        QString inPlace = c.first;
        ovLayer::trimLayerName(inPlace);
        EXPECT_EQ(inPlace, QString(c.second));
    }
}

TEST(LayerNames, BackupCopiesCarryADateStamp)
{
    const std::vector<std::pair<const char*, bool>> cases = {
        {"Regular 12 Mar 21, 14", true},
        {"Mar 12 21, 14", true},          // the month first: day, year, hour
        {"REGULAR 3 DEC 24, 09", true},   // any case
        {"Sketch jan x, Mar 21, 14", true}, // a month word that does not parse gives way to the next
        {"Bold, Narrow", false},
        {"Regular 12 Mar 21 14", false}, // no comma
        {"backup 1", false},
        {"Regular 12 Mar 21, 14:30", false}, // the stamp must be all that follows
        {"Bold, May 5", false},
        {"Mar 32 21, 14", false}, // no such day
        {"Regular 12 Mar 21, 25", false}, // no such hour
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(ovLayer::is_backup_layer_name(QString(c.first)), c.second);
    }
}

TEST(LayerNames, WeightAndWidthAxisNames)
{
    struct Case {
        const char* name;
        bool weight, width;
    };
    const std::vector<Case> cases = {
        {"wt", true, false},     {"WG", true, false},  {"Weight", true, false}, {"wght", false, false},
        {"wd", false, true},     {"WIDTH", false, true}, {"wdth", false, false}, {"", false, false},
        {"weights", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ovAxis::isWeight(QString(c.name)), c.weight);
        EXPECT_EQ(ovAxis::isWidth(QString(c.name)), c.width);
    }
}

} // namespace
