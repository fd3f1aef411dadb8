// The Lumivera reader's front: base path, numeric locale and the event reader.
#include "tessaron/lmv/Parser.h"

#include "tessaron/sfnt/NumericLocale.h"
#include "tessaron/svg/SvgContoursParser.h"

namespace lmv {

Parser::Parser() : parser_(new LmvParser(this)) {}

Parser::~Parser() = default;

bool Parser::getStream(std::string const& reference, std::ifstream* in) const
{
    if (!svg::safe_relative_reference(reference)) return false;
    return xml::UriReader::getStream(reference, in);
}

bool Parser::go(std::istream* in, ts::Package& package, std::string const& basePath, LmvImport const& options)
{
    // Numbers of the document use a point whatever the user's locale says.
    ot::NumericLocale c;
    setBasePath(basePath, false);
    return parser_->go(in, package, options);
}

} // namespace lmv
