// Loaders of sfnt and web fonts into packages of an import request.
#include "tessaron/core/Parser.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/T1Names.h"
#include "tessaron/sfd/SfdParser.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/svg/SvgFontParser.h"
#include "tessaron/t1/AFMData.h"
#include "tessaron/t1/T1Parser.h"
#include "tessaron/woff/Exception.h"
#include "tessaron/woff/Parser.h"
#include "tessaron/woff2/Parser.h"

#include <fstream>

namespace io {

// Turns a stream of one font format into packages registered with the import request. Apart from
// the SVG loader, whose reader makes its own packages, each loader starts from a Fresh style, font
// and package and lets a format reader fill them. Success ends in registerPackage with a source
// kind and true; failure ends in release() and false. The two web formats share one template, and
// the sfnt settings are copied from the request's options.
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
    // The conversion of imported curves is not built: the option is not passed on as if it were.
    s.convertCurves = false;
    s.curveConvertPrecision = o.curveConvertPrecision;
    return s;
}

namespace {

// Member order matters: the package is built from the style and font, so they must come first.
// There is no destructor, so a loader calls release() itself on failure, and must not call it
// after registerPackage, since the request keeps these references.
struct Fresh {
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    ts::Package* package = new ts::Package(style, font);

    // The reader failed: nothing of the font stays.
    void release() {
        // Deleting the package returns the two references it took; the calls below return the ones
        // held here.
        delete package;
        style->remove();
        font->remove();
    }
};

// A request without options is read with default settings.
ot::Parser::Settings settingsOf(const Parser& p) {
    return p.options ? sfntSettings(p.options->otimport) : ot::Parser::Settings();
}

// Errors of the web wrapper and of the sfnt data inside it are caught separately but end alike, in
// release() and false. A failed validate() takes the same way out, without go() being called.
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

bool LoadTTF(Parser& parser, std::istream& stream, bool fromMac) {
    Fresh f;
    const std::streamoff p = stream.tellg();
    // tellg() gives -1 on a failed stream, so this must be checked before the position is cast to
    // unsigned.
    if (p < 0) {
        f.release();
        return false;
    }
    try {
        // The font need not start at position 0 of the stream, so the reader is given its start.
        // For a Mac font the same position is passed again as the last argument, otherwise 0.
        ot::Parser reader(*f.package, &stream, uint32_t(p), fromMac ? uint32_t(p) : 0);
        reader.progress = parser.callback;
        if (reader.validate() && reader.go(settingsOf(parser))) {
            f.font->source.fondId = 0;
            f.font->source.offset = int(p);
            // Copied only after fondId and offset are set, so that the style and font agree on
            // their source.
            f.style->source = f.font->source;
            f.style->autoCorrection();
            // fromMac is tested first, so a Mac font with CFF data is still registered as
            // skMacSfnt.
            parser.registerPackage(f.package, fromMac ? skMacSfnt : reader.cff() ? skCFF : skTrueType);
            return true;
        }
    } catch (const ot::Exception& e) {
        e.say();
    }
    f.release();
    return false;
}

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

bool LoadT1(Parser& parser, std::istream& stream, const std::string& path) {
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
            // The first metrics file that opens and loads wins; haveMetrics then skips the
            // remaining extensions. A file that opens but fails to load leaves it false, so the
            // next one is tried. The first letter after the dot picks the reader: ".pfm" goes to
            // loadPFM.
            for (const char* ext : {".afm", ".AFM", ".pfm", ".PFM"}) {
                std::ifstream m;
                if (haveMetrics || !ts::open_ifstream(m, withExt(name, ext), std::ios::binary))
                    continue;
                const bool afm = ext[1] == 'a' || ext[1] == 'A';
                haveMetrics = afm ? t1::Parser::loadAFM(&m, metrics) : t1::Parser::loadPFM(&m, metrics);
            }
            ProcessT1NamesWindows(parser, f.style, reader.getT1Data(), haveMetrics ? &metrics : nullptr);
            f.font->source.fondId = 0;
            f.font->source.offset = 0;
            parser.registerPackage(f.package, skType1);
            return true;
        }
    } catch (const t1::Exception& e) {
        e.say();
    }
    f.release();
    return false;
}

bool LoadWOFF(Parser& parser, std::istream& stream) {
    return loadWeb<woff::Parser>(parser, stream);
}

bool LoadWOFF2(Parser& parser, std::istream& stream) {
    return loadWeb<woff2::Parser>(parser, stream);
}

} // namespace io
