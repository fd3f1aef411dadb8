// Defaults of the option records.
#include "tessaron/core/Options.h"

#include <cstring>

namespace ts {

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
    kerningOptions = KerningOptions();
    kerningFlag = true;
    writeHintedFont = true;
    writeOriginalHinting = false;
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
    flag1 = true;
    flag2 = true;
    fixDirection = true;
    scale1000 = false;
    std::memset(reserved, 0, sizeof reserved);
    flag3 = false;
    flag4 = false;
    flag5 = true;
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
