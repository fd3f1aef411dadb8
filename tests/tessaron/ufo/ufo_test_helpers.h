// Shared pieces of the UFO tests: the fixture folder, Python oracles and the facts of a read font.
#pragma once

#include <string>

namespace ts {
class Font;
class Style;
} // namespace ts

namespace ufotest {

// The folder of UFO fixtures made once per build by tools/ufo_fixtures.py; empty when it failed.
std::string fixtureDir();
// Runs a Python script with Debian's interpreter and gives its standard output and error.
std::string python(const std::string& script);
// The facts of a UFO as ufoLib2 reads it (tools/ufo_fixtures.py facts).
std::string oracleFacts(const std::string& ufo);
// The same facts of a font read by the UFO reader.
std::string facts(const ts::Font& font, const ts::Style& style);
// A fresh private folder for one test process.
std::string tempDir(const std::string& tag);
// Writes a file, creating nothing else.
void writeFile(const std::string& path, const std::string& text);
std::string readFile(const std::string& path);

} // namespace ufotest
