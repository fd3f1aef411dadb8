/*
 * Forwards to an owned GlyphsParser, with a NumericLocale guard alive while the document is read.
 */
#include "tessaron/glyphs/Parser.h"

#include "tessaron/core/Package.h"
#include "tessaron/glyphs/GlyphsParser.h"
#include "tessaron/sfnt/NumericLocale.h"

namespace glyphs {

Parser::Parser(std::istream* stream, std::string folderPath)
    : parser_(new GlyphsParser(stream, std::move(folderPath)))
{
}

// Defined here, where GlyphsParser is a complete type, because unique_ptr needs that to delete it.
Parser::~Parser() = default;

bool Parser::go(const ts::Options& options)
{
    ot::NumericLocale c;
    return parser_->go(options);
}

std::vector<std::unique_ptr<ts::Package>>& Parser::packages() { return parser_->packages(); }

const std::string& Parser::lastError() const { return parser_->lastError(); }

} // namespace glyphs
