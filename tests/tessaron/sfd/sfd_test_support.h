// Shared pieces of the SFD reader tests: reading literal text and the FontForge-made fixtures.
#pragma once

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfd/SfdParser.h"

#include <memory>
#include <string>

namespace sfdtest {

// A package whose font and style are released with it.
struct OwnedPackage {
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    ts::Package* package = new ts::Package(style, font);

    OwnedPackage() = default;
    OwnedPackage(const OwnedPackage&) = delete;
    OwnedPackage& operator=(const OwnedPackage&) = delete;
    ~OwnedPackage()
    {
        delete package;
        style->remove();
        font->remove();
    }
    ts::Glyph* glyph(const std::string& name) const;
};

// Reads SFD text into a fresh package; the reader is given so tests can look at its state.
std::unique_ptr<OwnedPackage> readText(const std::string& text, fontforge_sfd::SfdParserImpl* reader = nullptr);

// The folder of the FontForge fixtures, made once per build; empty when FontForge is missing.
std::string fixtureDir();

std::string readFile(const std::string& path);

// Runs Debian's Python with the script and returns what it prints.
std::string python(const std::string& script);

} // namespace sfdtest
