// The request's side of the Type 1 naming: its options and file name handed to the Type 1 folder.
#include "tessaron/io/Parser.h"

#include "tessaron/t1/T1Names.h"

namespace io {

namespace {

// Lets the Type 1 naming functions work from a request: each wrapper takes the options, and where
// needed the file name, out of it and calls the overload that has no Parser parameter. The
// defaults are static because a reference to them is returned and must outlive the call.
const ts::Options::T1Import& t1Options(const Parser& request) {
    static const ts::Options::T1Import defaults;
    return request.options ? request.options->t1import : defaults;
}

} // namespace

bool ProcessT1NamesWindows(Parser& request, ts::Style* style, const t1::T1Data& t1Data, const t1::AFMData* metrics) {
    // The first argument is now a T1Import, so overload resolution picks the other function and
    // this does not recurse.
    return ProcessT1NamesWindows(t1Options(request), style, t1Data, metrics);
}

bool ProcessT1NamesMac(Parser& request, ts::Style* style, const t1::T1Data& t1Data, const mac::FondData* fond,
                       const t1::AFMData* metrics) {
    // The name is that of the file being imported, which for a font reached through a suitcase is
    // the suitcase's.
    return ProcessT1NamesMac(t1Options(request), request.fileName.name, style, t1Data, fond, metrics);
}

bool ProcessMacStyle(Parser& request, ts::Style* style, const mac::FondData* fond) {
    // The record is mandatory here, whereas LoadT1 may pass a null one to ProcessT1NamesMac.
    if (!fond) throw Exception(Exception::NoFondData);
    if (!style) throw Exception(Exception::NoStyle);
    return ProcessMacStyle(t1Options(request), request.fileName.name, style, fond);
}

} // namespace io
