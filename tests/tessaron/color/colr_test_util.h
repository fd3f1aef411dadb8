// Helpers of the colour-table tests: fontTools-made fixture fonts, loading a font's COLR table and
// the text form of a paint graph that the fixture script prints for fontTools' reading.
#pragma once

#include "../sfnt/sfnt_test_util.h"

#include "tessaron/color/Colr.h"
#include "tessaron/color/Cpal.h"
#include "tessaron/color/Paint.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Stream.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace colrtest {

inline std::string script()
{
    return std::string(ORVANTA_TEST_DATA_DIR) + "/../../tools/make_colr_fixtures.py";
}

inline std::string shell(std::string const& cmd)
{
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The fixture folder, made once per build (and again when the script changes).
inline std::string fixtures()
{
    static std::string const dir = [] {
        std::string const text = sfnttest::readFile(script());
        std::string const d = std::string(ORVANTA_BINARY_DIR) + "/colr_fixtures_" +
                              std::to_string(std::hash<std::string>()(text) % 1000000007);
        struct stat st;
        if (stat((d + "/colr1.paints").c_str(), &st) != 0) {
            // Made aside and renamed, so that tests running at once never see half a folder.
            std::string const tmp = d + ".tmp" + std::to_string(::getpid());
            shell(std::string(ORVANTA_PYTHON) + " " + script() + " " + tmp + " 2>&1");
            if (std::rename(tmp.c_str(), d.c_str()) != 0) shell("rm -rf " + tmp);
        }
        return d;
    }();
    return dir;
}

// A font file over a copy of the bytes, with its table directory loaded.
struct LoadedFont {
    std::unique_ptr<std::stringstream> bytes;
    std::unique_ptr<ot::FontFile> file;

    explicit LoadedFont(std::string const& data)
        : bytes(new std::stringstream(data, std::ios::in | std::ios::out | std::ios::binary)),
          file(new ot::FontFile(static_cast<std::istream*>(bytes.get())))
    {
        file->loadTableDirectory();
    }
};

// Where a table of the sfnt lies: offset and length from its directory entry; 0, 0 without it.
inline std::pair<uint32_t, uint32_t> tableRange(std::string const& font, char const* tag)
{
    unsigned const n = sfnttest::get16(font, 4);
    for (unsigned i = 0; i < n; ++i)
        if (font.compare(12 + 16 * i, 4, tag) == 0)
            return {sfnttest::get32(font, 12 + 16 * i + 8), sfnttest::get32(font, 12 + 16 * i + 12)};
    return {0, 0};
}

inline std::string tableBytes(std::string const& font, char const* tag)
{
    auto r = tableRange(font, tag);
    return font.substr(r.first, r.second);
}

// The text form of the paint under `key`, as the fixture script prints fontTools' reading.
inline std::string paintText(ot::PaintTable& t, uint32_t key)
{
    auto it = t.paints.find(key);
    if (it == t.paints.end()) return "<missing>";
    ot::PaintBase* p = it->second;
    int const f = p->format;
    bool const var = f % 2 == 1 && f != 1 && f != 11;
    std::ostringstream os;
    auto line = [&](uint32_t k) {
        ot::ColorLine const& l = t.colorLines.at(k);
        std::ostringstream s;
        s << "{" << int(l.extend) << ":";
        for (size_t i = 0; i < l.colorStops.size(); ++i)
            s << (i ? " " : "") << l.colorStops[i].stopOffset.value.value << "/" << l.colorStops[i].color.paletteIndex
              << "/" << l.colorStops[i].color.alpha.value.value;
        s << "}";
        return s.str();
    };
    std::vector<uint32_t> kids;
    std::vector<std::string> v;
    auto n = [&](auto x) { v.push_back(std::to_string(x)); };
    if (auto* q = dynamic_cast<ot::PaintColrLayers*>(p)) {
        n(q->numLayers);
        for (unsigned i = 0; i < q->numLayers; ++i) kids.push_back(t.layers.at(q->firstLayerIndex + i));
    } else if (auto* q = dynamic_cast<ot::PaintSolid*>(p)) {
        n(q->color.paletteIndex);
        n(q->color.alpha.value.value);
    } else if (auto* q = dynamic_cast<ot::PaintLinearGradient*>(p)) {
        v.push_back(line(q->colorLine));
        for (auto* c : {&q->x0, &q->y0, &q->x1, &q->y1, &q->x2, &q->y2}) n(c->value);
    } else if (auto* q = dynamic_cast<ot::PaintRadialGradient*>(p)) {
        v.push_back(line(q->colorLine));
        n(q->x0.value), n(q->y0.value), n(q->radius0.value), n(q->x1.value), n(q->y1.value), n(q->radius1.value);
    } else if (auto* q = dynamic_cast<ot::PaintConicalGradient*>(p)) {
        v.push_back(line(q->colorLine));
        n(q->centerX.value), n(q->centerY.value), n(q->startAngle.value.value), n(q->endAngle.value.value);
    } else if (auto* q = dynamic_cast<ot::PaintGlyph*>(p)) {
        n(q->glyphID);
        kids.push_back(q->paint);
    } else if (auto* q = dynamic_cast<ot::PaintColrGlyph*>(p)) {
        n(q->glyphID);
    } else if (auto* q = dynamic_cast<ot::PaintTransformed*>(p)) {
        for (auto* c : {&q->transform.xx, &q->transform.yx, &q->transform.xy, &q->transform.yy, &q->transform.dx,
                        &q->transform.dy})
            n(int32_t(c->value.value));
        kids.push_back(q->paint);
    } else if (auto* q = dynamic_cast<ot::PaintTranslate*>(p)) {
        n(q->dx.value), n(q->dy.value);
        kids.push_back(q->paint);
    } else if (auto* q = dynamic_cast<ot::PaintScale*>(p)) {
        n(q->scaleX.value.value), n(q->scaleY.value.value), n(q->centerX.value), n(q->centerY.value);
        kids.push_back(q->paint);
    } else if (auto* q = dynamic_cast<ot::PaintRotate*>(p)) {
        n(q->angle.value.value), n(q->centerX.value), n(q->centerY.value);
        kids.push_back(q->paint);
    } else if (auto* q = dynamic_cast<ot::PaintSkew*>(p)) {
        n(q->xSkewAngle.value.value), n(q->ySkewAngle.value.value), n(q->centerX.value), n(q->centerY.value);
        kids.push_back(q->paint);
    } else if (auto* q = dynamic_cast<ot::PaintComposite*>(p)) {
        n(q->compositeMode);
        kids.push_back(q->sourcePaint);
        kids.push_back(q->backdropPaint);
    }
    if (var) n(p->varIndexBase);
    os << f << "(";
    for (size_t i = 0; i < v.size(); ++i) os << (i ? "," : "") << v[i];
    os << ")";
    if (!kids.empty()) {
        os << "[";
        for (size_t i = 0; i < kids.size(); ++i) os << (i ? ";" : "") << paintText(t, kids[i]);
        os << "]";
    }
    return os.str();
}

// Reads the version 1 graph of a COLR table's bytes with a paint table and prints it per base
// glyph, the way the fixture script prints fontTools' reading.
inline std::string paintDump(std::string const& colr)
{
    std::istringstream in(colr);
    ot::Stream s(&in);
    ot::PaintTable t(0);
    t.limit = uint32_t(colr.size());
    uint32_t const baseList = sfnttest::get32(colr, 14);
    uint32_t const layerList = sfnttest::get32(colr, 18);
    if (layerList) {
        uint32_t const n = sfnttest::get32(colr, layerList);
        for (uint32_t i = 0; i < n; ++i) t.layers.push_back(layerList + sfnttest::get32(colr, layerList + 4 + 4 * i));
        for (uint32_t k : t.layers) t.get_paint(k, &s);
    }
    std::string out;
    uint32_t const n = sfnttest::get32(colr, baseList);
    for (uint32_t i = 0; i < n; ++i) {
        unsigned const gid = sfnttest::get16(colr, baseList + 4 + 6 * i);
        uint32_t const key = t.get_paint(baseList + sfnttest::get32(colr, baseList + 6 + 6 * i), &s);
        out += "v1 " + std::to_string(gid) + ": " + paintText(t, key) + "\n";
    }
    return out;
}

// The lines of a fixture dump that start with `prefix`.
inline std::string linesWith(std::string const& text, std::string const& prefix)
{
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0) out += line + "\n";
    return out;
}

} // namespace colrtest
