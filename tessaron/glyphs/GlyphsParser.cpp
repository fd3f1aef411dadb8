// The driver of the Glyphs reader: recognises the form of the document, walks its top-level keys
// and assembles the package.
#include "tessaron/glyphs/GlyphsParser.h"

#include "tessaron/core/Package.h"
#include "tessaron/hinting/TtInterpreter.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/support/Strings.h"
#include "tessaron/ufo/PListObj.h"

#include <cstdlib>
#include <iostream>
#include <iterator>

namespace glyphs {

// Reads the whole stream into memory, builds a node tree under root_ and walks its top-level
// children, storing simple values in members and passing larger sections to the parse methods. For
// a package folder the separate glyph files are read after that walk, and the glyphs are then
// sorted. assemble() must run last, because it turns the gathered members into the font and style
// and hands both to a package. A failure leaves its reason in error_ and makes go() return false.
GlyphsParser::GlyphsParser(std::istream* stream, std::string folderPath)
    : root_(new ufo::PListObj(ufo::Dict, "", "")), stream_(stream), folderPath_(std::move(folderPath))
{
}

// After assemble() both pointers are still set although the reader has given up its hold on them.
// The test on packages_ keeps them from being released a second time.
GlyphsParser::~GlyphsParser()
{
    // A font or style never handed to a package is the reader's own.
    if (packages_.empty()) {
        if (font_)
            font_->remove();
        if (style_)
            style_->remove();
    }
}

void GlyphsParser::fail(const std::string& reason)
{
    // The first reason is kept, so a later failure cannot hide the one that came before it. The
    // line number comes from the text position at the time of the call.
    if (error_.empty())
        error_ = "line " + std::to_string(input_.lineAt(input_.position())) + ": " + reason;
}

const GlyphsParser::Master* GlyphsParser::findMaster(const std::string& id) const
{
    // The result points into masters, so it must not be kept across a change to that vector.
    for (const Master& m : masters)
        if (m.id == id)
            return &m;
    return nullptr;
}

bool GlyphsParser::go(const ts::Options&)
{
    if (!stream_) {
        fail("there is no document to read");
        return false;
    }
    // The text is held in full because the check of its form consumes characters that the
    // property-list reader needs again after rewind().
    input_ = TextInput(std::string(std::istreambuf_iterator<char>(*stream_), std::istreambuf_iterator<char>()));
    try {
        // The XML form is recognised by its declaration on the first line that is not blank.
        while (isBlank(input_.peek()))
            input_.get();
        std::string line;
        // peek() gives a negative value at the end of the text, which ends the loop for a document
        // without a line break. The length limit keeps a document written as one huge line from
        // being copied here.
        for (int c = input_.peek(); c >= 0 && c != '\n' && line.size() < 2047; c = input_.peek())
            line += static_cast<char>(input_.get());
        if (line.size() >= 5 && line.compare(0, 5, "<?xml") == 0) {
            if (!loadXml(input_.text()))
                return false;
        } else {
            input_.rewind();
            if (!readDocument())
                return false;
        }

        // The results of the section readers are not checked in this walk, so a section of the
        // wrong kind does not stop the read; an exception does.
        for (const ufo::PListObj* child = root_->firstChild; child; child = child->nextSibling) {
            const std::string& key = child->key;
            const std::string& value = child->value;
            if (key == ".formatVersion") {
                formatVersion = std::atoi(value.c_str());
            } else if (key == "DisplayStrings") {
                if (child->type == ufo::Array)
                    for (const ufo::PListObj* s = child->firstChild; s; s = s->nextSibling)
                        if (s->type == ufo::String)
                            displayStrings_.push_back(s->value);
            } else if (ts::iequals(key, "axes")) {
                parseAxes(child);
            } else if (key == "glyphs") {
                if (child->type == ufo::Array) {
                    glyphNames_.clear();
                    for (const ufo::PListObj* g = child->firstChild; g; g = g->nextSibling)
                        parseGlyph(g);
                }
            } else if (key == "classes") {
                parseClasses(child);
            } else if (key == "familyName") {
                names_.tfn = value;
            } else if (key == "instances") {
                parseInstances(child, instances_);
            } else if (key == "features") {
                parseFeatures(child);
            } else if (key == "kerning") {
                // The number tells parseKerning which key the pairs came from: 0 for "kerning", 1
                // for "kerningLTR" and 2 for "kerningRTL".
                parseKerning(child, 0);
            } else if (key == "kerningLTR") {
                parseKerning(child, 1);
            } else if (key == "kerningRTL") {
                parseKerning(child, 2);
            } else if (key == "properties") {
                parseProperties(child);
            } else if (key == "stems") {
                stemTitles_.clear();
                if (child->type == ufo::Array)
                    for (const ufo::PListObj* d = child->firstChild; d; d = d->nextSibling) {
                        if (d->type != ufo::Dict)
                            continue;
                        // The pair starts with an empty name and false, so a stem without a
                        // "horizontal" key, or with a value other than "1", counts as not
                        // horizontal.
                        std::pair<std::string, bool> title;
                        for (const ufo::PListObj* e = d->firstChild; e; e = e->nextSibling) {
                            if (e->key == "name")
                                title.first = e->value;
                            else if (e->key == "horizontal")
                                title.second = e->value == "1";
                        }
                        // A dictionary without a name still adds a title, so a title's index is
                        // the place of its dictionary in the list.
                        stemTitles_.push_back(title);
                    }
            } else if (key == "metrics") {
                metricTitles_.clear();
                if (child->type == ufo::Array)
                    for (const ufo::PListObj* d = child->firstChild; d; d = d->nextSibling) {
                        if (d->type != ufo::Dict)
                            continue;
                        MetricTitle title;
                        for (const ufo::PListObj* e = d->firstChild; e; e = e->nextSibling) {
                            if (e->key == "filter")
                                title.filter = e->value;
                            else if (e->key == "name")
                                title.name = e->value;
                            else if (e->key == "type")
                                title.type = e->value;
                        }
                        metricTitles_.push_back(title);
                    }
            } else if (key == "customParameters") {
                parseCustomFontParameters(child);
            } else if (key == "userData") {
                parseUserData(child, userData_);
            } else if (key == "copyright" || key == "designer" || key == "designerURL" || key == "manufacturer" ||
                       key == "manufacturerURL") {
                storeFontName(key, value);
            } else if (key == "disablesAutomaticAlignment") {
                noAutomaticAlignment_ = std::atoi(value.c_str()) != 0;
            } else if (key == "featurePrefixes") {
                parseFeaturePrefixes(child);
            } else if (key == "fontMaster") {
                parseFontMasters(child);
            } else if (key == "unitsPerEm") {
                // Text that is not a number reads as 0 and leaves the default of 1000. The range
                // test comes before the cast because converting a double that does not fit an int
                // is undefined; a fraction is cut, so 2048.5 gives 2048.
                const double v = std::atof(value.c_str());
                if (v != 0 && v > -2147483648.0 && v < 2147483648.0)
                    unitsPerEm_ = static_cast<int>(v);
            } else if (key == "gridLength") {
                if (std::atof(value.c_str()) == 0)
                    roundCoordinates_ = false;
            } else if (key == "versionMajor") {
                names_.versionMajor = std::atoi(value.c_str());
            } else if (key == "versionMinor") {
                names_.versionMinor = std::atoi(value.c_str());
            }
        }

        if (!folderPath_.empty()) {
            // loadGlyphsFile is static, so the parser travels as the context argument. An order
            // already set by the document takes precedence over the order file.
            ts::applyAction((folderPath_ + "/glyphs").c_str(), nullptr, false, loadGlyphsFile, this, false);
            if (glyphOrder.empty())
                readOrderPlist();
        }

        if (font_ && !glyphOrder.empty()) {
            std::map<unsigned, int> order;
            int position = 0;
            // A name listed twice keeps its last position: the order A, B, A gives B position 1
            // and A position 2, so A sorts after B.
            for (const std::string& name : glyphOrder)
                order[otl::_names.id(name)] = position++;
            sort_order compare;
            // The comparison holds only a pointer to the map, so the map has to live until the
            // sort is done.
            compare.order = &order;
            font_->glyphs.sort(compare);
            font_->mapsValid = false;
        }

        // Kept inside the try block so that an exception thrown while the package is built is also
        // reported through fail().
        assemble();
    } catch (const ReadError&) {
        // ReadError does not derive from std::exception, so it needs a handler of its own.
        fail("the document nests too deeply");
        return false;
    } catch (const std::exception& e) {
        fail(e.what());
        return false;
    }
    return true;
}

void GlyphsParser::assemble()
{
    // Either object may exist by now, and what it already holds must be kept; only a missing one
    // is created.
    if (!font_)
        font_ = new ts::Font;
    if (!style_)
        style_ = new ts::Style;
    assembleFontInfo();
    assembleAxes();
    assembleMasters();
    assembleFeatures();
    assembleInstances();
    assembleKerning();
    postProcessGlyphs();
    packages_.emplace_back(new ts::Package(style_, font_));
    // From here the package holds the style and the font.
    style_->remove();
    font_->remove();
    templates_.clear();
    kerning_.clear();
}

} // namespace glyphs
