// Helpers of the CFF tests: opening real fonts, dumping glyphs the way tools/cff_dump.py does.
#pragma once

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/Cff.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/sfnt/sfnt_test_util.h"

namespace cfftest {

// Position of member `number` of a collection, 0 for a plain font.
inline uint32_t memberOffset(std::string const& path, int number)
{
    std::ifstream f(path, std::ios::binary);
    char head[12];
    f.read(head, 12);
    if (std::string(head, 4) != "ttcf") return 0;
    // The collection header is 12 bytes long and is followed by one 4-byte offset per member, so
    // member 2 has its offset at byte 20.
    f.seekg(12 + 4 * number);
    unsigned char o[4];
    f.read(reinterpret_cast<char*>(o), 4);
    // The offset is stored high byte first. The casts keep the shifts unsigned; a plain byte would
    // be promoted to int, and a value of 0x80 or more shifted by 24 would reach the sign bit.
    return (uint32_t(o[0]) << 24) | (uint32_t(o[1]) << 16) | (uint32_t(o[2]) << 8) | o[3];
}

// Opens one font and loads its CFF or CFF2 table. The file object reads through `stream`, so
// `stream` is declared first and destroyed last. `cff` stays null when the font has neither table,
// which callers have to check before using it.
struct OpenFont {
    std::ifstream stream;
    std::unique_ptr<ot::FontFile> file;
    ot::tCff* cff = nullptr;

    OpenFont(std::string const& path, int number = 0) : stream(path, std::ios::binary)
    {
        file = std::make_unique<ot::FontFile>(static_cast<std::istream*>(&stream));
        // Each member of a collection has its own table directory, so the offset has to be set
        // before the directory is loaded.
        file->sfntOffset = memberOffset(path, number);
        file->loadTableDirectory();
        ot::Table* t = file->getTable(ot::Tag("CFF "), false);
        if (!t) t = file->getTable(ot::Tag("CFF2"), false);
        if (!t) return;
        cff = dynamic_cast<ot::tCff*>(t);
        if (!cff) {
            // A factory that does not know the CFF class yet gives a plain table: replace it.
            cff = new ot::tCff();
            // The new object takes over the directory entry, so that loading it below reads the
            // same bytes the plain table stood for.
            cff->tag = t->tag;
            cff->offset = t->offset;
            cff->length = t->length;
            cff->checkSum = t->checkSum;
            cff->state = ot::Table::StateInFile;
            cff->file = file.get();
            file->addTable(cff);
        }
        file->loadTheTable(cff, true);
    }
};

inline std::string fmt(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s = buf;
    // A tiny negative such as -0.0002 prints as "-0.000". Dumps are compared as text, so the sign
    // of a rounded zero has to go.
    return s == "-0.000" ? "0.000" : s;
}

inline double widthOf(ts::Glyph const& g, ts::Layer const* l)
{
    // A width set on the layer wins over the one on the glyph.
    if (l && l->hasAdvanceWidth) return l->advanceWidth;
    return g.advanceWidth;
}

// One glyph in the text form of tools/cff_dump.py, from the layer named `layer` (the first when empty).
inline std::string dump(ts::Glyph const& g, unsigned index, std::string const& layerName = std::string())
{
    std::ostringstream out;
    ts::TessaronData const* data = g.tsData();
    ts::Layer const* l = nullptr;
    if (data && !data->layers.empty()) l = layerName.empty() ? &data->layers.front() : data->findLayer(layerName, true);
    out << "glyph " << index << " " << g.name << " " << fmt(widthOf(g, l)) << "\n";
    // A glyph without data or without the wanted layer still gives its header line, so the dump
    // keeps one entry per glyph.
    if (!l) return out.str();
    for (auto const& s : l->shapes)
        for (auto const& c : s.contours) {
            if (c.nodes.empty()) continue;
            auto it = c.nodes.begin();
            out << "M " << fmt(it->point.x) << " " << fmt(it->point.y) << "\n";
            // Control points wait here until the next node that is not a Curve node, which ends
            // the segment. Curve (200,0), Curve (300,100) and an end at (300,300) become one C
            // line with six numbers; an end with nothing pending becomes an L line.
            std::vector<ts::Point> pending;
            for (++it; it != c.nodes.end(); ++it) {
                if (it->kind == ts::Node::Curve) {
                    pending.push_back(it->point);
                    continue;
                }
                if (pending.empty()) {
                    out << "L " << fmt(it->point.x) << " " << fmt(it->point.y) << "\n";
                } else {
                    out << "C";
                    for (auto const& p : pending) out << " " << fmt(p.x) << " " << fmt(p.y);
                    out << " " << fmt(it->point.x) << " " << fmt(it->point.y) << "\n";
                    pending.clear();
                }
            }
            out << "Z\n";
        }
    return out.str();
}

// fontTools writes CID glyph names with five digits; ours have none to spare.
inline std::string normaliseCidNames(std::string text)
{
    std::string out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("glyph ", 0) == 0) {
            std::istringstream ls(line);
            std::string w, idx, name, width;
            ls >> w >> idx >> name >> width;
            // The size test keeps a bare "cid" away from stoul, which throws when there are no
            // digits. A name like "cid00012" becomes "cid12", while "cidA" is left as it is.
            if (name.size() > 3 && name.rfind("cid", 0) == 0 && name.find_first_not_of("0123456789", 3) == std::string::npos)
                name = "cid" + std::to_string(std::stoul(name.substr(3)));
            line = w + " " + idx + " " + name + " " + width;
        }
        out += line + "\n";
    }
    return out;
}

inline std::string fontToolsDump(std::string const& path, std::string const& args)
{
    std::string cmd = std::string(ORVANTA_PYTHON) + " " + ORVANTA_SOURCE_DIR + "/tools/cff_dump.py " + path + " " + args;
    std::string outText;
    FILE* p = popen(cmd.c_str(), "r");
    // A command that cannot be started gives an empty dump, which then fails the caller's
    // comparison.
    if (!p) return {};
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) outText.append(buf, n);
    pclose(p);
    return outText;
}

}  // namespace cfftest
