// Class definitions of the feature prefix: picking the top-level definitions out of the text and
// compiling them into the layout's classes.
#include "tessaron/opentype/FeaTextStorage.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/FeaCompiler.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"

#include <cctype>
#include <vector>

namespace otl {

namespace {

// Picks class definitions out of the prefix text and turns them into lists of glyph ids.
// parseClassesFromPrefixText splits the text with this state machine: a top-level statement that
// passes "@", "=", "[" and "]" in that order goes to one stream, the remaining text to the other.
// parseClassesFromFea lets FeaCompiler parse the definitions and maps glyph positions back to ids.
// getClassesFromFeaPrefix runs the two in turn and can store the remaining text as the new prefix,
// while loadFeaClassesFromFeaPrefix merges parsed classes into `classes`.
enum class ClassState { Start, Other, AfterAt, AfterEquals, InBrackets, Complete };

} // namespace

void FeaTextStorage::parseClassesFromPrefixText(std::istream& in, std::ostream& classesOut, std::ostream& restOut) const
{
    ClassState state = ClassState::Start;
    int depth = 0;
    // Holds text back until the end of the statement tells which stream it belongs to.
    std::string pending;
    bool completed = false;
    auto toRest = [&] {
        restOut << pending;
        pending.clear();
    };
    std::string line;
    while (std::getline(in, line)) {
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            // The rest of the line is kept but not scanned, so a ";" or brace in a comment ends
            // nothing.
            if (c == '#') {
                pending += line.substr(i);
                completed = false;
                break;
            }
            // Inside braces the state stays at Start, so definitions within a feature or lookup
            // block remain in the rest.
            if (state == ClassState::Start && depth == 0) {
                if (c == '@') {
                    // Spaces and comments before the "@" go to the rest, and the definition starts
                    // exactly at its "@".
                    toRest();
                    state = ClassState::AfterAt;
                } else if (std::isalpha(static_cast<unsigned char>(c))) {
                    state = ClassState::Other;
                }
            }
            pending += c;
            if (state != ClassState::Other) {
                if (c == '=' && state == ClassState::AfterAt)
                    state = ClassState::AfterEquals;
                else if (c == '[' && state == ClassState::AfterEquals)
                    state = ClassState::InBrackets;
                else if (c == ']' && state == ClassState::InBrackets)
                    state = ClassState::Complete;
            }
            if (c == ';' || c == '{' || c == '}') {
                // "@A = [a b];" has reached Complete here. "@A = @B;" stops at AfterEquals for
                // want of brackets and stays in the rest.
                if (state == ClassState::Complete) {
                    classesOut << pending << '\n';
                    completed = true;
                } else {
                    restOut << pending;
                    completed = false;
                }
                pending.clear();
                state = ClassState::Start;
            } else {
                completed = false;
            }
            if (c == '{')
                ++depth;
            else if (c == '}')
                --depth;
        }
        // An empty line keeps the flag of the line before: blank lines after a definition that
        // ended its line leave with it.
        if (!completed && in.peek() != std::char_traits<char>::eof())
            pending += '\n';
        // Outside a statement the text can leave at once; a definition that runs over several
        // lines stays in `pending`.
        if (state == ClassState::Start)
            toRest();
    }
    // A statement the text never finishes ends up in the rest, so it is not lost.
    toRest();
}

bool FeaTextStorage::parseClassesFromFea(std::istream& text, std::map<std::string, std::list<unsigned>>& map) const
{
    // A stream read to its end refuses to seek until its flags are cleared; the peek below can set
    // them again.
    text.clear();
    text.seekg(0);
    if (text.peek() == std::char_traits<char>::eof()) {
        text.clear();
        return true;
    }
    text.clear();
    std::vector<ts::Glyph*> glyphs;
    if (font)
        for (ts::Glyph* g : font->glyphs)
            if (g)
                glyphs.push_back(g);
    std::map<std::string, std::list<int>> named;
    try {
        FeaCompiler compiler("");
        compiler.compile(0, &glyphs, &text, nullptr, false, 0);
        compiler.getNamedGlyphClasses(named);
    } catch (...) {
        // The map is filled only after a successful parse, so a failure leaves it as it was.
        return false;
    }
    // Built from the same list the compiler got, since the positions it reports count in that
    // list.
    const GlyphOrder order(glyphs, font);
    for (const auto& c : named) {
        // Creates the entry even when no glyph passes the checks below, so a class can be present
        // with an empty list.
        std::list<unsigned>& ids = map[c.first];
        for (int index : c.second) {
            // Checked before the cast, which would wrap 65536 to 0 and pick the first glyph.
            if (index < 0 || index > 0xFFFF)
                continue;
            const unsigned id = order.glyphIDByIndex(static_cast<uint16_t>(index));
            if (id != 0)
                ids.push_back(id);
        }
    }
    return true;
}

bool FeaTextStorage::loadFeaClassesFromFeaPrefix(std::istream& text)
{
    std::map<std::string, std::list<unsigned>> map;
    if (!parseClassesFromFea(text, map))
        return false;
    // Without a class list the call only tells whether the text parses.
    if (!classes)
        return true;
    for (const auto& entry : map) {
        if (entry.second.empty())
            continue;
        const unsigned id = _names.id(entry.first);
        // Merges and removes nothing: [a b] in the list and [b c] in the text give [a b c].
        if (ts::FeaClass* existing = classes->getGroup(id)) {
            for (unsigned glyph : entry.second)
                if (!existing->contains(glyph))
                    existing->addGlyph(glyph);
            continue;
        }
        ts::FeaClass g;
        g.nameId = id;
        g.set(entry.second);
        classes->classes.push_back(g);
    }
    return true;
}

bool FeaTextStorage::getClassesFromFeaPrefix(std::map<std::string, std::list<unsigned>>& map) const
{
    if (!prefixBlock)
        return false;
    std::istringstream in(prefixBlock->str());
    std::stringstream classPart, rest;
    parseClassesFromPrefixText(in, classPart, rest);
    return parseClassesFromFea(classPart, map);
}

bool FeaTextStorage::getClassesFromFeaPrefix(std::map<std::string, std::list<unsigned>>& map, bool removeFromPrefix)
{
    if (!prefixBlock)
        return false;
    std::istringstream in(prefixBlock->str());
    std::stringstream classPart, rest;
    parseClassesFromPrefixText(in, classPart, rest);
    const bool ok = parseClassesFromFea(classPart, map);
    // The definitions leave the prefix only once they have parsed; after a failure the text stays
    // whole.
    if (ok && removeFromPrefix)
        setPrefixText(rest.str().c_str(), false);
    return ok;
}

} // namespace otl
