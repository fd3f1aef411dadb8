// Defaults of the option records.
#include "tessaron/core/Options.h"

#include <cstring>

namespace ts {

// Supplies the default values of the option records and answers a few questions that depend on
// several fields at once. The constructors in the header run init, so a new record already holds
// these values, and calling init again returns the fields it covers to them. Some init methods
// leave nested records or strings untouched, so a second call is not the same as building a new
// record. The hinting queries only read the switches and change nothing, so their answers follow
// the fields as they stand at the call.
void Options::TTAutohint::init()
{
    allow3Stems = true;
    allowDeltas = true;
    hintToCenter = false;
    interpolateCusps = true;
    interpolateDoubleLinks = true;
    hintSidebearing = false;
    treshold = 7;
    hHinting = chKeep;
    vHinting = chKeep;
}

void Options::T1Autohint::init()
{
    useAdobeAutohinter = true;
    flag1 = false;
    flag2 = true;
    minHLen = 45;
    minVLen = 45;
    minHWidth = 20;
    minVWidth = 20;
    maxHWidth = 250;
    maxVWidth = 250;
    ratioH = 2.0;
    ratioV = 2.0;
    // Replaces the 1.0 of the member initialiser, because init runs in the constructor body, after
    // the initialisers.
    ratio = 2.0;
    hHinting = chKeep;
    vHinting = chKeep;
    hStems = chKeep;
    vStems = chKeep;
    zones = chKeep;
}

void Options::TTFAutohint::init()
{
    no_info = false;
    detailed_info = false;
    hinting_range_min = 8;
    hinting_range_max = 50;
    hinting_limit = 200;
    gray_strong_stem_width = false;
    gdi_cleartype_strong_stem_width = true;
    dw_cleartype_strong_stem_width = false;
    ignore_restrictions = false;
    increase_x_height = 14;
    fallback_stem_width = 0;
    windows_compatibility = false;
    adjust_subglyphs = false;
    hint_composites = false;
    default_script = "latn";
    fallback_script = "none";
    symbol = false;
    dehint = false;
    TTFA_info = false;
}

void Options::OTExport::init()
{
    cff = false;
    cff_adobe = true;
    cff_compress = true;
    sbix = false;
    COLR = false;
    CBDT = false;
    SVG = false;
    autotrace = true;
    exportCOLR = true;
    exportSVG = true;
    exportSBIX = true;
    exportCBDT = true;
    std::memset(reserved, 0, sizeof reserved);
    fixNames = true;
    silent_mode = false;
    fontNames = 0;
    cmap10 = 0;
    roundCoordinates = true;
    fixDirection = true;
    reserved2 = 0;
    headBBoxSavings = 64;
    featuresCompile = true;
    featuresRestore = true;
    // Assigning a new record takes the defaults from its member initialisers, so they are kept in
    // one place, the header.
    kerningOptions = KerningOptions();
    kerningFlag = true;
    writeHintedFont = true;
    writeOriginalHinting = false;
    // With this at 1 and writeHintedFont on, all three hinting queries of a new record give true,
    // although writeOriginalHinting is off.
    autohintGlyphs = 1;
    autohinterMode = 0;
    writeDeviceMetrics = false;
    generateLTSH = true;
    applyBBoxSavings = true;
    autoWinAscDesc = true;
    addCharacters = true;
    writeBitmaps = true;
    copyHDMXData = false;
    noReorder = true;
    subrize = true;
    decompose = true;
    exportVOLT = false;
    writeKernFeature = true;
    writeKernTable = true;
    writeGDEF = true;
    feaFileOptions = OTExportFeaFile();
}

void Options::T1Export::init()
{
    downloadable = false;
    ASCII = false;
    cff = false;
    swapNotice = true;
    cid = false;
    flex = false;
    decompose = false;
    autohint = true;
    hinting = true;
    vHints = true;
    fixDirection = true;
    scale1000 = false;
    openContours = 0;
    useBwLayer = false;
    unicodeNames = false;
    hintReplacement = true;
    encoding = 2;
    roundCoordinates = 1;
    PFM = true;
    AFM = true;
    fsType = false;
    sort = true;
    unicode = true;
    useOS2 = false;
}

void Options::AutoMetrics::init()
{
    left = 30;
    right = 30;
    close = 10;
}

void Options::ExpandKerning::init()
{
    limitAction = false;
    limitCodepage = true;
    limitCmap10 = true;
    limitFontWindow = false;
    limitCount = true;
    keep = true;
    applyToAssistance = true;
    codepage = 0;
    count = 2048;
}

void Options::Optimize::init()
{
    align = 2;
    reduce = 2;
}

void Options::Font::init()
{
    fitAscender = 1000;
    fitDescender = -400;
    buildPclt = false;
    detectInterpolation = true;
    detectG2 = false;
}

} // namespace ts

namespace ts {

// Packs the six switches into bits 0 to 5. The defaults give 1 + 2 + 8 + 16 = 27. The threshold
// and the two hinting choices are not part of the number and must be kept separately.
unsigned Options::TTAutohint::flag() const
{
    return (allow3Stems ? 1u : 0u) | (allowDeltas ? 2u : 0u) | (hintToCenter ? 4u : 0u) |
           (interpolateCusps ? 8u : 0u) | (interpolateDoubleLinks ? 16u : 0u) | (hintSidebearing ? 32u : 0u);
}

// Reverse of flag, with the same bit for the same switch. All six are overwritten: 27 restores the
// defaults, 0 turns everything off, and bits above 5 are ignored.
void Options::TTAutohint::setFlag(unsigned f)
{
    allow3Stems = f & 1u;
    allowDeltas = f & 2u;
    hintToCenter = f & 4u;
    interpolateCusps = f & 8u;
    interpolateDoubleLinks = f & 16u;
    hintSidebearing = f & 32u;
}

bool Options::OTExport::doAutohinting() const
{
    return writeHintedFont && autohintGlyphs != 0;
}

// Wider than doAutohinting: mode 1 is enough here even when autohintGlyphs is 0.
bool Options::OTExport::doHintsCompile() const
{
    return writeHintedFont && (autohintGlyphs != 0 || autohinterMode == 1);
}

// True whenever doHintsCompile is, and also when only the original hinting is to be written. With
// writeHintedFont off the other fields do not matter.
bool Options::OTExport::writeBinaryHinting() const
{
    return writeHintedFont && (writeOriginalHinting || autohinterMode == 1 || autohintGlyphs != 0);
}

void Options::T1Import::init()
{
    ignoreGlyphs = false;
    decompose = false;
    singleMasterOnly = true;
    familyGrouping = Smart;
    readMacSpecificNaming = true;
}

void Options::OTImport::init()
{
    featuresDecompile = true;
    readKerningFromFeature = false;
    readKerningFromTable = false;
    featuresStore = true;
    storeAAT = true;
    ignoreGlyphs = false;
    readMacSpecificNaming = true;
    flag1 = false;
    tables.clear();
    namesGrouping = Smart;
    storeOriginalHinting = true;
    shortSplines = false;
    convertNames = 0;
    flag2 = true;
    convertCurves = true;
    flag3 = false;
    curveConvertPrecision = 3.0;
    flag4 = false;
}

void Options::UfoFontImport::init()
{
    readLayoutTTX = true;
    compileFeatures = true;
    fixOrdering = false;
}

void Options::ZovImport::init()
{
    compileFeatures = true;
    fixOrdering = true;
    separateMasters = true;
    value0 = 0;
    value1 = 0;
    ratio0 = 0.6;
    ratio1 = 0.6;
}

void Options::AutokerningOptions::init()
{
    ratio0 = 0.1;
    ratio1 = 0;
    allowPositive = false;
    threshold = 0.01;
    resolution = 100;
    adobeMethod = false;
}

void Options::ZEMBmakeKernFeature::init()
{
    firstSuffix = "_1ST";
    secondSuffix = "_2ND";
    exceptionSuffix = "_EXCEPT";
    // An array member cannot be assigned from a braced list, so the values pass through a local
    // array whose length must match the loop and the member.
    const bool f[6] = {true, false, true, true, true, false};
    for (int i = 0; i < 6; ++i)
        flags[i] = f[i];
    limits[0] = 50000;
    limits[1] = 50000;
    limits[2] = 35000;
}

// Must set the plain fields that have no initialiser in the header, since the constructor relies
// on it alone. legacyFormat is not touched and survives a second call.
void Options::OptionsExport::init()
{
    outlineKind = 3;
    precision = 3.0;
    value0 = 0;
    block0[0] = false;
    block0[1] = true;
    block0[2] = true;
    value1 = 0;
    value2 = 1;
    const bool b1[5] = {true, false, false, false, true};
    for (int i = 0; i < 5; ++i)
        block1[i] = b1[i];
    writeHintedFont = true;
    autohintGlyphs = true;
    block2[0] = block2[1] = false;
    autohinterMode = 0;
    compileHints = true;
    writeOriginalHinting = true;
    block3[0] = false;
    block3[1] = true;
    block3[2] = true;
    const int v[6] = {2, 1, 1, 1, 2, 3};
    for (int i = 0; i < 6; ++i)
        values[i] = v[i];
    value64 = 0;
    block4 = false;
    bufferSize = 10240;
    const bool b5[15] = {true, false, true, false, false, false, true, true, true, false, true, false, false, false, true};
    for (int i = 0; i < 15; ++i)
        block5[i] = b5[i];
    text.clear();
    block6[0] = block6[1] = block6[2] = true;
    // The nested records were built by their own constructors already; these calls matter when
    // init is used to reset a changed record. The three strings that TTFAutohint::init leaves
    // alone keep their text even then.
    kernFeature.init();
    autohint.init();
    // Keeps side bearing hinting off for this writer, whatever default TTAutohint::init gives.
    autohint.hintSidebearing = false;
    ttfautohint.init();
    t1autohint.init();
    finalFlag = false;
}

// Stricter than the query of the same name in OTExport: the mode must be 1 as well. The defaults
// have autohintGlyphs on but mode 0, so a new record gives false.
bool Options::OptionsExport::doAutohinting() const
{
    return writeHintedFont && autohintGlyphs && autohinterMode == 1;
}

// Either reason is enough: hints to compile, or autohinting in mode 1. A new record gives true
// through compileHints.
bool Options::OptionsExport::doHintsCompile() const
{
    return writeHintedFont && (compileHints || (autohintGlyphs && autohinterMode == 1));
}

bool Options::OptionsExport::writeBinaryHinting() const
{
    if (!writeHintedFont)
        return false;
    // Same condition as doHintsCompile with writeOriginalHinting as a further reason. If all three
    // reasons fail, for example with mode 0 and the other two switches off, the result is false.
    if (writeOriginalHinting || (autohinterMode == 1 && autohintGlyphs))
        return true;
    return compileHints;
}

} // namespace ts
