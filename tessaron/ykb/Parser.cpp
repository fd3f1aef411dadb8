// The public handle of the legacy binary reader.
#include "tessaron/ykb/Parser.h"

namespace ykb {

// Passes requests on to one reader object that it owns, while the stream and the package are only
// borrowed. Options given to go replace the reader's own before the font is read; null keeps those
// already set.
Parser::Parser(ts::Package* package, std::istream* in)
    : impl_(new ImportYkb(package, in)), package_(package), in_(in)
{
}

Parser::~Parser() = default;

bool Parser::go(int index, ts::Options::YkbImport const* options)
{
    if (options) impl_->options = *options;
    if (!package_) return false;
    return impl_->getFont(index);
}

// The stream is checked first, so a null or failed one gives false before any header is read.
bool Parser::validate() { return in_ && in_->good() && impl_->readHeader(); }
int Parser::layersNum() { return impl_->layersNum(); }
void Parser::fillStyleInfo(ts::Style* style, int i) { impl_->fillStyleInfo(style, i); }
bool Parser::getFontName(std::string& text) { return impl_->getFontName(text); }
bool Parser::getFeatures(std::string& text) { return impl_->getFeatures(text); }
bool Parser::getClasses(ClassList& classes) { return impl_->getClasses(classes); }
bool Parser::getGlyphsCount(int& count) { return impl_->getGlyphsCount(count); }

} // namespace ykb
