// Saves a package as a legacy binary font file.
#pragma once

#include "tessaron/core/Options.h"

#include <memory>
#include <ostream>

namespace otl {
class ExtraOTLayoutData;
}

namespace ts {
class Package;
}

namespace ykb {

class YkbWriter;

class Writer {
public:
    Writer();
    virtual ~Writer();

    // False for a package without font or style, a missing or failed stream, or a failed record;
    // a failure after the header leaves what was written.
    bool go(ts::Package const& package, ts::Options::YkbExport const& options, std::ostream* out,
            otl::ExtraOTLayoutData* extra);
    bool validate() const { return true; }

private:
    std::unique_ptr<YkbWriter> impl_;
};

} // namespace ykb
