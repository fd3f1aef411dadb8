// Option records of the font-data library: the font-level export options a style carries.
#pragma once

#include "tessaron/geometry/Point.h"

#include <cstdint>
#include <map>
#include <string>

namespace ts {

// Groups the settings for importing, exporting, hinting, kerning and metrics into plain records
// that are held by value. Records with fields lacking initialisers have a constructor that calls
// init, while others take their defaults from the member initialisers alone. In a record that
// holds others, the inner constructors run first and the outer init then sets its own fields,
// which may or may not include the inner ones. Code reads and writes the fields directly, so
// nothing checks that a combination makes sense; the hinting queries are the place where several
// switches are combined.
enum Choices { chUndefined = 0, chNone = 1, chKeep = 2, chAuto = 3 };

// Has no init of its own: a new Options gets its defaults from its members' constructors and
// initialisers, and assigning Options() resets the whole set. Copying it copies the nested records
// too, so changes to the copy do not reach the source.
struct Options {
    // The six switches can travel as one number through flag and setFlag. A new switch needs a bit
    // of its own in both methods, and the existing bits must stay put or numbers made earlier
    // would be read wrongly.
    struct TTAutohint {
        bool allow3Stems;
        bool allowDeltas;
        bool hintToCenter;
        bool interpolateCusps;
        bool interpolateDoubleLinks;
        bool hintSidebearing;
        int treshold;
        // Holds a value of Choices as a plain int; init stores chKeep, which is 2. An int does not
        // convert back to the enum without a cast.
        int hHinting;
        int vHinting;

        TTAutohint() { init(); }
        void init();
        unsigned flag() const;
        void setFlag(unsigned f);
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
        // A new record has 2.0 here, not 1.0, because init assigns it after this initialiser.
        double ratio = 1.0;
        int hHinting;
        int vHinting;
        int hStems;
        int vStems;
        int zones;

        T1Autohint() { init(); }
        void init();
    };

    // The numbers and switches have no initialisers, so a field added here needs a line in init,
    // or a new record would hold an indeterminate value.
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

    // Needs no constructor, as the member initialisers cover the fields. Both the export and the
    // import records hold one by value, so the same setting can differ between them.
    struct OTExportFeaFile {
        bool verbose = true;
        bool write_prefix = true;
        bool write_classes = true;
        bool write_body = true;
        bool inlineLookups = true;
        bool doWriteGDEF = false;
        // Feature import reads the same record: these mirror its preferences.
        bool simplify_substitution_rules = false;
        bool noNamedOTClasses = false;
        bool moveOTClassesToPanel = true;
        int value0 = 8;  // named coverage length threshold
        int value1 = 2;
        int value2 = 5;
        // Copies a freshly built record over this one, so a field added with an initialiser is
        // reset without a change here.
        void init() { *this = OTExportFeaFile(); }
        // Compares the fields one by one. A field added to the record must be added here too, or
        // two records that differ only in it would count as equal.
        bool operator==(const OTExportFeaFile& o) const {
            return verbose == o.verbose && write_prefix == o.write_prefix && write_classes == o.write_classes &&
                   write_body == o.write_body && inlineLookups == o.inlineLookups && doWriteGDEF == o.doWriteGDEF &&
                   simplify_substitution_rules == o.simplify_substitution_rules &&
                   noNamedOTClasses == o.noNamedOTClasses && moveOTClassesToPanel == o.moveOTClassesToPanel &&
                   value0 == o.value0 && value1 == o.value1 && value2 == o.value2;
        }
    };

    enum SaveLocationType { saveEmbedded = 0, saveAsSeparateFile = 1 };
    enum SvgExportMode { svgExpModeOneContourSave = 0, svgExpModeFullSave = 1 };

    struct T1Import {
        enum FamilyGrouping { Smart = 0, Apple = 1, Classic = 2, Windows = 3, PostScript = 4, Single = 5 };
        bool ignoreGlyphs;
        bool decompose;
        bool singleMasterOnly;
        FamilyGrouping familyGrouping;
        bool readMacSpecificNaming;
        T1Import() { init(); }
        void init();
    };

    struct OTImport {
        // The numbers differ from those of T1Import::FamilyGrouping, which has Classic at 2:
        // Windows is 2 here and 3 there, Single is 4 here and 5 there. Convert between the two by
        // name, not through an int.
        enum NamesGrouping { Smart = 0, Apple = 1, Windows = 2, PostScript = 3, Single = 4 };
        bool featuresDecompile;
        bool readKerningFromFeature;
        bool readKerningFromTable;
        bool featuresStore;
        bool storeAAT;
        bool ignoreGlyphs;
        bool readMacSpecificNaming;
        bool flag1;
        // Empty after init. Reading with the index operator adds a false entry for an absent key,
        // so use find to tell an absent entry from one set to false.
        std::map<std::string, bool> tables;
        OTExportFeaFile feaFile;
        NamesGrouping namesGrouping;
        bool storeOriginalHinting;
        bool shortSplines;
        int convertNames;
        bool flag2;
        bool convertCurves;
        bool flag3;
        double curveConvertPrecision;
        bool flag4;
        OTImport() { init(); }
        // Sets the plain fields and empties the table; feaFile is left alone.
        void init();
    };

    struct UfoFontImport {
        bool readLayoutTTX;
        bool compileFeatures;
        bool fixOrdering;
        OTExportFeaFile feaFile;
        UfoFontImport() { init(); }
        // Sets the three flags only.
        void init();
    };

    // Also serves under the name YkbImport, so a change to a default reaches both names. Unlike
    // UfoFontImport, it starts with fixOrdering on.
    struct ZovImport {
        bool compileFeatures;
        bool fixOrdering;
        bool separateMasters;
        long long value0;
        long long value1;
        double ratio0;
        double ratio1;
        ZovImport() { init(); }
        void init();
    };

    struct ZovExport {
        bool saveEncoding = true;
    };
    using YkbImport = ZovImport;
    using YkbExport = ZovExport;

    struct UfoFontExport {
        int formatVersion = 2;
        bool writeLayoutTTX = true;
        bool base64 = false;
        bool compress = false;
    };

    // Has no settings; the empty init lets it be called like the other records.
    struct IkarusImport {
        void init() {}
    };

    struct AutokerningOptions {
        double ratio0;
        double ratio1;
        bool allowPositive; // false: loosening values are cut to 0
        // The default 0.01 means 10 units in an em of 1000.
        double threshold;   // fraction of the em below which a value becomes 0
        // At the default 100, one pixel covers 10 units of an em of 1000, so finer differences
        // need a larger value.
        int resolution;     // pixels per em of the measuring bitmaps
        bool adobeMethod;
        AutokerningOptions() { init(); }
        void init();
    };

    // Fractions of the em for the largest side bearings, and the weight of the white area.
    struct AutometricsOptions {
        double leftFactor = 0;
        double rightFactor = 0;
        double areaRatio = 0.55;
    };

    // The autohint records get their defaults from their own constructors, and a later init keeps
    // changes made to them. This differs from OptionsExport, whose init resets its autohint
    // records as well.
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
        // An int here but a bool in OptionsExport. The queries test only for nonzero, so 2 acts
        // like 1 in them, and copying to the other record loses the difference.
        int autohintGlyphs;
        // The hinting queries look only for the value 1; other values count alike there.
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
        // These three take writeHintedFont as the master switch: with it off they give false
        // whatever the other fields say.
        bool writeBinaryHinting() const;
        bool doAutohinting() const;
        bool doHintsCompile() const;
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
        bool hinting;
        bool vHints;
        bool fixDirection;
        bool scale1000;
        int32_t openContours; // 0 dropped, 1 written, 2 written as a retraced closed path
        bool useBwLayer;
        bool unicodeNames;
        bool hintReplacement;
        int encoding;
        // An int, while the field of the same name in OTExport is a bool; a value above 1 would be
        // lost if copied there.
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

    // The limit switches are separate from their numbers: init turns limitCount on and sets count
    // to 2048. Turning a switch off leaves its number in place for when it is turned on again.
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

    // Calling init leaves the nested records as they are. Assign a new Font() when they have to
    // return to their defaults too.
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

    struct ZEMBmakeKernFeature {
        std::string firstSuffix;
        std::string secondSuffix;
        std::string exceptionSuffix;
        // On by default except for indexes 1 and 5.
        bool flags[6];
        // The defaults reach 50000, which does not fit a signed 16-bit number, so do not narrow
        // the type.
        int limits[3];
        ZEMBmakeKernFeature() { init(); }
        void init();
    };

    // The settings the OpenType writer takes; the first number selects the outline kind.
    struct OptionsExport {
        // The plain fields from here to finalFlag have no initialisers and depend on init for
        // their first value.
        int outlineKind;
        double precision;
        int value0;
        bool block0[3];
        int value1;
        int value2;
        bool block1[5];
        bool writeHintedFont;
        bool autohintGlyphs;
        bool block2[2];
        int autohinterMode;
        bool compileHints;
        bool writeOriginalHinting;
        bool block3[3];
        int values[6];
        long long value64;
        bool block4;
        int bufferSize;
        bool block5[15];
        // Emptied by init, so text set before a reset is lost.
        std::string text;
        bool block6[3];
        ZEMBmakeKernFeature kernFeature;
        TTAutohint autohint;
        TTFAutohint ttfautohint;
        T1Autohint t1autohint;
        bool finalFlag;
        // The older form of a source format: UFO 2, Glyphs 2.
        bool legacyFormat = false;

        OptionsExport() { init(); }
        void init();
        bool writeBinaryHinting() const;
        bool doAutohinting() const;
        bool doHintsCompile() const;
    };

    // There is no init: the two switches come from their initialisers and otExport from its own
    // constructor. Calling otExport.init() resets the font settings but not the switches. Here
    // otExport is an OptionsExport, while the member of that name in Font is an OTExport, so the
    // two cannot be assigned to each other.
    struct EOTExport {
        OptionsExport otExport;
        bool doCompression = true;
        bool doXORCryptData = true;
    };

    // Carries a full set of writer settings of its own, so changing exportOptions does not change
    // what is set here.
    struct WOFFExport {
        OptionsExport otExport;
    };

    T1Import t1import;
    OTImport otimport;
    UfoFontImport ufoimport;
    ZovImport ykbimport;
    OptionsExport exportOptions;
    ZovExport ykbexport;
    UfoFontExport ufoexport;
    // Separate from font.otExport, although both are of type OTExport; setting one leaves the
    // other as it was.
    OTExport otexport;
    T1Export t1export;
    EOTExport eotexport;
    WOFFExport woffexport;
    // Separate from the kernFeature inside exportOptions. Both start with the same suffixes and
    // limits but can then be changed apart.
    ZEMBmakeKernFeature kernFeature;
    Font font;
};

} // namespace ts
