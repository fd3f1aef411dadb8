/*
 * Checks the defaults of a fresh options record and what the export sections derive from their
 * settings: whether to autohint, to compile hints and to write binary hinting. Records are built
 * inside the tests, so no setting carries over between them. The remaining checks cover packing
 * autohint switches into one number, copying a section and resetting one.
 */
#include "tessaron/core/Options.h"

#include <gtest/gtest.h>

namespace {

TEST(OptionsRecord, FreshRecordDefaultsAndHintingDecisions) {
  ts::Options o;
  // The two export sections start out differently: otexport autohints by default, exportOptions
  // does not.
  EXPECT_TRUE(o.otexport.doAutohinting());
  EXPECT_TRUE(o.otexport.doHintsCompile());
  EXPECT_TRUE(o.otexport.writeBinaryHinting());
  EXPECT_FALSE(o.exportOptions.doAutohinting());
  EXPECT_TRUE(o.exportOptions.doHintsCompile());
  EXPECT_TRUE(o.exportOptions.writeBinaryHinting());
  EXPECT_TRUE(o.otimport.tables.empty());
  EXPECT_EQ(o.ufoexport.formatVersion, 2);
  EXPECT_TRUE(o.eotexport.doCompression);
  EXPECT_TRUE(o.eotexport.doXORCryptData);
  EXPECT_TRUE(o.otimport.feaFile == o.ufoimport.feaFile);
  EXPECT_EQ(o.otimport.feaFile.value0, 8);
  EXPECT_TRUE(o.otimport.feaFile.moveOTClassesToPanel);
  EXPECT_FALSE(o.otimport.feaFile.doWriteGDEF);
  EXPECT_EQ(o.t1import.familyGrouping, ts::Options::T1Import::Smart);
  EXPECT_DOUBLE_EQ(o.otimport.curveConvertPrecision, 3.0);
  EXPECT_EQ(o.kernFeature.exceptionSuffix, "_EXCEPT");
  EXPECT_EQ(o.exportOptions.outlineKind, 3);
  EXPECT_TRUE(o.font.detectInterpolation);
  EXPECT_FALSE(o.font.detectG2);
}

TEST(OptionsRecord, HintingDecisionsTable) {
  // Without hinted output all three answers are false, whatever the other fields say. With it,
  // mode 1 compiles hints and writes the binary ones even when no glyphs are autohinted. In mode 0
  // the original hinting is written if requested, but nothing is compiled.
  struct Case {
    bool hinted;
    int glyphs;
    int mode;
    bool original;
    bool autoh, compile, binary;
  } cases[] = {
      {false, 1, 1, true, false, false, false},
      {true, 0, 1, false, false, true, true},
      {true, 0, 0, false, false, false, false},
      {true, 0, 0, true, false, false, true},
  };
  for (const Case& c : cases) {
    ts::Options::OTExport e;
    e.writeHintedFont = c.hinted;
    e.autohintGlyphs = c.glyphs;
    e.autohinterMode = c.mode;
    e.writeOriginalHinting = c.original;
    EXPECT_EQ(e.doAutohinting(), c.autoh);
    EXPECT_EQ(e.doHintsCompile(), c.compile);
    EXPECT_EQ(e.writeBinaryHinting(), c.binary);
  }
  ts::Options::OptionsExport x;
  x.writeHintedFont = false;
  EXPECT_FALSE(x.doAutohinting() || x.doHintsCompile() || x.writeBinaryHinting());
  x.writeHintedFont = true;
  x.autohinterMode = 1;
  EXPECT_TRUE(x.doAutohinting());
  x.compileHints = false;
  x.writeOriginalHinting = false;
  x.autohinterMode = 0;
  EXPECT_FALSE(x.doHintsCompile());
  EXPECT_FALSE(x.writeBinaryHinting());
}

TEST(OptionsRecord, AutohintFlagsPackAndCopiesAreIndependent) {
  ts::Options::TTAutohint a;
  EXPECT_EQ(a.flag(), 27u);
  // The six low bits are kept and bit 8 is dropped, so 0x13F reads back as 63.
  a.setFlag(0x3F | 0x100);
  EXPECT_EQ(a.flag(), 63u);
  ts::Options::OptionsExport e;
  e.ttfautohint.family_suffix = "X";
  ts::Options::OptionsExport copy = e;
  copy.ttfautohint.family_suffix = "Y";
  EXPECT_EQ(e.ttfautohint.family_suffix, "X");
  ts::Options::Font f;
  f.placePaste = ts::Point(3, 4);
  f.fitAscender = 5;
  // Resetting restores fitAscender to 1000 but leaves the paste position the user had set.
  f.init();
  EXPECT_EQ(f.fitAscender, 1000);
  EXPECT_EQ(f.placePaste.x, 3);
}

} // namespace
