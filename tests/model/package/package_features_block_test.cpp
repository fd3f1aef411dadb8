// The features block: the feature-file text through the block and back, block ends normalised to
// one line feed, and the older compiled form.
#include "model/package_blocks_helpers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/opentype/LayoutFea.h"

#include <list>
#include <sstream>

using namespace blocktest;

namespace {

otl::LayoutFea* layoutOf(Font& f) { return f.handle.tsPackage()->font->getLayoutFea(); }

// "PREFIX" is not a feature's name but this helper's key for the code outside the features, so it
// goes to dumpFeaPrefix; other names go to dumpFeature.
std::string block(otl::LayoutFea* layout, const std::string& name)
{
    std::stringstream out;
    if (name == "PREFIX")
        layout->dumpFeaPrefix(out, false);
    else
        layout->dumpFeature(name, out, false);
    return out.str();
}

TEST(FeaturesBlock, TextSurvivesAndBlocksEndInOneLineFeed)
{
    Font source;
    otl::LayoutFea* layout = layoutOf(source);
    ASSERT_TRUE(layout);
    // The block ends are uneven on purpose: the prefix ends in two line feeds, liga in three and a
    // carriage return, kern in two spaces and a line feed. The two bytes of the accented letter
    // are above 127.
    const std::string text = "languagesystem DFLT dflt;\n\n"
                             "feature liga {\n  sub f i by f_i;\n} liga;\n\n\n\r"
                             "feature kern {\n  pos A V -40; # caf\xc3\xa9\n} kern;  \n";
    std::istringstream in(text);
    layout->setFeaText(in, false, true);
    ASSERT_TRUE(source.handle.tsPackage()->font->hasFeaText());

    // writeFeaturesFea adds its entry to a dictionary that the caller opens and closes, so the
    // reader below has to accept tag 510, open it, and then find the text under -295.
    const QByteArray bin = writeBinary([&](BlockWriter& w) {
        w.dictCreate(510);
        source.impl->writeFeaturesFea(w);
        w.dictClose();
    });
    Font target;
    ASSERT_TRUE(readBinary(bin, [&](BlockReader& r) {
        int tag = 0;
        if (!r.readTag(tag) || tag != 510 || !r.dictOpen())
            return false;
        bool ok = r.readTag(tag) && tag == -295 && target.impl->readFeaturesFea(r);
        r.dictClose();
        return ok;
    }));
    otl::LayoutFea* back = layoutOf(target);
    ASSERT_TRUE(back->hasFeaText());
    // This comparison has to come before truncateFeatures, which changes the block ends so that
    // they may differ from the source.
    EXPECT_EQ(back->storedFeaText(), layout->storedFeaText()) << "the text is read back as written";
    target.impl->truncateFeatures();
    std::list<std::string> names;
    back->features(names);
    EXPECT_EQ(names, (std::list<std::string>{"liga", "kern"}));
    names.push_front("PREFIX");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string b = block(back, name);
        ASSERT_FALSE(b.empty());
        EXPECT_EQ(b.back(), '\n');
        // The cast matters where char is signed: a byte such as 0xc3 would be negative there and
        // fail the test against 32.
        EXPECT_TRUE(b.size() < 2 || static_cast<unsigned char>(b[b.size() - 2]) >= 32) << b;
        // Only the end changed.
        const std::string before = block(layout, name);
        EXPECT_EQ(PackageImpl::endInOneLineFeed(before), b);
    }
}

TEST(FeaturesBlock, LineEndNormalisation)
{
    struct Case {
        std::string in, out;
    };
    // Trailing bytes below 32 are dropped, then one line feed is added: "a;\n\n\r" loses three
    // bytes and gains one. A space is 32 and stops the trimming, so "a;  \n" stays as it is. Text
    // with nothing left, or empty from the start, becomes a lone line feed.
    const Case cases[] = {
        {"a;\n\n\r", "a;\n"},
        {"a;  \n", "a;  \n"},
        {"# caf\xc3\xa9\n\n", "# caf\xc3\xa9\n"},
        {"", "\n"},
        {"\t\n\x01", "\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PackageImpl::endInOneLineFeed(c.in), c.out) << c.in;
}

TEST(FeaturesBlock, FontWithoutTextWritesNothing)
{
    Font font;
    const QByteArray bin = writeBinary([&](BlockWriter& w) {
        w.dictCreate(510);
        font.impl->writeFeaturesFea(w);
        w.dictClose();
    });
    // Comparing with a dictionary that got no entries shows that not even an empty text entry is
    // written.
    const QByteArray empty = writeBinary([&](BlockWriter& w) {
        w.dictCreate(510);
        w.dictClose();
    });
    EXPECT_EQ(bin.toHex(), empty.toHex());
}

} // namespace
