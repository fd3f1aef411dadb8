// Option records of the font-data library: the font-level export options a style carries.
#pragma once

#include "tessaron/geometry/Point.h"

#include <string>

namespace ts {

enum Choices { chUndefined = 0, chNone = 1, chKeep = 2, chAuto = 3 };

struct Options {
    struct TTAutohint {
        bool allow3Stems;
        bool allowDeltas;
        bool hintToCenter;
        bool interpolateCusps;
        bool interpolateDoubleLinks;
        bool hintSidebearing;
        int treshold;
        int hHinting;
        int vHinting;

        TTAutohint() { init(); }
        void init();
    };

    struct T1Autohint {
        bool useAdobeAutohinter;
        bool flag1 = false;
        bool flag2 = true;
        int minHLen;
        int minVLen;
        int minHWidth;
        int minVWidth;
        int maxHWidth;
        int maxVWidth;
        double ratioH;
        double ratioV;
        double ratio = 1.0;
        int hHinting;
        int vHinting;
        int hStems;
        int vStems;
        int zones;

        T1Autohint() { init(); }
        void init();
    };

    struct TTFAutohint {
        bool no_info;
        bool detailed_info;
        std::string family_suffix;
        int hinting_range_min;
        int hinting_range_max;
        int hinting_limit;
        bool gray_strong_stem_width;
        bool gdi_cleartype_strong_stem_width;
        bool dw_cleartype_strong_stem_width;
        bool ignore_restrictions;
        int increase_x_height;
        std::string x_height_snapping_exceptions_string;
        int fallback_stem_width;
        bool windows_compatibility;
        bool adjust_subglyphs;
        bool hint_composites;
        std::string default_script;
        std::string fallback_script;
        bool symbol;
        bool dehint;
        bool TTFA_info;
        std::string control_name;

        TTFAutohint() { init(); }
        // Leaves family_suffix, x_height_snapping_exceptions_string and control_name alone.
        void init();
    };

    struct KerningOptions {
        bool saveTheOnlySubtableInKernTable = true;
        bool useScriptInfoForOneSubtableCutting = true;
    };

    struct OTExportFeaFile {
        bool verbose = true;
        bool write_prefix = true;
        bool write_classes = true;
        bool write_body = true;
        bool inlineLookups = true;
        bool doWriteGDEF = false;
        unsigned char reserved0 = 0;
        unsigned char reserved1 = 0;
        bool flag = true;
        int value0 = 8;
        int value1 = 2;
        int value2 = 5;
    };

    struct OTExport {
        bool cff;
        bool cff_adobe;
        bool cff_compress;
        bool sbix;
        bool COLR;
        bool CBDT;
        bool SVG;
        bool autotrace;
        bool exportCOLR;
        bool exportSVG;
        bool exportSBIX;
        bool exportCBDT;
        unsigned char reserved[4];
        bool fixNames;
        bool silent_mode;
        int fontNames;
        int cmap10;
        bool roundCoordinates;
        bool fixDirection;
        unsigned char reserved2;
        int headBBoxSavings;
        bool featuresCompile;
        bool featuresRestore;
        KerningOptions kerningOptions;
        bool kerningFlag = true;
        bool writeHintedFont;
        bool writeOriginalHinting;
        int autohintGlyphs;
        int autohinterMode;
        TTAutohint autohint;
        T1Autohint t1autohint;
        TTFAutohint ttfautohint;
        bool writeDeviceMetrics;
        bool generateLTSH;
        bool applyBBoxSavings;
        bool autoWinAscDesc;
        bool addCharacters;
        bool writeBitmaps;
        bool copyHDMXData;
        bool noReorder;
        bool subrize;
        bool decompose;
        bool exportVOLT;
        bool writeKernFeature;
        bool writeKernTable;
        bool writeGDEF;
        OTExportFeaFile feaFileOptions;

        OTExport() { init(); }
        // Sets the plain fields, kerningOptions and feaFileOptions; the autohint records stay.
        void init();
    };

    struct T1Export {
        bool downloadable;
        bool ASCII;
        bool cff;
        bool swapNotice;
        bool cid;
        bool flex;
        bool decompose;
        bool autohint;
        bool flag1;
        bool flag2;
        bool fixDirection;
        bool scale1000;
        unsigned char reserved[4];
        bool flag3;
        bool flag4;
        bool flag5;
        int encoding;
        int roundCoordinates;
        bool PFM;
        bool AFM;
        bool INF = false; // never set by init: off unless a caller asks for the file
        bool fsType;
        bool sort;
        bool unicode;
        bool useOS2;

        T1Export() { init(); }
        void init();
    };

    struct AutoMetrics {
        int left;
        int right;
        int close;
        AutoMetrics() { init(); }
        void init();
    };

    struct ExpandKerning {
        bool limitAction;
        bool limitCodepage;
        bool limitCmap10;
        bool limitFontWindow;
        bool limitCount;
        bool keep;
        bool applyToAssistance;
        int codepage;
        int count;
        ExpandKerning() { init(); }
        void init();
    };

    struct Optimize {
        int align;
        int reduce;
        Optimize() { init(); }
        void init();
    };

    struct Font {
        int fitAscender;
        int fitDescender;
        AutoMetrics autoMetrics;
        T1Autohint t1Autohint;
        TTAutohint ttAutohint;
        OTExport otExport;
        T1Export t1Export;
        ExpandKerning expandKerning;
        Optimize optimize;
        Point placeDuplicate;
        Point placePaste;
        bool buildPclt;
        bool detectInterpolation;
        bool detectG2;

        Font() { init(); }
        // Sets fitAscender, fitDescender and the three trailing flags only.
        void init();
    };
};

} // namespace ts
