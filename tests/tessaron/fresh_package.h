// A package whose font and style belong to the package alone, for the reader tests that fill one.
#pragma once

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <memory>

namespace testpkg {

struct FreshPackage {
    std::unique_ptr<ts::Package> package;
    FreshPackage()
    {
        auto* s = new ts::Style;
        auto* f = new ts::Font;
        package = std::make_unique<ts::Package>(s, f);
        s->remove();
        f->remove();
    }
    ts::Font& font() { return *package->font; }
    ts::Style& style() { return *package->style; }
};

} // namespace testpkg
