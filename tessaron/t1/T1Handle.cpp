// The Type 1 reader's handle over its reader object.
#include "tessaron/t1/AFMData.h"
#include "tessaron/t1/T1Parser.h"

namespace t1 {

// Passes each call on to the T1Parser made in the constructor, so that callers hold a small handle
// while the parsing state stays in the reader. The default constructor gives that reader neither
// package nor stream.
Parser::Parser() : reader_(new T1Parser(nullptr, nullptr)) {}

Parser::Parser(ts::Package& package, std::istream* stream) : reader_(new T1Parser(&package, stream)) {}

Parser::~Parser() = default;

bool Parser::go(ts::Options::T1Import const& options)
{
    return reader_->go(options);
}

T1Data const& Parser::getT1Data() const
{
    return reader_->getT1Data();
}

void Parser::setLayer(int32_t n)
{
    reader_->setLayer(n);
}

int32_t Parser::layersNum() const
{
    return reader_->layersNum();
}

} // namespace t1
