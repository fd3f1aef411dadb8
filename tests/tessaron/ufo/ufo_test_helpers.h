// Shared pieces of the UFO tests: the fixture folder, Python oracles and the facts of a read font.
#pragma once

#include <string>
#include <vector>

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
// The lines of a text, without their line feeds.
std::vector<std::string> lines(const std::string& text);
// Facts compared: every expected "info" line is among the lines got; all other lines are equal in
// order, and a difference is shown with the lines around it.
void expectSameFacts(const std::vector<std::string>& expected, const std::vector<std::string>& got);
// A fresh private folder for one test process.
std::string tempDir(const std::string& tag);
// Writes a file, creating nothing else.
void writeFile(const std::string& path, const std::string& text);
std::string readFile(const std::string& path);

} // namespace ufotest
