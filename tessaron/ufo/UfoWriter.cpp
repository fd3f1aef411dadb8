/*
 * Writes a package out as a UFO folder of format 2 or 3: property lists, one glif file for each
 * exported glyph and layer, and the feature text. Writer supplies the folder and the streams and
 * passes the work to UfoFontWriter, which builds kerning and group names first because two files
 * share them. Hints, marks and format 2 guides come in through the lib tree, which
 * prepareHintsData has to fill before go receives that same tree. While glyphs are written, a
 * GlyphsDirContentData collects names and folders, from which the contents and layer lists are
 * written.
 */
#include "tessaron/ufo/UfoWriter.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/KerningSplit.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/support/Strings.h"
#include "tessaron/support/XmlText.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/GlyphHints.h"
#include "tessaron/ufo/GlyphTTCommands.h"
#include "tessaron/ufo/UfoFontHints.h"
#include "tessaron/ufo/UfoFontInfo.h"
#include "tessaron/ufo/UfoGlyphParser.h"
#include "tessaron/ufo/UfoNames.h"
#include "tessaron/ufo/UfoPaths.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace ufo {

namespace {

std::string safe(const std::string& s) { return xml::makeSafeString(s, xml::xeUTF8); }

// A double as a default-formatted stream writes it; zero never as -0.
std::string num(double v)
{
    if (v == 0)
        return "0";
    char buf[64];
    // %g keeps six significant digits and drops trailing zeros: 100.0 gives 100 and 12.3456789
    // gives 12.3457. The decimal point follows the numeric locale, which is why Writer holds that
    // at "C".
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The leading space lets calls be chained straight after an element name. The value goes in as it
// stands, so text from the font has to pass through safe first.
std::string attr(const char* name, const std::string& value) { return std::string(" ") + name + "=\"" + value + "\""; }

// The transformation members that differ from the identity, in the order of the format.
std::string matrixAttrs(const ts::Matrix& m)
{
    std::string s;
    // The comparison is exact, so even a scale of 0.9999 is written. A member left out means its
    // identity value to a reader: a pure shift by 50 in x gives only an xOffset.
    auto differs = [](double v, double identity) { return std::isnan(v) || v != identity; };
    if (differs(m.xScale, 1))
        s += attr("xScale", num(m.xScale));
    if (differs(m.xyScale, 0))
        s += attr("xyScale", num(m.xyScale));
    if (differs(m.yxScale, 0))
        s += attr("yxScale", num(m.yxScale));
    if (differs(m.yScale, 1))
        s += attr("yScale", num(m.yScale));
    if (differs(m.xOffset, 0))
        s += attr("xOffset", num(m.xOffset));
    if (differs(m.yOffset, 0))
        s += attr("yOffset", num(m.yOffset));
    return s;
}

bool iequal(const std::string& a, const char* b) { return ts::str_equals(a, b, false); }

// The mark value as a colour: a hue mark as a light saturated colour, a grey mark as its level.
ts::Color markColour(int mark)
{
    ts::Color c;
    if (mark > 360) {
        // Grey marks count from 1000: 1000 gives level 0, black, and 1255 gives level 1, white.
        const double level = (mark - 1000) / 255.0;
        c = ts::Color(level, level, level, 1);
    } else {
        // Hue marks run from 1 to 360 and are spread over 0 to 1: mark 1 gives 0, mark 360 gives
        // 1. Mark 0 means no mark, and prepareHintsData sorts it out before calling this.
        c.setHue((mark - 1) / 359.0, 1, 0.8, 1);
    }
    return c;
}

} // namespace

// Drops control bytes such as tabs and line breaks. The unsigned cast matters: where char is
// signed, the bytes of a UTF-8 sequence are negative and would be dropped as well.
std::string _filter_name(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 32)
            out += c;
    return out;
}

bool compare_glyphNames(const GlyphContentData& a, const GlyphContentData& b) { return a.glyphName < b.glyphName; }

// Puts the default layer first, recognised by its name or by its folder, and sorts the rest by
// name. When both or neither are default the names decide, which keeps this a valid ordering for
// the sort.
bool compare_layersDirs(const std::pair<std::string, std::string>& a, const std::pair<std::string, std::string>& b)
{
    const bool da = a.first == "public.default" || a.second == "glyphs";
    const bool db = b.first == "public.default" || b.second == "glyphs";
    if (da != db)
        return da;
    return a.first < b.first;
}

// Sorts plain glyph names before kerning group names, so "zero" comes before "public.kern1.A"
// although the alphabet says otherwise. Within each kind the order is by bytes.
bool compareKerningNames(const std::string& a, const std::string& b)
{
    const bool ga = a.rfind("public.kern", 0) == 0;
    const bool gb = b.rfind("public.kern", 0) == 0;
    if (ga != gb)
        return gb;
    return a < b;
}

// Before go has set the options only the output is checked; afterwards the format must be 2 or 3
// too.
bool UfoFontWriter::validate() const
{
    return output_ && (!options_ || options_->formatVersion == 2 || options_->formatVersion == 3);
}

bool UfoFontWriter::go(const ts::Package& package, const ts::Options::UfoFontExport& options, const PListObj* libRoot,
                       otl::ExtraOTLayoutData* extra)
{
    if (!package.font || !package.style)
        return false;
    // Stored before validate, which reads the format from options_. Only pointers are kept, so the
    // package, the options and the lib tree must live until write returns.
    package_ = &package;
    options_ = &options;
    if (!validate())
        return false;
    libRoot_ = libRoot;
    ufo2_ = options.formatVersion != 3;
    // Cleared so that a second export does not pick up the glyph entries of an earlier tree. If
    // several dictionaries match below, the last one counts.
    glyphLibs_ = nullptr;
    if (libRoot)
        for (const PListObj* e = libRoot->firstChild; e; e = e->nextSibling)
            if (e->type == Dict && e->key == "glyphs_orvanta_lib")
                glyphLibs_ = e;
    return write(extra);
}

bool UfoFontWriter::write(otl::ExtraOTLayoutData*)
{
    // Has to come first: the group names below are made from kerning_, and writeGroups and
    // writeKerning both read it. Passing the same two maps to both keeps the keys in kerning.plist
    // equal to the names in groups.plist.
    prepareKerning();
    std::map<std::string, std::string> first, second;
    kerning_.makeGroupUfo3NamesMap(first, second);
    if (!writeMetainfo() || !writeFontinfo() || !writeGroups(first, second) || !writeKerning(first, second) ||
        !writeFontLib() || !writeFeatures())
        return false;
    writeGlyphs();
    // Returns false also when the source simply has no data folder, so its result does not decide
    // the outcome of the export.
    writeDataFolder();
    return true;
}

// Without plistHeader only the XML declaration is written and dict is ignored. A file whose root
// is an array passes false for dict and opens the array itself.
void UfoFontWriter::writeStartFileTags(std::ostream& out, bool plistHeader, bool dict)
{
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (plistHeader) {
        out << "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
        out << "<plist version=\"1.0\">\n";
        if (dict)
            out << "<dict>\n";
    }
}

// Needs the same two flags as the matching writeStartFileTags call, otherwise the closing tags do
// not fit the opened ones.
void UfoFontWriter::writeEndFileTags(std::ostream& out, bool plistHeader, bool dict)
{
    if (!plistHeader)
        return;
    if (dict)
        out << "</dict>\n";
    out << "</plist>\n";
}

void UfoFontWriter::writeGlyphToContentsList(const std::string& glyphName, const std::string& fileName,
                                             std::ostream& out)
{
    out << "  <key>" << safe(glyphName) << "</key>\n";
    out << "  <string>" << safe(fileName) << "</string>\n";
}

// Writes a lib key with a nested dictionary, so the caller must already have opened the outer
// dictionary of layerinfo.plist. The name is the layer's own one, even where the layer is listed
// under another name.
void UfoFontWriter::writeLayerLib(const LayerInfo& info, std::ostream& out)
{
    auto flag = [&](const char* key, bool v) {
        out << "    <key>" << key << "</key>\n    " << (v ? "<true/>" : "<false/>") << "\n";
    };
    out << "  <key>lib</key>\n  <dict>\n";
    out << "    <key>com.orvanta.layer.name</key>\n    <string>" << safe(info.name) << "</string>\n";
    out << "    <key>com.orvanta.layer.opacity</key>\n    " << writePListNumeric(info.opacity) << "\n";
    flag("com.orvanta.layer.visible", info.visible);
    flag("com.orvanta.layer.locked", info.locked);
    flag("com.orvanta.layer.service", info.service);
    flag("com.orvanta.layer.wireframe", info.wireframe);
    out << "  </dict>\n";
}

bool UfoFontWriter::writeFontLayerContents(const GlyphsDirContentData& data)
{
    std::ofstream out;
    if (!output_->getStream("layercontents.plist", &out))
        return false;
    // The map is sorted by name alone, which would put a layer called "Alt" ahead of
    // "public.default". Copying the pairs to a vector allows the order with the default layer
    // first.
    std::vector<std::pair<std::string, std::string>> layers(data.layers.begin(), data.layers.end());
    std::stable_sort(layers.begin(), layers.end(), compare_layersDirs);
    writeStartFileTags(out, true, false);
    out << "<array>\n";
    for (const auto& l : layers)
        out << "  <array>\n    <string>" << safe(l.first) << "</string>\n    <string>" << safe(l.second)
            << "</string>\n  </array>\n";
    out << "</array>\n";
    writeEndFileTags(out, true, false);
    return true;
}

bool UfoFontWriter::writeMetainfo()
{
    std::ofstream out;
    if (!output_->getStream("metainfo.plist", &out))
        return false;
    writeStartFileTags(out, true, true);
    out << "  <key>creator</key>\n  <string>com.orvanta.ufoLib</string>\n";
    out << "  <key>formatVersion</key>\n  <integer>" << options_->formatVersion << "</integer>\n";
    writeEndFileTags(out, true, true);
    return out.good();
}

bool UfoFontWriter::writeFontinfo()
{
    std::ofstream out;
    if (!output_->getStream("fontinfo.plist", &out))
        return false;
    writeStartFileTags(out, true, true);
    // UfoFontInfo writes the entries only; the plist and dictionary tags around them come from
    // here.
    UfoFontInfo info(package_->font, package_->style);
    info.write(out, options_->formatVersion);
    writeEndFileTags(out, true, true);
    return out.good();
}

// Works on a copy, so the font's own kerning stays as it is. For format 2, or when the split fails
// or lacks one of its two directions, that plain copy is what gets written.
void UfoFontWriter::prepareKerning()
{
    const ts::Kerning& source = package_->font->kerning;
    kerning_ = source;
    ts::KerningSplit parts;
    if (options_->formatVersion < 3 || !source.split(parts, false, package_->font) || !parts.ltr || !parts.rtl)
        return;
    // Right-to-left pairs are written in logical order, the split has exchanged their sides.
    kerning_ = *parts.ltr;
    // Groups that the split put in neither part are carried over from the source, otherwise they
    // would be lost from groups.plist.
    for (const ts::KerningGlyphGroup& g : source.groups)
        if (!parts.ltr->groups.contains(g.nameId) && !parts.rtl->groups.contains(g.nameId))
            kerning_.groups.addGroup(&g);
    for (const ts::KerningGlyphGroup& g : parts.rtl->groups)
        kerning_.groups.addGroup(&g);
    // Groups of the right-to-left part are added before its pairs, so that kerning_ already holds
    // them when the pairs arrive.
    for (const auto& p : parts.rtl->pairs)
        kerning_.appendKerningValue(p.first.left, p.first.right, p.second);
}

// Gathers feature classes and kerning groups in one list and sorts it by name before writing. The
// file is written even when the list is empty.
bool UfoFontWriter::writeGroups(const std::map<std::string, std::string>& first,
                                const std::map<std::string, std::string>& second)
{
    std::ofstream out;
    if (!output_->getStream("groups.plist", &out))
        return false;
    struct Entry {
        std::string name;
        std::vector<std::string> members;
    };
    std::vector<Entry> entries;
    auto memberNames = [](const ts::GlyphGroup& g, bool sorted) {
        std::vector<std::string> names;
        for (unsigned id : g.glyphs())
            names.push_back(otl::_names.name(id));
        if (sorted)
            std::sort(names.begin(), names.end());
        return names;
    };
    // Members of a feature class keep their order, while those of kerning groups are sorted by
    // name.
    if (const otl::FeaClasses* classes = package_->font->getFeaGlyphGroups())
        for (const ts::FeaClass& g : classes->classes)
            entries.push_back({g.name(), memberNames(g, false)});
    for (const ts::KerningGlyphGroup& g : kerning_.groups) {
        const std::string name = g.name();
        auto a = first.find(name);
        auto b = second.find(name);
        // A group used on both sides of pairs is written twice with the same members, once under
        // its first-side name and once under its second-side name. One found in neither map keeps
        // its own name.
        if (a != first.end())
            entries.push_back({a->second, memberNames(g, true)});
        if (b != second.end())
            entries.push_back({b->second, memberNames(g, true)});
        if (a == first.end() && b == second.end())
            entries.push_back({name, memberNames(g, true)});
    }
    // The sort is stable, so a feature class stays ahead of a kerning group with the same name.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) { return x.name < y.name; });
    writeStartFileTags(out, true, true);
    for (const Entry& e : entries) {
        if (e.name.empty())
            continue;
        out << "  <key>" << safe(e.name) << "</key>\n  <array>\n";
        for (const std::string& m : e.members)
            out << "    <string>" << safe(m) << "</string>\n";
        out << "  </array>\n";
    }
    writeEndFileTags(out, true, true);
    return out.good();
}

// Turns the flat list of pairs into a table of rows, one for each left side, because the plist
// nests a dictionary of right sides under each left name. Without pairs no file is made, and that
// counts as success.
bool UfoFontWriter::writeKerning(const std::map<std::string, std::string>& first,
                                 const std::map<std::string, std::string>& second)
{
    if (kerning_.pairs.empty())
        return true;
    std::ofstream out;
    if (!output_->getStream("kerning.plist", &out))
        return false;
    using Row = std::map<std::string, double, bool (*)(const std::string&, const std::string&)>;
    std::map<std::string, Row, bool (*)(const std::string&, const std::string&)> table(compareKerningNames);
    auto sideName = [](const ts::KerningObject& o, const std::map<std::string, std::string>& names) {
        const std::string n = o.name();
        // Only groups are renamed. A glyph that happens to share its name with a group keeps it.
        if (o.isGroup()) {
            auto it = names.find(n);
            if (it != names.end())
                return it->second;
        }
        return n;
    };
    for (const auto& p : kerning_.pairs) {
        const std::string a = sideName(p.first.left, first);
        const std::string b = sideName(p.first.right, second);
        auto row = table.find(a);
        // The row is built with its comparison function. Using the map's index operator would
        // create a row with a null function pointer, which fails as soon as two keys are compared.
        if (row == table.end())
            row = table.emplace(a, Row(compareKerningNames)).first;
        // If two pairs end up with the same two names, emplace keeps the value that came first.
        row->second.emplace(b, p.second);
    }
    writeStartFileTags(out, true, true);
    for (const auto& row : table) {
        out << "  <key>" << safe(row.first) << "</key>\n  <dict>\n";
        for (const auto& v : row.second)
            out << "    <key>" << safe(v.first) << "</key>\n    " << writePListNumeric(v.second) << "\n";
        out << "  </dict>\n";
    }
    writeEndFileTags(out, true, true);
    return out.good();
}

bool UfoFontWriter::writeFontLib()
{
    // The glyph entries in the tree belong in the glif files, so a tree holding nothing else
    // produces no lib.plist. Once any is true, libRoot_ is known not to be null.
    bool any = false;
    for (const PListObj* e = libRoot_ ? libRoot_->firstChild : nullptr; e; e = e->nextSibling)
        any |= e->key != "glyphs_orvanta_lib";
    if (!any)
        return true;
    std::ofstream out;
    if (!output_->getStream("lib.plist", &out))
        return false;
    writeStartFileTags(out, true, true);
    for (const PListObj* e = libRoot_->firstChild; e; e = e->nextSibling) {
        if (e->key == "glyphs_orvanta_lib")
            continue;
        if (e->type == RawText) {
            // The stored text of a value kept from reading, set in after its key.
            out << "  <key>" << safe(e->key) << "</key>\n";
            // The text is already plist markup, so it is written without escaping; only the indent
            // is added, line by line.
            std::istringstream lines(e->value);
            std::string line;
            while (std::getline(lines, line))
                out << "  " << line << "\n";
            continue;
        }
        e->write(out, 2, true, false);
    }
    writeEndFileTags(out, true, true);
    return out.good();
}

bool UfoFontWriter::writeFeatures()
{
    const otl::LayoutFea* fea = package_->font->getLayoutFeaConst();
    // A font without feature text gets no features.fea, and the export goes on.
    if (!fea || !fea->hasFeaText())
        return true;
    std::ofstream out;
    if (!output_->getStream("features.fea", &out))
        return false;
    out << fea->storedFeaText();
    return out.good();
}

// Picks the layer to write and gathers what belongs to it. The result points into the glyph, so
// the glyph must outlive it. When no layer is found, layer stays null and writeGlyph leaves out
// what depends on it.
GlyphDataToWrite UfoFontWriter::setGlyphDataToWrite(const ts::Glyph* glyph, bool defaultLayer,
                                                    const std::string& layerName)
{
    GlyphDataToWrite d;
    d.glyph = glyph;
    d.defaultLayer = defaultLayer;
    const ts::TessaronData* data = glyph->tsData();
    const ts::Layer* layer = nullptr;
    if (data) {
        if (defaultLayer) {
            // A requested layer is taken by name with no replacement if it is missing. Without a
            // request the active layer is used, and "Body" stands in when there is none.
            layer = !layerName.empty() ? glyph->findLayer(layerName) : data->activeLayer();
            if (!layer && layerName.empty())
                layer = data->findLayer("Body", true);
        } else if (!layerName.empty()) {
            layer = glyph->findLayer(layerName);
        }
    }
    d.layer = layer;
    if (layer) {
        // A copy, so writeGlyph can add and remove entries without changing the font.
        for (const auto& e : layer->lib)
            d.lib[e.first] = e.second;
        d.layerName = layer->name;
        // The reader keeps components in the layer; a glyph built here may keep them in the glyph.
        d.components = defaultLayer && layer->components.empty() ? glyph->components : layer->components;
    } else if (defaultLayer) {
        // A glyph without a layer can still be a composite, so its own components are written.
        d.components = glyph->components;
    }
    return d;
}

void UfoFontWriter::writeAnchors(std::ostream& out, const ts::Layer& layer) const
{
    for (const ts::Anchor& a : layer.anchors)
        out << "  <anchor" << attr("x", num(a.x.value)) << attr("y", num(a.y.value))
            << attr("name", safe(_filter_name(a.name))) << "/>\n";
}

// A component without a name has no base glyph to refer to and is skipped. The elements belong
// inside the outline element, which the caller opens.
void UfoFontWriter::writeComponents(std::ostream& out, const std::list<ts::Component>& components) const
{
    for (const ts::Component& c : components)
        if (!c.name.empty())
            out << "    <component" << attr("base", safe(c.name)) << matrixAttrs(c.matrix) << "/>\n";
}

namespace {

// The type of an on-curve point depends on what came before it, and state carries that from one
// call to the next. For on, cubic off, cubic off, on, the two middle points get no type and the
// last becomes "curve"; an on-curve point straight after another becomes "line".
void writePoint(std::ostream& out, ts::Node::NodeType& state, const ts::Node& n)
{
    out << "      <point" << attr("x", num(n.point.x)) << attr("y", num(n.point.y));
    if (n.isOn()) {
        const char* type = state == ts::Node::Curve ? "curve"
                           : state == ts::Node::Off ? "qcurve"
                           : state == ts::Node::Move ? "move"
                                                     : "line";
        out << attr("type", type);
        if (n.smooth)
            out << attr("smooth", "yes");
        state = ts::Node::On;
    } else {
        // An off-curve point is written without a type; its kind is remembered for the next
        // on-curve point.
        state = n.kind;
    }
    const std::string name = n.name;
    // Names starting with "._." are held back and do not reach the file.
    if (!name.empty() && name.rfind("._.", 0) != 0)
        out << attr("name", safe(_filter_name(name)));
    out << "/>\n";
}

void writeContour(std::ostream& out, const ts::Contour& c)
{
    if (c.nodes.empty())
        return;
    out << "    <contour>\n";
    // The first point of a closed contour ends the segment that starts at the last node. If the
    // nodes are on, cubic off, cubic off, the state starts as Curve and the first point becomes
    // "curve". An open contour starts with "move".
    ts::Node::NodeType state = c.open ? ts::Node::Move : c.nodes.back().kind;
    // A closed contour comes back round to its first point from an on-curve point.
    if (!c.open && state == ts::Node::Move)
        state = ts::Node::On;
    for (const ts::Node& n : c.nodes)
        writePoint(out, state, n);
    out << "    </contour>\n";
}

} // namespace

// Gives the shapes of the layer a common direction, namely that of the first shape with contours.
// All contours of a shape are turned together, so a counter keeps its direction relative to the
// outline around it.
void UfoFontWriter::writeOneContourGlyph(std::ostream& out, const ts::Layer& layer) const
{
    int reference = 0;
    for (const ts::Shape& s : layer.shapes) {
        if (s.contours.empty())
            continue;
        // Areas down to -1 count as positive, so a nearly flat shape is not turned because of
        // rounding. With areas 5000 and -3000 the reference is 1 and the second shape is reversed.
        const int sign = s.area() >= -1 ? 1 : -1;
        if (reference == 0)
            reference = sign;
        for (const ts::Contour& c : s.contours) {
            // The shape's matrix is applied first and the layer's second; swapping them changes
            // the result, for example when one scales and the other shifts.
            ts::Contour t = c.transformed(s.matrix).transformed(layer.matrix);
            if (sign != reference)
                t.reverse();
            writeContour(out, t);
        }
    }
    // The older glif format has no anchor element. By convention an anchor is stored there as an
    // open contour with a single named point.
    if (ufo2_ && !layer.anchors.empty()) {
        for (const ts::Anchor& a : layer.anchors) {
            ts::Node n(ts::Node::Move, ts::Point(a.x.value, a.y.value));
            n.name = _filter_name(a.name);
            ts::Contour c;
            c.open = true;
            c.nodes.push_back(n);
            writeContour(out, c);
        }
    }
}

// Writes each guide as a point and an angle in degrees. This form exists only in the newer glif
// format; for format 2 prepareGuidelines puts the guides in the lib.
void UfoFontWriter::writeGuidelines(std::ostream& out, const ts::Layer& layer) const
{
    for (const ts::Guide& g : layer.guides) {
        // Two points less than about 1e-5 apart in both directions count as horizontal, so a
        // degenerate guide still gets an angle.
        const bool hor = std::fabs(g.p1.y - g.p0.y) <= 1e-5;
        const bool ver = !hor && std::fabs(g.p1.x - g.p0.x) <= 1e-5;
        double angle = hor ? 0 : 90;
        if (!hor && !ver) {
            angle = std::atan2(g.p1.y - g.p0.y, g.p1.x - g.p0.x) * 180 / M_PI;
            // atan2 gives -180 to 180 and the format wants 0 to 360: a guide from (0, 0) to (100,
            // -100) gives -45 and is written as 315.
            if (angle < 0)
                angle += 360;
        }
        out << "  <guideline" << attr("angle", num(angle));
        const ts::Color& c = g.color;
        // A colour with zero alpha counts as not set and is left out, while opaque black is
        // written because its alpha is 1.
        if (c.a != 0 && !(std::fabs(c.r) <= 1e-5 && std::fabs(c.g) <= 1e-5 && std::fabs(c.b) <= 1e-5 &&
                          std::fabs(c.a) <= 1e-5))
            out << attr("color", writeColor(c));
        if (!g.name.empty())
            out << attr("name", safe(_filter_name(g.name)));
        // A horizontal guide is fixed by y alone and a vertical one by x alone, so the other
        // coordinate is written as 0.
        out << attr("x", num(hor ? 0 : g.p0.x)) << attr("y", num(ver ? 0 : g.p0.y)) << "/>\n";
    }
}

// Writes at most one image, the picture of the first shape that has one, since a glif holds a
// single image element.
void UfoFontWriter::writeImage(std::ostream& out, const std::string& fileName, const ts::Layer& layer,
                               const std::string& folder)
{
    if (!layer.hasPictures(false))
        return;
    for (const ts::Shape& s : layer.shapes) {
        if (s.picture.empty())
            continue;
        std::ostringstream bytes;
        if (!png_.writePngPicture(0, &s.picture, bytes))
            return;
        // The glif name is unique in its folder, so the picture name built on it is too. For
        // "A_.glif" and layer "Body" it is "A_.glif-Body.png". A layer name with a slash makes the
        // check below fail, and the image is left out.
        const std::string image = fileName + "-" + layer.name + ".png";
        if (!isSafeComponent(image))
            return;
        const std::string data = bytes.str();
        // The picture is stored before its element is written, so the glif does not refer to a
        // picture that could not be saved.
        if (!output_->putStream(folder + "/" + image, data.data(), int(data.size())))
            return;
        out << "    <image" << attr("fileName", safe(image)) << matrixAttrs(s.matrix) << "/>\n";
        return;
    }
}

// Stored values are plain text, so the plist type is chosen from their content: "12" becomes an
// integer, "1.5" a real, "true" a boolean and other text a string. Entries prepared in the lib
// tree follow after them in the same dictionary.
void UfoFontWriter::writeGlyphLib(std::ostream& out, std::map<std::string, std::string> lib,
                                  const PListObj* prepared) const
{
    if (lib.empty() && !prepared)
        return;
    out << "  <lib>\n  <dict>\n";
    for (const auto& e : lib) {
        std::string key = e.first;
        size_t k = 0;
        while (k < key.size() && static_cast<unsigned char>(key[k]) <= 0x20)
            ++k;
        out << "  <key>" << safe(key.substr(k)) << "</key>\n";
        const std::string& v = e.second;
        size_t p = 0;
        while (p < v.size() && static_cast<unsigned char>(v[p]) <= 0x20)
            ++p;
        // A value that starts with "<" is ready plist markup and goes out without escaping.
        // writeGlyph relies on this for the note and the metrics expressions it adds, and escapes
        // their text itself.
        if (p < v.size() && v[p] == '<') {
            out << "  " << v.substr(p);
            if (v.back() != '\n')
                out << "\n";
        } else if (v.empty()) {
            out << "  <string></string>\n";
        } else if (v == "true" || v == "false") {
            out << "  <" << v << "/>\n";
        } else if (ts::_is_integer(v)) {
            out << "  <integer>" << v << "</integer>\n";
        } else if (ts::_is_number(v)) {
            out << "  <real>" << v << "</real>\n";
        } else {
            out << "  <string>" << safe(v) << "</string>\n";
        }
    }
    if (prepared && prepared->firstChild)
        prepared->firstChild->write(out, 2, true, true);
    out << "  </dict>\n  </lib>\n";
}

// Writes one glif file for a glyph in one layer and records it in dirs, from which writeGlyphs
// later makes the contents and layer lists. The order of the steps follows the order of the
// elements in the file.
bool UfoFontWriter::writeGlyph(const GlyphDataToWrite& d, GlyphsDirContentData& dirs)
{
    if (!d.glyph)
        return false;
    const ts::Glyph& g = *d.glyph;
    const ts::Layer* layer = d.layer;
    std::string folder = "glyphs";
    std::string layerKey = "public.default";
    if (!d.defaultLayer) {
        layerKey = d.layerName;
        // Glyphs of a layer share the folder chosen for the first of them. A new layer gets a name
        // starting with "glyphs." that does not clash with the ones in dirNames.
        auto known = dirs.layers.find(layerKey);
        if (known != dirs.layers.end()) {
            folder = known->second;
        } else {
            dirs.dirNames.insert("glyphs");
            folder = userNameToFileName(layerKey, dirs.dirNames, "glyphs.", "");
        }
    }
    LayerDirContent& dir = dirs.dirs[folder];
    const std::string fileName = userNameToFileName(g.name, dir.fileNames, "", ".glif");
    std::ofstream out;
    if (!output_->getStream(folder + "/" + fileName, &out)) {
        // The name was reserved when it was made, so it is given back when the file cannot be
        // opened. The set holds lower-case names because some file systems do not tell case apart.
        dir.fileNames.erase(lowerCaseName(fileName));
        return false;
    }
    std::map<std::string, std::string> lib = d.lib;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << "<glyph" << (g.name.empty() ? std::string() : attr("name", safe(g.name))) << attr("format", ufo2_ ? "1" : "2")
        << ">\n";
    // The glyph's width applies to the default layer only. Another layer gets a width just when it
    // has its own, and a width of 0 is left out because that is what a missing element means.
    double width = d.defaultLayer ? g.advanceWidth : 0;
    if (layer && layer->hasAdvanceWidth)
        width = layer->advanceWidth;
    if (width != 0)
        out << "  <advance" << attr("width", num(width)) << "/>\n";
    // Code points belong to the glyph, so they are written once, in the default layer. The format
    // pads to four digits and lets longer values through: 41 becomes 0041 and 1F600 stays as it
    // is.
    if (d.defaultLayer) {
        char buf[16];
        for (unsigned u : g.unicodes) {
            std::snprintf(buf, sizeof buf, "%.4X", u);
            out << "  <unicode" << attr("hex", buf) << "/>\n";
        }
    }
    if (!ufo2_ && layer)
        writeAnchors(out, *layer);
    if (layer && !layer->note.empty()) {
        if (!ufo2_)
            out << "  <note>" << safe(layer->note) << "</note>\n";
        else
            lib["note"] = "<string>" + safe(layer->note) + "</string>\n";
    }
    if (layer) {
        auto metric = [&](const char* key, const std::string& expression) {
            // Only real expressions are kept. A plain number such as "50" adds nothing, since the
            // width and the points already hold the result.
            if (!expression.empty() && !ts::_is_number(expression))
                lib[key] = "<string>" + safe(expression) + "</string>\n";
        };
        metric("com.orvanta.metricsLeft", layer->metricsLeft);
        metric("com.orvanta.metricsRight", layer->metricsRight);
        metric("com.orvanta.metricsWidth", layer->metricsWidth);
    }
    // With format 2 anchors are contours, so a glyph that has nothing but anchors needs an outline
    // there as well.
    if (!d.components.empty() || (layer && !layer->shapes.empty()) || (ufo2_ && layer && !layer->anchors.empty())) {
        out << "  <outline>\n";
        writeComponents(out, d.components);
        if (layer)
            writeOneContourGlyph(out, *layer);
        out << "  </outline>\n";
    }
    if (!ufo2_ && layer)
        writeGuidelines(out, *layer);
    if (layer)
        writeImage(out, fileName, *layer, folder);
    lib.erase("mark_color");
    const PListObj* prepared = nullptr;
    if (glyphLibs_) {
        // The key has to be built just as in prepareHintsData. It uses the layer's own name, so a
        // mask layer of "A" is found as "A_mask" although it is exported as "public.background".
        const std::string key = layer ? g.name + "_" + layer->name : g.name;
        for (const PListObj* e = glyphLibs_->firstChild; e; e = e->nextSibling)
            if (e->type == Dict && e->key == key)
                prepared = e;
    }
    writeGlyphLib(out, lib, prepared);
    out << "</glyph>\n";
    out.close();

    dir.glyphs.push_back({g.name, fileName});
    // The first glyph with a layer in a folder supplies the settings for the whole folder; later
    // glyphs do not change them.
    if (!dir.info && layer) {
        dir.info = std::make_unique<LayerInfo>();
        dir.info->name = layer->name;
        dir.info->transformation = layer->matrix;
        dir.info->opacity = layer->opacity;
        dir.info->visible = layer->visible;
        dir.info->locked = layer->locked;
        dir.info->service = layer->service;
        dir.info->wireframe = layer->wireframe;
    }
    // Entered only after the glif has been written, so a failed glyph does not add its layer to
    // the list.
    dirs.layers[layerKey] = folder;
    return true;
}

bool UfoFontWriter::writeGlyphs()
{
    GlyphsDirContentData dirs;
    // The default folder is entered up front, so its contents.plist is written even for a font
    // without glyphs and no other layer can take its name.
    dirs.dirNames.insert("glyphs");
    dirs.layers["public.default"] = "glyphs";
    dirs.dirs["glyphs"];
    for (const ts::Glyph* g : package_->font->glyphs) {
        if (!g)
            continue;
        // With a layer chosen, glyphs that lack it are left out, but .notdef and the two names of
        // the space pass this test without it.
        if (!layerName_.empty()) {
            if (!g->findLayer(layerName_) && g->name != ".notdef" && g->name != "space" && g->name != "uni0020")
                continue;
        }
        GlyphDataToWrite main = setGlyphDataToWrite(g, true, layerName_);
        // A glyph that lives only in other layers has no file in the default one.
        if (main.layer || !g->tsData() || g->tsData()->layers.empty())
            writeGlyph(main, dirs);
        if (ufo2_ || !g->tsData())
            continue;
        for (const ts::Layer& l : g->tsData()->layers) {
            // The address tells whether this layer has just been written as the default one, which
            // works whatever its name is. Hidden layers are not exported.
            if (&l == main.layer || !l.visible)
                continue;
            // The mask layer is the background other editors show: it travels as one.
            const bool background = iequal(l.name, "public.background") || l.name == "mask";
            // With a chosen layer only the background goes along with it. Otherwise all visible
            // layers do, apart from service layers that are not the background.
            if (!layerName_.empty() ? !background : (l.service && !background))
                continue;
            GlyphDataToWrite d = setGlyphDataToWrite(g, false, l.name);
            // Changed after the data has been gathered, since the lookup above needs the real
            // name. It decides the folder and the name in the layer list.
            if (l.name == "mask")
                d.layerName = "public.background";
            writeGlyph(d, dirs);
        }
    }
    // The lists can be written only now that every glyph has its file name. Glyphs were added in
    // font order and are sorted by name here.
    for (auto& entry : dirs.dirs) {
        std::ofstream out;
        if (!output_->getStream(entry.first + "/contents.plist", &out))
            return false;
        entry.second.glyphs.sort(compare_glyphNames);
        writeStartFileTags(out, true, true);
        for (const GlyphContentData& c : entry.second.glyphs)
            writeGlyphToContentsList(c.glyphName, c.fileName, out);
        writeEndFileTags(out, true, true);
        // Format 2 has no layer settings. A folder in which no glyph had a layer has none to write
        // either.
        if (!ufo2_ && entry.second.info) {
            std::ofstream info;
            if (!output_->getStream(entry.first + "/layerinfo.plist", &info))
                return false;
            writeStartFileTags(info, true, true);
            writeLayerLib(*entry.second.info, info);
            writeEndFileTags(info, true, true);
        }
    }
    if (!ufo2_)
        return writeFontLayerContents(dirs);
    return true;
}

// Copies the data folder of the UFO the font was read from, so that content this program does not
// handle survives. The source may be the folder itself or a plist in it:
// "/x/Font.ufo/fontinfo.plist" leads to "/x/Font.ufo". Returns false when there is nothing to
// copy.
bool UfoFontWriter::writeDataFolder()
{
    const std::string source = package_->font->source.path;
    std::string from;
    if (ts::folderExists(source) && source.size() > 4 && ts::str_equals(source.substr(source.size() - 4), ".ufo", false))
        from = source;
    else if (ts::fileExists(source) && source.size() > 6 &&
             ts::str_equals(source.substr(source.size() - 6), ".plist", false))
        from = source.substr(0, source.find_last_of('/'));
    if (from.empty() || !ts::folderExists(from + "/data"))
        return false;
    return ts::copyPath(from + "/data", output_->getPath("data"));
}

// Adds the colour to glyphLib, or to a new dictionary when that is null, and returns the one used;
// the caller has to take over a new one. Format 2 gets an array of four reals under the RoboFont
// key, format 3 a comma-separated string under the public one.
PListObj* UfoFontWriter::_write_mark_color(int formatVersion, const ts::Color& c, PListObj* glyphLib,
                                           const std::string& name)
{
    if (!glyphLib)
        glyphLib = new PListObj(Dict, name, name);
    if (formatVersion == 2) {
        auto* a = new PListObj(Array, "", "");
        for (double v : {c.r, c.g, c.b, c.a})
            a->addValue(Real, ts::__vv(v, 3), "");
        glyphLib->addArray(a, "com.typemytype.robofont.mark");
    } else {
        glyphLib->addValue(String,
                           ts::__vv(c.r, 3) + "," + ts::__vv(c.g, 3) + "," + ts::__vv(c.b, 3) + "," + ts::__vv(c.a, 3),
                           "public.markColor");
    }
    return glyphLib;
}

// Builds the guides as a RoboFont lib array, because format 2 has no other place for them. Returns
// null when there are none; otherwise the caller attaches the array to a tree.
PListObj* UfoFontWriter::prepareGuidelines(const ts::Layer* layer, bool isGlobal) const
{
    if (!layer || layer->guides.empty())
        return nullptr;
    auto* array = new PListObj(Array, "com.typemytype.robofont.guides", "com.typemytype.robofont.guides");
    for (const ts::Guide& g : layer->guides) {
        auto* d = new PListObj(Dict, "", "");
        double angle = std::atan2(g.p1.y - g.p0.y, g.p1.x - g.p0.x) * 180 / M_PI;
        if (angle < 0)
            angle += 360;
        // An angle of 0 is left out, so a guide drawn from left to right has no angle entry.
        if (std::fabs(angle) > 1e-9)
            d->addValue(Real, ts::__vv(angle, 2), "angle");
        d->addValue(isGlobal ? True : False, "", "isGlobal");
        d->addValue(Integer, "5", "magnetic");
        d->addValue(Real, ts::__vv(g.p0.x, 2), "x");
        d->addValue(Real, ts::__vv(g.p0.y, 2), "y");
        if (!g.name.empty())
            d->addValue(String, _filter_name(g.name), "name");
        d->key.clear();
        array->append_node(d);
    }
    return array;
}

// Fills the lib tree with what go later writes to lib.plist and the glif files: hints, marks and,
// for format 2, guides. It also changes the package, because outdated mark entries are removed
// from the layers' own libs.
void UfoFontWriter::prepareHintsData(ts::Package* package, const ts::Options::UfoFontExport& options, PListObj* lib)
{
    options_ = &options;
    if (!package || !package->font || !package->style || !lib)
        return;
    ts::Font& font = *package->font;
    ts::Style& style = *package->style;
    const int version = options.formatVersion;
    ts::ttInterpreter itp;
    // Loads the names into itp first, as both the font hints here and the glyph commands below are
    // turned into text with it.
    loadHintingNames(itp, font, style);
    const std::string hints = fontHintsPListText(font, itp);
    if (!hints.empty())
        lib->addValue(RawDict, hints, "com.orvanta.v2.tth");
    if (version == 2)
        if (PListObj* guides = prepareGuidelines(&font.master, true))
            lib->append_node(guides);
    auto slant = style.metrics.dict.find("italicSlantOffset");
    if (slant != style.metrics.dict.end() && slant->second != 0)
        lib->addValue(Real, ts::__vv(slant->second, 2), "com.typemytype.robofont.italicSlantOffset");
    auto* glyphs = new PListObj(Dict, "glyphs_orvanta_lib", "glyphs_orvanta_lib");
    // Entries of the style's lib are stored as raw text, which writeFontLib puts out line by line
    // after the key.
    for (const auto& e : style.lib)
        lib->addValue(RawText, e.second, e.first);
    for (ts::Glyph* g : font.glyphs) {
        ts::TessaronData* data = g ? g->tsData() : nullptr;
        if (!data)
            continue;
        for (ts::Layer& l : data->layers) {
            const std::string key = g->name + "_" + l.name;
            PListObj* dict = nullptr;
            // A mark on the layer takes precedence, and the glyph's mark fills in where the layer
            // has none. If both are 0, stored colours are removed so that a cleared mark does not
            // come back.
            const int mark = l.mark != 0 ? l.mark : g->mark;
            if (mark == 0) {
                l.lib.erase("public.markColor");
                l.lib.erase("com.typemytype.robofont.mark");
            } else {
                // A mark is coarser than a colour, so the stored colour is kept if it still reads
                // as the present mark and its key suits the format. If the user has changed the
                // mark, or the format differs, it is dropped and a new one is made from the mark.
                bool stays = false;
                auto pub = l.lib.find("public.markColor");
                auto robo = l.lib.find("com.typemytype.robofont.mark");
                if (pub != l.lib.end()) {
                    int read = 0;
                    std::istringstream in(pub->second);
                    stays = version != 2 && GlyphMarkPublicColorXMLParser().go(&in, &read) && read == mark;
                    if (!stays)
                        l.lib.erase(pub);
                } else if (robo != l.lib.end()) {
                    int read = 0;
                    std::istringstream in(robo->second);
                    stays = version <= 2 && GlyphMarkColorXMLParser().go(&in, &read) && read == mark;
                    if (!stays)
                        l.lib.erase(robo);
                }
                if (!stays)
                    dict = _write_mark_color(version, markColour(mark), nullptr, key);
            }
            if (version == 2)
                if (PListObj* guides = prepareGuidelines(&l, false)) {
                    if (!dict)
                        dict = new PListObj(Dict, key, key);
                    dict->append_node(guides);
                }
            // The dictionary is made when the first value arrives, so a layer without marks,
            // guides or hints gets no entry.
            auto entry = [&](PListObj* value) {
                if (!value)
                    return;
                if (!dict)
                    dict = new PListObj(Dict, key, key);
                dict->append_node(value);
            };
            if (!l.tthData.empty())
                entry(ttCommandsPList(l, itp));
            if (!l.hints.empty())
                entry(hintsPList(l, version < 3 ? "com.adobe.type.autohint.v2" : "public.postscript.hints"));
            if (dict) {
                dict->key = dict->value = key;
                glyphs->append_node(dict);
            }
        }
    }
    // Attached even when empty; writeFontLib skips it by its key, and go looks it up to find the
    // glyph entries.
    lib->append_node(glyphs);
}

// The font writer gets this object as its output, so the paths and streams it asks for are
// resolved against folder_.
Writer::Writer() : writer_(std::make_unique<UfoFontWriter>(this)) {}

Writer::~Writer() = default;

// Cuts the name at the first "#" or "@", so "Bold@2" selects "Bold". Without either character the
// whole name is used, and an empty name selects no particular layer.
bool Writer::setLayer(const std::string& name)
{
    writer_->setLayer(name.substr(0, name.find_first_of("#@")));
    return true;
}

std::string Writer::getPath(const std::string& reference) const { return folder_ + reference; }

// Takes the path of a file and creates the folder it lies in, unless that exists. A path without a
// slash needs no folder and succeeds.
bool Writer::makeDir(const std::string& path) const
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return true;
    const std::string dir = path.substr(0, slash);
    if (dir.empty() || ts::folderExists(dir))
        return true;
    return ts::makedir(dir);
}

namespace {

// The numeric locale is "C" while the object lives, as the formats need.
class CNumeric {
public:
    // The name is copied at once because a later setlocale call may overwrite the returned text.
    // With a decimal comma, 0.5 would be written as "0,5", which readers of the format reject. The
    // setting holds for the whole process, including other threads.
    CNumeric()
    {
        const char* c = std::setlocale(LC_NUMERIC, nullptr);
        previous_ = c ? c : "C";
        if (previous_ != "C")
            std::setlocale(LC_NUMERIC, "C");
    }
    ~CNumeric()
    {
        if (previous_ != "C")
            std::setlocale(LC_NUMERIC, previous_.c_str());
    }

private:
    std::string previous_;
};

} // namespace

bool Writer::go(const ts::Package& package, const std::string& folder, const ts::Options::UfoFontExport& options,
                const PListObj* libRoot, otl::ExtraOTLayoutData* extra)
{
    // Covers the whole export and is undone on every way out, including early failures.
    CNumeric c;
    folder_ = folder;
    // getPath simply joins folder_ and the name, so without the slash "Font.ufo" and "lib.plist"
    // would become "Font.ufolib.plist".
    if (!folder_.empty() && folder_.back() != '/')
        folder_ += '/';
    setBasePath(folder_, true);
    if (!ts::folderExists(folder_.substr(0, folder_.size() - 1)))
        ts::makedir(folder_.substr(0, folder_.size() - 1));
    return writer_->go(package, options, libRoot, extra);
}

void Writer::prepareHintsData(ts::Package* package, const ts::Options::UfoFontExport& options, PListObj* lib)
{
    // This is called apart from go and already turns numbers into text, so it needs its own locale
    // guard.
    CNumeric c;
    writer_->prepareHintsData(package, options, lib);
}

// Records the order of the font's glyphs, which the contents.plist files lose by being sorted by
// name.
void Writer::writeLibGlyphOrder(ts::Package* package, PListObj* libRoot)
{
    if (!package || !package->font || !libRoot)
        return;
    auto* a = new PListObj(Array, "", "");
    for (const ts::Glyph* g : package->font->glyphs)
        a->addValue(String, g->name, "");
    libRoot->addArray(a, "public.glyphOrder");
}

// Lists the glyphs whose "no_export" flag is present and set; a flag stored as false does not
// count.
void Writer::writeLibNoExport(ts::Package* package, PListObj* libRoot)
{
    if (!package || !package->font || !libRoot)
        return;
    auto* a = new PListObj(Array, "", "");
    for (const ts::Glyph* g : package->font->glyphs) {
        auto it = g->flags.find("no_export");
        if (it != g->flags.end() && it->second)
            a->addValue(String, g->name, "");
    }
    // An empty list is not attached to the tree, so it has to be deleted here.
    if (!a->firstChild) {
        delete a;
        return;
    }
    libRoot->addArray(a, "public.skipExportGlyphs");
}

// Starts from an empty set of used names, so the result depends on the name alone and takes no
// account of clashes with other glyphs.
std::string Writer::makeGlyphFileNameUFO2(const std::string& name)
{
    std::set<std::string> none;
    return userNameToFileName(name, none);
}

} // namespace ufo
