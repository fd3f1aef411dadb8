/*
 * Loads a UFO folder into the font and style of a package. Parser sets the numeric locale and the
 * base folder, then calls UfoFontParser, which fetches its files back through Parser's getStream.
 * The main property lists and the contents lists of the layers are parsed first; then the font
 * info, the lib, the glyphs layer by layer, the groups and the kerning are stored in that order,
 * since later steps use what earlier ones left in members. A structural error is thrown as
 * UfoParserException and ends the load with false.
 */
#include "tessaron/ufo/UfoParser.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TextDirection.h"
#include "tessaron/geometry/Color.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/support/MimeBase64.h"
#include "tessaron/ufo/PListNodes.h"
#include "tessaron/ufo/UfoFontHints.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/UfoFontInfo.h"
#include "tessaron/ufo/UfoParserException.h"
#include "tessaron/ufo/UfoPaths.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace ufo {

namespace {

using namespace plist;


// The first element of the plist's top container of the given kind, or null.
const Node* topContainer(const PListDocument& doc, const char* kind)
{
    const Node* plist = firstElement(&doc);
    if (!is(plist, "plist"))
        return nullptr;
    const Node* c = firstElement(plist);
    return is(c, kind) ? c : nullptr;
}

// Does not return, so the code after a call can take the checked condition for granted.
[[noreturn]] void structural(const std::string& file, const std::string& what)
{
    throw UfoParserException(1, file + ": " + what);
}

// A key element followed by a value element; the pair's value, or a structural error.
const Node* valueAfterKey(const Node* key, const std::string& file)
{
    if (!is(key, "key"))
        structural(file, "<" + nameOf(key) + "> where a key belongs");
    const Node* v = nextElement(key);
    if (!v)
        structural(file, "the key " + textOf(key) + " has no value");
    // The caller moves its key to this value, so that the loop's own step lands on the next key.
    // Without that move the value would be checked as a key and rejected.
    return v;
}

} // namespace

UfoFontParser::UfoFontParser(const xml::UriReader* reader) : reader_(reader), glyphParser_(reader) {}

const UfoFontParser::Node* UfoFontParser::getPListFirstElem(const PListDocument& doc) const
{
    // topContainer may give null, and this call counts on firstElement passing it on. An empty
    // dictionary and a missing one therefore look the same to callers.
    return firstElement(topContainer(doc, "dict"));
}

// Gives 1 for a parsed file, 0 for one that cannot be opened and -1 for one that does not parse,
// which is also logged. Callers rely on the difference: 0 usually means an optional file is
// absent, while -1 ends the load.
int UfoFontParser::parseFile(const std::string& name, PListDocument& doc)
{
    std::ifstream in;
    if (!reader_->getStream(name, &in))
        return 0;
    if (plist_.go(&in, &doc))
        return 1;
    ts::eLog << "Error while opening UFO: " << name << ": " << plist_.lastError() << std::endl;
    return -1;
}

bool UfoFontParser::go(ts::Package& package, PListObj* libRoot, const ts::Options::UfoFontImport& options)
{
    if (!package.font || !package.style || !validate())
        return false;
    options_ = &options;
    font_ = package.font;
    style_ = package.style;
    libRoot_ = libRoot;
    style_->flags.fsSelection.init(0);
    if (otl::LayoutFea* fea = font_->getLayoutFea())
        fea->parentStyle = style_;

    try {
        PListDocument meta, info, groups, kerning, lib, layerContents, contents;
        // This is the one list that must exist: a result of 0 ends the load here just as -1 does.
        if (parseFile("metainfo.plist", meta) != 1)
            return false;
        int got[6];
        const char* names[] = {"fontinfo.plist", "groups.plist", "kerning.plist",
                               "lib.plist",      "layercontents.plist", "glyphs/contents.plist"};
        PListDocument* docs[] = {&info, &groups, &kerning, &lib, &layerContents, &contents};
        LayerContentsDirData layers;
        // got and docs run parallel to names, so got[3] belongs to lib.plist and got[5] to the
        // contents of the default layer. The layer list is evaluated inside the loop because the
        // next loop needs its folders.
        for (int i = 0; i < 6; ++i) {
            got[i] = parseFile(names[i], *docs[i]);
            if (got[i] < 0)
                return false;
            if (i == 4 && got[i] == 1)
                readLayerContentsInfo(layerContents, layers);
        }
        // A layer whose contents list is absent keeps a null pointer and is passed over when
        // glyphs are read; one that does not parse ends the load.
        for (auto& entry : layers.layers) {
            auto doc = std::make_unique<PListDocument>();
            const int r = parseFile(entry.second.directory + "/contents.plist", *doc);
            if (r < 0)
                return false;
            if (r == 1)
                entry.second.contents = std::move(doc);
        }

        // The format version read here decides how groups and kerning treat right-to-left text.
        // The lib has to come before the glyphs because it fills glyphOrder_, which readGlyphs
        // uses, and noExport_, which is applied right after it.
        saveMetainfo(meta);
        if (got[0] == 1)
            saveFontInfo(info);
        else
            saveFontInfoDefaults();
        if (got[3] == 1)
            saveFontLibInfo(lib);
        readGlyphs(got[5] == 1 ? &contents : nullptr, layers);
        layers.clear();

        // The lib gave only names, as no glyph had been read at that point; the flag can be set
        // once the glyphs are in the font.
        for (ts::Glyph* g : font_->glyphs)
            if (noExport_.count(g->name))
                g->flags["no_export"] = true;
        // saveGroups turns member names into ids through this table, so it is updated from the
        // font's glyphs first.
        otl::_names.update(font_->glyphs);

        saveGroups(got[1] == 1 ? &groups : nullptr, got[2] == 1 ? &kerning : nullptr);
        if (got[2] == 1)
            saveKerning(kerning);

        // An order given by the lib wins; the sorting option applies only when glyphOrder_ stayed
        // empty.
        if (options.fixOrdering && glyphOrder_.empty())
            font_->fixOrdering(style_->metrics.upm, false, ts::Font::sortUnicode, false);

        std::ifstream fea;
        if (reader_->getStream("features.fea", &fea)) {
            // The parentheses around the first iterator keep this line from being read as a
            // function declaration.
            std::string text((std::istreambuf_iterator<char>(fea)), std::istreambuf_iterator<char>());
            if (otl::LayoutFea* layout = font_->getLayoutFea())
                layout->setFeaText(text);
        }
    } catch (const UfoParserException& e) {
        // Groups and kerning are checked after the glyphs were added, so a false result can leave
        // the package partly filled; nothing is rolled back here.
        e.say();
        return false;
    }
    return true;
}

// Takes the same steps as saveFontInfo does for an empty dictionary: weight, width and version are
// reset, then the correction runs, so the style does not keep earlier values of these three.
void UfoFontParser::saveFontInfoDefaults()
{
    UfoFontInfo reader(font_, style_);
    style_->metrics.weight = 0;
    style_->metrics.width = 0;
    style_->names.version.clear();
    reader.postReadCorrection();
}

void UfoFontParser::saveMetainfo(const PListDocument& doc)
{
    const Node* first = getPListFirstElem(doc);
    for (const Node* k = first; k; k = nextElement(k)) {
        const Node* v = valueAfterKey(k, "metainfo.plist");
        const std::string key = textOf(k);
        if (key == "creator") {
            style_->customStrings.emplace("ufo_creator", textOf(v));
        } else if (key == "formatVersion") {
            // atoi gives 0 for text that is no number. That is not 3, so the right-to-left
            // handling of groups and kerning stays off.
            formatVersion_ = std::atoi(textOf(v).c_str());
            style_->customStrings.emplace("ufo_formatVersion", textOf(v));
        }
        k = v;
    }
}

void UfoFontParser::saveFontInfo(const PListDocument& doc)
{
    UfoFontInfo reader(font_, style_);
    if (!reader.validate())
        return;
    style_->metrics.weight = 0;
    style_->metrics.width = 0;
    style_->names.version.clear();
    const Node* first = getPListFirstElem(doc);
    for (const Node* k = first; k; k = nextElement(k)) {
        const Node* v = valueAfterKey(k, "fontinfo.plist");
        const std::string key = textOf(k);
        // The test looks for child elements, not for a container's name, so an empty array or dict
        // goes to readValue with its element name as the type. The c_str pointers there are valid
        // only until the call ends, so the reader must copy what it keeps.
        if (firstElement(v))
            reader.readContainerValue(key.c_str(), v);
        else
            reader.readValue(key.c_str(), nameOf(v).c_str(), textOf(v).c_str());
        k = v;
    }
    reader.postReadCorrection();
}

void UfoFontParser::saveFontLibInfo(const PListDocument& doc)
{
    if (!libRoot_)
        return;
    const Node* first = getPListFirstElem(doc);
    if (!first)
        return;
    // Structure is checked the way the other lists are: keys and values alternate.
    for (const Node* k = first; k; k = nextElement(k))
        k = valueAfterKey(k, "lib.plist");
    // The tree is allocated only after the structure check, which may throw, so an error there
    // cannot leak it. Once addDict accepts it, it belongs to the tree of libRoot_; if addDict
    // refuses, it is still owned here and has to be deleted.
    PListObj* dict = new PListObj(Dict, first);
    if (!libRoot_->addDict(dict, "FontLibDict")) {
        delete dict;
        return;
    }
    // The first entry with the key decides. If its type differs from the one asked for, the result
    // is null, so a public.glyphOrder that is a string counts as absent and is later kept in the
    // style lib like an unknown entry.
    auto find = [&](PListNodeTypes t, const char* key) -> PListObj* {
        for (PListObj* e = dict->firstChild; e; e = e->nextSibling)
            if (e->key == key)
                return e->type == t ? e : nullptr;
        return nullptr;
    };
    // Keys in this set are left out of the copy into the style lib at the end, as their content
    // now lives in the font or in this parser.
    std::set<std::string> consumed;
    // The older data form wins over the dictionary form; both are consumed.
    if (PListObj* data = find(Data, "com.orvanta.tthinting")) {
        std::istringstream in(_decodeData(data->text()));
        FontHintsXMLParser(font_).go(&in);
        consumed.insert(data->key);
    } else if (PListObj* tth = find(Dict, "com.orvanta.v2.tth")) {
        parseHintsPList(*tth, *font_);
        consumed.insert(tth->key);
    }
    if (find(Dict, "com.orvanta.v2.tth"))
        consumed.insert("com.orvanta.v2.tth");
    if (PListObj* colors = find(Dict, "com.typesupply.MetricsMachine4.groupColors")) {
        parseKerningGroupColor(colors);
        consumed.insert(colors->key);
    }
    // The slant offset and the guides are applied without being marked as consumed, so their
    // entries also stay in the style lib.
    if (PListObj* slant = find(Real, "com.typemytype.robofont.italicSlantOffset"))
        style_->metrics.dict["italicSlantOffset"] = std::atof(slant->value.c_str());
    if (PListObj* guides = find(Array, "com.typemytype.robofont.guides"))
        GuidelineXMLParser().go(guides, &font_->master, true);
    if (PListObj* skip = find(Array, "public.skipExportGlyphs")) {
        parseNoExportFromLib(skip);
        consumed.insert(skip->key);
    }
    if (PListObj* order = find(Array, "public.glyphOrder")) {
        parseGlyphOrderFromLib(order);
        consumed.insert(order->key);
    }
    for (PListObj* e = dict->firstChild; e; e = e->nextSibling) {
        if (consumed.count(e->key))
            continue;
        std::ostringstream s;
        e->write(s, 0, false, false);
        style_->lib[e->key] = s.str();
    }
}

void UfoFontParser::parseKerningGroupColor(const PListObj* colors)
{
    groupColors_.clear();
    for (const PListObj* e = colors ? colors->firstChild : nullptr; e; e = e->nextSibling) {
        if (e->type != Array)
            continue;
        std::vector<double> v;
        // At most four numbers are read and at least three are needed. A fourth is not used: the
        // colour is always built with 1 as its last part.
        for (const PListObj* c = e->firstChild; c && v.size() < 4; c = c->nextSibling)
            v.push_back(std::atof(c->text().c_str()));
        if (v.size() < 3)
            continue;
        const ts::Color c(v[0], v[1], v[2], 1);
        // Adding 1 before the cut keeps a hue of 0 from giving mark 0: it gives 1, and a hue of
        // 0.5 gives 128.5, cut to 128.
        groupColors_[e->key] = int(std::trunc(c.hue() * 255 + 1));
    }
}

void UfoFontParser::parseNoExportFromLib(const PListObj* array)
{
    for (const PListObj* c = array ? array->firstChild : nullptr; c; c = c->nextSibling)
        if (c->type == String)
            noExport_.insert(c->value);
}

void UfoFontParser::parseGlyphOrderFromLib(const PListObj* array)
{
    // Order and repeated names are kept as they stand; readGlyphs copes with a name that comes
    // twice.
    for (const PListObj* c = array ? array->firstChild : nullptr; c; c = c->nextSibling)
        if (c->type == String)
            glyphOrder_.push_back(c->value);
}

void UfoFontParser::readLayerContentsInfo(const PListDocument& doc, LayerContentsDirData& layers)
{
    const Node* top = topContainer(doc, "array");
    if (!top) {
        // A document with no element at all just yields no layers, while any other top element is
        // an error.
        if (firstElement(&doc))
            structural("layercontents.plist", "the top element is not an array");
        return;
    }
    for (const Node* e = firstElement(top); e; e = nextElement(e)) {
        if (!is(e, "array"))
            structural("layercontents.plist", "<" + nameOf(e) + "> where a layer entry belongs");
        const Node* name = firstElement(e);
        const Node* dir = nextElement(name);
        if (!is(name, "string") || !is(dir, "string"))
            structural("layercontents.plist", "a layer entry is not two strings");
        const std::string layerName = textOf(name);
        const std::string directory = textOf(dir);
        if (directory == "glyphs") {
            // The default folder gives only its name and stays out of the layer map, because its
            // contents list is loaded separately and would otherwise be read twice.
            layers.defaultLayerName = layerName;
            continue;
        }
        if (layerName.empty() || directory.empty())
            continue;
        // The folder name comes from the file and is later joined into paths. A refused name costs
        // only its own layer, and the load goes on.
        if (!isSafeComponent(directory)) {
            ts::eLog << "UFO layer folder refused: " << directory << std::endl;
            continue;
        }
        layers.layers.emplace(layerName, LayerData{directory, nullptr});
    }
}

std::unique_ptr<LayerInfo> UfoFontParser::parseLayerInfo(const PListDocument& doc)
{
    const Node* first = getPListFirstElem(doc);
    if (!is(first, "key") || textOf(first) != "lib")
        return nullptr;
    const Node* dict = nextElement(first);
    if (!is(dict, "dict"))
        structural("layerinfo.plist", "the lib is not a dictionary");
    auto info = std::make_unique<LayerInfo>();
    for (const Node* k = firstElement(dict); k; k = nextElement(k)) {
        const Node* v = valueAfterKey(k, "layerinfo.plist");
        const std::string key = textOf(k);
        // Booleans in a property list are elements named true or false, so the element name
        // carries the value, not its text. An entry of another kind leaves the field at its
        // default.
        const bool flag = is(v, "true") || is(v, "false");
        if (key == "com.orvanta.layer.name" && is(v, "string"))
            info->name = textOf(v);
        else if (key == "com.orvanta.layer.opacity" && (is(v, "integer") || is(v, "real")))
            info->opacity = std::atof(textOf(v).c_str());
        else if (key == "com.orvanta.layer.visible" && flag)
            info->visible = is(v, "true");
        else if (key == "com.orvanta.layer.locked" && flag)
            info->locked = is(v, "true");
        else if (key == "com.orvanta.layer.service" && flag)
            info->service = is(v, "true");
        else if (key == "com.orvanta.layer.wireframe" && flag)
            info->wireframe = is(v, "true");
        k = v;
    }
    return info;
}

std::unique_ptr<LayerInfo> UfoFontParser::readLayerInfo(const std::string& directory)
{
    PListDocument doc;
    std::ifstream in;
    // Unlike parseFile, this neither logs nor ends the load when the file is absent or does not
    // parse: the layer is read without info. A lib that is not a dictionary still throws.
    if (!reader_->getStream(directory + "/layerinfo.plist", &in) || !plist_.go(&in, &doc))
        return nullptr;
    return parseLayerInfo(doc);
}

void UfoFontParser::readGlyphs(const PListDocument* contents, LayerContentsDirData& layers)
{
    // Shared by all layers, so that a glyph name found in several folders leads to one glyph with
    // several layers. The glyphs enter the font only after the last layer was read.
    std::map<std::string, ts::Glyph*> glyphs;
    // An empty layerName_ means that all layers are read, with the default folder as the main one.
    // If it is set, the default folder is skipped and only the layer of that name is read, as the
    // main layer.
    if (layerName_.empty() && contents) {
        std::unique_ptr<LayerInfo> info = readLayerInfo("glyphs");
        readGlyphs("glyphs", true, layers.defaultLayerName, *contents, info.get(), glyphs);
    }
    for (auto& entry : layers.layers) {
        if (!layerName_.empty() && entry.first != layerName_)
            continue;
        std::unique_ptr<LayerInfo> info = readLayerInfo(entry.second.directory);
        if (entry.second.contents)
            readGlyphs(entry.second.directory, entry.first == layerName_, entry.first, *entry.second.contents,
                       info.get(), glyphs);
    }
    for (const std::string& name : glyphOrder_) {
        auto it = glyphs.find(name);
        if (it == glyphs.end())
            continue;
        font_->addGlyph(it->second);
        // Erasing makes a repeated name harmless and leaves the unlisted glyphs for the next loop.
        // With the order B, A, B and glyphs A, B and C the font gets B, A, C; the rest follows in
        // the map's name order.
        glyphs.erase(it);
    }
    for (auto& g : glyphs)
        font_->addGlyph(g.second);
    // Indexes are given only now, after both loops, so that they match the final order.
    int index = 0;
    for (ts::Glyph* g : font_->glyphs)
        g->index = index++;
    font_->rebuildMaps();
}

void UfoFontParser::readGlyphs(const std::string& directory, bool mainLayer, const std::string& layerName,
                               const PListDocument& contents, const LayerInfo* info,
                               std::map<std::string, ts::Glyph*>& glyphs)
{
    UfoGlyphParser::initInterpreter(style_, font_);
    const std::string file = directory + "/contents.plist";
    for (const Node* k = getPListFirstElem(contents); k; k = nextElement(k)) {
        const Node* v = valueAfterKey(k, file);
        if (!is(v, "string"))
            structural(file, "the file name of " + textOf(k) + " is not a string");
        const std::string glyphName = textOf(k);
        const std::string fileName = textOf(v);
        // The step to the value comes before the checks below, so that a continue still leads to
        // the next key.
        k = v;
        if (!isSafeComponent(fileName)) {
            ts::eLog << "UFO glyph file name refused: " << directory << ": " << fileName << std::endl;
            continue;
        }
        const std::string path = directory + "/" + fileName;
        std::ifstream in;
        // A glyph that is listed but whose file cannot be opened is left out without a message.
        if (!reader_->getStream(path, &in))
            continue;
        auto it = glyphs.find(glyphName);
        ts::Glyph* g = it != glyphs.end() ? it->second : nullptr;
        const bool created = !g;
        if (created)
            g = new ts::Glyph(glyphName);
        glyphParser_.setSourceName(path);
        if (glyphParser_.go(&in, g, directory, mainLayer, layerName, info)) {
            // A new glyph enters the map only after its file was read. On failure only a glyph
            // made in this round is removed; one that came from an earlier layer stays with the
            // layers it has.
            glyphs[glyphName] = g;
        } else if (created) {
            g->remove();
        }
    }
}

void UfoFontParser::makeGroupsMap(const PListDocument& groups, std::map<std::string, std::list<std::string>>& out)
{
    for (const Node* k = getPListFirstElem(groups); k; k = nextElement(k)) {
        const Node* v = valueAfterKey(k, "groups.plist");
        if (!is(v, "array"))
            structural("groups.plist", "the group " + textOf(k) + " is not an array");
        std::list<std::string> members;
        for (const Node* m = firstElement(v); m; m = nextElement(m)) {
            if (!is(m, "string"))
                structural("groups.plist", "a member of " + textOf(k) + " is not a string");
            // Empty member names are dropped, so a group can end up with no members; saveGroups
            // then leaves it out.
            if (m->value_size())
                members.push_back(textOf(m));
        }
        out[textOf(k)] = members;
        k = v;
    }
}

// Collects two bits for each group: 1 if it is the key of a kerning row, 2 if it is a key inside a
// row, so a group used on both sides gets 3. Names that are no group are ignored.
void UfoFontParser::groupsUsageInKerning(const std::map<std::string, std::list<std::string>>& groups,
                                         const PListDocument* kerning, std::map<std::string, int>& usage)
{
    if (!kerning)
        return;
    for (const Node* k = getPListFirstElem(*kerning); k; k = nextElement(k)) {
        const Node* v = nextElement(k);
        // Broken pairs only end this scan; saveKerning walks the same document later and reports
        // them as structural errors.
        if (!is(k, "key") || !v)
            break;
        if (groups.count(textOf(k)))
            usage[textOf(k)] |= 1;
        for (const Node* k2 = firstElement(v); k2; k2 = nextElement(k2)) {
            const Node* v2 = nextElement(k2);
            if (is(k2, "key") && groups.count(textOf(k2)))
                usage[textOf(k2)] |= 2;
            if (!v2)
                break;
            k2 = v2;
        }
        k = v;
    }
}

void UfoFontParser::saveGroups(const PListDocument* groups, const PListDocument* kerning)
{
    if (!groups)
        return;
    std::map<std::string, std::list<std::string>> map;
    makeGroupsMap(*groups, map);
    std::map<std::string, int> usage;
    groupsUsageInKerning(map, kerning, usage);
    for (const auto& entry : map) {
        ts::KerningGroupMode named = ts::NoKerningMode;
        std::string mainGlyph;
        ts::Kerning::analyzeGroupName(entry.first, named, mainGlyph);
        // A group that kerning does not use has no usage entry and starts from 0, so its name
        // alone decides the side. Joining with | relies on KerningGroupMode using the same two
        // bits as the usage map.
        int mode = usage[entry.first] | int(named);
        bool rightToLeft = false;
        std::list<unsigned> ids;
        for (std::string member : entry.second) {
            // A trailing apostrophe marks the main glyph: "A'" is stored as member "A" and
            // replaces the main glyph taken from the group name. If several are marked, the last
            // one wins. A lone apostrophe is kept as a name.
            if (member.size() >= 2 && member.back() == '\'') {
                member.pop_back();
                mainGlyph = member;
            }
            // One right-to-left member is enough to mark the whole group; with other format
            // versions the sides stay as written.
            if (formatVersion_ == 3 && ts::get_direction_name(member) == ts::tdRightToLeft)
                rightToLeft = true;
            ids.push_back(otl::_names.id(member));
        }
        if (ids.empty())
            continue;
        mode = ts::Kerning::flip_group_mode(ts::KerningGroupMode(mode), rightToLeft);
        ts::GlyphGroup* g = font_->addGroup(entry.first, ids, ts::GlyphGroupMode(mode));
        if (g && !mainGlyph.empty())
            g->setMainGlyph(mainGlyph);
    }
}

void UfoFontParser::saveKerning(const PListDocument& kerning)
{
    ts::Kerning& k = font_->kerning;
    // Resolves a name in three steps: a group of exactly that name, then a group usable on this
    // side whose main glyph has the name, then a plain glyph. So "A" kerns the whole left group if
    // its main glyph is A. The groups have to be saved before this runs.
    auto side = [&](const std::string& name, bool first) {
        if (k.groups.getGroupConst(name))
            return ts::KerningObject(ts::groupMode, name);
        for (const ts::KerningGlyphGroup& g : k.groups)
            if ((g.mode == (first ? ts::KerningLeft : ts::KerningRight) || g.mode == ts::KerningBoth) &&
                g.getMainGlyphName() == name)
                return ts::KerningObject(ts::groupMode, g.nameId);
        return ts::KerningObject(ts::glyphMode, name);
    };
    std::map<unsigned, ts::TextDirection> groupDirections, glyphDirections;
    for (const Node* a = getPListFirstElem(kerning); a; a = nextElement(a)) {
        const Node* row = valueAfterKey(a, "kerning.plist");
        if (!is(row, "dict"))
            structural("kerning.plist", "the kerning of " + textOf(a) + " is not a dictionary");
        const ts::KerningObject left = side(textOf(a), true);
        for (const Node* b = firstElement(row); b; b = nextElement(b)) {
            const Node* v = valueAfterKey(b, "kerning.plist");
            if (!is(v, "integer") && !is(v, "real"))
                structural("kerning.plist", "the kerning of " + textOf(a) + " and " + textOf(b) + " is no number");
            // Each pair works on a copy, because the swap below would otherwise change the left
            // side for the remaining pairs of the row.
            ts::KerningObject l = left;
            ts::KerningObject r = side(textOf(b), false);
            // One right-to-left side is enough to swap the pair. The limit to version 3 matches
            // the one in saveGroups, so group sides and pairs follow the same rule.
            if (formatVersion_ == 3 &&
                (k.get_direction(groupDirections, glyphDirections, l, font_) == ts::tdRightToLeft ||
                 k.get_direction(groupDirections, glyphDirections, r, font_) == ts::tdRightToLeft))
                std::swap(l, r);
            k.setKerningValue(l, r, std::atof(textOf(v).c_str()), false);
            b = v;
        }
        a = row;
    }
}

// The font parser keeps a pointer to this object as its reader. As this object also owns the font
// parser, the pointer stays valid as long as it is used.
Parser::Parser() : fontParser_(std::make_unique<UfoFontParser>(this)) {}

Parser::~Parser() = default;

bool Parser::go(ts::Package& package, PListObj& libRoot, const std::string& folder,
                const ts::Options::UfoFontImport& options)
{
    // The parsers read numbers with atof, which follows the numeric locale: with a decimal comma,
    // "-12.5" would be read as -12. The old name is copied into a string because a later setlocale
    // call may overwrite the returned text. The setting is process-wide, so other threads see the
    // change too.
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    const std::string previous = current ? current : "C";
    const bool change = previous != "C";
    if (change)
        std::setlocale(LC_NUMERIC, "C");
    folder_ = folder;
    // getPath joins by plain concatenation, so the slash has to be here. An empty folder stays
    // empty, and references are then relative to the current directory.
    if (!folder_.empty() && folder_.back() != '/')
        folder_ += '/';
    setBasePath(folder_, true);
    bool ok = false;
    try {
        ok = fontParser_->go(package, &libRoot, options);
    } catch (...) {
        if (change)
            std::setlocale(LC_NUMERIC, previous.c_str());
        throw;
    }
    if (change)
        std::setlocale(LC_NUMERIC, previous.c_str());
    return ok;
}

std::string Parser::getPath(const std::string& reference) const { return folder_ + reference; }

bool Parser::getStream(const std::string& reference, std::ifstream* in) const
{
    // A null stream gives the same false as a file that cannot be opened, which the callers take
    // as absent.
    if (!in)
        return false;
    return ts::open_ifstream(*in, getPath(reference), std::ios::binary);
}

} // namespace ufo
