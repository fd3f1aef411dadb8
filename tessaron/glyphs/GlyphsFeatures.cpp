// Classes, feature code, feature prefixes and kerning of a Glyphs source.
#include "tessaron/glyphs/GlyphsParser.h"

#include "tessaron/core/TextDirection.h"
#include "tessaron/support/Strings.h"
#include "tessaron/ufo/PListObj.h"

#include <cstdlib>

namespace glyphs {

// Collects the classes that assembleKerning later turns into groups. The result is false only for
// a node that is not an array; unusable entries are skipped without changing it.
bool GlyphsParser::parseClasses(const ufo::PListObj* node)
{
    if (!node || node->type != ufo::Array)
        return false;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        if (e->type != ufo::Dict)
            continue;
        GlyphsClass c;
        for (const ufo::PListObj* k = e->firstChild; k; k = k->nextSibling) {
            if (k->key == "name")
                c.name = ts::trimmed(k->value);
            else if (k->key == "code")
                c.code = ts::trimmed(k->value);
            else if (k->key == "automatic")
                c.automatic = std::atoi(k->value.c_str()) != 0;
            else if (k->key == "disabled")
                c.disabled = std::atoi(k->value.c_str()) != 0;
        }
        if (!c.name.empty())
            classes_.push_back(c);
    }
    return true;
}

// Joins the prefixes in source order into one text, which assembleKerning passes on. The added
// line break keeps the end of one from running into the start of the next.
bool GlyphsParser::parseFeaturePrefixes(const ufo::PListObj* node)
{
    if (!node || node->type != ufo::Array)
        return false;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        if (e->type != ufo::Dict)
            continue;
        for (const ufo::PListObj* k = e->firstChild; k; k = k->nextSibling)
            if (k->key == "code")
                prefix_ << k->value << "\n";
    }
    return true;
}

// Picks one text from the translated labels. The first dflt, latn or eng entry is returned at
// once; otherwise the map's order decides, so of "fra" and "deu" the text for "deu" is taken.
std::string GlyphsParser::readLabel(const ufo::PListObj* node)
{
    if (!node || node->type != ufo::Array)
        return std::string();
    std::map<std::string, std::string> labels;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        if (e->type != ufo::Dict)
            continue;
        std::string language, value;
        for (const ufo::PListObj* k = e->firstChild; k; k = k->nextSibling) {
            if (k->key == "language")
                language = ts::stolower(k->value);
            else if (k->key == "value")
                value = k->value;
        }
        if (!language.empty() && !value.empty())
            labels[language] = value;
        if (language == "dflt" || language == "latn" || language == "eng")
            return value;
    }
    return labels.empty() ? std::string() : labels.begin()->second;
}

// Gathers tag and code pairs in source order; assembleFeatures later adds the enclosing feature
// block, so the code is kept bare here.
bool GlyphsParser::parseFeatures(const ufo::PListObj* node)
{
    if (!node || node->type != ufo::Array)
        return false;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        if (e->type != ufo::Dict)
            continue;
        std::string tag, code, label;
        for (const ufo::PListObj* k = e->firstChild; k; k = k->nextSibling) {
            if (k->key == "name" || k->key == "tag")
                tag = k->value;
            else if (k->key == "code")
                code = k->value;
            else if (k->key == "labels")
                label = readLabel(k);
        }
        if (tag.empty() || code.empty())
            continue;
        // The label becomes a featureNames block in front of the code, so that it ends up inside
        // the feature block.
        if (!label.empty())
            code = "featureNames {\n  name \"" + label + "\";\n};\n" + code;
        features_.emplace_back(tag, code);
    }
    return true;
}

// Removes quotes, blanks and control characters from both ends, so a quoted A gives a plain A.
// Quotes inside the text stay. A single character is returned untouched, even if it is a quote,
// and longer text made up of such characters gives an empty string.
std::string GlyphsParser::_stripQuotes(const std::string& text)
{
    if (text.size() == 1)
        return text;
    auto blank = [](char c) { return c == '"' || static_cast<signed char>(c) < '!'; };
    size_t start = 0, end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

// Adds the pairs to the list of their master, found by its id. Direction 2 swaps the sides of the
// pairs, 0 decides for each pair, and other values keep the order. A further call appends to the
// same lists.
bool GlyphsParser::parseKerning(const ufo::PListObj* node, int direction)
{
    if (!node || node->type != ufo::Dict)
        return false;
    // Tells groups from glyphs by the prefix and removes it: "@MMK_L_A" gives the group "L_A",
    // which matches the names assembleKerning gives to its groups, while "A" stays a glyph.
    auto side = [](std::string name, bool& group) {
        group = name.compare(0, 5, "@MMK_") == 0;
        if (group)
            name.erase(0, 5);
        return name;
    };
    auto rtl = [](const std::map<std::string, KerningGroup>& table, const std::string& name, bool group) {
        if (!group)
            return ts::get_direction_name(name) == ts::tdRightToLeft;
        const auto it = table.find(name);
        return it != table.end() && it->second.rtl;
    };
    for (const ufo::PListObj* m = node->firstChild; m; m = m->nextSibling) {
        if (m->type != ufo::Dict)
            continue;
        std::vector<KerningPairTemplate>& pairs = kerning_[_stripQuotes(m->key)];
        for (const ufo::PListObj* l = m->firstChild; l; l = l->nextSibling) {
            bool leftGroup = false;
            const std::string left = side(_stripQuotes(l->key), leftGroup);
            for (const ufo::PListObj* r = l->firstChild; r; r = r->nextSibling) {
                const double value = std::atof(r->value.c_str());
                // Text that is not a number also reads as 0 and is left out with the real zeros.
                if (value == 0)
                    continue;
                bool rightGroup = false;
                const std::string right = side(_stripQuotes(r->key), rightGroup);
                bool exchange = direction == 2;
                if (direction == 0)
                    exchange = rtl(rightGroups_, right, rightGroup) || rtl(leftGroups_, left, leftGroup);
                // Name and group flag change sides together; otherwise a group name would be
                // looked up as a glyph. With the left "alef-ar" and the right "beh-ar", an
                // exchanged pair has "beh-ar" on the left.
                KerningPairTemplate p;
                p.left = exchange ? right : left;
                p.right = exchange ? left : right;
                p.leftGroup = exchange ? rightGroup : leftGroup;
                p.rightGroup = exchange ? leftGroup : rightGroup;
                p.value = value;
                pairs.push_back(p);
            }
        }
    }
    return false;
}

} // namespace glyphs
