// The font's classes against the class definitions of the feature prefix: new, equal and
// conflicting classes by import mode and priority, and classes written into the prefix as
// automatic blocks, one section per kind.
#include "tessaron/opentype/ClassesToFeaData.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/FeaTextStorage.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

using otl::FeaClasses;
using otl::FeaTextStorage;

unsigned id(const std::string& n) { return otl::_names.id(n); }

struct TestFont {
    ts::Font font;
    std::vector<std::unique_ptr<ts::Glyph>> owned;

    explicit TestFont(const std::list<std::string>& names)
    {
        for (const std::string& n : names) {
            owned.emplace_back(new ts::Glyph());
            owned.back()->name = n;
            font.glyphs.push_back(owned.back().get());
        }
    }
    ~TestFont() { font.glyphs.clear(); }
};

ts::FeaClass cls(const std::string& name, const std::list<std::string>& glyphs, bool kerning = false)
{
    ts::FeaClass g(name);
    g.type = kerning ? ts::FeaClassFromKerning : ts::FeaClassFromFea;
    for (const std::string& n : glyphs)
        g.addGlyph(id(n));
    return g;
}

// "name:glyph glyph" per class, in list order.
std::string describe(const FeaClasses& classes)
{
    std::string out;
    for (const ts::FeaClass& g : classes.classes) {
        out += (out.empty() ? "" : ", ") + g.name() + ":";
        bool first = true;
        for (unsigned gl : g.glyphs()) {
            out += (first ? "" : " ") + otl::_names.name(gl);
            first = false;
        }
    }
    return out;
}

TEST(FeaPrefixClasses, ConflictsByModeAndPriority)
{
    TestFont f({"a", "b", "c", "d"});
    FeaClasses layoutClasses;
    FeaTextStorage s(&layoutClasses, &f.font);
    s.setPrefixText("@PA = [a b];\n@PB = [a c];\n@PZ = [d];\nlanguagesystem DFLT dflt;\n", false);
    FeaClasses given;
    given.classes.push_back(cls("PA", {"a", "b"}));  // equal
    given.classes.push_back(cls("PB", {"b", "c"}));  // conflict
    given.classes.push_back(cls("PC", {"c"}));       // new

    struct Case {
        int mode, priority;
        const char* expected;
    } cases[] = {
        {otl::ImportNewOnly, otl::PreferFeaPrefix, "PC:c"},
        {otl::ImportMerge, otl::PreferFeaPrefix, "PA:a b, PB:a c, PC:c, PZ:d"},
        {otl::ImportMerge, otl::PreferClassesPanel, "PA:a b, PB:b c, PC:c, PZ:d"},
        {otl::ImportMerge, otl::DropConflicting, "PA:a b, PC:c, PZ:d"},
        {otl::ImportNothing, otl::PreferClassesPanel, ""},
    };
    for (const Case& c : cases) {
        FeaClasses out;
        out.classes.push_back(cls("STALE", {"a"}));
        s.analyzeConflictClasses(given, c.mode, c.priority, out);
        EXPECT_EQ(describe(out), c.expected) << c.mode << " " << c.priority;
    }

    // A prefix whose classes do not compile defines none: every given class is new.
    s.setPrefixText("@PA = [a b] junk;\n", false);
    FeaClasses out;
    s.analyzeConflictClasses(given, otl::ImportNewOnly, otl::PreferFeaPrefix, out);
    EXPECT_EQ(describe(out), "PA:a b, PB:b c, PC:c");
}

TEST(FeaPrefixClasses, DumpClassesWritesOneSectionPerKind)
{
    FeaClasses classes;
    classes.classes.push_back(cls("OT", {"a", "b"}));
    classes.classes.push_back(cls("@KERN_A", {"c"}, true));
    classes.classes.push_back(cls("EMPTY", {}));
    std::ostringstream out;
    otl::dumpClasses(classes, out);
    EXPECT_EQ(out.str(), "#/> otclasses\n@OT = [a b];\n#/< otclasses\n\n#/> kernclasses\n@KERN_A = [c];\n"
                         "#/< kernclasses\n");
    std::ostringstream none;
    otl::dumpClasses(FeaClasses(), none);
    EXPECT_EQ(none.str(), "");
}

TEST(FeaPrefixClasses, IncludingClassesMakesAndRegeneratesAutomaticBlocks)
{
    TestFont f({"a", "b", "c"});
    FeaClasses layoutClasses;
    ts::ClassesToFeaData data;
    data.allClasses.classes.push_back(cls("OT", {"a", "b"}));
    data.allClasses.classes.push_back(cls("KK", {"c"}, true));
    data.classesToDump = data.allClasses;
    // Read only once a "classes" block exists: it then takes every class of the selected kinds.
    data.options.addOpenTypeClasses = true;
    data.options.addKerningClasses = true;

    // No automatic block yet: one "classes" block at the very beginning.
    {
        FeaTextStorage s(&layoutClasses, &f.font);
        s.setPrefixText("languagesystem DFLT dflt;\n", false);
        s.includeClassesToPrefix(data, false);
        EXPECT_EQ(s.prefixBlock->str(), "#> classes\n#/> otclasses\n@OT = [a b];\n#/< otclasses\n\n"
                                        "#/> kernclasses\n@KK = [c];\n#/< kernclasses\n#< classes\n\n"
                                        "languagesystem DFLT dflt;\n");
        // Included again: the block is replaced in place, not added.
        data.allClasses.classes.front().addGlyph(id("c"));
        data.classesToDump = data.allClasses;
        s.includeClassesToPrefix(data, false);
        const std::string p = s.prefixBlock->str();
        EXPECT_EQ(p.find("#> classes"), p.rfind("#> classes")) << p;
        EXPECT_NE(p.find("@OT = [a b c];"), std::string::npos) << p;
        // Commented markers are never found again, so each such inclusion adds a block.
        s.includeClassesToPrefix(data, true);
        s.includeClassesToPrefix(data, true);
        const std::string twice = s.prefixBlock->str();
        size_t blocks = 0;
        for (size_t at = twice.find("#/> classes\n"); at != std::string::npos; at = twice.find("#/> classes\n", at + 1))
            ++blocks;
        EXPECT_EQ(blocks, 2u) << twice;
    }
    // A prefix with its own kernclasses block: regenerated there, kerning classes left out of
    // the classes block, which takes every kind the options select.
    {
        FeaTextStorage s(&layoutClasses, &f.font);
        s.setPrefixText("#> kernclasses\n@OLD = [a];\n#< kernclasses\n#> classes\n#< classes\nlanguagesystem DFLT dflt;\n",
                        false);
        s.includeClassesToPrefix(data, false);
        EXPECT_EQ(s.prefixBlock->str(), "#> kernclasses\n@KK = [c];\n#< kernclasses\n#> classes\n#/> otclasses\n"
                                        "@OT = [a b c];\n#/< otclasses\n#< classes\nlanguagesystem DFLT dflt;\n");
        // Options that select no kind empty nothing: the old block content stays.
        data.options = ts::ClassesToFeaOptions();
        std::string text;
        s.includeClassesToPrefix(data, text, false);
        EXPECT_NE(text.find("@OT = [a b c];"), std::string::npos) << text;
    }
}

TEST(FeaPrefixClasses, LayoutIncludesClassesAndUpdatesKeys)
{
    TestFont f({"a", "b"});
    otl::LayoutFea layout(&f.font, nullptr);
    layout.setFeaText("languagesystem DFLT dflt;\nfeature liga {\n  sub a by b;\n} liga;\n");
    ts::ClassesToFeaData data;
    data.classesToDump.classes.push_back(cls("AB", {"a", "b"}));
    layout.includeClassesToPrefix(data, false);
    EXPECT_EQ(layout.storedFeaText().rfind("#> classes\n", 0), 0u) << layout.storedFeaText();
    EXPECT_NE(layout.storedFeaText().find("@AB = [a b];"), std::string::npos);
    EXPECT_NE(layout.storedFeaText().find("feature liga {"), std::string::npos);
    EXPECT_FALSE(layout.updateKeyTags());
}

} // namespace
