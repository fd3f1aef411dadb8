// The SVG picture reader: element dispatch, routing of finished shapes, definitions, clip paths,
// patterns, pending paint references and glyph groups.
#include "tessaron/svg/SvgPictureParser.h"

#include "tessaron/support/FileSystem.h"
#include "tessaron/svg/SvgParserException.h"

#include <expat.h>

#include <cstring>
#include <fstream>
#include <istream>

namespace svg {

// Reads one SVG document into a list of shapes, with the start and end tags steering the shared
// state in `contours`. Containers such as defs, clipPath and pattern switch modes there, and
// parseShape sends finished shapes to the store the current mode selects. Paint references that
// could not be resolved are retried when a g or defs closes. A value error ends the document as a
// partial read, any other exception as a failure; stopped_ then mutes the element callbacks, since
// expat may still deliver some after XML_StopParser.
void SvgPictureParser::stop()
{
    stopped_ = true;
    XML_StopParser(parser(), XML_FALSE);
}

bool SvgPictureParser::go(std::istream* stream, std::list<ts::Shape>& list)
{
    partial_ = false;
    failed_ = false;
    stopped_ = false;
    depth_ = 0;
    if (!stream) return false;
    // The size is found by seeking, so the stream must be seekable; a failed tellg gives -1 and is
    // refused like empty input.
    stream->seekg(0, std::ios::end);
    std::streamoff const size = stream->tellg();
    stream->seekg(0, std::ios::beg);
    if (size <= 0 || !validate()) return false;
    out = &list;
    bool const ok = xml::XmlParser::go(stream);
    if (partial_ || failed_) return false;
    return ok;
}

void SvgPictureParser::startElement(char const* name, char const** attributes)
{
    if (stopped_) return;
    // Counts before testing: an element at level 256 is still read, one at level 257 ends the
    // document as failed.
    if (++depth_ > kMaxDepth) {
        failed_ = true;
        stop();
        return;
    }
    std::string const n = name;
    SvgContoursParser& c = contours;
    try {
        if (n == "g") {
            c.pushStyle(attributes);
        } else if (n == "svg") {
            c.pushStyle(attributes);
            for (int i = 0; attributes && attributes[i]; i += 2) {
                if (std::strcmp(attributes[i], "width") == 0) SvgContoursParser::parseTime(attributes[i + 1], c.docWidth, 100);
                if (std::strcmp(attributes[i], "height") == 0)
                    SvgContoursParser::parseTime(attributes[i + 1], c.docHeight, 100);
            }
        } else if (n == "defs") {
            c.inDefs = true;
        } else if (n == "clipPath") {
            c.inClipPath = true;
            for (int i = 0; attributes && attributes[i]; i += 2)
                if (std::strcmp(attributes[i], "id") == 0) c.clipId = attributes[i + 1];
        } else if (n == "style") {
            c.parseStyleBlock(attributes);
        } else if (n == "linearGradient") {
            c.parseGradient(attributes, 1);
        } else if (n == "radialGradient") {
            c.parseGradient(attributes, 2);
        } else if (n == "pattern") {
            c.parsePattern(attributes);
        } else if (n == "stop") {
            // This is the enum and not an SvgParserException, so it lands in the catch-all below
            // and fails the whole document instead of leaving a partial read.
            if (!c.inGradient) throw SvgElementOutOfPlace;
            c.parseGradientStop(attributes);
        } else {
            parseShape(name, attributes);
        }
    } catch (SvgParserException const&) {
        // A value the reader cannot read ends the document; what came before it stays.
        partial_ = true;
        stop();
    } catch (...) {
        // Exceptions are turned into flags here because they must not unwind through expat's C
        // code, which called this method.
        failed_ = true;
        stop();
    }
}

bool SvgPictureParser::parseShape(char const* name, char const** attributes)
{
    std::list<ts::Shape> local;
    if (!contours.parseShape(name, attributes, local) || local.empty()) return false;
    ts::Shape const& first = local.front();
    // A result with neither outline nor picture, such as an image that could not be loaded, is
    // dropped.
    if (first.contours.empty() && first.picture.empty()) return false;
    // The order of the tests matters: a clipPath or pattern usually stands inside defs, and its
    // shapes must go to the clip or pattern rather than among the definitions.
    if (contours.inClipPath) {
        contours.clipShapes[contours.clipId] = first;
    } else if (contours.inPattern) {
        contours.currentPattern.shapes.splice(contours.currentPattern.shapes.end(), local);
    } else if (contours.inDefs) {
        contours.defShapes[contours.defId] = first;
    } else if (out) {
        out->splice(out->end(), local);
    }
    return true;
}

// A shape may name a gradient that is defined further on, so its reference is kept as text until
// the definition is known.
void SvgPictureParser::resolvePending()
{
    if (!out) return;
    for (ts::Shape& s : *out) {
        if (!s.body.reference.empty()) {
            // Copied first because url2brush works on the very brush that holds the text. After a
            // miss the text is put back, so a later call can try again.
            std::string const ref = s.body.reference;
            if (contours.url2brush(ref, s.body))
                s.body.reference.clear();
            else
                s.body.reference = ref;
        }
        if (!s.pen.reference.empty()) {
            std::string const ref = s.pen.reference;
            if (contours.url2brush(ref, s.pen))
                s.pen.reference.clear();
            else
                s.pen.reference = ref;
        }
    }
}

void SvgPictureParser::endElement(char const* name)
{
    if (stopped_) return;
    --depth_;
    std::string const n = name;
    SvgContoursParser& c = contours;
    try {
        if (n == "g") {
            // Comes before the glyph test, since a glyph group moves its shapes out of the list
            // that resolvePending walks.
            resolvePending();
            int const glyph = c.currentStyle.glyphIndex;
            if (glyph >= 0 && out) {
                ts::Layer layer;
                // Moves everything gathered so far into the layer and leaves the list empty for
                // the next glyph group.
                layer.shapes.splice(layer.shapes.end(), *out);
                c.glyphLayers[glyph] = layer;
            }
            c.popStyle();
        } else if (n == "style") {
            c.endStyleBlock();
        } else if (n == "defs") {
            resolvePending();
            c.inDefs = false;
        } else if (n == "clipPath") {
            c.inClipPath = false;
        } else if (n == "pattern") {
            c.endPattern();
        } else if (n == "linearGradient" || n == "radialGradient") {
            c.endGradient();
        }
    } catch (SvgParserException const&) {
        partial_ = true;
        stop();
    } catch (...) {
        failed_ = true;
        stop();
    }
}

void SvgPictureParser::contentData(char const* text, int length)
{
    // Expat may deliver one text in several pieces, so they are appended; text outside a style
    // element is ignored.
    if (contours.inStyle) contours.appendStyleBlock(text, length);
}

bool is_svg_font(std::string const& path)
{
    std::ifstream in;
    if (!ts::open_ifstream(in, path, std::ios::in)) return false;
    std::string word;
    bool found = false;
    // Words are split at white space, so "<font id=..." matches, while "<font-face" and "<font>"
    // do not.
    while (in >> word)
        if (word == "<font") {
            found = true;
            break;
        }
    in.close();
    return found;
}

} // namespace svg
