// Shared pieces of the hinting tests: child processes without a shell, and FreeType outlines.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ts {
class ttInterpreter;
class ttCompiler;
} // namespace ts

namespace hintingtest {

struct ProcessResult {
    int status = -1; // exit status, -1 when the program could not run
    std::string out;
};

// Runs the program with the arguments (argv[0] is the program path) and collects its stdout.
ProcessResult run(const std::vector<std::string>& argv);
ProcessResult python(const std::string& script, const std::vector<std::string>& args);

std::string hex(const std::vector<uint8_t>& bytes);
std::string tempPath(const std::string& suffix);

struct FtPoint {
    long x = 0;
    long y = 0;
    bool on = false;
};

struct FtGlyph {
    int error = 0;
    std::vector<FtPoint> points;
    std::vector<int> contourEnds;
    long advance = 0;
};

// The glyph's outline: unscaled font units when ppem is 0, else hinted by the TrueType
// interpreter of the given version (35 or 40) in 26.6 pixels.
FtGlyph loadGlyph(const std::string& fontPath, unsigned glyphIndex, int ppem, int interpreterVersion);
unsigned glyphIndex(const std::string& fontPath, unsigned long codepoint);
int unitsPerEm(const std::string& fontPath);

// Streams the outline into the interpreter as one glyph, points in glyf order.
void sendOutline(ts::ttInterpreter& in, const FtGlyph& g);

// Writes a copy of the font with every glyph program removed, the compiler's tables installed
// and the given glyph programs (glyph index to byte code); true when fontTools saved it.
bool installPrograms(const std::string& font, const std::string& out, const ts::ttCompiler& compiler,
                     const std::map<unsigned, std::vector<uint8_t>>& programs);

} // namespace hintingtest
