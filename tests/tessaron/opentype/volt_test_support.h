// Helpers of the VOLT tests: the fontTools oracle, a glyph set with its order, a project using every
// lookup kind with the feature file that means the same, and fontTools' reading of compiled layout.
#pragma once

#include "tessaron/opentype/GDefTableData.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/opentype/l_volt.h"
#include "tessaron/sfnt/Stream.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

namespace volttest {

// The redirection folds stderr into the returned text, so a failing command's diagnostics reach
// the caller. When popen fails the result is empty and *status keeps its old value, so a caller
// that checks the status should preset it to a failing one, as layoutOf does with -1.
inline std::string run(const std::string& cmd, int* status = nullptr)
{
    std::string out;
    if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
        char buf[65536];
        size_t n;
        // Reading goes on until fread returns 0, which drains the pipe before pclose waits for the
        // child. Appending by length keeps any NUL bytes in the output.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        // pclose runs even when no status is wanted, since it also reaps the child. The value is a
        // wait status, not a plain exit code: zero means success, but a command that exits with 1
        // typically gives 256.
        const int rc = pclose(p);
        if (status)
            *status = rc;
    }
    return out;
}

inline std::string oracle(const std::string& args, int* status = nullptr)
{
    // The arguments reach the shell as one unquoted string, so spaces separate them and a caller
    // must quote anything that has to stay whole.
    return run(std::string(ORVANTA_PYTHON) + " " + ORVANTA_SOURCE_DIR + "/tools/volt_oracle.py " + args, status);
}

inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A missing file and an empty one both come back as an empty string, because inserting a
    // buffer that yields no characters only sets the failbit on s.
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so a command started right afterwards sees the whole text. An existing file is truncated.
inline void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Captures what LayoutFea prints for as long as the object lives, by pointing the shared stdoutput
// at its own buffer. Nested instances must end in reverse order of creation, or the pointer is
// restored to the wrong stream.
class Messages {
public:
    // The initialiser saves the old pointer before the body overwrites it; the destructor needs
    // that value. The saved stream is borrowed and never deleted here.
    Messages() : saved_(otl::LayoutFea::stdoutput) { otl::LayoutFea::stdoutput = &text_; }
    ~Messages() { otl::LayoutFea::stdoutput = saved_; }
    std::string str() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::ostream* saved_;
};

// A glyph's position is its glyph ID, and the DEF_ANCHOR lines of kLookups repeat these IDs by
// hand: a is 1, f_i is 8, acute 12, grave 13, y 15. Inserting or moving a name means updating
// those lines too; appending at the end leaves them valid.
inline const std::vector<std::string> kGlyphs = {".notdef", "a",     "b",    "c",     "d",     "e", "f", "i", "f_i",
                                          "a.alt",   "a.sc",  "b.sc", "acute", "grave", "x", "y", "z"};

inline otl::GlyphOrder order()
{
    std::list<std::string> names(kGlyphs.begin(), kGlyphs.end());
    std::vector<uint16_t> indices;
    // Names and indices are parallel sequences, so the nth name gets index n, the same ID that
    // glyphDefinitions writes.
    for (size_t i = 0; i < kGlyphs.size(); ++i)
        indices.push_back(uint16_t(i));
    otl::GlyphOrder o;
    o.addIndices(names, indices);
    return o;
}

inline std::string glyphDefinitions()
{
    std::string s;
    for (size_t i = 0; i < kGlyphs.size(); ++i) {
        const std::string& n = kGlyphs[i];
        // The two components of f_i match its two "top" anchors in kLookups, and the two marks are
        // the glyphs that carry MARK_top anchors. Everything else, .notdef included, is a BASE.
        // Index 8 gives: DEF_GLYPH "f_i" ID 8 TYPE LIGATURE COMPONENTS 2 END_GLYPH.
        const char* type = n == "f_i" ? "LIGATURE COMPONENTS 2" : (n == "acute" || n == "grave") ? "MARK" : "BASE";
        s += "DEF_GLYPH \"" + n + "\" ID " + std::to_string(i) + " TYPE " + type + " END_GLYPH\n";
    }
    return s;
}

// Every lookup kind, contexts with an exception, a reverse chaining rule and each lookup flag.
inline const char* const kLookups = R"(DEF_SCRIPT NAME "Latin" TAG "latn"
DEF_LANGSYS NAME "Default" TAG "dflt"
DEF_FEATURE NAME "Ligatures" TAG "liga" LOOKUP "liga" END_FEATURE
DEF_FEATURE NAME "Small capitals" TAG "smcp" LOOKUP "smcp" END_FEATURE
DEF_FEATURE NAME "Alternates" TAG "salt" LOOKUP "alts" END_FEATURE
DEF_FEATURE NAME "Composition" TAG "ccmp" LOOKUP "decomp" LOOKUP "missing" END_FEATURE
DEF_FEATURE NAME "Contextual" TAG "calt" LOOKUP "calt" LOOKUP "rev" END_FEATURE
DEF_FEATURE NAME "Kerning" TAG "kern" LOOKUP "kern_PPF1" LOOKUP "kern\2_PPF2" LOOKUP "single" END_FEATURE
DEF_FEATURE NAME "Mark" TAG "mark" LOOKUP "mark" LOOKUP "marklig" END_FEATURE
DEF_FEATURE NAME "Mark to mark" TAG "mkmk" LOOKUP "mkmk" END_FEATURE
DEF_FEATURE NAME "Cursive" TAG "curs" LOOKUP "curs" END_FEATURE
END_LANGSYS
END_SCRIPT
DEF_GROUP "L" ENUM GLYPH "e" GLYPH "f" END_ENUM END_GROUP
DEF_GROUP "R" ENUM GLYPH "x" GLYPH "y" END_ENUM END_GROUP
DEF_GROUP "marks" ENUM GLYPH "acute" GLYPH "grave" END_ENUM END_GROUP
DEF_GROUP "accents" ENUM GLYPH "acute" END_ENUM END_GROUP
DEF_LOOKUP "liga" PROCESS_BASE PROCESS_MARKS "marks" DIRECTION LTR
AS_SUBSTITUTION SUB GLYPH "f" GLYPH "i" WITH GLYPH "f_i" END_SUB END_SUBSTITUTION
DEF_LOOKUP "smcp" PROCESS_BASE PROCESS_MARKS MARK_GLYPH_SET "accents" DIRECTION LTR
AS_SUBSTITUTION SUB GLYPH "a" WITH GLYPH "a.sc" END_SUB SUB GLYPH "b" WITH GLYPH "b.sc" END_SUB END_SUBSTITUTION
DEF_LOOKUP "alts" AS_SUBSTITUTION SUB GLYPH "a" WITH GLYPH "a.alt" END_SUB SUB GLYPH "a" WITH GLYPH "a.sc" END_SUB
END_SUBSTITUTION
DEF_LOOKUP "decomp" AS_SUBSTITUTION SUB GLYPH "f_i" WITH GLYPH "f" GLYPH "i" END_SUB END_SUBSTITUTION
DEF_LOOKUP "calt" PROCESS_BASE PROCESS_MARKS ALL DIRECTION LTR
EXCEPT_CONTEXT LEFT GLYPH "x" END_CONTEXT
IN_CONTEXT LEFT GLYPH "c" RIGHT GLYPH "d" END_CONTEXT
IN_CONTEXT RIGHT GLYPH "e" END_CONTEXT
AS_SUBSTITUTION SUB GLYPH "a" WITH GLYPH "a.alt" END_SUB SUB GLYPH "b" WITH GLYPH "b.sc" END_SUB END_SUBSTITUTION
DEF_LOOKUP "rev" PROCESS_BASE PROCESS_MARKS ALL DIRECTION LTR REVERSAL
IN_CONTEXT RIGHT GLYPH "e" END_CONTEXT
AS_SUBSTITUTION SUB GLYPH "c" WITH GLYPH "d" END_SUB END_SUBSTITUTION
DEF_LOOKUP "kern_PPF1" AS_POSITION ADJUST_PAIR
 FIRST GLYPH "a" FIRST GLYPH "b" SECOND GLYPH "c" SECOND GLYPH "d"
 1 1 BY POS ADV -50 END_POS POS END_POS
 2 2 BY POS ADV -30 END_POS POS END_POS
END_ADJUST END_POSITION
DEF_LOOKUP "kern\2_PPF2" AS_POSITION ADJUST_PAIR
 FIRST GROUP "L" SECOND GROUP "R"
 1 1 BY POS ADV 40 END_POS POS END_POS
END_ADJUST END_POSITION
DEF_LOOKUP "single" PROCESS_BASE SKIP_MARKS DIRECTION RTL
AS_POSITION ADJUST_SINGLE GLYPH "z" BY POS ADV 20 DX 5 END_POS END_ADJUST END_POSITION
DEF_LOOKUP "mark" AS_POSITION ATTACH GLYPH "a" GLYPH "b" TO GLYPH "acute" AT ANCHOR "top" END_ATTACH END_POSITION
DEF_LOOKUP "marklig" AS_POSITION ATTACH GLYPH "f_i" TO GLYPH "grave" AT ANCHOR "top" END_ATTACH END_POSITION
DEF_LOOKUP "mkmk" AS_POSITION ATTACH GLYPH "grave" TO GLYPH "acute" AT ANCHOR "top" END_ATTACH END_POSITION
DEF_LOOKUP "curs" AS_POSITION ATTACH_CURSIVE EXIT GLYPH "x" ENTER GLYPH "y" END_ATTACH END_POSITION
DEF_ANCHOR "top" ON 1 GLYPH a COMPONENT 1 AT POS DX 250 DY 500 END_POS END_ANCHOR
DEF_ANCHOR "top" ON 2 GLYPH b COMPONENT 1 AT POS DX 300 DY 500 END_POS END_ANCHOR
DEF_ANCHOR "top" ON 8 GLYPH f_i COMPONENT 1 AT POS DX 150 DY 600 END_POS END_ANCHOR
DEF_ANCHOR "top" ON 8 GLYPH f_i COMPONENT 2 AT POS DX 450 DY 650 END_POS END_ANCHOR
DEF_ANCHOR "top" ON 13 GLYPH grave COMPONENT 1 AT POS DX 80 DY 300 END_POS END_ANCHOR
DEF_ANCHOR "MARK_top" ON 12 GLYPH acute COMPONENT 1 AT POS DX 100 END_POS END_ANCHOR
DEF_ANCHOR "MARK_top" ON 13 GLYPH grave COMPONENT 1 AT POS DX 80 END_POS END_ANCHOR
DEF_ANCHOR "exit" ON 14 GLYPH x COMPONENT 1 AT POS DX 500 END_POS END_ANCHOR
DEF_ANCHOR "entry" ON 15 GLYPH y COMPONENT 1 AT POS END_POS END_ANCHOR
END
)";

// Some kLookups constructs take another shape here. The two kern PPF lookups become one lookup
// split by "subtable", and the exception becomes an "ignore" rule, which must come first because
// the first matching rule wins. The mark classes are separate because lookup "mark" attaches only
// acute and "marklig" only grave. ADV 20 DX 5 turns into <5 0 20 0>, placement before advance. The
// "missing" lookup that ccmp names has no definition in kLookups and so no counterpart here.
inline const char* const kFea = R"(languagesystem latn dflt;
@L = [e f];
@R = [x y];
@marks = [acute grave];
@accents = [acute];
markClass acute <anchor 100 0> @top;
markClass grave <anchor 80 0> @topg;
lookup calt_ctx { sub a by a.alt; sub b by b.sc; } calt_ctx;
feature liga { lookup liga { lookupflag MarkAttachmentType @marks; sub f i by f_i; } liga; } liga;
feature smcp { lookup smcp { lookupflag UseMarkFilteringSet @accents; sub a by a.sc; sub b by b.sc; } smcp; } smcp;
feature salt { lookup alts { sub a from [a.alt a.sc]; } alts; } salt;
feature ccmp { lookup decomp { sub f_i by f i; } decomp; } ccmp;
feature calt {
  lookup calt { ignore sub x [a b]'; sub c [a b]' lookup calt_ctx d; sub [a b]' lookup calt_ctx e; } calt;
  lookup rev { rsub c' e by d; } rev;
} calt;
feature kern {
  lookup kern1 { pos a c -50; pos b d -30; subtable; pos @L @R 40; } kern1;
  lookup single { lookupflag RightToLeft IgnoreMarks; pos z <5 0 20 0>; } single;
} kern;
feature mark {
  lookup mark { pos base a <anchor 250 500> mark @top; pos base b <anchor 300 500> mark @top; } mark;
  lookup marklig { pos ligature f_i <anchor 150 600> mark @topg ligComponent <anchor 450 650> mark @topg; } marklig;
} mark;
feature mkmk { lookup mkmk { pos mark grave <anchor 80 300> mark @top; } mkmk; } mkmk;
feature curs { lookup curs { pos cursive x <anchor NULL> <anchor 500 0>; pos cursive y <anchor 0 0> <anchor NULL>; } curs; } curs;
)";

// Where a test keeps the files it makes; the process id keeps parallel runs apart.
inline std::string tempDir(const std::string& name)
{
    const std::string dir = testing::TempDir() + std::to_string(::getpid()) + "_" + name;
    // The directory is emptied first, so files from an earlier run with the same process id cannot
    // leak in. A second call with the same name therefore wipes the first call's files. The path
    // is unquoted, so the name should be a plain word.
    run("rm -rf " + dir + " && mkdir -p " + dir);
    return dir;
}

// Writes one name per line in glyph ID order, so the font built from the list numbers its glyphs
// as order() does.
inline void writeGlyphList(const std::string& path)
{
    std::string glyphs;
    for (const std::string& g : kGlyphs)
        glyphs += g + "\n";
    writeFile(path, glyphs);
}

// The holder's GSUB, GPOS and GDEF put into a font of the test glyphs; fontTools' reading of its layout.
inline std::string layoutOf(otl::VOLT_TSIV_Data& holder, const std::string& dir, std::string* ots = nullptr,
                            int* otsStatus = nullptr)
{
    // Starts as a failure, so the check below also fails if the command could not be started and
    // run() left the status alone.
    int status = -1;
    writeGlyphList(dir + "/glyphs");
    oracle("font " + dir + "/glyphs " + dir + "/base.ttf -");
    const otl::GlyphOrder o = order();
    for (otl::TableType type : {otl::GSUB, otl::GPOS, otl::GDEF}) {
        std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
        ot::Stream s(&out);
        // GDEF has its own writer and is skipped when empty; the short circuit keeps that writer
        // from running. GSUB and GPOS go through the common writer, whose result says whether
        // there is a table to save.
        const bool written = type == otl::GDEF ? !holder.binData.gdef->empty() && holder.binData.gdef->writeBinaryTable(&s, o)
                                               : holder.binData.writeBinaryTable(&s, type, o, true);
        const std::string path = dir + "/" + (type == otl::GSUB ? "GSUB" : type == otl::GPOS ? "GPOS" : "GDEF") + ".out";
        // When a test calls this twice with one directory, a table that is not written the second
        // time must not survive from the first, as the rebuild step is handed the whole directory.
        run("rm -f " + path);
        if (written)
            writeFile(path, out.str());
    }
    const std::string rebuilt = oracle("rebuild " + dir + "/base.ttf " + dir + "/ours.ttf " + dir, &status);
    // This check does not stop the function: on failure the oracle's output is shown and the
    // layout is still read.
    EXPECT_EQ(status, 0) << rebuilt;
    // The sanitizer runs only when its output is asked for; otsStatus is left untouched if ots is
    // null.
    if (ots)
        *ots = run("ots-sanitize " + dir + "/ours.ttf", otsStatus);
    return oracle("layout " + dir + "/ours.ttf");
}

} // namespace volttest
