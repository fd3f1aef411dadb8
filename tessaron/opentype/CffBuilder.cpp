// The Type 1 program is read by the font library's own Type 1 reader and the font it makes is
// written by the OpenType writer with PostScript outlines; the CFF table is cut from that file.
// The writer makes the table from the outlines it is handed, so nothing of the Type 1 program
// reaches it but what the reader keeps.
#include "tessaron/opentype/CffBuilder.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/t1/T1Names.h"
#include "tessaron/core/Options.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Writer.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/t1/AFMData.h"
#include "tessaron/t1/T1Parser.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

namespace {

uint32_t be32(std::string const& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint32_t(uint8_t(s[at + 3]));
}

// The bytes of one table of an sfnt file; empty when the directory does not list it or points
// outside the file.
std::string tableOf(std::string const& file, char const tag[4])
{
    if (file.size() < 12) return std::string();
    size_t const count = size_t(uint8_t(file[4])) << 8 | uint8_t(file[5]);
    for (size_t i = 0; i < count; ++i) {
        size_t const record = 12 + 16 * i;
        if (record + 16 > file.size()) break;
        if (file.compare(record, 4, tag, 4) != 0) continue;
        uint64_t const offset = be32(file, record + 8), length = be32(file, record + 12);
        if (offset + length > file.size()) return std::string();
        return file.substr(size_t(offset), size_t(length));
    }
    return std::string();
}

}  // namespace

bool CffBuilderImpl::messageFunction(std::string const& text, int severity)
{
    if (text.empty()) return true;
    if (severity == 2 || severity == 3)
        ts::eLog << "CFF builder error: " << (severity == 2 ? "[E] " : "[F] ") << text << std::endl;
    return true;
}

void CffBuilderImpl::fatal() { throw 1; }

std::string CffBuilderImpl::compile(unsigned, std::istream* input)
{
    // An empty program is no font: no output, as the writer expects when it has nothing to hand over.
    if (!input || input->peek() == std::char_traits<char>::eof()) {
        if (input) input->clear();
        return std::string();
    }
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    ts::Package package(style, font);
    style->remove();
    font->remove();
    try {
        t1::Parser reader(package, input);
        if (!reader.go(ts::Options::T1Import())) {
            messageFunction("the font program ends before the font is complete", 3);
            fatal();
        }
        // The names of the top dictionary come from the style, as for a Type 1 font opened.
        io::ProcessT1NamesWindows(ts::Options::T1Import(), style, reader.getT1Data(), nullptr);
    } catch (t1::Exception const& e) {
        messageFunction("the Type 1 font cannot be read (" + std::to_string(e.code) + ")", 3);
        fatal();
    }
    if (font->glyphs.empty()) return std::string();
    // The writer takes the first glyph for .notdef; a Type 1 program may define it anywhere.
    auto notdef = std::find_if(font->glyphs.begin(), font->glyphs.end(),
                               [](ts::Glyph const* g) { return g && g->name == ".notdef"; });
    if (notdef != font->glyphs.end() && notdef != font->glyphs.begin()) {
        font->glyphs.splice(font->glyphs.begin(), font->glyphs, notdef);
        font->rebuildMaps();
    }
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ot::Writer writer(package, &out);
    ot::Writer::Settings settings;
    settings.cff = true;
    settings.silent = true;
    settings.glyphNames = 1;
    settings.curveMode = 2;
    try {
        if (!writer.go(settings, false)) {
            messageFunction("the font cannot be written with PostScript outlines", 2);
            return std::string();
        }
    } catch (...) {
        messageFunction("the font cannot be written with PostScript outlines", 3);
        fatal();
    }
    return tableOf(out.str(), "CFF ");
}

CffBuilder::CffBuilder() : impl_(new CffBuilderImpl) {}

CffBuilder::~CffBuilder() = default;

std::string CffBuilder::compile(unsigned flags, std::istream* input) { return impl_->compile(flags, input); }
