/*
 * Turns a font into sorted lines of plain text, so that two readings can be compared without
 * regard to the order in which their parts are stored. A test first calls fixtureDir(), which runs
 * a Python script when its output is missing or older than the script. It then takes one text from
 * the script through oracleFacts() and another from read() followed by facts(), and hands both to
 * expectSameLines(). The number format, the contour start point and the line layout made here must
 * therefore match the script's output character by character.
 */
#include "glyphs_test_helpers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/glyphs/Parser.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glyphstest {

namespace {

// Gives 0 for a path that can't be examined, which fixtureDir() takes as "not there". Times are
// whole seconds.
long long modified(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_mtime) : 0;
}

// Collects the standard output of the command. Error output is included only if the command
// redirects it, the exit status is dropped, and a pipe that can't be opened gives an empty string.
std::string run(const std::string& cmd)
{
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// Rounds to three decimals and prints whole values without a point, so 500.0001 becomes "500" and
// 12.3456 becomes "12.346". Going through int also turns a rounded negative zero into "0". Other
// values keep six significant digits, so 1234.567 prints as "1234.57".
std::string num(double v)
{
    v = std::round(v * 1000) / 1000;
    char buf[64];
    if (v == std::floor(v))
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v));
    else
        std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Writes the points from a fixed start, so that contours differing only in where they begin give
// the same text. The start is the on-curve point with the smallest x, then the smallest y: 300,200
// 100,200 100,0 300,0 is written from 100,0 on. The direction is kept, so a reversed contour still
// differs.
std::string contourText(const ts::Contour& c)
{
    // The texts are for output and for spotting a repeated point. The numbers are for ordering,
    // since as text "100" would come before "20".
    struct P {
        std::string x, y, kind;
        double fx, fy;
    };
    std::vector<P> points;
    for (const ts::Node& n : c.nodes)
        points.push_back({num(n.point.x), num(n.point.y), n.isOn() ? "on" : "off", std::round(n.point.x * 1000) / 1000,
                          std::round(n.point.y * 1000) / 1000});
    // A closed contour repeating its start point at the end carries it once in the source.
    if (!c.open && points.size() > 1 && points.front().x == points.back().x && points.front().y == points.back().y &&
        points.back().kind == "on")
        points.pop_back();
    // The size stands for "no on-curve point found yet". If it is still there after the loop, the
    // points are not rotated.
    size_t start = points.size();
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].kind == "on" &&
            (start == points.size() || points[i].fx < points[start].fx ||
             (points[i].fx == points[start].fx && points[i].fy < points[start].fy)))
            start = i;
    if (start < points.size())
        std::rotate(points.begin(), points.begin() + static_cast<long>(start), points.end());
    std::string out;
    for (const P& p : points)
        out += (out.empty() ? "" : " ") + p.x + "," + p.y + "," + p.kind;
    return out;
}

// The "@" keeps a group apart from a glyph of the same name.
std::string sideName(const ts::KerningObject& o)
{
    return (o.isGroup() ? "@" : "") + o.name();
}

} // namespace

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

void expectSameLines(const std::string& expected, const std::string& got)
{
    const std::vector<std::string> e = lines(expected), g = lines(got);
    size_t i = 0;
    while (i < e.size() && i < g.size() && e[i] == g[i])
        ++i;
    // True also when one text is merely the start of the other, so missing or extra lines at the
    // end count as a difference.
    if (i < e.size() || i < g.size()) {
        std::string ctx;
        // Shows two lines before the difference, the line itself and two after it. The test on i
        // keeps the unsigned subtraction from wrapping round when the difference is in the first
        // lines.
        for (size_t k = i > 2 ? i - 2 : 0; k < i + 3; ++k)
            ctx += "  expected: " + (k < e.size() ? e[k] : "<end>") + "\n  got:      " +
                   (k < g.size() ? g[k] : "<end>") + "\n";
        // Records the failure without ending the test, so the caller's later checks still run. The
        // line number counts from 0.
        ADD_FAILURE() << "first difference at line " << i << "\n" << ctx;
    }
}

std::string fixtureDir()
{
    const std::string dir = std::string(ORVANTA_BINARY_DIR) + "/glyphs_fixtures";
    const std::string done = dir + "/done";
    const std::string script = std::string(ORVANTA_SOURCE_DIR) + "/tools/glyphs_fixtures.py";
    // The marker must exist and be no older than the script, so editing the script has the
    // fixtures made again. Equal times count as current.
    auto current = [&] { return modified(done) != 0 && modified(done) >= modified(script); };
    if (current())
        return dir;
    // Test cases run as separate processes, perhaps at once: the first one makes the fixtures.
    std::system(("mkdir -p '" + dir + "'").c_str());
    const int lock = ::open((dir + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock >= 0)
        ::flock(lock, LOCK_EX);
    // Asked again under the lock, because another process may have made the fixtures while this
    // one waited.
    if (!current()) {
        // The old marker goes first, so a run that breaks off can't be taken for a finished one.
        // The script's exit status is not looked at; the marker alone decides the result below.
        std::remove(done.c_str());
        std::system((std::string(ORVANTA_PYTHON) + " '" + script + "' make '" + dir + "' >'" + dir +
                     "/log.txt' 2>&1")
                        .c_str());
    }
    if (lock >= 0) {
        ::flock(lock, LOCK_UN);
        ::close(lock);
    }
    return std::ifstream(done).good() ? dir : std::string();
}

// Error output is merged in, so when the script fails its message ends up in the text that the
// tests print.
std::string oracleFacts(const std::string& path)
{
    return run(std::string(ORVANTA_PYTHON) + " '" + ORVANTA_SOURCE_DIR + "/tools/glyphs_fixtures.py' facts '" + path +
               "' 2>&1");
}

std::unique_ptr<ts::Package> read(const std::string& path)
{
    // The suffix is 14 characters long, and the path must have something before it. For a package
    // folder the stream is its fontinfo.plist and the parser is also given the folder; for a
    // single file the folder is empty.
    const bool package = path.size() > 14 && path.compare(path.size() - 14, 14, ".glyphspackage") == 0;
    std::ifstream in(package ? path + "/fontinfo.plist" : path, std::ios::binary);
    if (!in)
        return nullptr;
    glyphs::Parser parser(&in, package ? path : std::string());
    if (!parser.go(ts::Options()) || parser.packages().size() != 1)
        return nullptr;
    return std::move(parser.packages().front());
}

// Each line starts with the kind of fact. Those taken per master carry the master's index next,
// while groups and features belong to the whole font and have none.
std::string facts(const ts::Package& package)
{
    std::vector<std::string> out;
    const ts::Style& style = *package.style;
    ts::Font& font = *package.font;
    const auto& masters = style.axes.masters;
    for (size_t m = 0; m < masters.size(); ++m) {
        const std::string i = std::to_string(m);
        if (m < style.masterMetrics.size()) {
            const ts::Style::Metrics& v = style.masterMetrics[m];
            out.push_back("metrics " + i + " " + num(v.ascender) + " " + num(v.descender) + " " + num(v.capsHeight) +
                          " " + num(v.xHeight));
        }
        if (m < font.masterHintings.size()) {
            const ts::Font::Hinting& h = font.masterHintings[m];
            std::vector<std::pair<double, double>> zones;
            for (const ts::Zone& z : h.t1zones)
                zones.emplace_back(z.low(), z.high());
            // Zones are sorted so that their order in the font doesn't count. The stems below keep
            // theirs, so there a changed order is a difference.
            std::sort(zones.begin(), zones.end());
            std::string text = "zones " + i;
            for (const auto& z : zones)
                text += " " + num(z.first) + ".." + num(z.second);
            out.push_back(text);
            text = "stems " + i + " h";
            for (const ts::Stem& s : h.t1stemsH)
                text += " " + num(s.value);
            text += " v";
            for (const ts::Stem& s : h.t1stemsV)
                text += " " + num(s.value);
            out.push_back(text);
        }
        for (ts::Glyph* g : font.glyphs) {
            // A master's layer is found by the master's name. A glyph without one gives no lines
            // for that master, which then shows up as lines missing from the comparison.
            const ts::Layer* layer = g->findLayer(masters[m].name);
            if (!layer)
                continue;
            // Codes are hexadecimal with at least four digits and joined by commas: 65 and 66 give
            // "0041,0042". A glyph without codes leaves two spaces in its line.
            std::string codes;
            for (unsigned u : g->unicodes) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%04X", u);
                codes += (codes.empty() ? "" : ",") + std::string(buf);
            }
            out.push_back("glyph " + i + " " + g->name + " " + codes + " width=" + num(layer->advanceWidth));
            for (const ts::Shape& s : layer->shapes)
                for (const ts::Contour& c : s.contours)
                    out.push_back("contour " + i + " " + g->name + " " + contourText(c));
            for (const ts::Component& c : layer->components) {
                const ts::Matrix& x = c.matrix;
                out.push_back("component " + i + " " + g->name + " " + c.name + " " + num(x.xScale) + " " +
                              num(x.xyScale) + " " + num(x.yxScale) + " " + num(x.yScale) + " " + num(x.xOffset) +
                              " " + num(x.yOffset));
            }
            for (const ts::Anchor& a : layer->anchors)
                out.push_back("anchor " + i + " " + g->name + " " + a.name + " " + num(a.x.value) + " " +
                              num(a.y.value));
        }
        if (m < font.masterKernings.size())
            for (const auto& p : font.masterKernings[m].pairs)
                out.push_back("kern " + i + " " + sideName(p.first.left) + " " + sideName(p.first.right) + " " +
                              num(p.second));
    }
    for (const ts::KerningGlyphGroup& g : font.kerning.groups) {
        std::vector<std::string> members;
        for (unsigned id : g.glyphSet)
            members.push_back(otl::_names.name(id));
        // The set holds glyph ids, so the names are sorted after the lookup to make the line
        // independent of the numbering.
        std::sort(members.begin(), members.end());
        std::string text;
        for (const std::string& n : members)
            text += " " + n;
        out.push_back("group @" + g.name() + text);
    }
    std::list<std::string> tags;
    font.getLayoutFea()->features(tags, true);
    for (const std::string& tag : tags) {
        std::ostringstream code;
        font.getLayoutFea()->dumpFeature(tag, code, false);
        const std::string text = code.str();
        // The closing name must repeat the opening one, so the end of a lookup block inside a
        // feature doesn't end the match. The class [\s\S] is used because a dot would not match a
        // line break.
        const std::regex block("feature (\\w+) \\{([\\s\\S]*?)\\} \\1;");
        for (std::sregex_iterator it(text.begin(), text.end(), block), end; it != end; ++it) {
            std::string body;
            // Indentation, blank lines and comment lines are dropped and the rest is joined by " |
            // ". Two rules with a comment between them become "sub a by b; | sub c by d;".
            for (const std::string& l : lines((*it)[2].str())) {
                const size_t a = l.find_first_not_of(" \t\r"), b = l.find_last_not_of(" \t\r");
                if (a == std::string::npos || l[a] == '#')
                    continue;
                body += (body.empty() ? "" : " | ") + l.substr(a, b - a + 1);
            }
            out.push_back("feature " + (*it)[1].str() + " " + body);
        }
    }
    // This last sort is what makes the result independent of the order of glyphs, pairs and groups
    // in the font.
    std::sort(out.begin(), out.end());
    std::string text;
    for (const std::string& l : out)
        text += l + "\n";
    return text;
}

} // namespace glyphstest
