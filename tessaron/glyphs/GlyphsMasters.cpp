// Masters, axes, locations, instances, custom parameters and user data of a Glyphs source.
#include "tessaron/glyphs/GlyphsParser.h"

#include "tessaron/core/Target.h"
#include "tessaron/support/Strings.h"
#include "tessaron/ufo/PListObj.h"

#include <cstdlib>
#include <sstream>

namespace glyphs {

void GlyphsParser::CustomLocation::setValue(const std::string& name, double value, bool overwrite)
{
    const std::string key = ts::stolower(name);
    if (overwrite || !count(key))
        (*this)[key] = value;
}

double GlyphsParser::CustomLocation::value(const std::string& name, double fallback) const
{
    const auto it = find(ts::stolower(name));
    return it == end() ? fallback : it->second;
}

bool GlyphsParser::CustomLocation::hasValue(const std::string& name, double& out) const
{
    const auto it = find(ts::stolower(name));
    if (it == end())
        return false;
    out = it->second;
    return true;
}

std::string GlyphsParser::plistText(const ufo::PListObj* value, int indent)
{
    std::ostringstream out;
    if (value)
        value->write(out, indent, false, false);
    return out.str();
}

bool GlyphsParser::parseUserData(const ufo::PListObj* node, std::map<std::string, std::string>& data)
{
    if (!node || node->type != ufo::Dict)
        return false;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling)
        data[e->key] = plistText(e, 0);
    return true;
}

bool GlyphsParser::parseAxes(const ufo::PListObj* node)
{
    if (!node || node->type != ufo::Array)
        return true;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        if (e->type != ufo::Dict)
            continue;
        CustomAxis axis;
        for (const ufo::PListObj* c = e->firstChild; c; c = c->nextSibling) {
            if (ts::iequals(c->key, "Name"))
                axis.name = c->value;
            else if (ts::iequals(c->key, "Tag"))
                axis.tag = c->value;
            else if (ts::iequals(c->key, "Hidden"))
                axis.hidden = std::atoi(c->value.c_str()) != 0;
        }
        if (!axis.name.empty())
            axes.push_back(axis);
    }
    return true;
}

bool GlyphsParser::parseLocation(const ufo::PListObj* node, CustomLocation& location)
{
    if (!node || node->type != ufo::Array)
        return false;
    size_t i = 0;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling, ++i) {
        if (i >= axes.size())
            return false;
        location.setValue(axes[i].name, std::atof(e->value.c_str()), true);
    }
    return true;
}

bool GlyphsParser::parseInstances(const ufo::PListObj* node, std::vector<GlyphsInstance>& instances)
{
    if (!node || node->type != ufo::Array)
        return false;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        if (e->type != ufo::Dict)
            continue;
        GlyphsInstance in;
        if (formatVersion == 2) {
            in.location["wt"] = 100;
            in.location["wd"] = 100;
        }
        for (const ufo::PListObj* c = e->firstChild; c; c = c->nextSibling) {
            const std::string& key = c->key;
            const std::string& value = c->value;
            if (key == "name") {
                in.name = value;
            } else if (key == "axesValues") {
                parseLocation(c, in.location);
            } else if (key == "isBold") {
                in.bold = std::atoi(value.c_str()) != 0;
            } else if (key == "isItalic") {
                in.italic = std::atoi(value.c_str()) != 0;
            } else if (key == "userData") {
                parseUserData(c, in.parameters);
            } else if (key == "interpolationWeight") {
                in.location["wt"] = std::atof(value.c_str());
            } else if (key == "interpolationWidth") {
                in.location["wd"] = std::atof(value.c_str());
            } else if (key == "interpolationCustom") {
                in.location["cm"] = std::atof(value.c_str());
            } else if (key == "weightClass") {
                in.weightName = value;
            } else if (key == "widthClass") {
                in.widthName = value;
            } else if (key == "customParameters" && c->type == ufo::Array) {
                for (const ufo::PListObj* p = c->firstChild; p; p = p->nextSibling) {
                    if (p->type != ufo::Dict)
                        continue;
                    std::string name;
                    const ufo::PListObj* v = nullptr;
                    for (const ufo::PListObj* f = p->firstChild; f; f = f->nextSibling) {
                        if (f->key == "name")
                            name = f->value;
                        else if (f->key == "value")
                            v = f;
                    }
                    if (name.empty() || !v)
                        continue;
                    if (name == "weightClass")
                        in.weightClass = std::atof(v->value.c_str());
                    else if (name == "widthClass")
                        in.widthClass = std::atof(v->value.c_str());
                    else
                        in.parameters[name] = plistText(v, 2);
                }
            }
        }
        if (!in.name.empty())
            instances.push_back(in);
    }
    return true;
}

bool GlyphsParser::parseZones(const ufo::PListObj* node, std::vector<ts::Zone>& zones)
{
    if (!node || node->type != ufo::Array)
        return false;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        const std::string text = _stripBrackets(e->value);
        if (text.empty())
            continue;
        const size_t comma = text.find(',');
        const int position = std::atoi(text.substr(0, comma).c_str());
        const int width = comma == std::string::npos ? 0 : std::atoi(text.substr(comma + 1).c_str());
        ts::Zone z;
        z.position = position;
        z.width = width < 0 ? -static_cast<double>(width) : width;
        z.top = width >= 0;
        zones.push_back(z);
    }
    return true;
}

bool GlyphsParser::parseStems(const ufo::PListObj* node, ts::Font::Hinting& hinting, bool horizontal)
{
    if (!node || node->type != ufo::Array)
        return false;
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        ts::Stem s;
        s.value = std::atof(e->value.c_str());
        (horizontal ? hinting.t1stemsH : hinting.t1stemsV).push_back(s);
    }
    return true;
}

bool GlyphsParser::parseFontMasters(const ufo::PListObj* node)
{
    if (!node || node->type != ufo::Array)
        return false;
    masters.clear();
    for (const ufo::PListObj* e = node->firstChild; e; e = e->nextSibling) {
        if (e->type != ufo::Dict)
            continue;
        Master m;
        m.metrics.ascender = m.metrics.descender = m.metrics.lineGap = 0;
        m.metrics.safeTop = m.metrics.safeBottom = 0;
        m.metrics.width = 5;
        m.metrics.weight = 400;
        m.names.weight = "Regular";
        m.names.width = "Normal";
        for (const ufo::PListObj* c = e->firstChild; c; c = c->nextSibling) {
            const std::string& key = c->key;
            const std::string& value = c->value;
            const double number = std::atof(value.c_str());
            if (key == "id") {
                m.id = value;
            } else if (key == "name") {
                m.name = value;
            } else if (key == "guides" || key == "guideLines") {
                parseGuidelines(c, m.guides);
            } else if (key == "axesValues") {
                parseLocation(c, m.location);
            } else if (key == "ascender") {
                m.metrics.ascender = number;
                ascenderRead_ = true;
            } else if (key == "descender") {
                m.metrics.descender = number;
                descenderRead_ = true;
            } else if (key == "capHeight") {
                m.metrics.capsHeight = number;
            } else if (key == "xHeight") {
                m.metrics.xHeight = number;
            } else if (key == "italicAngle") {
                m.metrics.italicAngle = -number;
            } else if (key == "weightValue") {
                m.weightValue = number;
            } else if (key == "widthValue") {
                m.widthValue = number;
            } else if (key == "custom") {
                m.custom = value;
            } else if (key == "customValue") {
                m.names.dict["_custom_value"] = value;
            } else if (key == "weight") {
                m.names.weight = value;
                unsigned long length = 0;
                int cls = 0;
                if (ts::Font::knownWeight(value, length, cls) >= 0)
                    m.metrics.weight = cls;
            } else if (key == "width") {
                m.names.width = value;
                unsigned long length = 0;
                int cls = 0;
                if (ts::Font::knownWidth(value, length, cls) >= 0)
                    m.metrics.width = cls;
            } else if (key == "stemValues") {
                m.stemValues.clear();
                if (c->type == ufo::Array)
                    for (const ufo::PListObj* s = c->firstChild; s; s = s->nextSibling)
                        m.stemValues.push_back(std::atof(s->value.c_str()));
            } else if (key == "metricValues") {
                m.metricValues.clear();
                if (c->type == ufo::Array)
                    for (const ufo::PListObj* d = c->firstChild; d; d = d->nextSibling) {
                        if (d->type != ufo::Dict)
                            continue;
                        ts::Zone z;
                        z.top = true;
                        for (const ufo::PListObj* f = d->firstChild; f; f = f->nextSibling) {
                            if (f->key == "pos")
                                z.position = std::atof(f->value.c_str());
                            else if (f->key == "over")
                                z.width = std::atof(f->value.c_str());
                        }
                        m.metricValues.push_back(z);
                    }
            } else if (key == "horizontalStems") {
                parseStems(c, m.hinting, true);
            } else if (key == "verticalStems") {
                parseStems(c, m.hinting, false);
            } else if (key == "alignmentZones") {
                parseZones(c, m.hinting.t1zones);
            } else if (key == "customParameters") {
                parseCustomParameters(c, m);
            } else if (key == "userData") {
                parseUserData(c, m.lib);
            }
        }
        if (m.id.empty())
            continue;
        double customValue = 0;
        if (!m.custom.empty()) {
            m.names.dict["_custom_name"] = m.custom;
            const auto it = m.names.dict.find("_custom_value");
            customValue = it == m.names.dict.end() ? 0 : std::atof(it->second.c_str());
            m.names.other = m.custom;
        }
        (void)customValue;
        Target target;
        target.weight = m.names.weight;
        target.width = m.names.width;
        target.weightValue = m.metrics.weight;
        target.widthValue = m.metrics.width;
        target.other = m.custom;
        target.flags = m.metrics.italicAngle != 0 ? 1 : 0;
        m.names.tsn = target.makeTSN(31);
        if (m.metrics.weight == 400 && originId.empty())
            originId = m.id;
        if (m.name.empty())
            m.name = ts::remove_spaces(m.names.tsn);
        const std::string base = m.name;
        for (int n = 1;; ++n) {
            bool taken = false;
            for (const Master& other : masters)
                taken = taken || other.name == m.name;
            if (!taken)
                break;
            m.name = base + std::to_string(n);
        }
        masters.push_back(m);
    }
    if (originId.empty() && !masters.empty())
        originId = masters.front().id;
    return true;
}

namespace {

const ufo::PListObj* child(const ufo::PListObj* node, const char* key)
{
    for (const ufo::PListObj* c = node ? node->firstChild : nullptr; c; c = c->nextSibling)
        if (c->key == key)
            return c;
    return nullptr;
}

// The colours of a palette: lists of grey, grey and alpha, or red, green, blue and alpha.
std::vector<ts::Color> readPalette(const ufo::PListObj* list)
{
    std::vector<ts::Color> out;
    for (const ufo::PListObj* c = list ? list->firstChild : nullptr; c; c = c->nextSibling) {
        std::vector<double> v;
        for (const ufo::PListObj* n = c->firstChild; n; n = n->nextSibling)
            v.push_back(std::atof(n->value.c_str()) / 255.0);
        ts::Color color(0, 0, 0, 1);
        if (v.size() == 1 || v.size() == 2)
            color = ts::Color(v[0], v[0], v[0], v.size() == 2 ? v[1] : 1);
        else if (v.size() >= 3)
            color = ts::Color(v[0], v[1], v[2], v.size() >= 4 ? v[3] : 1);
        out.push_back(color);
    }
    return out;
}

} // namespace

bool GlyphsParser::parseCustomParameters(const ufo::PListObj* node, Master& master)
{
    if (!node || node->type != ufo::Array)
        return false;
    for (const ufo::PListObj* p = node->firstChild; p; p = p->nextSibling) {
        if (p->type != ufo::Dict)
            continue;
        const ufo::PListObj* nameNode = child(p, "name");
        const ufo::PListObj* value = child(p, "value");
        if (!nameNode || !value)
            continue;
        const std::string& name = nameNode->value;
        const double number = std::atof(value->value.c_str());
        if (name == "Axis Location" && value->type == ufo::Array) {
            master.location.clear();
            for (const ufo::PListObj* a = value->firstChild; a; a = a->nextSibling) {
                const ufo::PListObj* axis = child(a, "Axis");
                const ufo::PListObj* loc = child(a, "Location");
                if (axis && loc)
                    master.location.setValue(axis->value, std::atof(loc->value.c_str()), true);
            }
        } else if (name == "typoAscender") {
            master.metrics.ascender = number;
        } else if (name == "typoDescender") {
            master.metrics.descender = number;
        } else if (name == "typoLineGap") {
            master.metrics.lineGap = number;
        } else if (name == "winAscent") {
            master.metrics.safeTop = number;
        } else if (name == "winDescent") {
            master.metrics.safeBottom = number;
        } else if (name == "underlinePosition") {
            master.metrics.underlinePosition = number;
        } else if (name == "underlineThickness") {
            master.metrics.underlineThickness = number;
        } else if (name == "Color Palettes" && value->type == ufo::Array) {
            if (value->firstChild)
                master.palette = readPalette(value->firstChild);
        } else {
            master.lib["com.schriftgestaltung.fontMaster." + name] = plistText(value, 2);
        }
    }
    return true;
}

bool GlyphsParser::parseCustomFontParameters(const ufo::PListObj* node)
{
    if (!node || node->type != ufo::Array)
        return false;
    axes.reserve(8);
    for (const ufo::PListObj* p = node->firstChild; p; p = p->nextSibling) {
        if (p->type != ufo::Dict)
            continue;
        const ufo::PListObj* nameNode = child(p, "name");
        const ufo::PListObj* value = child(p, "value");
        if (!nameNode || !value)
            continue;
        const std::string& name = nameNode->value;
        if (name == "glyphOrder" && value->type == ufo::Array) {
            glyphOrder.clear();
            for (const ufo::PListObj* g = value->firstChild; g; g = g->nextSibling)
                glyphOrder.push_back(g->value);
        } else if (name == "Axes") {
            parseAxes(value);
        } else if (name == "Family Alignment Zones") {
            parseZones(value, familyZones_);
        } else {
            fontLib_["com.schriftgestaltung.font." + name] = plistText(value, 2);
        }
    }
    return true;
}

} // namespace glyphs
