/*
 * Compares the file names made for glyphs and layers with those of fontTools' ufoLib. One list of
 * awkward names goes, in the same order, to a generated Python script and to our function, and the
 * results are compared as hex, line by line. A second test needs no Python and checks the length
 * limit, the forbidden characters and the older UFO 2 names.
 */
#include "ufo_test_helpers.h"

#include "tessaron/ufo/UfoNames.h"
#include "tessaron/ufo/UfoWriter.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Names given in this order to one folder, so that clashes are resolved as ufoLib resolves them.
const std::vector<std::string>& names()
{
    // Built once, on the first call.
    static const std::vector<std::string> list = [] {
        std::vector<std::string> v = {"a", "A", "AE", "a.alt", ".notdef", "con", "CON", "com1.alt", "a..b", "T_h",
                                      "a/b", "a:b", "a\\b", "a*b", "a\"b<c>|?", "tab\there", std::string("nl\nx"),
                                      "del\x7f", "Ä", "é", "aux.sc", "clock$", "A_", "a_", "ab", "AB", "aB",
                                      "Layer 1", "a+b[c]", "_", "."};
        // The same long name twice makes the shortened names clash as well. The capitals grow
        // further, since an underscore is added to each.
        v.push_back(std::string(300, 'x'));
        v.push_back(std::string(300, 'x'));
        v.push_back(std::string(260, 'Q'));
        return v;
    }();
    return list;
}

std::string hex(const std::string& s)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The unsigned type keeps bytes above 127 from giving a negative index. The lower-case digits
    // match those of Python's hex().
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string pyString(const std::string& s)
{
    std::ostringstream o;
    // Byte values need no quoting, whatever the name holds: a becomes
    // bytes([97,]).decode('utf-8').
    o << "bytes([";
    for (unsigned char c : s)
        o << int(c) << ",";
    o << "]).decode('utf-8')";
    return o.str();
}

TEST(UfoFileNames, FollowTheUserNameRuleOfUfoLib)
{
    std::string script = "from fontTools.ufoLib.filenames import userNameToFileName\n"
                         "existing = set()\nlayers = set(['glyphs'])\n"
                         "for n in [";
    for (const std::string& n : names())
        script += pyString(n) + ",";
    script += "]:\n"
              "    f = userNameToFileName(n, existing, suffix='.glif')\n"
              "    existing.add(f.lower())\n"
              "    l = userNameToFileName(n, layers, prefix='glyphs.')\n"
              "    layers.add(l.lower())\n"
              "    print(f.encode('utf-8').hex(), l.encode('utf-8').hex())\n";
    const std::string oracle = ufotest::python(script);
    std::istringstream lines(oracle);
    // Both sides start with glyphs taken, the folder of the default layer.
    std::set<std::string> files, layers = {"glyphs"};
    for (const std::string& n : names()) {
        std::string line;
        // Too few lines mean that the script failed; its error text is part of the output and is
        // shown.
        ASSERT_TRUE(std::getline(lines, line)) << oracle;
        // The call records the new name in the set, which the Python script has to do by itself.
        const std::string f = ufo::userNameToFileName(n, files, "", ".glif");
        const std::string l = ufo::userNameToFileName(n, layers, "glyphs.", "");
        const std::string ours = hex(f) + " " + hex(l);
        EXPECT_EQ(ours, line) << "name of " << n.size() << " bytes: " << n.substr(0, 20);
    }
}

TEST(UfoFileNames, StayWithinTheFileNameLimitInBytes)
{
    std::set<std::string> existing;
    std::string accented;
    // é takes two bytes in UTF-8, so the name has 400 bytes but only 200 characters; a limit
    // counted in characters would let it through.
    for (int i = 0; i < 200; ++i)
        accented += "é";
    const std::string f = ufo::userNameToFileName(accented, existing, "", ".glif");
    EXPECT_LE(f.size(), 255u);
    EXPECT_EQ(f.substr(f.size() - 5), ".glif");
    const std::string again = ufo::userNameToFileName(accented, existing, "", ".glif");
    EXPECT_LE(again.size(), 255u);
    EXPECT_NE(again, f);
    for (const std::string& n : names()) {
        std::set<std::string> e;
        const std::string name = ufo::userNameToFileName(n, e, "", ".glif");
        EXPECT_EQ(name.find('/'), std::string::npos) << n;
        EXPECT_EQ(name.find('\\'), std::string::npos) << n;
        // The last five characters are the suffix .glif; what is left must not be a folder
        // reference.
        EXPECT_NE(name.substr(0, name.size() - 5), ".") << n;
        EXPECT_NE(name.substr(0, name.size() - 5), "..") << n;
    }
    EXPECT_EQ(ufo::Writer::makeGlyphFileNameUFO2("AE"), "A_E_");
    EXPECT_EQ(ufo::Writer::makeGlyphFileNameUFO2(".notdef"), "_notdef");
    EXPECT_EQ(ufo::Writer::makeGlyphFileNameUFO2("con"), "_con");
}

} // namespace
