/*
 * Checks the built-in encoding tables in both directions, from code to glyph name and from name
 * back to code. A hand-picked list comes first; then Python's codecs, run in a child process,
 * supply the expected names for the upper halves of two tables. That second test needs the
 * interpreter named by ORVANTA_PYTHON with fontTools installed.
 */
#include "tessaron/core/BuiltinEncodings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// An empty name marks a code the table leaves unassigned.
TEST(BuiltinEncodings, NamesAndCodes) {
    struct Case {
        const ts::BuiltinEncoding* e;
        int code;
        const char* name;
    } cases[] = {
        {&ts::StandardEncoding::T, 39, "quoteright"},  {&ts::StandardEncoding::T, 96, "quoteleft"},
        {&ts::StandardEncoding::T, 164, "fraction"},   {&ts::StandardEncoding::T, 128, ""},
        {&ts::Encoding1252::T, 1, "NULL"},             {&ts::Encoding1252::T, 0, ""},
        {&ts::Encoding1252::T, 129, ""},               {&ts::Encoding1252::T, 160, "uni00A0"},
        {&ts::Encoding1252::T, 128, "Euro"},           {&ts::Encoding1252::T, 181, "mu"},
        {&ts::EncodingPFM::T, 45, "minus"},            {&ts::EncodingPFM::T, 173, "hyphen"},
        {&ts::EncodingPFM::T, 128, ""},                {&ts::EncodingMacRoman::T, 219, "Euro"},
        {&ts::EncodingMacRoman::T, 240, "apple"},      {&ts::EncodingMacRoman::T, 13, "CR"},
        {&ts::EncodingMacRoman::T, 202, "uni00A0"},    {&ts::EncodingMacRoman::T, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.e->name(c.code), c.name) << c.code;
        // Unassigned codes share the empty name, so there is no single code to look up in return.
        if (*c.name) {
            EXPECT_EQ(c.e->code(c.name), c.code) << c.name;
        }
    }
    EXPECT_EQ(ts::StandardEncoding::T.code("OE"), 234);
    // A name the table lacks gives -1.
    EXPECT_EQ(ts::StandardEncoding::T.code("Euro"), -1);
    EXPECT_EQ(ts::Encoding1252::T.code("space"), 32);
    EXPECT_EQ(ts::EncodingPFM::T.code("Euro"), -1);
    EXPECT_EQ(ts::EncodingMacRoman::T.code("notequal"), 173);
    // Codes just outside 0 to 255 must give an empty name and not read past the table. The casts
    // give both elements one type, which a braced list in a range-for needs.
    for (const ts::BuiltinEncoding* e : {static_cast<const ts::BuiltinEncoding*>(&ts::StandardEncoding::T),
                                         static_cast<const ts::BuiltinEncoding*>(&ts::EncodingMacRoman::T)}) {
        EXPECT_EQ(e->name(-1), "");
        EXPECT_EQ(e->name(256), "");
    }
}

// Python's codecs say which character each code is; the names must be the Adobe names of those characters.
TEST(BuiltinEncodings, Cp1252AndMacRomanAgreeWithPythonCodecs) {
    // The script maps code points to Adobe glyph names, then prints codec, code and name for each
    // code from 128 to 255. It skips codes the codec cannot decode and prints "-" where no name is
    // known. It is passed to the shell in double quotes, so its own strings must use single ones.
    const std::string cmd = std::string(ORVANTA_PYTHON) +
                            " -c \"from fontTools import agl\n"
                            "m={}\n"
                            "for l in agl._aglfnText.splitlines():\n"
                            "  if l and l[0]!='#':\n"
                            "    u,n,_=l.split(';',2); m[int(u,16)]=n\n"
                            "for cp in ('cp1252','mac_roman'):\n"
                            "  for c in range(128,256):\n"
                            "    try: ch=bytes([c]).decode(cp)\n"
                            "    except Exception: continue\n"
                            "    print(cp,c,m.get(ord(ch),'-'))\"";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char cp[32], name[64];
    int code, checked = 0;
    // The widths 31 and 63 leave room for the terminating zero in the two buffers.
    while (std::fscanf(p, "%31s %d %63s", cp, &code, name) == 3) {
        const ts::BuiltinEncoding& e = std::string(cp) == "cp1252"
                                           ? static_cast<const ts::BuiltinEncoding&>(ts::Encoding1252::T)
                                           : static_cast<const ts::BuiltinEncoding&>(ts::EncodingMacRoman::T);
        const std::string want = name;
        // These codes have no listed name or are left out on purpose; 160, 202 and 240 are covered
        // by NamesAndCodes, where the tables use uni00A0 and apple.
        if (want == "-" || (std::string(cp) == "cp1252" && (code == 160 || code == 173)) ||
            (std::string(cp) == "mac_roman" && (code == 202 || code == 240)))
            continue;
        EXPECT_EQ(e.name(code), want) << cp << " " << code;
        EXPECT_EQ(e.code(want), code) << cp << " " << want;
        ++checked;
    }
    ::pclose(p);
    // Fails if the script printed nothing. One codec yields at most 128 codes, so passing 200
    // takes both.
    EXPECT_GT(checked, 200);
}

} // namespace
