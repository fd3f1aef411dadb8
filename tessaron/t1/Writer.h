// Writes a font as a Type 1 font program, PFB or PFA.
#pragma once

#include <ostream>

#include "tessaron/core/Options.h"
#include "tessaron/geometry/Rect.h"

namespace ts {
class Package;
}

namespace t1 {

class T1Writer;

class Writer {
public:
    Writer(ts::Package& package, std::ostream* output);
    ~Writer();
    Writer(Writer const&) = delete;
    Writer& operator=(Writer const&) = delete;

    // progress(0, percent) returns true to stop the run.
    void setCallback(bool (*progress)(int, int));
    // False when nothing could be written, when the run was stopped or when the stream failed.
    bool go(ts::Options::T1Export& options);

    ts::Rect bbox() const;
    double avgNodesCount() const;
    double avgContoursCount() const;
    int maxNodesCount() const;
    int maxContoursCount() const;

private:
    T1Writer* impl;
};

}  // namespace t1
