// Opening a font file as the writer tests do: a fresh package read by the OpenType reader with its
// default settings.
#pragma once

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"

#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace sfnttest {

inline std::unique_ptr<ts::Package> readPackage(std::string const& path)
{
    ts::Style* s = new ts::Style;
    ts::Font* f = new ts::Font;
    auto p = std::make_unique<ts::Package>(s, f);
    s->remove();
    f->remove();
    std::ifstream is(path, std::ios::binary);
    ot::Parser parser(*p, &is, 0, 0);
    EXPECT_TRUE(parser.go({})) << path;
    return p;
}

} // namespace sfnttest
