// Font database files of the Pennacrafter editor read into a font package.
#include "tessaron/pnc/Parser.h"

#include "tessaron/core/Package.h"
#include "tessaron/pnc/ReaderImpl.h"

#include <exception>

namespace pnc {

Parser::Parser(ts::Package& package, std::istream* in) : package_(&package), reader_(new pnc_ReaderImpl(in)) {}

Parser::~Parser() = default;

bool Parser::go()
{
    if (!reader_)
        return false;
    const int prepared = reader_->prepareFileBuffer();
    if (prepared < 0 || prepared == 1)
        return false;
    if (!reader_->readDocument())
        return false;
    try {
        return reader_->interpreteFontDoc(*package_);
    } catch (const std::exception&) {
        return false;
    }
}

bool Parser::getFontName(std::string& name)
{
    name.clear();
    if (!reader_)
        return false;
    reader_->flags |= 1;
    const int prepared = reader_->prepareFileBuffer();
    if (prepared < 0 || prepared == 1)
        return false;
    const bool complete = reader_->readDocument();
    if (!complete) {
        // Abandoned: at the first "name" entry (its text caught, if any) or on a damaged stream.
        name = reader_->nameBuffer;
    } else {
        reader_->extractFontName(name);
    }
    return !name.empty();
}

} // namespace pnc
