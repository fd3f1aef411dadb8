// Shared pieces of the Glyphs tests: the fixtures glyphsLib writes and the facts of a read font.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ts {
class Package;
}

namespace glyphstest {

// The folder of the fixtures made once per build by tools/glyphs_fixtures.py; empty when it failed.
std::string fixtureDir();
// The facts glyphsLib reads from a Glyphs source, sorted, one a line.
std::string oracleFacts(const std::string& path);
// The same facts of a package read by our reader.
std::string facts(const ts::Package& package);
// Reads a file or package folder through the reader; null when it fails.
std::unique_ptr<ts::Package> read(const std::string& path);
std::vector<std::string> lines(const std::string& text);
// A difference is shown with the lines around it.
void expectSameLines(const std::string& expected, const std::string& got);

} // namespace glyphstest
