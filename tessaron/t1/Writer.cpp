// The Type 1 writer's handle: runs the write under the "C" numeric locale.
#include "tessaron/t1/Writer.h"

#include "tessaron/sfnt/NumericLocale.h"
#include "tessaron/t1/T1Writer.h"

namespace t1 {

Writer::Writer(ts::Package& package, std::ostream* output) : impl(new T1Writer(package, output)) {}
Writer::~Writer() { delete impl; }

void Writer::setCallback(bool (*progress)(int, int)) { impl->progress = progress; }

bool Writer::go(ts::Options::T1Export& options)
{
    // Only this thread switches to the point as decimal separator, and back even on an exception.
    ot::NumericLocale numbers;
    return impl->go(options);
}

ts::Rect Writer::bbox() const { return impl->fontBBox; }
double Writer::avgNodesCount() const { return impl->avgNodes; }
double Writer::avgContoursCount() const { return impl->avgContours; }
int Writer::maxNodesCount() const { return impl->maxNodes; }
int Writer::maxContoursCount() const { return impl->maxContours; }

}  // namespace t1
