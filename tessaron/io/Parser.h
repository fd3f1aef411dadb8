// One import request: a file, folder or archive read into packages.
#pragma once

#include "tessaron/core/Options.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/support/FileSystem.h"

#include <istream>
#include <set>
#include <string>
#include <vector>

namespace ot {
class TableServer;
}

namespace mac {
class HfsFile;
struct FondData;
} // namespace mac

namespace t1 {
struct T1Data;
struct AFMData;
} // namespace t1

namespace ts {
class Font;
class Package;
class Style;
} // namespace ts

namespace io {

// The request's own errors.
class Exception {
public:
    enum {
        NoFileName = 1001,
        NoSuchPath = 1002,
        NoFondData = 1003,
        TooManyFaces = 1005,
        NoStyle = 1006,
    };
    int code = 0;
    explicit Exception(int c) : code(c) {}
    // "Error while parsing font: <code>" to the library's error stream.
    void say() const;
};

// Where a font came from, as recorded in its source.
enum SourceKind {
    skMacType1 = 1,
    skType1 = 2,
    skMacSfnt = 3,
    skTrueType = 4,
    skCFF = 6,
    skZov = 7,
    skLumivera = 9,
    skSvg = 10,
    skEot = 12,
    skUfo = 13,
    skBMFont = 15,
    skPennacrafter = 17,
    skGlyphs = 18,
    skIkarus = 22,
    skBdf = 23,
    skSfd = 24,
    skGlyphsPackage = 25,
};

std::string toString(const FName& f);
std::string withExt(const FName& f, const std::string& e);
std::string withPath(const FName& f, const std::string& p);

class Parser {
public:
    typedef bool (*Callback)(int kind, int value);

    bool requestFlag = false;
    std::string resourceFolder;
    std::string tempFolder = "./";
    Callback callback = nullptr;
    std::vector<ts::Font*> fonts;
    std::vector<ts::Style*> styles;
    // Each package holds its own references on its style and font.
    std::vector<ts::Package*> packages;
    bool noSourcePath = false;
    std::set<int> faces;
    std::set<std::string> visited;
    ts::Options* options = nullptr;
    FName fileName;
    FName ikChaFileName;
    std::string ufoLayerName;

    Parser();
    explicit Parser(const std::string& path);
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    void init();
    void setFileName(const std::string& path);
    void setIkChaFileName(const std::string& path);

    ts::Font* findFont(const std::string& path) const;
    ts::Style* findStyle(const std::string& path) const;
    ts::Package* findPackage(const std::string& path) const;
    void filterDuplicates();
    void done();

    bool go();
    bool go(ts::Options* options, bool flag);
    bool go(ts::Options* options, ot::TableServer* server);

    // The last step after import: names, special glyphs and node marks as the options say.
    static void processPackage(ts::Package* package, const ts::Options* options);

    // Appends the package's font, style and a copy of the package, with the source recorded.
    void registerPackage(ts::Package* package, int kind);
    // Resource fork of the file being read, empty when there is none.
    std::string resourceForkPath() const;
    // The faces of a font collection whose "ttcf" tag `in` starts with; false when none is read.
    bool loadCollection(std::istream& in, const std::string& full);
};

// The sfnt reader's working copy of the OpenType import options.
ot::Parser::Settings sfntSettings(const ts::Options::OTImport& o);

bool ends_with(const std::string& text, const std::string& suffix, bool caseSensitive);
bool LoadFolder(Parser& parser, const std::string& path);
// Reads the stream and registers the package whenever the reader gave a font, whatever its result.
bool LoadBDF(Parser& parser, std::istream& stream);
// Reads one sfnt font from the stream's current position; fonts inside Mac resources count table offsets from there.
bool LoadTTF(Parser& parser, std::istream& stream, bool fromMac, const mac::FondData* fond = nullptr);
bool LoadWOFF(Parser& parser, std::istream& stream);
// A PFA or PFB font; the AFM or PFM file beside `path` completes its names, and for a font of a
// Mac family the FOND's record its names, metrics and kerning.
bool LoadT1(Parser& parser, std::istream& stream, const std::string& path, bool fromMac = false,
            const mac::FondData* fond = nullptr);
// The fonts of a Mac file's resource fork: sfnt resources, the fonts its FOND families name, or the
// PostScript font of an LWFN file.
bool LoadMacResource(Parser& parser, mac::HfsFile& file);
bool LoadWOFF2(Parser& parser, std::istream& stream);
// An Embedded OpenType file, plain or MicroType Express compressed.
bool LoadEOT(Parser& parser, std::istream& stream);
// A BMFont text descriptor; its page images are read from the descriptor's folder.
bool LoadBMFont(Parser& parser, std::istream& stream);
// A Lumivera picture font; the pictures it names are read from beside `path`.
bool LoadLumivera(Parser& parser, std::istream& stream, const std::string& path);
// An Ikarus font; a character table (".cha") beside it, or the request's, names its glyphs.
bool LoadIkarus(Parser& parser, std::istream& stream);
// A Pennacrafter font database, plain or block-compressed.
bool LoadPennacrafter(Parser& parser, std::istream& stream);
bool LoadSFD(Parser& parser, std::istream& stream);
bool LoadYKB(Parser& parser, std::istream& stream);
// Reads the SVG fonts of an SVG document; references inside it resolve against `path`.
bool LoadSVG(Parser& parser, std::istream& stream, const std::string& path);
bool LoadZip(Parser& parser, const std::string& zipPath, const char* password);
// A UFO source folder; `folder` names the folder itself.
bool LoadUFO(Parser& parser, const std::string& folder);
// A ".glyphs" file, or a ".glyphspackage" folder when `package` is set.
bool LoadGlyphs(Parser& parser, const std::string& path, bool package);
bool fileAction(const char* path, const char* relFolder, void* request);
bool countFilesAction(const char* path, const char* relFolder, void* counter);

// The Type 1 naming of tessaron/t1/T1Names.h with the request's Type 1 import options (the defaults
// where it has none) and its file name. ProcessMacStyle throws Exception NoFondData or NoStyle.
bool ProcessT1NamesWindows(Parser& request, ts::Style* style, const t1::T1Data& t1Data, const t1::AFMData* metrics);
bool ProcessT1NamesMac(Parser& request, ts::Style* style, const t1::T1Data& t1Data, const mac::FondData* fond,
                       const t1::AFMData* metrics);
bool ProcessMacStyle(Parser& request, ts::Style* style, const mac::FondData* fond);

} // namespace io
