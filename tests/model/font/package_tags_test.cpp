// Glyph tags across a font: which glyphs a tag lists (hidden and numeric names left out where the
// glyph is open, all names where only font data exists), the map written back onto glyphs with
// or without replacing, and the feature classes made from stored and virtual tags.
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/opentype/FeaClass.h"
#include "tessaron/opentype/FeaClasses.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Puts tagged glyphs into a fresh font and runs the tag operations of the font handle on them:
// collecting a map from tag to glyph names, writing such a map back, clearing all tags, and making
// feature classes. glyph() stores the tags in the font data and, unless told otherwise, also opens
// the glyph and sets them there, so the same name can be tested in both states. It rebuilds the
// font's maps after each addition, since names are looked up through them. Virtual tags exist only
// on opened glyphs and are set by the tests themselves.
class Tags : public ::testing::Test {
protected:
    void SetUp() override
    {
        modeltest::initStorage();
        ovGlyph::initStaticData();
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        font = ovPackage(package.get());
    }
    void TearDown() override
    {
        // Lets go of the font while the static glyph data still exists.
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // A font-data glyph with stored tags, opened as an application glyph when asked.
    ovGlyph glyph(const char* name, const QStringList& tags, bool open = true)
    {
        auto* tsg = new ts::Glyph(name);
        // The tag is the key of the stored map; its value stays empty.
        for (const QString& t : tags)
            tsg->tags[t.toStdString()] = std::string();
        package->font->addGlyph(tsg);
        package->font->rebuildMaps();
        // A closed glyph exists as font data only and yields an empty handle, so a test that goes
        // on to use the result must leave open at true.
        if (!open)
            return ovGlyph();
        ovGlyph g(tsg, package.get());
        ovLayer l = ovLayer::createInstance();
        l.setName("Regular");
        g.addLayer(l, true, false, true);
        g.d()->needImport = false;
        g.setTags(tags);
        return g;
    }
    QStringList tagsOf(const char* name)
    {
        // The name has to be in the font, because the looked-up tag list is dereferenced at once.
        // Sorting makes the result independent of the order in which the tags are kept.
        QStringList out;
        for (const QString& t : *font.findName(QString::fromUtf8(name), false).tags())
            out << t;
        out.sort();
        return out;
    }
    static QStringList classNames(const ts::FeaClass& c)
    {
        QStringList out;
        // A class lists its glyphs as numeric ids, which the shared name table turns back into
        // names.
        for (unsigned id : c.glyphList)
            out << QString::fromStdString(otl::_names.name(id));
        return out;
    }

    std::unique_ptr<ts::Package> package;
    ovPackage font;
};

TEST_F(Tags, OpenGlyphsLeaveOutHiddenNullAndNumericNames)
{
    for (bool open : {true, false}) {
        // Each round gets a package of its own, so the closed glyphs of the second round do not
        // meet the open ones of the same names.
        SetUp();
        for (const char* name : {"zero", "NULL", ".null", "1sup", ".notdef", "\xd9\xa1x"}) // U+0661 is a digit too
            glyph(name, {"t"}, open);
        // Lists come out in character code order, hence ".notdef", ".null", "1sup", "NULL", "zero"
        // and last the name that starts with U+0661. The name "zero" survives on open glyphs
        // because it only means a digit and does not begin with one.
        QMap<QString, QStringList> map;
        font.tagsCollect(map, true, false);
        if (open)
            EXPECT_EQ(map.value("t"), (QStringList{".notdef", "zero"}));
        else
            EXPECT_EQ(map.value("t"), (QStringList{".notdef", ".null", "1sup", "NULL", "zero", "\xd9\xa1x"}));
        TearDown();
    }
}

TEST_F(Tags, ListsAlreadyInTheMapAreSortedAndStoredAndVirtualCountOnce)
{
    const ovGlyph b = glyph("b", {"sc"});
    // Glyph b now has "sc" both stored and virtual, and must still be listed once under it.
    b.setVirtualTag("sc", true);
    b.setVirtualTag("round", true);
    // The empty tag must not produce an entry in the map.
    glyph("a", {"sc", ""});
    QMap<QString, QStringList> map;
    // No glyph has this tag, so the list can only survive and be sorted; capital B goes before a.
    map["kept"] = QStringList{"z", "B", "a"};
    font.tagsCollect(map, true, true);
    EXPECT_EQ(map.value("kept"), (QStringList{"B", "a", "z"}));
    EXPECT_EQ(map.value("sc"), (QStringList{"a", "b"}));
    EXPECT_EQ(map.value("round"), (QStringList{"b"}));
    EXPECT_FALSE(map.contains(""));
    QMap<QString, QStringList> storedOnly;
    font.tagsCollect(storedOnly, true, false);
    EXPECT_FALSE(storedOnly.contains("round"));
    QMap<QString, QStringList> virtualOnly;
    font.tagsCollect(virtualOnly, false, true);
    // Glyph a has "sc" only as a stored tag and drops out when virtual tags alone are asked for.
    EXPECT_EQ(virtualOnly.value("sc"), (QStringList{"b"}));
    // No expectation follows: without a font the call just has to return.
    ovPackage().tagsCollect(map, true, true);
}

TEST_F(Tags, WritingAddsOrReplacesOnTheNamedGlyphsOnly)
{
    glyph("a", {"base"});
    glyph("b", {});
    glyph("c", {"keep"});
    // Glyph a is named twice but gets the tag once, and the name that is not in the font is passed
    // over.
    const QMap<QString, QStringList> map{{"alt", {"a", "b", "a", "nothere"}}};
    font.tagsSet(map, false);
    EXPECT_EQ(tagsOf("a"), (QStringList{"alt", "base"}));
    EXPECT_EQ(tagsOf("b"), (QStringList{"alt"}));
    EXPECT_EQ(tagsOf("c"), (QStringList{"keep"}));
    // Replacing drops "base" from a, which the map names, but leaves c alone, because no list
    // mentions it.
    font.tagsSet(map, true);
    EXPECT_EQ(tagsOf("a"), (QStringList{"alt"}));
    EXPECT_EQ(tagsOf("c"), (QStringList{"keep"}));
    font.tagsReset();
    EXPECT_TRUE(tagsOf("a").isEmpty());
    EXPECT_TRUE(tagsOf("c").isEmpty());
}

TEST_F(Tags, ClassesFromStoredAndVirtualTags)
{
    // The .notdef glyph stays a member of a class made from stored tags but is left out of one
    // made from virtual tags. The class "vnotdef" is still created, just empty.
    glyph(".notdef", {"onlynotdef", "noexport"}).setVirtualTag("vnotdef", true);
    // "noexport" is left out only in this exact spelling, so "Noexport" becomes a class. Tags
    // containing ~ or ^ give none.
    glyph("a", {"noexport", "Noexport", "x~y", "x^y", "lc"}).setVirtualTag("vlc", true);
    glyph("b", {"lc"}).setVirtualTag("vlc", true);
    ts::FeaClasses classes;
    font.getTagsClasses(true, true, classes);
    QMap<QString, QStringList> got;
    QMap<QString, int> types;
    for (const ts::FeaClass& c : classes.classes) {
        got[QString::fromStdString(c.name())] = classNames(c);
        types[QString::fromStdString(c.name())] = c.type;
    }
    EXPECT_FALSE(got.contains("noexport"));
    EXPECT_FALSE(got.contains("x~y"));
    EXPECT_FALSE(got.contains("x^y"));
    EXPECT_EQ(got.value("Noexport"), QStringList{"a"});
    EXPECT_EQ(got.value("lc"), (QStringList{"a", "b"}));
    // Classes from stored tags carry type 2 and those from virtual tags type 3, which lets a
    // reader of the classes tell them apart.
    EXPECT_EQ(types.value("lc"), 2);
    EXPECT_EQ(got.value("onlynotdef"), QStringList{".notdef"});
    EXPECT_EQ(got.value("vlc"), (QStringList{"a", "b"}));
    EXPECT_EQ(types.value("vlc"), 3);
    ASSERT_TRUE(got.contains("vnotdef"));
    EXPECT_TRUE(got.value("vnotdef").isEmpty());
}

} // namespace
