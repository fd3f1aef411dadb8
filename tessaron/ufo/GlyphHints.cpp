/*
 * Carries PostScript stem hints between a glyph layer and their stored forms. Both readers turn
 * stems into ts::Hint values and pass them through useHint, which fills two lists that belong
 * together: layer.hints holds the stems, and layer.hintsProgram holds commands that index into it.
 * A replace command instead holds a node index and marks where the next hint set starts.
 * hintsPList goes the other way, replaying the program and closing a set at each replacement. Hint
 * indices in the program hold only while layer.hints keeps its order, so entries must not be moved
 * or removed alone.
 */
#include "tessaron/ufo/GlyphHints.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include <openssl/sha.h>

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/support/Strings.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/UfoGlyphParser.h"
#include "tessaron/ufo/UfoParserException.h"

namespace ufo {

namespace {

// The first attribute's value when it has the given name: the readers of these values take a
// point tag or stem list only in the first place.
const char* firstAttr(const char** a, const char* name)
{
    return a && a[0] && a[1] && std::strcmp(a[0], name) == 0 ? a[1] : nullptr;
}

const char* attr(const char** a, const char* name)
{
    for (; a && a[0] && a[1]; a += 2)
        if (std::strcmp(a[0], name) == 0)
            return a[1];
    return nullptr;
}

// Takes the index of an equal hint of the layer, or adds the hint, and names it in the program.
void useHint(ts::Layer& layer, const ts::Hint& hint)
{
    // A stem used in two hint sets is stored once in layer.hints and named by two commands. The
    // program records each use, so the command is added even when the hint was already there.
    int index = layer.findHint(hint);
    if (index < 0) {
        layer.hints.push_back(hint);
        index = static_cast<int>(layer.hints.size()) - 1;
    }
    layer.hintsProgram.emplace_back(hint.horizontal ? ts::HintCommand::hintH : ts::HintCommand::hintV, index, -1);
}

// Starts a new hint set at the tagged node. A tag that gives a negative index adds nothing, so the
// stems that follow join the set before. With `always` false, a tag on node 0 is skipped while the
// program is still empty, since hints at the head of the program need no replacement to take
// effect; node 5 would get one even there.
void addReplace(ts::Layer& layer, const std::string& pointTag, bool always)
{
    const int index = layer.nameToIndex(pointTag);
    if (index >= 0 && (always || index != 0 || !layer.hintsProgram.empty()))
        layer.hintsProgram.emplace_back(ts::HintCommand::replace, index, -1);
}

std::string trimmed(const std::string& s)
{
    // For " 12 " b is 1 and the last kept character is at 2, so the length is 2 - 1 + 1 = 2. Text
    // of blanks alone has to leave early, because npos is no valid start for substr.
    const size_t b = s.find_first_not_of(" \t\n");
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(" \t\n") - b + 1);
}

// Receives a layer's outline and writes the text the identifier is made of.
class MakeId : public ts::Transfer {
public:
    std::string text;

    bool layer_begin(double width, double, const std::string&, bool, bool, int) override
    {
        text += "w" + ts::__vv(width, 2);
        return true;
    }
    bool shape_begin(const std::string&, int, bool) override { return true; }
    bool contour_begin(bool, int) override { return true; }
    void move(const ts::Point& p, bool) override { add('m', p); }
    void line(const ts::Point& p, bool) override { add('l', p); }
    void off(const ts::Point& p, bool) override { add('q', p); }
    void curve(const ts::Point& c1, const ts::Point& c2, const ts::Point& p, bool) override
    {
        // The three points of a curve share one letter: 'c' stands before the first control point
        // and a space before the other two, so a curve cannot read like three separate nodes.
        add('c', c1);
        add(' ', c2);
        add(' ', p);
    }

private:
    void add(char letter, const ts::Point& p)
    {
        text += letter;
        text += ts::__vv(p.x, 2) + "," + ts::__vv(p.y, 2);
    }
};

} // namespace

// The two flags make the nesting count: a hintset is taken only inside hintSetList, and stems only
// inside a hintset. hint_ lives on between elements, so a stem without "pos" or "width" keeps the
// value set by the stem before it.
void GlyphHintsXMLParser::startElement(const char* name, const char** a)
{
    if (!layer_)
        return;
    const std::string el = name;
    if (el == "hintSetList") {
        inList_ = true;
    } else if (el == "hintset" && inList_) {
        inSet_ = true;
        if (const char* tag = firstAttr(a, "pointTag"))
            addReplace(*layer_, tag, false);
    } else if ((el == "hstem" || el == "vstem") && inSet_) {
        if (const char* pos = attr(a, "pos"))
            hint_.v = std::atof(pos);
        if (const char* width = attr(a, "width"))
            hint_.dv = std::atof(width);
        addStem(el == "hstem");
    } else if ((el == "hstem3" || el == "vstem3") && inSet_) {
        parseStem3ListAttr(a, el == "hstem3");
    }
}

void GlyphHintsXMLParser::endElement(const char* name)
{
    if (!layer_)
        return;
    const std::string el = name;
    if (el == "hintset") {
        inSet_ = false;
    } else if (el == "hintSetList") {
        inList_ = false;
        // One hint set needs no replacement; its hints stay.
        const bool replaces = std::any_of(layer_->hintsProgram.begin(), layer_->hintsProgram.end(),
                                          [](const ts::HintCommand& c) { return c.code == ts::HintCommand::replace; });
        // The test covers the whole program. Two sets whose point tags were not found leave no
        // replacement either, and their stems then stay together in layer.hints as one set.
        if (!replaces)
            layer_->hintsProgram.clear();
    }
}

// Reads three stems from six numbers, taken as pairs of position and width: "10,20,100,20,190,20"
// gives stems at 10, 100 and 190, each 20 wide. A list of another length is dropped whole. A comma
// at the very end does no harm, since getline yields no empty piece after it.
void GlyphHintsXMLParser::parseStem3ListAttr(const char** a, bool horizontal)
{
    const char* list = firstAttr(a, "stem3List");
    if (!list)
        return;
    std::vector<double> values;
    std::stringstream in(list);
    std::string piece;
    while (std::getline(in, piece, ','))
        values.push_back(std::atof(trimmed(piece).c_str()));
    if (values.size() != 6)
        return;
    for (size_t i = 0; i < 6; i += 2) {
        hint_.v = values[i];
        hint_.dv = values[i + 1];
        addStem(horizontal);
    }
}

void GlyphHintsXMLParser::addStem(bool horizontal)
{
    hint_.horizontal = horizontal;
    useHint(*layer_, hint_);
}

// Reads the value from the stream and hands its dictionary to the other overload. A stream that
// yields no tree, or a value that is not a dictionary, counts as success and leaves the layer's
// hints as they were. The tree is deleted here, so nothing stored in the layer may point into it.
bool Hints_PListParser::go(std::istream* in, ts::Layer* layer)
{
    if (!layer)
        return false;
    try {
        PListObj* tree = parseLibValue(in);
        if (!tree)
            return true;
        bool ok = true;
        if (tree->firstChild && tree->firstChild->type == Dict)
            ok = go(tree->firstChild, layer);
        delete tree;
        return ok;
    } catch (...) {
        return false;
    }
}

bool Hints_PListParser::go(PListObj* dict, ts::Layer* layer)
{
    if (!dict || !layer)
        return false;
    layer_ = layer;
    // The old hints go before the list is looked up, so a dictionary without "hintSetList" returns
    // false and leaves the layer with no hints.
    layer->hints.clear();
    layer->hintsProgram.clear();
    const PListObj* list = dict->get_node(Array, "hintSetList");
    if (!list)
        return false;
    try {
        int k = 0;
        for (const PListObj* set = list->firstChild; set; set = set->nextSibling) {
            if (set->type != Dict)
                continue;
            const PListObj* tag = nullptr;
            const PListObj* stems = nullptr;
            // Both entries are collected before either is used, because "stems" may come before
            // "pointTag" in the dictionary while the replace command must precede its hints in the
            // program. Of repeated entries the first one counts.
            for (const PListObj* e = set->firstChild; e; e = e->nextSibling) {
                if (e->key == "pointTag" && e->type == String && !tag)
                    tag = e;
                else if (e->key == "stems" && e->type == Array && !stems)
                    stems = e;
            }
            if (stems) {
                // The first dictionary applies from the start of the outline, so its tag is
                // ignored. k also counts dictionaries without stems: if the first has none, the
                // second still gets its replacement.
                if (k > 0 && tag)
                    addReplace(*layer, tag->value, true);
                for (const PListObj* s = stems->firstChild; s; s = s->nextSibling)
                    parse_stem(s->text());
            }
            ++k;
        }
    } catch (const UfoParserException&) {
        // This exception ends the reading but counts as success; other exceptions return false. In
        // both cases the hints added so far stay in the layer.
        return true;
    } catch (...) {
        return false;
    }
    return true;
}

// Needs layer_, which go() sets. "hstem 0 20 480 20" adds two horizontal hints, 0 with width 20
// and 480 with width 20. A position left without a width at the end is ignored, because the loop
// needs both words.
void Hints_PListParser::parse_stem(const std::string& text)
{
    if (!layer_)
        return;
    std::istringstream in(text);
    std::string word;
    if (!(in >> word) || (word != "hstem" && word != "vstem"))
        return;
    ts::Hint hint;
    hint.horizontal = word == "hstem";
    std::string pos, width;
    while (in >> pos && in >> width) {
        hint.v = std::atof(pos.c_str());
        hint.dv = std::atof(width.c_str());
        useHint(*layer_, hint);
    }
}

void _plist_hint(const ts::Hint& hint, bool inverted, PListObj* stems)
{
    if (!stems)
        return;
    const bool horizontal = inverted ? !hint.horizontal : hint.horizontal;
    // With an empty key addValue uses the text as the key too. PListObj::write leaves keys out
    // inside an array, so it does not show in the output.
    stems->addValue(String, std::string(horizontal ? "hstem " : "vstem ") + ts::__vv(hint.v, 2) + " " +
                                ts::__vv(hint.dv, 2),
                    std::string());
}

// Null `stems` means that no hint came since the last replacement, and no empty set is written for
// it. Otherwise the array passes to the new dictionary, and that to the list, so the caller must
// not delete either.
void _plist_stems(PListObj* stems, const std::string& pointTag, PListObj* hintSetList)
{
    if (!stems || !hintSetList)
        return;
    auto* set = new PListObj(Dict, std::string(), std::string());
    set->addArray(stems, "stems");
    if (!pointTag.empty())
        set->addValue(String, pointTag, "pointTag");
    hintSetList->append_node(set);
}

std::string outlineIdentifier(const ts::Layer& layer)
{
    MakeId id;
    layer.send(id);
    // A digest prints as 64 bytes of two digits, which is 128 characters. Text of up to 127
    // characters is returned as it is, so plain text never has the length of a digest.
    if (id.text.size() < 128)
        return id.text;
    unsigned char digest[SHA512_DIGEST_LENGTH];
    SHA512(reinterpret_cast<const unsigned char*>(id.text.data()), id.text.size(), digest);
    std::string hex;
    char buf[3];
    for (unsigned char b : digest) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        hex += buf;
    }
    return hex;
}

PListObj* hintsPList(ts::Layer& layer, const std::string& key)
{
    // Comes first because indexToName is asked below for the names of the nodes where sets start.
    layer.prepareNodeNames();
    auto* dict = new PListObj(Dict, key, key);
    dict->addValue(String, "1", "formatVersion");
    const std::string id = outlineIdentifier(layer);
    if (!id.empty())
        dict->addValue(String, id, "id");
    auto* list = new PListObj(Array, std::string(), std::string());
    if (!layer.hintsProgram.empty()) {
        std::string tag;
        PListObj* stems = nullptr;
        // Replays the program. hintH 0, replace 5, hintH 0, hintV 1 gives an untagged set with one
        // stem, then a set tagged with the name of node 5 holding two stems.
        for (const ts::HintCommand& c : layer.hintsProgram) {
            if (c.code == ts::HintCommand::hintH || c.code == ts::HintCommand::hintV) {
                if (c.index < 0 || static_cast<size_t>(c.index) >= layer.hints.size())
                    continue;
                if (!stems)
                    stems = new PListObj(Array, std::string(), std::string());
                _plist_hint(layer.hints[static_cast<size_t>(c.index)], false, stems);
            } else if (c.code == ts::HintCommand::replace) {
                // Closes the set that ends here under the tag it began with, so `tag` may change
                // only afterwards.
                _plist_stems(stems, tag, list);
                stems = nullptr;
                tag = layer.indexToName(c.index);
            }
        }
        // No replacement follows the last set, so it is closed here.
        _plist_stems(stems, tag, list);
    } else {
        // Without a program all hints form one untagged set. Pointers are sorted instead of the
        // hints, so layer.hints keeps its order. Horizontal stems come first, then lower
        // positions: vstem 50, hstem 480, hstem 0 is written as hstem 0, hstem 480, vstem 50. A
        // layer without hints still gets a set, with an empty "stems" array.
        std::vector<const ts::Hint*> order;
        for (const ts::Hint& h : layer.hints)
            order.push_back(&h);
        std::stable_sort(order.begin(), order.end(), [](const ts::Hint* a, const ts::Hint* b) {
            if (a->horizontal != b->horizontal)
                return a->horizontal;
            return a->v < b->v;
        });
        auto* stems = new PListObj(Array, std::string(), std::string());
        for (const ts::Hint* h : order)
            _plist_hint(*h, false, stems);
        _plist_stems(stems, std::string(), list);
    }
    dict->addArray(list, "hintSetList");
    return dict;
}

} // namespace ufo
