// The Type 1 writer's handle: runs the write under the "C" numeric locale.
#include "tessaron/t1/Writer.h"

#include <clocale>
#include <string>

#include "tessaron/t1/T1Writer.h"

namespace t1 {

Writer::Writer(ts::Package& package, std::ostream* output) : impl(new T1Writer(package, output)) {}
Writer::~Writer() { delete impl; }

void Writer::setCallback(bool (*progress)(int, int)) { impl->progress = progress; }

bool Writer::go(ts::Options::T1Export& options)
{
    char const* current = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = current ? current : "C";
    if (saved == "C") return impl->go(options);
    std::setlocale(LC_NUMERIC, "C");
    bool result = false;
    try {
        result = impl->go(options);
    } catch (...) {
        std::setlocale(LC_NUMERIC, saved.c_str());
        throw;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    return result;
}

ts::Rect Writer::bbox() const { return impl->fontBBox; }
double Writer::avgNodesCount() const { return impl->avgNodes; }
double Writer::avgContoursCount() const { return impl->avgContours; }
int Writer::maxNodesCount() const { return impl->maxNodes; }
int Writer::maxContoursCount() const { return impl->maxContours; }

}  // namespace t1
