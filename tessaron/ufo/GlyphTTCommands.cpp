/*
 * Translates visual TrueType commands between a layer's stored program and glyph lib data. Both
 * readers turn their input into attribute lists for ttInterpreter::parseCommandXML, gather
 * commands in a static interpreter and store them in layer.tthData at the end. ttCommandsPList
 * does the reverse: it restores the program into the interpreter it is given, prepares node names
 * and builds one dictionary per command with the help of the _plist_ functions. Since the
 * interpreters are shared, one glyph has to be finished before the next begins.
 */
#include "tessaron/ufo/GlyphTTCommands.h"

#include <string>
#include <vector>

#include "tessaron/geometry/Layer.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/UfoGlyphParser.h"

namespace ufo {

ts::ttInterpreter TTH_PlistParser::itr;
ts::ttInterpreter TTH_XMLParser::itr;

namespace {

// Used in both directions: parse_cmd skips "stem" and "round" for these codes, and ttCommandsPList
// writes two points for them.
bool isSmart(int code) { return code == 15 || code == 16; }

// Moves the interpreter's commands into the layer's stored program.
void storeInto(ts::ttInterpreter& itr, ts::Layer& layer)
{
    itr.storeProgram(layer.tthData, false);
}

} // namespace

// A stream without a tree, or a value that is not an array, returns true and leaves the layer's
// program alone. The tree is deleted here, after its commands have been read.
bool TTH_PlistParser::go(std::istream* in, ts::Layer* layer)
{
    if (!layer)
        return false;
    PListObj* tree = parseLibValue(in);
    if (!tree)
        return true;
    bool ok = true;
    if (tree->firstChild && tree->firstChild->type == Array)
        ok = go(tree->firstChild, layer);
    delete tree;
    return ok;
}

bool TTH_PlistParser::go(PListObj* array, ts::Layer* layer)
{
    if (!array || !layer)
        return false;
    layer_ = layer;
    try {
        // The interpreter is static and may still hold the commands of the glyph read before.
        itr.resetProgram();
        itr.commands.reserve(512);
        for (PListObj* d = array->firstChild; d; d = d->nextSibling)
            if (d->type == Dict)
                if (ts::ttCommand* c = parse_cmd(d))
                    itr.commands.push_back(c);
        // Reached only after the whole array was read. An exception on the way skips the store,
        // and the function still returns true. A dictionary that gives no command is passed over
        // without stopping the rest.
        storeInto(itr, *layer);
    } catch (...) {
    }
    return true;
}

ts::ttCommand* TTH_PlistParser::parse_cmd(PListObj* dict)
{
    if (!dict)
        return nullptr;
    const PListObj* code = nullptr;
    for (const PListObj* e = dict->firstChild; e && !code; e = e->nextSibling)
        if (e->type == String && e->key == "code")
            code = e;
    if (!code)
        return nullptr;
    auto found = ts::ttCommand::name2code.find(code->value);
    if (found == ts::ttCommand::name2code.end())
        return nullptr;
    // The dictionary becomes the attributes of one program element, which the interpreter reads
    // with the same rules; smart links take no stem from what they were written with.
    static const char* const keys[] = {"point", "point1", "point2", "align", "round",
                                       "stem",  "zone",   "delta",  "ppm1",  "ppm2"};
    std::vector<std::string> texts;
    texts.push_back("code");
    texts.push_back(code->value);
    for (const char* key : keys) {
        // Skipped even when the dictionary has these entries.
        if (isSmart(found->second) && (std::string(key) == "stem" || std::string(key) == "round"))
            continue;
        // The first plain entry with the key is taken, so the attributes follow the order of
        // `keys` and not that of the dictionary. Numbers go in as text.
        for (const PListObj* e = dict->firstChild; e; e = e->nextSibling)
            if (e->key == key && e->type != Array && e->type != Dict) {
                texts.push_back(key);
                texts.push_back(e->type == String ? e->value : e->text());
                break;
            }
    }
    // The pointers are taken once `texts` is complete: adding to it later could move its strings
    // and leave them dangling. Two nulls end the list, standing for a missing name and a missing
    // value.
    std::vector<const char*> attributes;
    for (const std::string& t : texts)
        attributes.push_back(t.c_str());
    attributes.push_back(nullptr);
    attributes.push_back(nullptr);
    // parseCommandXML appends to the interpreter instead of returning a command, so an unchanged
    // size means that the attributes were refused.
    const size_t before = itr.commands.size();
    itr.parseCommandXML(attributes.data(), layer_);
    if (itr.commands.size() == before)
        return nullptr;
    ts::ttCommand* c = itr.commands.back();
    // Taken off again because go() appends the returned command itself; otherwise it would be in
    // the list twice.
    itr.commands.pop_back();
    return c;
}

void TTH_XMLParser::startElement(const char* name, const char** attributes)
{
    const std::string el = name;
    if (el == "ttProgram")
        inProgram_ = true;
    else if (el == "ttc" && inProgram_)
        itr.parseCommandXML(attributes, layer_);
}

// The closing tag is what stores the program; until then the commands exist only in the
// interpreter.
void TTH_XMLParser::endElement(const char* name)
{
    if (std::string(name) != "ttProgram")
        return;
    inProgram_ = false;
    if (!layer_) {
        std::printf("no layer\n");
        return;
    }
    storeInto(itr, *layer_);
}

// For codes 1 and 2 parameter 1 is an index into one of two zone lists, and code 1 selects the
// list for `true`. With three zones, index 3 or -1 adds no entry, and neither does a zone without
// a name.
void _plist_zone(ts::ttCommand* c, ts::ttInterpreter& itr, PListObj* dict)
{
    if (!c || !dict || (c->code != 1 && c->code != 2))
        return;
    const std::vector<ts::Zone>& zones = itr.zones(c->code == 1);
    const int index = c->param(1);
    if (index >= 0 && static_cast<size_t>(index) < zones.size() && !zones[static_cast<size_t>(index)].name.empty())
        dict->addValue(String, zones[static_cast<size_t>(index)].name, "zone");
}

void _plist_stem(ts::ttCommand* c, ts::ttInterpreter& itr, PListObj* dict)
{
    if (!c || !dict || c->stemIndex() < 0)
        return;
    const bool forH = c->isHorizontal();
    const std::string name = ts::ttCommandBasic::nameStem(c->param(static_cast<size_t>(c->stemIndex())), itr.stems(forH));
    if (!name.empty())
        dict->addValue(String, name, "stem");
}

// Reads the same parameter as _plist_stem. Both may be called for one command, since each writes
// its key only when its lookup gives a name.
void _plist_round(ts::ttCommand* c, PListObj* dict)
{
    if (!c || !dict || c->stemIndex() < 0)
        return;
    const std::string name = ts::ttCommandBasic::nameRound(c->param(static_cast<size_t>(c->stemIndex())));
    if (!name.empty())
        dict->addValue(String, name, "round");
}

void _plist_align(ts::ttCommand* c, PListObj* dict)
{
    if (!c || !dict)
        return;
    // The parameter that holds the alignment depends on the code: 1 for codes 7 and 8, 3 for codes
    // 3, 4, 13 and 14. Other codes get no "align" entry.
    size_t slot = 0;
    switch (c->code) {
    case 7:
    case 8: slot = 1; break;
    case 3:
    case 4:
    case 13:
    case 14: slot = 3; break;
    default: return;
    }
    const std::string name = ts::ttCommandBasic::nameAlign(c->param(slot));
    if (!name.empty())
        dict->addValue(String, name, "align");
}

PListObj* ttCommandsPList(ts::Layer& layer, ts::ttInterpreter& itr)
{
    if (layer.tthData.empty() || !itr.restoreProgram(layer.tthData, 0) || itr.commands.empty())
        return nullptr;
    // Must run before the loop, which takes the node names from each command's `names`.
    itr.prepareNodeNames(&layer);
    auto* array = new PListObj(Array, "com.orvanta.ttcommands", "com.orvanta.ttcommands");
    for (ts::ttCommand* c : itr.commands) {
        // A code without a name is left out, because parse_cmd finds commands by name.
        auto name = ts::ttCommand::code2name.find(c->code);
        if (name == ts::ttCommand::code2name.end())
            continue;
        auto* d = new PListObj(Dict, std::string(), std::string());
        d->addValue(String, name->second, "code");
        auto node = [&](size_t i, const char* key) {
            // A missing node name is written as an empty string, so the key is still there.
            d->addValue(String, i < c->names.size() ? c->names[i] : std::string(), key);
        };
        const int k = c->code;
        if (k == 13 || k == 14) {
            node(0, "point");
            node(1, "point1");
            node(2, "point2");
        } else if ((k >= 3 && k <= 6) || isSmart(k)) {
            node(0, "point1");
            node(1, "point2");
        } else {
            node(0, "point");
        }
        _plist_zone(c, itr, d);
        _plist_stem(c, itr, d);
        _plist_round(c, d);
        _plist_align(c, d);
        if (c->isDelta()) {
            d->addValue(Integer, std::to_string(c->param(1)), "delta");
            d->addValue(Integer, std::to_string(c->param(2)), "ppm1");
            d->addValue(Integer, std::to_string(c->param(3)), "ppm2");
        }
        array->append_node(d);
    }
    // The dictionaries hold copies of all texts, so the array stays valid once the commands are
    // gone. It belongs to the caller.
    itr.resetProgram();
    return array;
}

} // namespace ufo
