// A real font read through tessaron's OpenType reader into a package and its font object, for the
// package tests that start from a font file.
#pragma once

#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "model_test_helpers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"

#include <fstream>
#include <memory>

namespace modeltest {

struct OpenedFont {
    std::unique_ptr<ts::Package> package;
    ovPackage handle;
    PackageImpl* impl = nullptr;
};

// Feature text decompiled unless the caller's settings say otherwise.
inline ot::Parser::Settings decompilingSettings()
{
    ot::Parser::Settings s;
    s.featuresDecompile = true;
    return s;
}

// The font data alone, without a font object; null when the reader refuses the file.
inline std::unique_ptr<ts::Package> readFontData(const char* path,
                                                 const ot::Parser::Settings& s = ot::Parser::Settings(),
                                                 bool validateFirst = false)
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    std::ifstream is(path, std::ios::binary);
    ot::Parser parser(*package, &is, 0, 0);
    if ((validateFirst && !parser.validate()) || !parser.go(s))
        return nullptr;
    return package;
}

inline bool openFont(const char* path, OpenedFont& out, const ot::Parser::Settings& s = decompilingSettings())
{
    initStorage();
    out.package = readFontData(path, s, true);
    if (!out.package)
        return false;
    out.handle = ovPackage(out.package.get());
    out.impl = packageImplOf(out.handle);
    return out.impl != nullptr;
}

} // namespace modeltest
