#include "tessaron/opentype/CffBuilder.h"
#include "tessaron/support/FileSystem.h"

#include "fea_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using featest::run;
using featest::tempPath;
using featest::writeFile;

namespace {

struct CaptureLog {
    std::ostringstream text;
    std::streambuf* old;
    CaptureLog() : old(ts::eLog.rdbuf(text.rdbuf())) {}
    ~CaptureLog() { ts::eLog.rdbuf(old); }
};

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const char* const kUrw = "/usr/share/fonts/type1/urw-base35/";

} // namespace

// The CFF we make from a Type 1 program holds the glyphs afdko's tx makes of it: same names,
// advance widths and outlines. The text (PFA) form is the one the writer hands over; the binary
// form goes through the same reader.
TEST(CffBuilder, Type1ProgramsGiveTheGlyphsOfTxsCff)
{
    const struct {
        const char* font;
        bool text;
    } cases[] = {{"NimbusSans-Regular", true}, {"C059-Italic", false}, {"Z003-MediumItalic", true}};
    for (const auto& c : cases) {
        const std::string font = c.font;
        SCOPED_TRACE(font);
        const std::string t1 = std::string(kUrw) + font + ".t1";
        const std::string pfa = tempPath(font + ".pfa"), ours = tempPath(font + ".ours.cff"),
                          ref = tempPath(font + ".tx.cff");
        run("t1ascii '" + t1 + "' '" + pfa + "'");
        run("/usr/libexec/afdko/tx -cff '" + t1 + "' '" + ref + "'");
        ASSERT_FALSE(readAll(ref).empty()) << "tx made no CFF";
        std::ifstream in(c.text ? pfa : t1, std::ios::binary);
        ASSERT_TRUE(in.good());
        std::string bytes = CffBuilder().compile(0x80000, &in);
        ASSERT_GT(bytes.size(), 1000u);
        EXPECT_EQ(bytes[0], 1); // CFF major version
        writeFile(ours, bytes);
        const std::string verdict =
            run(std::string(ORVANTA_PYTHON) + " " + ORVANTA_SOURCE_DIR + "/tools/cff_outline_compare.py '" + ours +
                "' '" + ref + "'");
        EXPECT_EQ(verdict.substr(0, 7), "glyphs ") << verdict;
        EXPECT_EQ(verdict.find('\n'), verdict.size() - 1) << verdict;
        for (const std::string& f : {pfa, ours, ref})
            std::remove(f.c_str());
    }
}

TEST(CffBuilder, EmptyProgramGivesNoOutputAndNoError)
{
    CaptureLog log;
    std::istringstream none;
    EXPECT_EQ(CffBuilder().compile(0x80000, &none), "");
    EXPECT_EQ(log.text.str(), "");
}

// A program that is not a complete font is a fatal error: one line in the error log, then the
// int 1; the builder stays usable.
TEST(CffBuilder, BrokenProgramLogsOnceAndThrows)
{
    const std::string head = readAll(std::string(kUrw) + "NimbusSans-Regular.t1").substr(0, 3000);
    for (const std::string& text : {std::string("%!PS-AdobeFont-1.0: Broken 001\n/FontName /Broken def\n"), head}) {
        CaptureLog log;
        CffBuilder builder;
        std::istringstream in(text);
        int thrown = 0;
        try {
            builder.compile(0x80001, &in);
        } catch (int code) {
            thrown = code;
        }
        EXPECT_EQ(thrown, 1);
        const std::string logged = log.text.str();
        EXPECT_EQ(logged.rfind("CFF builder error: [F] ", 0), 0u) << logged;
        EXPECT_EQ(logged.find('\n'), logged.size() - 1) << logged;
        std::istringstream none;
        EXPECT_EQ(builder.compile(0x80000, &none), "");
    }
}
