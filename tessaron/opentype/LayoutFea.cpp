// Feature-code store: feature blocks found in the text, the kern feature written from and read into kerning.
#include "tessaron/opentype/LayoutFea.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Transfer.h"
#include "tessaron/opentype/GlyphNamesEngine.h"
#include "tessaron/variation/layout_kerning.h"

#include <cstdlib>
#include <sstream>

namespace otl {

std::ostream* LayoutFea::stdoutput = nullptr;

LayoutFea& LayoutFea::operator=(const LayoutFea& other)
{
    if (this != &other) {
        feaText = other.feaText;
        binaryTables = other.binaryTables;
        classes = other.classes;
    }
    return *this;
}

bool LayoutFea::findFeature(const std::string& tag, size_t& begin, size_t& end) const
{
    const std::string open = "feature " + tag, close = "} " + tag + ";";
    for (size_t at = feaText.find(open); at != std::string::npos; at = feaText.find(open, at + 1)) {
        const size_t after = at + open.size();
        if (after < feaText.size() && feaText[after] != ' ' && feaText[after] != '{' && feaText[after] != '\n')
            continue;
        const size_t c = feaText.find(close, after);
        if (c == std::string::npos)
            return false;
        begin = at;
        end = c + close.size();
        return true;
    }
    return false;
}

bool LayoutFea::hasFeature(const std::string& tag) const
{
    size_t b, e;
    return findFeature(tag, b, e);
}

void LayoutFea::rebuildParentFontOpenTypeBinaryTables()
{
    if (!parentFont)
        return;
    parentFont->dropLayoutTables();
    for (const auto& t : binaryTables)
        parentFont->tables[t.first] = t.second;
}

bool LayoutFea::makeKernFeatureFromKerning(const ts::Kerning& kerning, bool)
{
    size_t b, e;
    const bool replace = hasFeaText() && findFeature("kern", b, e);
    std::ostringstream out;
    kerning.dumpKernFeature(out, classes, !replace, true);
    if (replace) {
        std::string text = out.str();
        // The block's own line end and the text after it stay.
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        feaText.replace(b, e - b, text);
    } else {
        feaText = out.str();
    }
    return true;
}

bool LayoutFea::loadKerningFromKernFeature(ts::Kerning& kerning, VarDeltaInfo*) const
{
    size_t b, e;
    if (!findFeature("kern", b, e))
        return false;
    std::istringstream in(feaText.substr(b, e - b));
    std::string word;
    bool any = false;
    while (in >> word) {
        if (word != "pos")
            continue;
        std::string left, right, value;
        if (!(in >> left >> right >> value))
            return false;
        if (!value.empty() && value.back() == ';')
            value.pop_back();
        char* stop = nullptr;
        const double v = std::strtod(value.c_str(), &stop);
        if (stop == value.c_str())
            return false;
        kerning.setKerningValue(left, right, v, true);
        any = true;
    }
    return any;
}

ts::GlyphGroup* LayoutFea::addGroup(const std::string& name, const std::list<unsigned>& members, int)
{
    const unsigned id = _names.id(name);
    if (id == 0 || classes.contains(id))
        return nullptr;
    ts::GlyphGroup g;
    g.id = id;
    g.set(members);
    classes.push_back(g);
    return &classes.back();
}

bool LayoutFea::renameGroup(unsigned from, unsigned to)
{
    ts::GlyphGroup* g = classes.getGroup(from);
    if (!g || to == 0 || classes.contains(to))
        return false;
    g->id = to;
    return true;
}

void LayoutFea::deleteGroup(unsigned id, bool)
{
    classes.remove_if([id](const ts::GlyphGroup& g) { return g.id == id; });
}

void LayoutFea::send(ts::Transfer& t) const
{
    if (hasFeaText())
        t.feature(std::string(), feaText);
}

} // namespace otl
