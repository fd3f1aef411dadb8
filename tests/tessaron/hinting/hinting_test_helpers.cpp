// Shared pieces of the hinting tests.
#include "hinting_test_helpers.h"

#include FT_MODULE_H
#include FT_DRIVER_H

#include "tessaron/hinting/TtCompiler.h"
#include "tessaron/hinting/TtInterpreter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is passed on so that the child gets this
// process's environment.
extern char** environ;

namespace hintingtest {

// The child's standard output goes into a pipe that is read to its end before the child is waited
// for; standard error is not captured. argv must not be empty, and its strings reach the program
// unchanged, with no quoting needed.
ProcessResult run(const std::vector<std::string>& argv)
{
    ProcessResult result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The program finds the end of its arguments by this null pointer.
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first argument has to be a path and not a bare
    // program name.
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The read loop sees the end of the output only when no write end is left open. Keeping this
    // copy would make it wait forever.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return result;
    }
    char buffer[65536];
    ssize_t n;
    // Reading comes before waitpid because a child with more output than the pipe holds would
    // block in its write while the parent waited for it to exit.
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and counts as -1, like one that never started.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Makes up a name without creating the file. The process id and the counter keep names apart
// between processes and between calls: process 50 asking first for ".py" gets a name ending in
// hinting_50_1.py.
std::string tempPath(const std::string& suffix)
{
    static int counter = 0;
    return std::string(testing::TempDir()) + "hinting_" + std::to_string(getpid()) + "_" +
           std::to_string(++counter) + suffix;
}

ProcessResult python(const std::string& script, const std::vector<std::string>& args)
{
    const std::string path = tempPath(".py");
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return {};
    std::fwrite(script.data(), 1, script.size(), f);
    // Closing writes out the buffered script before Python opens it.
    std::fclose(f);
    std::vector<std::string> argv{ORVANTA_PYTHON, path};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult r = run(argv);
    std::remove(path.c_str());
    return r;
}

// Gives two lowercase digits per byte, high half first, as Python's bytes.fromhex reads them: 79
// becomes "4f". No bytes give an empty string.
std::string hex(const std::vector<uint8_t>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string h;
    for (uint8_t c : bytes) {
        h.push_back(digits[c >> 4]);
        h.push_back(digits[c & 15]);
    }
    return h;
}

namespace {

struct Library {
    FT_Library lib = nullptr;
    Library() { FT_Init_FreeType(&lib); }
    ~Library() { FT_Done_FreeType(lib); }
};

// A face belongs to its library and has to be closed first. The functions below declare Library
// before Face, so the destructors run in that order.
struct Face {
    FT_Face face = nullptr;
    Face(FT_Library lib, const std::string& path) { FT_New_Face(lib, path.c_str(), 0, &face); }
    ~Face()
    {
        if (face)
            FT_Done_Face(face);
    }
};

} // namespace

FtGlyph loadGlyph(const std::string& fontPath, unsigned index, int ppem, int interpreterVersion)
{
    FtGlyph g;
    Library library;
    // The interpreter version is a property of the library's TrueType driver, not of a face. This
    // call has a library of its own, so the choice does not reach later calls.
    if (ppem > 0) {
        FT_UInt version = static_cast<FT_UInt>(interpreterVersion);
        FT_Property_Set(library.lib, "truetype", "interpreter-version", &version);
    }
    Face face(library.lib, fontPath);
    if (!face.face) {
        g.error = -1;
        return g;
    }
    FT_Int32 flags = FT_LOAD_NO_AUTOHINT | FT_LOAD_NO_BITMAP;
    if (ppem > 0) {
        g.error = FT_Set_Pixel_Sizes(face.face, 0, static_cast<FT_UInt>(ppem));
        if (g.error)
            return g;
    } else {
        // Unscaled loading gives font units and also turns hinting off.
        flags |= FT_LOAD_NO_SCALE;
    }
    g.error = FT_Load_Glyph(face.face, index, flags);
    if (g.error)
        return g;
    // The outline lives in the face's glyph slot, so its points are copied out before the face
    // closes. Bit 0 of a tag marks a point on the curve.
    const FT_Outline& o = face.face->glyph->outline;
    for (int i = 0; i < o.n_points; ++i)
        g.points.push_back({o.points[i].x, o.points[i].y, (o.tags[i] & 1) != 0});
    for (int i = 0; i < o.n_contours; ++i)
        g.contourEnds.push_back(o.contours[i]);
    g.advance = face.face->glyph->advance.x;
    return g;
}

unsigned glyphIndex(const std::string& fontPath, unsigned long codepoint)
{
    Library library;
    Face face(library.lib, fontPath);
    // 0 is the answer both for a font that cannot be opened and for a character without a glyph.
    return face.face ? FT_Get_Char_Index(face.face, codepoint) : 0;
}

int unitsPerEm(const std::string& fontPath)
{
    Library library;
    Face face(library.lib, fontPath);
    return face.face ? face.face->units_per_EM : 0;
}

void sendOutline(ts::ttInterpreter& in, const FtGlyph& g)
{
    in.glyph_begin("g", 0);
    size_t start = 0;
    // An entry is the index of a contour's last point, so ends of 3 and 7 mean points 0 to 3 and
    // then 4 to 7.
    for (int end : g.contourEnds) {
        for (size_t i = start; i <= static_cast<size_t>(end) && i < g.points.size(); ++i) {
            const ts::Point p(static_cast<double>(g.points[i].x), static_cast<double>(g.points[i].y));
            if (i == start)
                in.move(p, false);
            else if (g.points[i].on)
                in.line(p, false);
            else
                in.off(p, false);
        }
        in.contour_end(false);
        start = static_cast<size_t>(end) + 1;
    }
    // A contour that starts off the curve keeps its flag.
    for (size_t i = 0; i < g.points.size() && i < in.points.size(); ++i)
        in.points[i].onCurve = g.points[i].on;
    in.glyph_metrics(ts::Point(static_cast<double>(g.advance), 0));
}

namespace {

// The old instruction tables and glyph programs are cleared before the new ones go in, since
// leftover code could call functions that the new fpgm does not define. The script prints ok after
// saving, which is the sign of success installPrograms looks for.
const char* kInstall = R"(
import sys, struct, array
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables import ttProgram
src, dst, prep, fpgm, cvt, nfun, maxsize = sys.argv[1:8]
glyphs = dict(a.split(':') for a in sys.argv[8:])
f = TTFont(src)
for tag in ('fpgm', 'prep', 'cvt ', 'hdmx', 'LTSH', 'VDMX', 'gasp'):
    if tag in f:
        del f[tag]
def prog(h):
    p = ttProgram.Program()
    p.fromBytecode(bytes.fromhex(h))
    return p
glyf = f['glyf']
order = f.getGlyphOrder()
for name in order:
    g = glyf[name]
    if hasattr(g, 'program'):
        g.program = prog('')
for gid, code in glyphs.items():
    glyf[order[int(gid)]].program = prog(code)
for tag, code in (('fpgm', fpgm), ('prep', prep)):
    t = newTable(tag)
    t.program = prog(code)
    f[tag] = t
b = bytes.fromhex(cvt)
t = newTable('cvt ')
t.values = array.array('h', struct.unpack('>%dh' % (len(b) // 2), b))
f['cvt '] = t
m = f['maxp']
m.maxFunctionDefs = int(nfun)
m.maxSizeOfInstructions = max(int(maxsize), 1)
m.maxStackElements = max(m.maxStackElements, 512)
m.maxZones = max(m.maxZones, 1)
f.save(dst)
print('ok')
)";

} // namespace

bool installPrograms(const std::string& font, const std::string& out, const ts::ttCompiler& compiler,
                     const std::map<unsigned, std::vector<uint8_t>>& programs)
{
    std::vector<uint8_t> prep, fpgm, cvt;
    compiler.prep.getProgram(prep);
    compiler.fpgm.getProgram(fpgm);
    compiler.cvt.getData(cvt);
    // These seven arguments must keep the order in which the script unpacks sys.argv[1:8]; what
    // follows them is read as glyph programs.
    std::vector<std::string> args{font,
                                  out,
                                  hex(prep),
                                  hex(fpgm),
                                  hex(cvt),
                                  std::to_string(compiler.maxFunctionDefs),
                                  std::to_string(compiler.maxSizeOfInstructions)};
    // Glyph 12 with the bytes b0 01 is passed as "12:b001", which the script splits at the colon.
    for (const auto& e : programs)
        args.push_back(std::to_string(e.first) + ":" + hex(e.second));
    // A Python error goes to standard error and ends the script before its ok, so the comparison
    // fails.
    return python(kInstall, args).out == "ok\n";
}

} // namespace hintingtest
