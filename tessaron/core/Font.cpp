// The font container: glyph list ownership, lookup maps rebuilt on demand, glyph creation and Unicode values.
#include "tessaron/core/Font.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

namespace ts {

namespace {

constexpr unsigned kNoCode = 0xFFFFFFFFu;

std::tm utcNow()
{
    std::time_t now = std::time(nullptr);
    std::tm out{};
    gmtime_r(&now, &out);
    return out;
}

} // namespace

Font::Font() : groups(this)
{
    created = modified = utcNow();
    layout.setParentFont(this);
    markMaster();
}

void Font::markMaster()
{
    master.locked = true;
    master.service = true;
    master.wireframe = true;
}

Font::Font(const Font& other)
    : Object(other), name(other.name), hinting(other.hinting), location(other.location),
      masterHintings(other.masterHintings), masterKernings(other.masterKernings), source(other.source),
      created(other.created), modified(other.modified), tables(other.tables), tables2(other.tables2),
      data1(other.data1), data2(other.data2), master(other.master), layers(other.layers), glyphs(other.glyphs),
      shapes(other.shapes), value(other.value), sortOrder(other.sortOrder),
      sortPosition(other.sortPosition), mapsValid(false), variations(other.variations), layout(other.layout),
      kerning(other.kerning), groups(this)
{
    for (Glyph* g : glyphs)
        if (g)
            g->clone();
    layout.setParentFont(this);
}

Font& Font::operator=(const Font& other)
{
    if (&other == this)
        return *this;
    // Take the new references before giving the old ones back: the lists may share glyphs.
    for (Glyph* g : other.glyphs)
        if (g)
            g->clone();
    releaseGlyphs();
    name = other.name;
    hinting = other.hinting;
    location = other.location;
    masterHintings = other.masterHintings;
    masterKernings = other.masterKernings;
    source = other.source;
    created = other.created;
    modified = other.modified;
    tables = other.tables;
    tables2 = other.tables2;
    data1 = other.data1;
    data2 = other.data2;
    master = other.master;
    layers = other.layers;
    glyphs = other.glyphs;
    shapes = other.shapes;
    value = other.value;
    sortOrder = other.sortOrder;
    sortPosition = other.sortPosition;
    variations = other.variations;
    layout = other.layout;
    layout.setParentFont(this);
    kerning = other.kerning;
    groups.setFont(this);
    clearMaps();
    return *this;
}

Font::~Font()
{
    releaseGlyphs();
}

void Font::init()
{
    created = modified = utcNow();
    layout.setParentFont(this);
    mapsValid = false;
    markMaster();
}

void Font::releaseGlyphs()
{
    for (Glyph* g : glyphs) {
        if (!g)
            continue;
        if (g->refCount() > 1)
            g->remove();
        else
            delete g;
    }
    glyphs.clear();
}

void Font::clearGlyphs()
{
    releaseGlyphs();
    clearMaps();
}

void Font::resetMM()
{
    masterKernings.clear();
    masterHintings.clear();
}

void Font::clearMaps()
{
    mapsValid = false;
    idsKeptFor = SIZE_MAX;
    glyphsByID.clear();
    glyphsByName.clear();
    glyphsByNameID.clear();
    glyphsByUnicode.clear();
    glyphsByIndex.clear();
    glyphsByIndex.reserve(glyphs.size());
}

void Font::mapGlyph(Glyph* g, int position, bool withID)
{
    g->index = position;
    if (withID && g->id != 0)
        glyphsByID[g->id] = g;
    if (!g->name.empty()) {
        glyphsByName[g->name] = g;
        glyphsByNameID[g->nameID] = g;
    }
    for (unsigned u : g->unicodes)
        glyphsByUnicode[u] = g;
}

// Every identifier of the list leads to its glyph and nothing else is mapped, so the map equals
// what mapping the list again gives. A glyph listed twice fails the count and is simply mapped again.
bool Font::identifiersCurrent() const
{
    size_t numbered = 0;
    for (const Glyph* g : glyphs) {
        if (!g || g->id == 0)
            continue;
        auto it = glyphsByID.find(g->id);
        if (it == glyphsByID.end() || it->second != g)
            return false;
        ++numbered;
    }
    return numbered == glyphsByID.size();
}

namespace {
// From this many glyphs on, the name map and the value map are filled on threads of their own
// beside the other maps: hashing and placing every name is the larger half of the work, and a
// thread costs far less than filling either for a large font. Smaller fonts fill the maps in one
// pass.
constexpr size_t kMapsApartFrom = 4096;

// A map filled on a thread of its own, or here at finish() when no thread was to be had.
class MapApart {
public:
    explicit MapApart(std::function<void()> fill) : m_fill(std::move(fill)) {}
    MapApart(const MapApart&) = delete;
    MapApart& operator=(const MapApart&) = delete;
    ~MapApart()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    void start()
    {
        try {
            m_thread = std::thread([this] {
                try {
                    m_fill();
                } catch (...) {
                    m_failed = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: finish() fills the map here.
        }
    }
    void finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        else
            m_fill();
        if (m_failed)
            std::rethrow_exception(m_failed);
    }

private:
    std::function<void()> m_fill;
    std::thread m_thread;
    std::exception_ptr m_failed;
};
} // namespace

void Font::rebuildMaps()
{
    // Each map apart reads one field of the glyphs and writes only itself; the pass below writes
    // only the glyphs' positions and its own maps.
    glyphsByName.clear();
    glyphsByName.reserve(glyphs.size());
    glyphsByUnicode.clear();
    glyphsByUnicode.reserve(glyphs.size());
    MapApart names([this] {
        for (Glyph* g : glyphs)
            if (g && !g->name.empty())
                glyphsByName[g->name] = g;
    });
    MapApart values([this] {
        for (Glyph* g : glyphs)
            if (g)
                for (unsigned u : g->unicodes)
                    glyphsByUnicode[u] = g;
    });
    if (glyphs.size() >= kMapsApartFrom) {
        names.start();
        values.start();
    }

    // The identifier map appendGlyph kept through a read is kept when it still holds what the
    // list gives: giving back its nodes only to make them again was a good part of the cost.
    const bool keepIDs = !mapsValid && idsKeptFor == glyphs.size() && identifiersCurrent();
    mapsValid = false;
    idsKeptFor = SIZE_MAX;
    if (!keepIDs)
        glyphsByID.clear();
    glyphsByNameID.clear();
    glyphsByIndex.clear();
    // Sized once for the whole list: growing rehashes every node again and again.
    glyphsByIndex.reserve(glyphs.size());
    glyphsByID.reserve(glyphs.size());
    glyphsByNameID.reserve(glyphs.size());
    int position = 0;
    for (Glyph* g : glyphs) {
        glyphsByIndex.push_back(g);
        if (g) {
            // As mapGlyph, less the maps filled apart.
            g->index = position;
            if (!keepIDs && g->id != 0)
                glyphsByID[g->id] = g;
            if (!g->name.empty())
                glyphsByNameID[g->nameID] = g;
        }
        ++position;
    }
    names.finish();
    values.finish();
    mapsValid = true;
}

bool Font::appendGlyph(Glyph* g)
{
    if (!g)
        return false;
    if (glyphs.empty()) {
        clearMaps();
        idsKeptFor = 0;
    } else if (mapsValid || idsKeptFor != glyphs.size()) {
        // Maps a lookup has built, or a list changed since the last append, are kept whole from
        // here: a lookup between appends then costs no rebuild of the whole font.
        ensureMaps();
        if (g->id == 0 && findGlyph(g) != glyphs.end())
            return false;
        return addGlyph(g);
    }
    if (g->id != 0 ? glyphsByID.count(g->id) != 0 : findGlyph(g) != glyphs.end())
        return false;
    glyphs.push_back(g);
    if (g->id != 0)
        glyphsByID.emplace(g->id, g);
    idsKeptFor = glyphs.size();
    return true;
}

void Font::expectGlyphs(size_t count)
{
    // Clearing the maps keeps their tables, so the room outlasts the clear of a first append.
    glyphsByID.reserve(glyphsByID.size() + count);
}

void Font::ensureMaps()
{
    if (!mapsValid)
        rebuildMaps();
}

bool Font::addGlyph(Glyph* g)
{
    if (!g)
        return false;
    // With current maps a glyph already in the list is found by its identifier; only stale maps
    // need the scan of the list, which made filling a large font quadratic.
    if (mapsValid) {
        if (glyphsByID.count(g->id))
            return false;
    } else if (std::find(glyphs.begin(), glyphs.end(), g) != glyphs.end()) {
        return false;
    }
    glyphs.push_back(g);
    if (!mapsValid)
        return true;
    glyphsByIndex.push_back(g);
    mapGlyph(g, static_cast<int>(glyphs.size()) - 1);
    return true;
}

bool Font::removeGlyph(Glyph* g, bool rebuild)
{
    auto it = std::find(glyphs.begin(), glyphs.end(), g);
    if (it == glyphs.end())
        return false;
    dropLayoutTables();
    glyphs.erase(it);
    idsKeptFor = SIZE_MAX;
    if (rebuild)
        rebuildMaps();
    else
        mapsValid = false;
    return true;
}

void Font::glyphRemoved(unsigned)
{
    rebuildMaps();
}

void Font::glyphRenamed(Glyph*, const std::string&)
{
    rebuildMaps();
}

Font::GlyphList::iterator Font::findGlyph(const Glyph* g)
{
    return std::find(glyphs.begin(), glyphs.end(), g);
}

Font::GlyphList::iterator Font::findGlyph(const std::string& glyphName)
{
    return std::find_if(glyphs.begin(), glyphs.end(), [&](const Glyph* g) { return g && g->name == glyphName; });
}

Glyph* Font::findID(unsigned id)
{
    if (id == 0)
        return nullptr;
    ensureMaps();
    auto it = glyphsByID.find(id);
    return it == glyphsByID.end() ? nullptr : it->second;
}

Glyph* Font::findIndex(int i)
{
    if (i < 0 || static_cast<size_t>(i) >= glyphs.size())
        return nullptr;
    if (!mapsValid || glyphsByIndex.size() < static_cast<size_t>(i) + 1)
        rebuildMaps();
    return glyphsByIndex[static_cast<size_t>(i)];
}

Glyph* Font::findName(const std::string& glyphName, bool relaxed, bool suffixAlternatives)
{
    if (relaxed)
        return findNameRelaxed(glyphName);
    if (glyphName.empty())
        return nullptr;
    ensureMaps();
    if (suffixAlternatives) {
        const size_t dot = glyphName.find('.');
        if (dot != std::string::npos) {
            if (const std::vector<std::string>* group = find_suffix_alternatives(glyphName.substr(dot))) {
                const std::string base = glyphName.substr(0, dot);
                for (const std::string& suffix : *group) {
                    auto it = glyphsByName.find(base + suffix);
                    if (it != glyphsByName.end())
                        return it->second;
                }
            }
        }
    }
    auto it = glyphsByName.find(glyphName);
    return it == glyphsByName.end() ? nullptr : it->second;
}

Glyph* Font::findNameRelaxed(const std::string& glyphName)
{
    if (glyphName.empty())
        return nullptr;
    ensureMaps();
    auto exact = glyphsByName.find(glyphName);
    if (exact != glyphsByName.end())
        return exact->second;
    std::list<std::string> alternatives;
    std::string suffix;
    if (Nametable::T.getAlternativeNames(glyphName, alternatives, &suffix) == 0)
        return nullptr;
    const std::vector<std::string>* group = find_suffix_alternatives(suffix);
    for (const std::string& base : alternatives) {
        if (group) {
            for (const std::string& s : *group) {
                auto it = glyphsByName.find(base + s);
                if (it != glyphsByName.end())
                    return it->second;
            }
        } else {
            auto it = glyphsByName.find(base + suffix);
            if (it != glyphsByName.end())
                return it->second;
        }
    }
    return nullptr;
}

Glyph* Font::findNameID(unsigned id)
{
    if (id == 0)
        return nullptr;
    ensureMaps();
    auto it = glyphsByNameID.find(id);
    return it == glyphsByNameID.end() ? nullptr : it->second;
}

Glyph* Font::findUnicode(unsigned u)
{
    if (u == kNoCode || u == 0xFFFF)
        return nullptr;
    ensureMaps();
    auto it = glyphsByUnicode.find(u);
    return it == glyphsByUnicode.end() ? nullptr : it->second;
}

Font::GlyphList::iterator Font::findOneOf(const char** names, int count)
{
    if (!names)
        return glyphs.end();
    ensureMaps();
    for (int i = 0; i < count; ++i) {
        if (!names[i])
            continue;
        auto it = glyphsByName.find(names[i]);
        if (it != glyphsByName.end())
            return findGlyph(it->second);
    }
    return glyphs.end();
}

void Font::killUnicode(unsigned u)
{
    for (Glyph* g : glyphs)
        if (g)
            g->killUnicode(u);
}

void Font::generateUnicode(Glyph* g)
{
    if (!g)
        return;
    const unsigned u = Nametable::T.unc(g->name);
    if (g->hasUnicode(u))
        return;
    g->unicodes.clear();
    if (u == kNoCode)
        return;
    if (u != 0xFFFF) {
        ensureMaps();
        auto it = glyphsByUnicode.find(u);
        if (it != glyphsByUnicode.end() && it->second)
            return;
    }
    g->unicodes.push_back(u);
}

void Font::generateUnicodes(bool keep)
{
    if (!keep) {
        for (Glyph* g : glyphs)
            if (g)
                g->unicodes.clear();
        glyphsByUnicode.clear();
    }
    for (Glyph* g : glyphs) {
        if (!g || !g->unicodes.empty())
            continue;
        const unsigned u = Nametable::T.unc(g->name);
        if (u == kNoCode)
            continue;
        if (u != 0xFFFF) {
            ensureMaps();
            auto it = glyphsByUnicode.find(u);
            if (it != glyphsByUnicode.end() && it->second)
                continue;
        }
        g->unicodes.push_back(u);
        glyphsByUnicode[u] = g;
    }
}

Glyph* Font::createGlyph(const std::string& glyphName, unsigned u)
{
    static const char kAllowed[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890_-.";
    if (!glyphName.empty()) {
        std::string filtered;
        for (char c : glyphName)
            if (c != '\0' && std::strchr(kAllowed, c))
                filtered += c;
        if (!filtered.empty()) {
            ensureMaps();
            auto it = glyphsByName.find(filtered);
            if (it != glyphsByName.end() && it->second)
                return it->second;
        }
        Glyph* g = new Glyph();
        g->setName(filtered);
        const unsigned value = u != kNoCode ? u : Nametable::T.unc(filtered);
        if (value != kNoCode) {
            bool taken = false;
            if (value != 0xFFFF) {
                ensureMaps();
                auto it = glyphsByUnicode.find(value);
                taken = it != glyphsByUnicode.end() && it->second;
            }
            if (!taken)
                g->unicodes.push_back(value);
        }
        glyphs.push_back(g);
        return g;
    }
    if (u == kNoCode)
        return nullptr;
    if (u != 0xFFFF) {
        ensureMaps();
        auto it = glyphsByUnicode.find(u);
        if (it != glyphsByUnicode.end() && it->second)
            return it->second;
    }
    const std::string tableName = Nametable::T.name(u);
    if (!tableName.empty()) {
        ensureMaps();
        auto it = glyphsByName.find(tableName);
        if (it != glyphsByName.end() && it->second) {
            it->second->unicodes.push_back(u);
            return it->second;
        }
    }
    Glyph* g = new Glyph();
    g->setName(tableName);
    g->unicodes.push_back(u);
    glyphs.push_back(g);
    return g;
}

void Font::checkUniqueNames(std::map<std::string, int>& names)
{
    for (Glyph* g : glyphs) {
        if (!g || g->name.empty())
            continue;
        if (names.count(g->name)) {
            int counter = 1;
            g->setName(Nametable::makeUniqueName(names, g->name, counter));
        }
        names[g->name] = 0;
    }
}

void Font::updateVariationsMap()
{
    variations.clear();
    int position = 0;
    for (Glyph* g : glyphs) {
        if (g)
            for (const VariationPair& p : g->variations)
                variations[p.selector][p.base] = position;
        ++position;
    }
}

void Font::dropLayoutTables()
{
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "JSTF"})
        tables.erase(tag);
}

} // namespace ts
