// Loaders of sfnt and web fonts into packages of an import request.
#include "tessaron/io/Parser.h"

#include "tessaron/bitmap/BdfFont.h"
#include "tessaron/bitmap/BdfImport.h"
#include "tessaron/bmf/BmFontParser.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/BuiltinEncodings.h"
#include "tessaron/core/KerningValues.h"
#include "tessaron/t1/T1Names.h"
#include "tessaron/eot/Exception.h"
#include "tessaron/eot/Parser.h"
#include "tessaron/ik/Exception.h"
#include "tessaron/ik/Parser.h"
#include "tessaron/lmv/Parser.h"
#include "tessaron/pnc/Parser.h"
#include "tessaron/mac/Exception.h"
#include "tessaron/mac/Fond.h"
#include "tessaron/mac/HfsFile.h"
#include "tessaron/mac/Lwfn.h"
#include "tessaron/mac/ResourceFork.h"
#include "tessaron/sfd/SfdParser.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/svg/SvgFontParser.h"
#include "tessaron/t1/AFMData.h"
#include "tessaron/t1/T1Parser.h"
#include "tessaron/woff/Exception.h"
#include "tessaron/woff/Parser.h"
#include "tessaron/woff2/Parser.h"
#include "tessaron/ykb/Parser.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <list>
#include <memory>
#include <set>
#include <sstream>

namespace io {

// Builds packages from font streams of many formats and hands them to the request through
// registerPackage. Most loaders follow one path: allocate a style, font and package, let the
// format's reader fill them, then register on success or release on failure, with the reader's
// exceptions reported through say(). Mac resource files are taken apart first and their fonts
// passed on to LoadTTF and LoadT1, with the family record when a FOND names them. This function
// carries the request's OpenType options into the settings the sfnt, web and EOT readers share.
ot::Parser::Settings sfntSettings(const ts::Options::OTImport& o) {
    ot::Parser::Settings s;
    s.featuresDecompile = o.featuresDecompile;
    s.readKerningFromFeature = o.readKerningFromFeature;
    s.readKerningFromTable = o.readKerningFromTable;
    s.featuresStore = o.featuresStore;
    s.storeAAT = o.storeAAT;
    s.excludeTables = o.tables;
    s.namesGrouping = static_cast<ot::NamesGrouping>(o.namesGrouping);
    s.readMacSpecificNaming = o.readMacSpecificNaming;
    s.storeOriginalHinting = o.storeOriginalHinting;
    s.shortSplines = o.shortSplines;
    s.convertNames = o.convertNames;
    s.convertCurves = o.convertCurves;
    s.curveConvertPrecision = o.curveConvertPrecision;
    s.feaFile = o.feaFile;
    return s;
}

namespace {

// The glyph name of a FOND character code: the family's own glyph names, else Mac OS Roman.
bool characterName(const mac::FondData* fond, int code, std::string& name) {
    // The family's own names win over Mac OS Roman, so a FOND can rename a code. The result is
    // false only when the Roman table gives an empty name and the family has none for the code.
    if (fond) {
        auto const it = fond->glyphNames.find(code);
        if (it != fond->glyphNames.end()) {
            name = it->second;
            return true;
        }
    }
    name = ts::EncodingMacRoman::T.name(code);
    return !name.empty();
}

// FOND kerning, 4.12 fractions of the em, for the glyphs the font has.
void loadFondKerning(ts::Font& font, const mac::FondData& fond, double upm) {
    // Pairs are collected first and loaded in one call; with none left the font's kerning is not
    // touched.
    std::list<ts::Pair> pairs;
    for (const mac::KPair& k : fond.kernPairs) {
        std::string left, right;
        if (!characterName(&fond, k.first, left) || !characterName(&fond, k.second, right) || k.value == 0)
            continue;
        // A value of 4096 is one full em, so -205 at 1000 units per em gives -205 / 4096 * 1000,
        // about -50.05. The fraction is kept here, while applyFond rounds.
        if (font.findName(left) && font.findName(right))
            pairs.emplace_back(left, right, k.value / 4096.0 * upm);
    }
    if (!pairs.empty())
        font.kerning.loadGlyphPairs(pairs);
}

// The family's record applied to a PostScript font read before from the same LWFN file.
bool applyFond(Parser& parser, const std::string& path, mac::FondData& record) {
    // False means no font of this path is registered yet, which tells LoadMacResource to read the
    // LWFN file itself.
    ts::Font* font = parser.findFont(path);
    if (!font)
        return false;
    ts::Style* style = parser.findStyle(path);
    // Without a style there is no em size to scale by, so 1000, the usual em of Type 1 fonts, is
    // used.
    const double upm = style ? style->metrics.upm : 1000;
    for (const mac::KPair& k : record.kernPairs) {
        std::string left, right;
        characterName(&record, k.first, left);
        characterName(&record, k.second, right);
        if (left.empty() || right.empty() || k.value == 0)
            continue;
        // Rounded to whole units: -205 at 1000 units per em becomes -50. Unlike loadFondKerning,
        // this does not ask whether the font has glyphs of these names.
        font->kerning.setKerningValue(left, right, std::round(k.value / 4096.0 * upm), true);
    }
    // ProcessMacStyle throws on a null style, so this test has to come first.
    if (style)
        ProcessMacStyle(parser, style, &record);
    return true;
}

// The style, font and package of one import while its reader works. There is no destructor: a
// loader must end either by registering the package or by calling release(), and never do both.
// Members are initialised in the order they are declared, so package must stay last because its
// constructor takes the other two.
struct Fresh {
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    ts::Package* package = new ts::Package(style, font);

    // The reader failed: nothing of the font stays.
    void release() {
        // The package goes first, while the style and font it was built on still exist.
        delete package;
        style->remove();
        font->remove();
    }
};

// A request without options gets the default settings of ot::Parser, not those derived from a
// default OTImport.
ot::Parser::Settings settingsOf(const Parser& p) {
    return p.options ? sfntSettings(p.options->otimport) : ot::Parser::Settings();
}

// Shared path of WOFF and WOFF2. Reader must be constructible from a package and a stream and
// offer progress, validate(), go() and cff(). A false result and a caught exception both fall
// through to the release at the end.
template <class Reader>
bool loadWeb(Parser& parser, std::istream& stream) {
    Fresh f;
    try {
        Reader reader(*f.package, &stream);
        reader.progress = parser.callback;
        if (reader.validate() && reader.go(settingsOf(parser))) {
            f.font->source.fondId = 0;
            f.font->source.offset = 0;
            parser.registerPackage(f.package, reader.cff() ? skCFF : skTrueType);
            return true;
        }
    } catch (const ot::Exception& e) {
        e.say();
    } catch (const woff::Exception& e) {
        e.say();
    }
    f.release();
    return false;
}

} // namespace

// Reads the sfnt that starts at the stream's current position, so the caller seeks first. fond is
// the family record of a suitcase font, or null when the font stands alone or no family entry led
// to it.
bool LoadTTF(Parser& parser, std::istream& stream, bool fromMac, const mac::FondData* fond) {
    Fresh f;
    // tellg() gives -1 on a failed stream; converted to uint32_t that would become a huge offset,
    // hence the test before the cast.
    const std::streamoff p = stream.tellg();
    if (p < 0) {
        f.release();
        return false;
    }
    try {
        // A Mac font lies inside a larger resource stream, so its start is passed a second time.
        // For other files that last argument is 0.
        ot::Parser reader(*f.package, &stream, uint32_t(p), fromMac ? uint32_t(p) : 0);
        reader.progress = parser.callback;
        if (reader.validate() && reader.go(settingsOf(parser))) {
            f.font->source.fondId = fond ? short(fond->resourceId) : 0;
            f.font->source.offset = int(p);
            // The style takes a copy of the source, so the path worked out below has to be set on
            // both.
            f.style->source = f.font->source;
            f.style->autoCorrection();
            ts::Font* font = f.font;
            ts::Style* style = f.style;
            parser.registerPackage(f.package, fromMac ? skMacSfnt : reader.cff() ? skCFF : skTrueType);
            // A font of a suitcase is known by the file it would have on its own.
            std::string name;
            if (fromMac && !parser.noSourcePath)
                mac::Fond::makeFileName(style->getFontName(), name);
            // The name stays empty for fonts not from a Mac file and for requests without source
            // paths; their source path is then left alone. A name "Abc" gives the request's folder
            // followed by "Abc.ttf".
            if (!name.empty()) {
                font->source.path = parser.fileName.path + name + ".ttf";
                style->source.path = font->source.path;
            }
            return true;
        }
    } catch (const ot::Exception& e) {
        e.say();
    }
    f.release();
    return false;
}

// The reader's messages are logged as warnings whether or not the read succeeds, so a failed
// import still tells what was met.
bool LoadSFD(Parser& parser, std::istream& stream) {
    Fresh f;
    fontforge_sfd::SfdParser reader;
    const bool read = reader.go(&stream, f.package);
    for (const std::string& m : reader.messages())
        ts::eLog << "Warning: " << toString(parser.fileName) << ": " << m << std::endl;
    if (read) {
        parser.registerPackage(f.package, skSfd);
        return true;
    }
    f.release();
    return false;
}

// Counts the masters first, since the count decides between one package and several. With three
// masters and separateMasters set, the loop registers up to three packages; without it, one
// package is read with all three in a single call.
bool LoadYKB(Parser& parser, std::istream& stream) {
    const ts::Options::YkbImport options = parser.options ? parser.options->ykbimport : ts::Options::YkbImport();
    int masters = 0;
    {
        // The counting parser gets no package and is confined to this block, so it is gone before
        // a reading parser takes the same stream.
        ykb::Parser scan(nullptr, &stream);
        masters = scan.layersNum();
    }
    if (masters <= 0)
        return false;
    if (masters == 1 || !options.separateMasters) {
        Fresh f;
        ykb::Parser reader(f.package, &stream);
        // Index 0 picks the sole master; -1 stands for no single master when several go into one
        // package.
        if (reader.go(masters == 1 ? 0 : -1, &options)) {
            parser.registerPackage(f.package, skZov);
            return true;
        }
        f.release();
        return false;
    }
    // One package per master; a master that cannot be read is left out.
    bool any = false;
    for (int i = 0; i < masters; ++i) {
        Fresh f;
        ykb::Parser reader(f.package, &stream);
        if (!reader.go(i, &options)) {
            f.release();
            continue;
        }
        // Names and style data of master i are filled in before registration, so the request
        // receives a finished style.
        reader.fillStyleInfo(f.style, i);
        parser.registerPackage(f.package, skZov);
        any = true;
    }
    return any;
}

// The reader makes the packages itself, so a failure leaves no Fresh to release here. One stream
// may give several packages, and an empty list still counts as success.
bool LoadSVG(Parser& parser, std::istream& stream, const std::string& path) {
    svg::Parser reader;
    std::list<ts::Package*> packages;
    if (!reader.go(&stream, packages, path, nullptr))
        return false;
    for (ts::Package* p : packages) {
        // The import request keeps one reference of each besides the package's.
        p->style->clone();
        p->font->clone();
        parser.registerPackage(p, skSvg);
    }
    return true;
}

bool LoadT1(Parser& parser, std::istream& stream, const std::string& path, bool fromMac,
            const mac::FondData* fond) {
    // A font already registered under this path is not read twice; the caller is told it
    // succeeded. LoadMacResource relies on applyFond to add a further family record to such a
    // font.
    if (parser.findFont(path))
        return true;
    Fresh f;
    const ts::Options::T1Import options = parser.options ? parser.options->t1import : ts::Options::T1Import();
    try {
        t1::Parser reader(*f.package, &stream);
        if (reader.validate() && reader.go(options)) {
            // The metrics file beside the font, when there is one, completes its names.
            t1::AFMData metrics;
            bool haveMetrics = false;
            FName name;
            name.assign(path);
            // Tried in this order until one loads. A file that opens but cannot be parsed leaves
            // haveMetrics false, so the next extension gets its turn.
            for (const char* ext : {".afm", ".AFM", ".pfm", ".PFM"}) {
                std::ifstream m;
                if (haveMetrics || !ts::open_ifstream(m, withExt(name, ext), std::ios::binary))
                    continue;
                // The letter after the dot tells the format: 'a' or 'A' is AFM, 'p' or 'P' is PFM.
                const bool afm = ext[1] == 'a' || ext[1] == 'A';
                haveMetrics = afm ? t1::Parser::loadAFM(&m, metrics) : t1::Parser::loadPFM(&m, metrics);
            }
            ProcessT1NamesMac(parser, f.style, reader.getT1Data(), fond, haveMetrics ? &metrics : nullptr);
            // Kerning pairs of the metrics file take precedence. The FOND's pairs are loaded when
            // there is no metrics file or when it has no pairs. This runs after the naming step
            // and uses the em size of the filled style.
            if (fond && !(haveMetrics && !metrics.pairs.empty()))
                loadFondKerning(*f.font, *fond, f.style->metrics.upm);
            f.font->source.fondId = fond ? short(fond->resourceId) : 0;
            f.font->source.hasFond = fond != nullptr;
            f.font->source.offset = 0;
            ts::Font* font = f.font;
            ts::Style* style = f.style;
            parser.registerPackage(f.package, fromMac ? skMacType1 : skType1);
            if (!parser.noSourcePath) {
                font->source.path = path;
                style->source.path = path;
            }
            return true;
        }
    } catch (const t1::Exception& e) {
        e.say();
    }
    f.release();
    return false;
}

// Reads the fonts of a Mac file's resource fork. An LWFN file holds one PostScript font and
// returns at once; otherwise sfnt and FOND resources are walked in the fork's order. True means at
// least one font was read or had its family record applied.
bool LoadMacResource(Parser& parser, mac::HfsFile& file) {
    if (file.resourceFork().empty())
        return false;
    // The fork is copied into a seekable memory stream, because each resource is reached by its
    // offset in it.
    std::stringstream stream(file.resourceFork(), std::ios::in | std::ios::out | std::ios::binary);
    mac::ResourceFork fork;
    fork.init();
    bool read = false;
    try {
        if (!fork.load(&stream, true))
            return false;
        if (file.fileType() == "LWFN") {
            std::string data;
            // The font's pieces are joined into one program in memory, so LoadT1 can read it like
            // an ordinary Type 1 file.
            if (!mac::Lwfn::load(fork, stream, data))
                return false;
            std::istringstream program(data);
            return LoadT1(parser, program, toString(parser.fileName), true, nullptr);
        }
        // Ids already taken, shared by the sfnt branch and the FOND branch, so an sfnt is loaded
        // once. Whichever resource comes first decides: reached through its FOND it gets the
        // family record, reached directly it does not.
        std::set<int> sfntIds;
        for (mac::Resource* r : fork.resources) {
            if (r->type == "sfnt") {
                if (!sfntIds.insert(r->id).second)
                    continue;
                // An earlier read may have left the fail bit set, and seekg() does nothing on a
                // failed stream; the flags must be cleared before the seek.
                stream.clear();
                stream.seekg(r->dataOffset);
                // The load stands left of the ||, so it runs even when an earlier font has already
                // set read.
                read = LoadTTF(parser, stream, true) || read;
                continue;
            }
            auto* fond = r->type == "FOND" ? dynamic_cast<mac::Fond*>(r) : nullptr;
            if (!fond)
                continue;
            mac::FondData record;
            for (mac::FontEntry& e : fond->entries) {
                if (e.type == mac::FontEntry::ftType1) {
                    std::string path;
                    // A Type 1 entry only names a file; the font itself must be found in the
                    // folder of the suitcase.
                    if (!mac::Lwfn::fileInFolder(parser.fileName.path, e.fileName, path)) {
                        ts::eLog << "Error: the family " << fond->name << " names its PostScript font \""
                                 << e.fileName << "\", which is not a file of its folder" << std::endl;
                        continue;
                    }
                    // One record serves all entries of the family, so it is emptied before each
                    // fill; otherwise kerning or names of the previous entry could remain.
                    record.reset();
                    fond->fillFondData(record, e);
                    // Two entries can name the same PostScript file. The first loads it, and later
                    // ones only add their record to the registered font.
                    if (applyFond(parser, path, record)) {
                        read = true;
                        continue;
                    }
                    mac::Lwfn lwfn(path, parser.resourceFolder);
                    std::string data;
                    if (lwfn.validate() && lwfn.load(data)) {
                        std::istringstream program(data);
                        read = LoadT1(parser, program, path, true, &record) || read;
                    }
                } else if (e.type == mac::FontEntry::ftTrueType) {
                    // The family's own id is often its plain font's: the sfnt of that id is meant.
                    auto const it = std::find_if(fork.resources.begin(), fork.resources.end(),
                                                 [&](const mac::Resource* x) {
                                                     return x->type == "sfnt" && x->id == e.resourceId;
                                                 });
                    mac::Resource* font = it == fork.resources.end() ? nullptr : *it;
                    // An entry whose sfnt is absent or already loaded is passed over without a
                    // message.
                    if (!font || !sfntIds.insert(font->id).second)
                        continue;
                    record.reset();
                    fond->fillFondData(record, e);
                    stream.clear();
                    stream.seekg(font->dataOffset);
                    read = LoadTTF(parser, stream, true, &record) || read;
                }
            }
        }
    } catch (const mac::Exception& e) {
        e.say();
    }
    return read;
}

bool LoadWOFF(Parser& parser, std::istream& stream) {
    return loadWeb<woff::Parser>(parser, stream);
}

bool LoadWOFF2(Parser& parser, std::istream& stream) {
    return loadWeb<woff2::Parser>(parser, stream);
}

// The EOT reader takes the stream, package and settings in one go() call and has no separate
// validate() step.
bool LoadEOT(Parser& parser, std::istream& stream) {
    Fresh f;
    try {
        eot::Parser reader;
        reader.progress = parser.callback;
        if (reader.go(&stream, *f.package, settingsOf(parser))) {
            f.font->source.fondId = 0;
            f.font->source.offset = 0;
            parser.registerPackage(f.package, skEot);
            return true;
        }
    } catch (const eot::Exception& e) {
        // Damaged compressed data: said like the reader's other failures, not left to the catch-all.
        e.say();
    }
    f.release();
    return false;
}

// The folder of the request's file goes to the reader along with the stream.
bool LoadBMFont(Parser& parser, std::istream& stream) {
    Fresh f;
    bmf::BmFontParser reader;
    if (reader.go(&stream, parser.fileName.path, *f.package)) {
        parser.registerPackage(f.package, skBMFont);
        return true;
    }
    f.release();
    return false;
}

bool LoadPennacrafter(Parser& parser, std::istream& stream) {
    Fresh f;
    pnc::Parser reader(*f.package, &stream);
    if (reader.go()) {
        parser.registerPackage(f.package, skPennacrafter);
        return true;
    }
    f.release();
    return false;
}

// Reads the outlines first, then names characters from an optional table. A table that is absent
// or unreadable does not fail the import.
bool LoadIkarus(Parser& parser, std::istream& stream) {
    Fresh f;
    try {
        ik::Parser reader(*f.package, &stream);
        ts::Options::IkarusImport options;
        options.init();
        if (reader.validate() && reader.go(options)) {
            // The font's own table beside it, else the one the request names for fonts without one.
            std::string table = withExt(parser.fileName, ".cha");
            // The font's own .cha file wins; the table named by the request is looked at only when
            // that file does not exist.
            if (!ts::fileExists(table))
                table = toString(parser.ikChaFileName);
            std::ifstream in;
            std::vector<ik::IkarusCharacter> rows;
            // The conditions run left to right: rows are applied only after the file exists, opens
            // and parses.
            if (!table.empty() && ts::fileExists(table) && ts::open_ifstream(in, table, std::ios::binary)
                && ik::Parser::readIKCharTable(&in, rows))
                ik::Parser::applyIKCharTable(rows, f.font);
            parser.registerPackage(f.package, skIkarus);
            return true;
        }
    } catch (const ik::Exception& e) {
        e.say();
    }
    f.release();
    return false;
}

// The reader gets default import settings, because the request's options are not consulted for
// this format.
bool LoadLumivera(Parser& parser, std::istream& stream, const std::string& path) {
    Fresh f;
    lmv::Parser reader;
    if (reader.go(&stream, *f.package, path, lmv::LmvImport())) {
        parser.registerPackage(f.package, skLumivera);
        return true;
    }
    f.release();
    return false;
}

bool LoadBDF(Parser& parser, std::istream& stream) {
    int code = 0;
    std::unique_ptr<SBmpFont> bdf = loadBDFFont(stream, code);
    // A code other than zero is logged but does not decide the result: if a font came back with
    // it, that font is still imported.
    if (code != 0)
        ts::eLog << GetBDFError(code) << ": " << toString(parser.fileName) << std::endl;
    if (!bdf)
        return false;
    // Allocated only once a bitmap font is at hand, so the early return above has nothing to
    // release.
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    ts::Package* package = new ts::Package(style, font);
    fillFromBDF(*bdf, *package);
    parser.registerPackage(package, skBdf);
    return true;
}

} // namespace io
