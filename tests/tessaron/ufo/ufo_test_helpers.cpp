/*
 * Support code for the UFO tests. Its main part turns a font and its style into lines of text,
 * called facts, which can be compared with the facts the Python tool gives for the same UFO. Lists
 * whose order carries no meaning are sorted, so that only real differences show. The rest makes
 * the fixture UFOs when they are absent or out of date, runs Python scripts, and reads and writes
 * small files. The Python program and the source and build folders come from macros set by the
 * build.
 */
#include "ufo_test_helpers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ufotest {

namespace {

// Returns 0 for a file that cannot be examined, which fixtureDir takes as missing.
long long modified(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (long long)st.st_mtime : 0;
}

std::string num(double v)
{
    char buf[64];
    // Four decimals hide small rounding differences between the two sides.
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        // Stops at the point, so zeros of the whole part stay: 100.0000 becomes 100. and then 100.
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    // A tiny negative such as -0.00001 prints as -0.0000 and is trimmed to -0, which must equal 0.
    if (s == "-0" || s.empty())
        s = "0";
    return s;
}

std::string contourFacts(const ts::Contour& c)
{
    struct P {
        std::string x, y, k;
    };
    std::vector<P> seq;
    for (const ts::Node& n : c.nodes)
        seq.push_back({num(n.point.x), num(n.point.y), n.isOn() ? "on" : (n.kind == ts::Node::Curve ? "c" : "q")});
    std::string head = c.open ? "open" : "closed";
    // A closed contour may start at any of its nodes, so it is turned to begin with the smallest
    // one. The comparison is by text, which puts 10 before 9; this does no harm as long as the
    // other side orders in the same way. An open contour keeps its start.
    if (!c.open && !seq.empty()) {
        size_t start = 0;
        for (size_t i = 1; i < seq.size(); ++i)
            if (std::tie(seq[i].x, seq[i].y, seq[i].k) < std::tie(seq[start].x, seq[start].y, seq[start].k))
                start = i;
        std::rotate(seq.begin(), seq.begin() + long(start), seq.end());
    }
    std::string out = head;
    for (const P& p : seq)
        out += " " + p.x + "," + p.y + "," + p.k;
    return out;
}

std::string guideFacts(const ts::Guide& g)
{
    // The direction from p0 to p1 in degrees, moved into the range from 0: straight down gives -90
    // and so 270.
    double a = std::atan2(g.p1.y - g.p0.y, g.p1.x - g.p0.x) * 180 / M_PI;
    if (a < 0)
        a += 360;
    // A guide with a position on both axes keeps its given point; one on an axis is only a line.
    return num(g.p0.x) + " " + num(g.p0.y) + " " + num(std::round(a * 1000) / 1000);
}

void layerFacts(const ts::Layer& l, std::vector<std::string>& out)
{
    // Contours of the layer's shapes are put in one list and sorted, so neither their order nor
    // their division into shapes counts.
    std::vector<std::string> cs;
    for (const ts::Shape& s : l.shapes)
        for (const ts::Contour& c : s.contours)
            cs.push_back(contourFacts(c));
    std::sort(cs.begin(), cs.end());
    for (const std::string& c : cs)
        out.push_back("  c " + c);
    // Components are not sorted: their order is part of the comparison.
    for (const ts::Component& c : l.components) {
        const ts::Matrix& m = c.matrix;
        out.push_back("  k " + c.name + " " + num(m.xScale) + " " + num(m.xyScale) + " " + num(m.yxScale) + " " +
                      num(m.yScale) + " " + num(m.xOffset) + " " + num(m.yOffset));
    }
    std::vector<std::string> as;
    for (const ts::Anchor& a : l.anchors)
        as.push_back("  a " + a.name + " " + num(a.x.value) + " " + num(a.y.value));
    std::sort(as.begin(), as.end());
    out.insert(out.end(), as.begin(), as.end());
    std::vector<std::string> gs;
    for (const ts::Guide& g : l.guides)
        gs.push_back("  g " + guideFacts(g));
    std::sort(gs.begin(), gs.end());
    out.insert(out.end(), gs.begin(), gs.end());
}

// The standard output of a shell command.
std::string run(const std::string& cmd)
{
    std::string out;
    // A command that could not be started gives an empty text, the same as one that prints
    // nothing.
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

} // namespace

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    // A newline at the end of the text adds no empty line, but empty lines in between are kept.
    while (std::getline(in, l))
        out.push_back(l);
    return out;
}

// Info lines are checked one way: each expected one must be present, and extra ones in got are
// ignored. The other lines must agree in content, order and number.
void expectSameFacts(const std::vector<std::string>& expected, const std::vector<std::string>& got)
{
    std::set<std::string> gotSet(got.begin(), got.end());
    std::vector<std::string> e, g;
    for (const std::string& l : expected)
        if (l.rfind("info ", 0) == 0)
            EXPECT_TRUE(gotSet.count(l)) << l;
        else
            e.push_back(l);
    for (const std::string& l : got)
        if (l.rfind("info ", 0) != 0)
            g.push_back(l);
    size_t i = 0;
    while (i < e.size() && i < g.size() && e[i] == g[i])
        ++i;
    // When one list is only the beginning of the other, i stops at the end of the shorter one, and
    // that counts as a difference.
    if (i < e.size() || i < g.size()) {
        std::string ctx;
        // Shows up to three lines before the difference and two after it. The test on i keeps the
        // unsigned subtraction from wrapping near the start.
        for (size_t k = i > 3 ? i - 3 : 0; k < i + 3; ++k)
            ctx += "  expected: " + (k < e.size() ? e[k] : "<end>") + "\n  got:      " + (k < g.size() ? g[k] : "<end>") +
                   "\n";
        ADD_FAILURE() << "first difference at line " << i << "\n" << ctx;
    }
}

std::string fixtureDir()
{
    const std::string dir = std::string(ORVANTA_BINARY_DIR) + "/ufo_fixtures";
    const std::string done = dir + "/done";
    const std::string script = std::string(ORVANTA_SOURCE_DIR) + "/tools/ufo_fixtures.py";
    // The fixtures count as current when the done file exists and is no older than the script, so
    // a change to the script makes them anew.
    auto current = [&] { return modified(done) != 0 && modified(done) >= modified(script); };
    if (current())
        return dir;
    // Test cases run as separate processes, perhaps at once: the first one makes the fixtures.
    std::system(("mkdir -p '" + dir + "'").c_str());
    // The lock file lies beside the folder. If it cannot be opened, the work goes on without a
    // lock.
    const int lock = ::open((dir + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock >= 0)
        ::flock(lock, LOCK_EX);
    // Another process may have made the fixtures while this one waited for the lock, so the check
    // is repeated.
    if (!current()) {
        // The old marker goes first, so that a run that fails cannot pass for a finished one.
        std::remove(done.c_str());
        const std::string cmd = std::string(ORVANTA_PYTHON) + " '" + script + "' make '" + dir + "' >'" + dir +
                                "/log.txt' 2>&1";
        std::system(cmd.c_str());
    }
    if (lock >= 0) {
        ::flock(lock, LOCK_UN);
        ::close(lock);
    }
    // An empty result tells the caller that no fixtures were made; the output of the script is in
    // log.txt.
    return std::ifstream(done).good() ? dir : std::string();
}

std::string python(const std::string& script)
{
    // mkstemp writes the final name over the X characters, so this has to be a writable array.
    char path[] = "/tmp/ufo_oracle_XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return {};
    if (::write(fd, script.data(), script.size()) != ssize_t(script.size())) {
        ::close(fd);
        return {};
    }
    ::close(fd);
    // Error output is joined to the result, so a failed script shows its message where the test
    // prints what it got.
    const std::string out = run(std::string(ORVANTA_PYTHON) + " " + path + " 2>&1");
    std::remove(path);
    return out;
}

// The result has to follow the line format and order that facts produces, since the two are
// compared as text.
std::string oracleFacts(const std::string& ufo)
{
    return run(std::string(ORVANTA_PYTHON) + " '" + ORVANTA_SOURCE_DIR + "/tools/ufo_fixtures.py' facts '" + ufo +
               "' 2>&1");
}

// The sections come in a fixed order: info, font guides, glyphs, other layers, kerning, groups.
// expectSameFacts compares by position, so moving a section here breaks the comparison unless the
// Python tool changes too.
std::string facts(const ts::Font& font, const ts::Style& style)
{
    std::vector<std::string> out;
    const ts::StyleNames& n = style.names;
    const ts::StyleMetrics& m = style.metrics;
    auto info = [&](const char* key, const std::string& v) {
        // Empty texts give no line, as if the source had not set the value.
        if (!v.empty())
            out.push_back(std::string("info ") + key + " " + v);
    };
    // Only what the fixture sources set: values the reader derives are not the oracle's.
    info("familyName", n.tfn);
    info("styleName", n.tsn);
    info("unitsPerEm", num(m.upm));
    info("ascender", num(m.ascender));
    info("descender", num(m.descender));
    info("capHeight", num(m.capsHeight));
    info("xHeight", num(m.xHeight));
    info("italicAngle", num(m.italicAngle));
    info("versionMajor", std::to_string(n.versionMajor));
    info("versionMinor", std::to_string(n.versionMinor));
    auto c = n.dict.find("copyright");
    if (c != n.dict.end())
        info("copyright", c->second);
    info("postscriptFontName", n.psn);
    info("openTypeOS2WeightClass", num(m.weight));
    info("openTypeOS2TypoLineGap", num(m.lineGap));
    info("openTypeOS2WinAscent", num(m.safeTop));
    info("openTypeOS2WinDescent", num(m.safeBottom));
    info("postscriptUnderlinePosition", num(m.underlinePosition));
    info("postscriptUnderlineThickness", num(m.underlineThickness));
    std::vector<std::string> fg;
    for (const ts::Guide& g : font.master.guides)
        fg.push_back("fontguide " + guideFacts(g));
    std::sort(fg.begin(), fg.end());
    out.insert(out.end(), fg.begin(), fg.end());

    // Sorts a copy of the pointers, so the font keeps its own glyph order.
    std::vector<const ts::Glyph*> glyphs(font.glyphs.begin(), font.glyphs.end());
    std::sort(glyphs.begin(), glyphs.end(), [](const ts::Glyph* a, const ts::Glyph* b) { return a->name < b->name; });
    // Keyed by layer and glyph name, such as "sketch a", so these come out sorted after the
    // glyphs.
    std::map<std::string, std::vector<std::string>> others;
    for (const ts::Glyph* g : glyphs) {
        const ts::TessaronData* d = g->tsData();
        const ts::Layer* body = d ? d->bodyLayer() : nullptr;
        // A glyph without a layer named Body gets no glyph line here.
        if (body && body->name == "Body") {
            out.push_back("glyph " + g->name);
            char buf[16];
            for (unsigned u : g->unicodes) {
                // Pads to at least four digits: 0x41 gives 0041.
                std::snprintf(buf, sizeof buf, "%04X", u);
                out.push_back(std::string("  u ") + buf);
            }
            out.push_back("  w " + num(body->hasAdvanceWidth ? body->advanceWidth : 0));
            layerFacts(*body, out);
        }
        if (d)
            for (const ts::Layer& l : d->layers)
                if (&l != body) {
                    std::vector<std::string>& o = others[l.name + " " + g->name];
                    layerFacts(l, o);
                }
    }
    for (auto& e : others) {
        out.push_back("layerglyph " + e.first);
        out.insert(out.end(), e.second.begin(), e.second.end());
    }
    std::vector<std::string> kern;
    for (const auto& p : font.kerning.pairs)
        kern.push_back("kern " + p.first.left.name() + " " + p.first.right.name() + " " + num(p.second));
    std::sort(kern.begin(), kern.end());
    out.insert(out.end(), kern.begin(), kern.end());
    std::vector<std::string> groups;
    auto addGroup = [&](const ts::GlyphGroup& g) {
        // The set sorts the members and drops repeats, so the order within a group does not count.
        std::set<std::string> names;
        for (unsigned id : g.glyphs())
            names.insert(ts::KerningObject(ts::glyphMode, id).name());
        std::string members;
        for (const std::string& s : names)
            members += (members.empty() ? "" : ",") + s;
        groups.push_back("group " + g.name() + " " + members);
    };
    // A UFO keeps both kinds of group in one file, while the font holds them in two places, so
    // they are joined and sorted as one list.
    for (const ts::KerningGlyphGroup& g : font.kerning.groups)
        addGroup(g);
    if (const otl::FeaClasses* classes = font.getFeaGlyphGroups())
        for (const ts::FeaClass& g : classes->classes)
            addGroup(g);
    std::sort(groups.begin(), groups.end());
    out.insert(out.end(), groups.begin(), groups.end());
    std::string text;
    for (const std::string& s : out)
        text += s + "\n";
    return text;
}

// Creates the folder and returns its path, or an empty text on failure. The caller has to delete
// it.
std::string tempDir(const std::string& tag)
{
    std::string tmpl = "/tmp/ufo_" + tag + "_" + std::to_string(::getpid()) + "_XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    return ::mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

// The folder must exist already, and a failure to open the file is not reported.
void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A file that cannot be opened reads as an empty text.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace ufotest
