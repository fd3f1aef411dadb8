// The Glyphs source writer: the text primitives, the document order and the font-level sections.
#include "tessaron/glyphs/GlyphsWriter.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/support/Strings.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/PListParser.h"

#include <QUuid>
#include <QVariantList>
#include <QVariantMap>

#include <fstream>
#include <ostream>
#include <sstream>

namespace glyphs {

namespace {

// Writes a font as one text property list, either a single document or the font-level file of a
// package. go clears the state of the previous run, opens the root dictionary and calls the
// section writers in a fixed order; the sections share one stream and two stacks that decide where
// commas and semicolons go. Preparation steps run between sections because later ones read what
// they fill: the axis order, the layer ids, the metric and stem tables and the glyph order list.
// Failures are recorded rather than thrown, so writing can go on after one, and go reports the
// outcome at the end.
bool bareByte(unsigned char c)
{
    return c == '.' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Compares without regard to case. The length test comes first, so a text shorter than the prefix
// is rejected before the substring is compared.
bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && ts::iequals(text.substr(0, prefix.size()), prefix);
}

// Turns a parsed property list tree into nested variants by recursion, copying the text so the
// result does not depend on the parsed document. QVariantMap sorts by key, so a dictionary comes
// out in key order rather than source order, and a repeated key keeps its last value.
QVariant nodeVariant(const ufo::PListObj* node)
{
    switch (node->type) {
    case ufo::Dict: {
        QVariantMap map;
        for (const ufo::PListObj* c = node->firstChild; c; c = c->nextSibling)
            map.insert(QString::fromStdString(c->key), nodeVariant(c));
        return map;
    }
    case ufo::Array: {
        QVariantList list;
        for (const ufo::PListObj* c = node->firstChild; c; c = c->nextSibling)
            list.append(nodeVariant(c));
        return list;
    }
    case ufo::True:
        return true;
    case ufo::False:
        return false;
    // Everything else, numbers included, travels as text; writeQVariant later decides from the
    // text itself whether it needs quotes.
    default:
        return QString::fromStdString(node->value);
    }
}

} // namespace

// Puts an underscore before a name that starts with a digit, so "1stroke" becomes "_1stroke"; an
// empty name comes back unchanged. The glyph order and the class members both pass through here,
// which keeps references equal to the names in the order list.
std::string prepare_glyph_name(const std::string& name)
{
    if (!name.empty() && name[0] >= '0' && name[0] <= '9')
        return "_" + name;
    return name;
}

// An empty folderPath selects the single-document form and a non-empty one the package form. The
// stream is held by pointer and has to outlive the call to go.
GlyphsWriter::GlyphsWriter(std::ostream* out, std::string folderPath)
    : stream(out), packagePath(std::move(folderPath))
{
}

// Keeps the first reason and ignores later ones, so the message names the original failure and not
// its consequences.
void GlyphsWriter::fail(const std::string& reason)
{
    if (error_.empty())
        error_ = reason;
}

bool GlyphsWriter::stream_ok() const { return stream && stream->good(); }

// Text primitives.

std::string GlyphsWriter::translate(const std::string& text)
{
    std::string out;
    // An escape here is two bytes at the most, so twice the input size is enough and the string
    // does not grow again.
    out.reserve(text.size() * 2);
    for (const char ch : text) {
        switch (ch) {
        case 7: out += "\\a"; break;
        case 9: out += "\\t"; break;
        case 10: out += "\\n"; break;
        case 11: out += "\\v"; break;
        case 13: out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default: out += ch;
        }
    }
    return out;
}

// Escapes feature code for a quoted string; the caller supplies the quotes. The newer form leaves
// control bytes such as newlines raw, while the legacy form turns them into octal escapes.
std::string GlyphsWriter::encodeString(const std::string& code, bool versionThree)
{
    std::string out;
    out.reserve(code.size() + 16);
    for (size_t i = 0; i < code.size(); ++i) {
        const char ch = code[i];
        // Seen as signed, bytes from 0x80 up are negative and fail the range test below, so UTF-8
        // sequences pass through untouched.
        const signed char s = static_cast<signed char>(ch);
        const bool digitNext = i + 1 < code.size() && code[i + 1] >= '0' && code[i + 1] <= '9';
        if (ch == '"') {
            out += "\\\"";
        } else if (ch == '\\') {
            // Read back, a lone backslash would begin an escape.
            out += "\\\\";
        } else if (s <= 31 && s >= 0 && !versionThree && !digitNext) {
            // An octal escape takes in every digit that follows it when read back, so a control
            // byte before a digit stays a raw byte inside the quotes, which reads back the same.
            char buf[16];
            // The value is printed in octal after a leading zero: a newline, 10, becomes \012 and
            // a tab, 9, becomes \011.
            std::snprintf(buf, sizeof buf, "\\0%o", static_cast<unsigned>(s));
            out += buf;
        } else {
            out += ch;
        }
    }
    return out;
}

// Writes nothing at all for empty text, not even a pair of quotes. With quoteIfNeeded, a single
// byte outside bareByte is enough to quote the whole text, so "Semi Bold" and "-5" are quoted and
// "Bold" is not. Without it the text goes out bare, though still escaped, so the caller must know
// that it needs no quotes.
void GlyphsWriter::writeString(const std::string& text, bool quoteIfNeeded)
{
    if (text.empty())
        return;
    bool quote = false;
    if (quoteIfNeeded)
        for (const char ch : text)
            if (!bareByte(static_cast<unsigned char>(ch))) {
                quote = true;
                break;
            }
    if (quote)
        *stream << '"' << translate(text) << '"';
    else
        *stream << translate(text);
}

// Writes one "name = value;" entry of a dictionary. An empty value drops the entire entry, and
// callers rely on this to leave out unset names without testing them first.
void GlyphsWriter::writeArg(const std::string& name, const std::string& value, bool quoteName, bool quoteValue,
                            bool newlineFirst)
{
    if (value.empty())
        return;
    if (newlineFirst)
        *stream << '\n';
    if (!name.empty()) {
        writeString(name, quoteName);
        *stream << " = ";
    }
    writeString(value, quoteValue);
    *stream << ';';
}

// Runs before each list item. The top of containers is true for a dictionary and false for a list;
// in a dictionary only the line break is written, since entries there end in semicolons. In a list
// the comma goes before the second and later items, so no comma follows the last one.
void GlyphsWriter::checkComma(bool newline)
{
    if (containers.empty() || containers.back() || listCounters.empty()) {
        if (newline)
            *stream << '\n';
        return;
    }
    if (listCounters.back() > 0)
        *stream << ',';
    if (newline)
        *stream << '\n';
    ++listCounters.back();
}

// Opens a list, which may itself be an item of an outer list, hence the checkComma call before
// anything is pushed. Both stacks grow here and listOut shrinks both, so each listIn needs its
// listOut. The newline flag matters just for a list without a name.
void GlyphsWriter::listIn(const std::string& name, bool newline)
{
    checkComma(true);
    if (!name.empty()) {
        writeString(name, true);
        *stream << " = (";
    } else {
        *stream << '(';
        if (newline)
            *stream << '\n';
    }
    listCounters.push_back(0);
    containers.push_back(false);
}

void GlyphsWriter::listOut(bool newline)
{
    if (newline)
        *stream << '\n';
    *stream << ')';
    if (!listCounters.empty())
        listCounters.pop_back();
    if (!containers.empty())
        containers.pop_back();
    // The list has been popped by now, so the top is its parent: a list that is a dictionary value
    // ends with a semicolon, and one inside another list leaves the separator to the next
    // checkComma.
    if (!containers.empty() && containers.back())
        *stream << ';';
}

// Opens a dictionary and pushes onto containers alone; listCounters has entries for lists only.
// While this dictionary is on top its entries get no commas, and the count of the list around it
// resumes once dictOut pops it.
void GlyphsWriter::dictInName(const std::string& name)
{
    checkComma(true);
    if (!name.empty()) {
        writeString(name, true);
        *stream << " = {";
    } else {
        *stream << '{';
    }
    containers.push_back(true);
}

void GlyphsWriter::dictOut(bool keepOpen, bool newline)
{
    if (newline)
        *stream << '\n';
    *stream << '}';
    // Used for the root dictionary, whose closing brace must not be followed by a semicolon. The
    // entry stays on the stack until the next go clears it.
    if (keepOpen)
        return;
    if (containers.empty())
        return;
    containers.pop_back();
    // With no list open, the dictionary can only be a value in another dictionary and takes a
    // semicolon. With a list open the parent decides: an item such as one axis in "axes" gets
    // none, while a dictionary nested in a parameter's dictionary does.
    if (listCounters.empty() || (!containers.empty() && containers.back()))
        *stream << ';';
}

// The driver.

bool GlyphsWriter::go(ts::Package* pkg, const ts::Options* opts)
{
    error_.clear();
    if (!pkg || !opts || !pkg->font || !pkg->style || !stream) {
        fail("nothing to write");
        return false;
    }
    package = pkg;
    options = opts;
    ts::Style& style = *package->style;
    ts::Font& font = *package->font;
    // A package is written in the newer form whatever the option says; the legacy form needs both
    // an empty package path and the legacy option. The two flags are exact opposites.
    legacyKeys = packagePath.empty() && options->exportOptions.legacyFormat;
    versionThree = !legacyKeys;
    listCounters.clear();
    containers.clear();
    glyphOrder.clear();

    *stream << '{';
    containers.push_back(true);
    if (versionThree)
        writeArg(".formatVersion", "3", false, false);
    if (!style.stringList.empty()) {
        listIn("DisplayStrings", true);
        for (const std::string& s : style.stringList) {
            checkComma(true);
            writeString(s, true);
        }
        listOut(true);
    }
    if (versionThree && !style.axes.axes.empty()) {
        listIn("axes", true);
        for (const ts::Axis& a : style.axes.axes) {
            dictInName(std::string());
            if (a.hidden)
                writeArg("hidden", "1", false, false);
            writeArg("name", a.name, false, true);
            writeArg("tag", a.type, false, true);
            dictOut(false, true);
        }
        listOut(true);
    }
    writeClasses();
    if (legacyKeys) {
        writeArg("copyright", style.names.getName(0), false, true);
        writeArg("designer", style.names.getName(9), false, true);
        writeArg("designerURL", style.names.getName(12), false, true);
    }
    // In the legacy form the axis order has to be ready before the custom parameters, which write
    // the "Axes" entry from it.
    writeArg("familyName", style.names.tfn, false, true);
    if (legacyKeys)
        prepareAxisOrder();
    writeCustomParameters();
    writeFeatures();

    // Preparation before the masters.
    std::set<std::string> idNames;
    // Names are gathered in a set, so a layer that shares its name with a master gets the same id
    // as that master.
    masterNames.clear();
    for (const ts::Master& m : style.axes.masters) {
        masterNames.insert(m.name);
        idNames.insert(m.name);
    }
    // Must run before the layer names are collected, because it can shorten them; ids gathered
    // earlier would be filed under names the layers no longer have.
    markParts();
    for (const ts::Glyph* g : font.glyphs)
        if (g && g->tsData())
            for (const ts::Layer& l : g->tsData()->layers)
                idNames.insert(l.name);
    for (const std::string& n : idNames) {
        // QUuid writes its text in braces, which are stripped here, leaving the upper-case id. The
        // ids are new on each run, so two exports of the same font differ in them.
        QString id = QUuid::createUuid().toString().toUpper();
        id.remove('{');
        id.remove('}');
        layerIds[n] = id.toStdString();
    }
    // One key per axis, in the font's own axis order. Weight and width get an empty placeholder so
    // the indexes still line up, and the others are numbered from the second on: axes wt, wd, op,
    // sl give "", "", "customValue", "customValue1".
    if (legacyKeys) {
        customValueKeys.clear();
        int count = 0;
        for (const ts::Axis& a : style.axes.axes) {
            if (ts::iequals(a.shortName, "wt") || ts::iequals(a.shortName, "wd")) {
                customValueKeys.push_back(std::string());
                continue;
            }
            customValueKeys.push_back(count == 0 ? std::string("customValue") : "customValue" + std::to_string(count));
            ++count;
        }
    }
    metricTable.clear();
    stemTable.clear();
    if (versionThree)
        prepareMetricTables();

    writeFontMasters();
    writeGlyphSection();
    // The marks set by markParts are temporary and are taken out of the glyph info once the glyphs
    // are written.
    for (ts::Glyph* g : font.glyphs)
        if (g)
            g->info.erase("._.parts");
    // The default of 1 means rounding stays on; the grid entry is written just when the style
    // holds the value and it is 0.
    int round = 1;
    if (style.findValue("__round_coordinates", round) && round == 0)
        writeArg("gridLength", "0", false, false);
    if (!style.axes.instances.empty()) {
        listIn("instances", true);
        for (const ts::Instance& in : style.axes.instances)
            writeInstance(in);
        listOut(true);
    }
    writeKerning();
    if (legacyKeys) {
        writeArg("manufacturer", style.names.getName(8), false, true);
        writeArg("manufacturerURL", style.names.getName(11), false, true);
    }
    if (versionThree) {
        writeMetricsList();
        writeProperties();
        writeStemsList();
    }
    // The cast drops any fraction, so the text is "1000" and not "1000.000000".
    writeArg("unitsPerEm", std::to_string(static_cast<long long>(style.metrics.upm)), false, false);
    writeDimensions();
    writeArg("versionMajor", std::to_string(style.names.versionMajor), false, false);
    writeArg("versionMinor", std::to_string(style.names.versionMinor), false, false);
    dictOut(true, true);
    *stream << '\n';
    // Flushing first pushes buffered bytes out, so a write that fails late still shows in the
    // state tested next.
    stream->flush();
    if (!stream->good())
        fail(packagePath.empty() ? "the document could not be written in full"
                                 : "fontinfo.plist could not be written in full");
    return error_.empty();
}

// Puts weight first, width second and the other axes after them in their own order. axisPosition
// is the inverse table: for width, optical, weight the order is 2, 0, 1 and the positions are 1,
// 2, 0.
void GlyphsWriter::prepareAxisOrder()
{
    const ts::Axes& ax = package->style->axes;
    const size_t n = ax.axes.size();
    axisOrder.clear();
    axisPosition.assign(n, 0);
    const int weight = ax.findAxisName("weight");
    const int width = ax.findAxisName("width");
    if (weight >= 0)
        axisOrder.push_back(weight);
    if (width >= 0)
        axisOrder.push_back(width);
    for (size_t i = 0; i < n; ++i)
        if (!ts::iequals(ax.axes[i].name, "weight") && !ts::iequals(ax.axes[i].name, "width") &&
            static_cast<int>(i) != weight && static_cast<int>(i) != width)
            axisOrder.push_back(static_cast<int>(i));
    axisOrder.resize(n);
    for (size_t k = 0; k < n; ++k)
        axisPosition[static_cast<size_t>(axisOrder[k])] = static_cast<int>(k);
    // The explicit axis list is skipped when the order is already implied: no axes, weight alone,
    // or weight followed by width. A single width axis or any third axis makes it necessary.
    writeAxesParameter = (n >= 1 && !ts::iequals(ax.axes[static_cast<size_t>(axisOrder[0])].name, "weight")) ||
                         (n >= 2 && !ts::iequals(ax.axes[static_cast<size_t>(axisOrder[1])].name, "width")) ||
                         n >= 3;
}

// Works in two passes, because a base glyph may stand before or after the glyph that uses it. The
// first marks each glyph that a component places at a location of its own; the second gives the
// layers of marked glyphs a location.
void GlyphsWriter::markParts()
{
    ts::Font& font = *package->font;
    for (ts::Glyph* g : font.glyphs) {
        if (!g || !g->tsData())
            continue;
        for (const ts::Layer& l : g->tsData()->layers)
            for (const ts::Component& c : l.components)
                if (!c.location.empty())
                    if (ts::Glyph* base = font.findName(c.name, false, false))
                        base->info["._.parts"] = " ";
    }
    for (ts::Glyph* g : font.glyphs) {
        if (!g || !g->info.count("._.parts") || !g->tsData())
            continue;
        for (ts::Layer& l : g->tsData()->layers) {
            if (!l.location.empty())
                continue;
            // The location is read out of the layer name, and on success the name is cut at its
            // first colon. This edits the font's own layers; those that already have a location
            // are left alone.
            if (ts::Layer::parseLocation(l.name, l.location, ':')) {
                const size_t colon = l.name.find(':');
                if (colon != std::string::npos)
                    l.name.erase(colon);
            }
        }
    }
}

void GlyphsWriter::writeGlyphSection()
{
    ts::Font& font = *package->font;
    if (font.glyphs.empty())
        return;
    if (packagePath.empty()) {
        listIn("glyphs", true);
        for (ts::Glyph* g : font.glyphs)
            writeGlyph(g);
        listOut(true);
        return;
    }
    // In a package no "glyphs" list is opened in the main document; the glyph folder must exist
    // before the first glyph is written, and if it cannot be created both the glyphs and the order
    // file are skipped.
    const std::string folder = packagePath + "/glyphs";
    if (!ts::folderExists(folder) && !ts::makedir(folder)) {
        fail("File error: couldn't create directory " + folder);
        return;
    }
    for (ts::Glyph* g : font.glyphs)
        writeGlyph(g);
    writeOrderPlist();
}

void GlyphsWriter::writeOrderPlist()
{
    // The list is filled by writeCustomParameters, so that has to run earlier in the same go. Each
    // name, the last one included, is followed by a comma.
    if (glyphOrder.empty())
        return;
    const std::string path = packagePath + "/order.plist";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        fail("order.plist could not be created in " + packagePath);
        return;
    }
    out << "(\n";
    for (const std::string& n : glyphOrder)
        out << n << ",\n";
    out << ")\n";
    out.flush();
    if (!out.good())
        fail("order.plist could not be written in full");
}

// Font custom parameters.

void GlyphsWriter::add_parameter(std::map<std::string, std::string>& params, const ts::Style::Names& names, int id,
                                 const std::string& key, const std::string& name)
{
    // An id of zero or more looks the name up by number, while a negative id looks it up by key.
    // Empty text adds no parameter.
    const std::string text = id >= 0 ? names.getName(static_cast<unsigned>(id)) : names.getName(key);
    if (!text.empty())
        params[name] = text;
}

void GlyphsWriter::setProperty(std::map<std::string, std::string>& props, const std::string& key,
                               const std::string& value)
{
    if (!value.empty())
        props[key] = value;
}

// The stored text is a bare fragment, so it is wrapped in a plist element before parsing. Text
// that does not parse is returned as a plain string, and a wrapper without any element gives an
// empty string.
QVariant GlyphsWriter::lib_value(const std::string& text)
{
    ufo::PListDocument doc;
    ufo::PListParser parser;
    if (!parser.go("<plist>" + text + "</plist>", &doc))
        return QString::fromStdString(text);
    const rapidxml::xml_node<char>* plist = doc.first_node("plist");
    const rapidxml::xml_node<char>* first = plist ? plist->first_node() : nullptr;
    while (first && first->type() != rapidxml::node_element)
        first = first->next_sibling();
    if (!first)
        return QString();
    ufo::PListObj holder(ufo::Dict, first);
    return holder.firstChild ? nodeVariant(holder.firstChild) : QVariant(QString());
}

// Writes a variant of any depth by recursion; list items are passed an empty key, which is what
// marks them as items rather than entries.
void GlyphsWriter::writeQVariant(const QString& key, const QVariant& value)
{
    const std::string k = key.toStdString();
    if (value.type() == QVariant::Map) {
        dictInName(k);
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            writeQVariant(it.key(), it.value());
        dictOut(false, true);
        return;
    }
    if (value.type() == QVariant::List || value.type() == QVariant::StringList) {
        listIn(k, true);
        for (const QVariant& item : value.toList())
            writeQVariant(QString(), item);
        listOut(true);
        return;
    }
    std::string text = value.toString().toStdString();
    // True here means quote if needed. Booleans are lowered to "true" or "false", and numbers are
    // written bare even when they hold a byte, such as a minus sign, that writeString would
    // otherwise quote.
    bool quote = true;
    if (ts::iequals(text, "true") || ts::iequals(text, "false")) {
        text = ts::stolower(text);
        quote = false;
    } else if (ts::_is_number(text)) {
        quote = false;
    }
    if (k.empty()) {
        // A list item has no name and no semicolon, so it bypasses writeArg and asks checkComma
        // for its separator.
        checkComma(true);
        writeString(text, true);
    } else {
        writeArg(k, text, true, quote);
    }
}

void GlyphsWriter::writeCustomParameters()
{
    ts::Style& style = *package->style;
    ts::Font& font = *package->font;
    // Holds the names already written, so that an entry of the style's lib with the same name does
    // not repeat a parameter.
    std::set<std::string> written;
    listIn("customParameters", true);

    dictInName(std::string());
    writeArg("name", "glyphOrder", false, false);
    listIn("value", true);
    for (const ts::Glyph* g : font.glyphs) {
        if (!g)
            continue;
        const std::string n = prepare_glyph_name(g->name);
        // Remembered for order.plist, which therefore lists the same names in the same order as
        // this parameter.
        glyphOrder.push_back(n);
        checkComma(true);
        writeString(n, true);
    }
    listOut(true);
    dictOut(false, true);
    written.insert("glyphOrder");

    std::map<std::string, std::string> params;
    // The newer form carries the licence texts in writeProperties instead, so they become
    // parameters in the legacy form alone.
    if (legacyKeys) {
        add_parameter(params, style.names, 13, std::string(), "license");
        add_parameter(params, style.names, 14, std::string(), "licenseURL");
    }
    add_parameter(params, style.names, -1, "note", "note");
    add_parameter(params, style.names, 7, std::string(), "trademark");
    for (const auto& p : params) {
        dictInName(std::string());
        writeArg("name", p.first, false, true);
        writeArg("value", p.second, false, true);
        dictOut(false, true);
        written.insert(p.first);
    }
    const auto typo = style.flags.named.find("OS2UseTypoMetrics");
    if (typo != style.flags.named.end() && typo->second) {
        dictInName(std::string());
        writeArg("name", "Use Typo Metrics", false, true);
        writeArg("value", "1", false, false);
        dictOut(false, true);
        written.insert("Use Typo Metrics");
    }
    if (legacyKeys && writeAxesParameter) {
        written.insert("Axes");
        dictInName(std::string());
        writeArg("name", "Axes", false, false);
        listIn("value", true);
        for (int i : axisOrder) {
            const ts::Axis& a = style.axes.axes[static_cast<size_t>(i)];
            dictInName(std::string());
            if (a.hidden)
                writeArg("Hidden", "1", false, false);
            writeArg("Name", a.name, false, true);
            writeArg("Tag", a.type, false, true);
            dictOut(false, true);
        }
        listOut(true);
        dictOut(false, true);
    }
    // The longer prefix is tested first, since the shorter one also matches it and would leave
    // "font." in the name. 27 and 22 are the lengths of the two prefixes; a key that reduces to
    // "glyphOrder" is then skipped as already written.
    for (const auto& e : style.lib) {
        std::string name = e.first;
        if (startsWithNoCase(name, "com.schriftgestaltung.font."))
            name = name.substr(27);
        else if (startsWithNoCase(name, "com.schriftgestaltung."))
            name = name.substr(22);
        if (written.count(name))
            continue;
        dictInName(std::string());
        writeArg("name", name, false, true);
        writeQVariant("value", lib_value(e.second));
        dictOut(false, true);
    }
    listOut(true);
}

// Classes and features.

void GlyphsWriter::writeClasses()
{
    const otl::LayoutFea* fea = package->font->getLayoutFeaConst();
    if (!fea || fea->classes.empty())
        return;
    listIn("classes", true);
    for (const ts::FeaClass& g : fea->classes)
        writeClass(g);
    listOut(true);
}

void GlyphsWriter::writeClass(const ts::GlyphGroup& group)
{
    dictInName(std::string());
    std::string code;
    // Glyph ids become names joined by single spaces. A class without glyphs gives an empty
    // string, and its "code" entry is then left out.
    for (unsigned id : group.glyphs())
        code += (code.empty() ? "" : " ") + prepare_glyph_name(otl::_names.name(id));
    writeArg("code", code, false, true);
    writeArg("name", group.name(), false, true);
    dictOut(false, true);
}

void GlyphsWriter::writeFeatures()
{
    otl::LayoutFea* fea = package->font->getLayoutFea();
    if (!fea || !fea->hasFeaText())
        return;
    std::ostringstream prefix;
    fea->dumpFeaPrefix(prefix, false);
    if (!prefix.str().empty()) {
        listIn("featurePrefixes", true);
        writeFeature("Languagesystems", prefix.str());
        listOut(true);
    }
    std::list<std::string> tags;
    fea->features(tags, true);
    if (tags.empty())
        return;
    listIn("features", true);
    for (const std::string& tag : tags) {
        std::ostringstream out;
        fea->dumpFeature(tag, out, false);
        std::string text = out.str();
        // Keeps just the body between the first opening and the last closing brace, so braces of
        // nested blocks survive: "feature liga {", a rule line and "} liga;" leave the rule line.
        // Text that does not begin with "feature" is written whole.
        if (text.compare(0, 7, "feature") == 0) {
            const size_t open = text.find('{');
            const size_t close = text.rfind('}');
            if (open != std::string::npos && open > 0 && close != std::string::npos && close > open) {
                text = text.substr(open + 1, close - open - 1);
                size_t a = 0, b = text.size();
                // Trims control bytes such as line breaks and tabs from both ends; spaces are not
                // below 0x20, so the indent of a first line made of spaces stays.
                while (a < b && static_cast<unsigned char>(text[a]) < 0x20)
                    ++a;
                while (b > a && static_cast<unsigned char>(text[b - 1]) < 0x20)
                    --b;
                text = text.substr(a, b - a);
            }
        }
        writeFeature(tag, text);
    }
    listOut(true);
}

void GlyphsWriter::writeFeature(const std::string& tag, const std::string& code)
{
    dictInName(std::string());
    const std::string encoded = encodeString(code, versionThree);
    // Written straight to the stream because the code is already escaped; writeArg would run it
    // through translate and double the backslashes.
    if (!encoded.empty())
        *stream << "\ncode = \"" << encoded << "\";";
    writeArg(versionThree ? "tag" : "name", tag, false, true);
    dictOut(false, true);
}

// Font-level lists of the newer form.

void GlyphsWriter::writeMetricsList()
{
    if (metricTable.empty())
        return;
    static const char* const types[] = {"ascender", "cap height", "x-height", "baseline", "descender",
                                        "italic angle"};
    listIn("metrics", true);
    for (const auto& e : metricTable) {
        dictInName(std::string());
        bool typed = false;
        for (const char* t : types)
            typed = typed || e.first == t;
        // A metric whose name matches the fixed list exactly, such as "x-height", is written as a
        // type; other names are written as custom metrics under "name".
        writeArg(typed ? "type" : "name", e.first, false, true);
        dictOut(false, true);
    }
    listOut(true);
}

void GlyphsWriter::writeProperties()
{
    const ts::Style::Names& names = package->style->names;
    std::map<std::string, std::string> props;
    setProperty(props, "designers", names.getName(9));
    setProperty(props, "designerURL", names.getName(12));
    setProperty(props, "manufacturers", names.getName(8));
    setProperty(props, "manufacturerURL", names.getName(11));
    setProperty(props, "copyrights", names.getName(0));
    setProperty(props, "licenses", names.getName(13));
    setProperty(props, "licenseURL", names.getName(14));
    setProperty(props, "vendorID", names.getName("vendor_code"));
    if (props.empty())
        return;
    listIn("properties", true);
    for (const auto& p : props) {
        dictInName(std::string());
        writeArg("key", p.first, false, true);
        // The last letter of the key chooses the shape: "designers" gets a list of values by
        // language, with a single default entry, while "designerURL" gets a plain value. A new key
        // has to follow the same spelling rule to come out in the right form.
        if (p.first.back() == 's') {
            listIn("values", true);
            dictInName(std::string());
            writeArg("language", "dflt", false, false);
            writeArg("value", p.second, false, true);
            dictOut(false, true);
            listOut(true);
        } else {
            writeArg("value", p.second, false, true);
        }
        dictOut(false, true);
    }
    listOut(true);
}

void GlyphsWriter::writeStemsList()
{
    if (stemTable.empty())
        return;
    listIn("stems", true);
    for (const auto& e : stemTable) {
        dictInName(std::string());
        // The first member of the stored pair flags a horizontal stem; for others the entry is
        // simply left out.
        if (e.second.first)
            writeArg("horizontal", "1", false, false);
        writeArg("name", e.first, false, true);
        dictOut(false, true);
    }
    listOut(true);
}

} // namespace glyphs
