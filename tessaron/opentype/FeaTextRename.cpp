// Glyph renaming inside feature text without compiling it: a small statement machine tells which
// words may be glyph names, so keywords, feature and lookup names, statements without glyphs and
// comments stay as they are. Also the reordering of feature blocks.
#include "tessaron/opentype/FeaTextStorage.h"

#include "tessaron/opentype/FeaGlyphName.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <cstring>
#include <deque>
#include <unordered_set>

namespace otl {

// Renames glyphs in feature text word by word, without a compile. renameGlyph passes the prefix
// and each feature block to fea_replace_glyph_name, which sets comments aside and cuts the code at
// delimiters. canReplace follows the statements on a stack and tells whether a word may be a
// glyph, and this lookup then finds the new name. An exact entry wins; otherwise the part before
// the first dot is tried and the suffix kept, so with a mapped to b, "a.sc" becomes "b.sc". A text
// is stored only if it changed, and rearrange puts the feature blocks in a given order.
bool rename_name_by_map(const std::string& name, std::string& out,
                        const std::unordered_map<std::string, std::string>& map, bool tryBase)
{
    out = name;
    if (name.empty())
        return false;
    auto it = map.find(name);
    if (it != map.end()) {
        out = it->second;
        return true;
    }
    if (tryBase) {
        const size_t dot = name.find('.', 1);
        if (dot != std::string::npos) {
            auto base = map.find(name.substr(0, dot));
            if (base != map.end()) {
                out = base->second + name.substr(dot);
                return true;
            }
        }
    }
    return false;
}

namespace RenameGlyphsFuncs {

const std::unordered_set<std::string> feaKeysForNamedStatSet = {"feature", "lookup", "anonymous", "anon", "table"};
const std::unordered_set<std::string> feaKeysForStatWithNoGlyphsSet = {"languagesystem", "script", "language",
                                                                       "include", "nameid"};

// One open statement. For kind 2, phase 0 waits for the name, 1 for "{" or the end, 2 is inside
// the block and 3 waits for the name after the closing brace; `depth` counts the open braces.
struct FeaState {
    int kind = 1; // 1 plain, 2 named statement, 3 statement without glyphs
    int phase = 0;
    int depth = 0;
    std::string keyword;
    std::string name;
};

// The bottom entry is the plain state and is never popped, so the stack always has a top.
struct FeaParsingState {
    std::deque<FeaState> stack{FeaState()};
};

// "@" and "-" are missing here, so "@a" is one word and does not match a glyph named a.
const char* const kDelimiters = " \t\n\r[];,'\\={}";

// Advances the statement state by one word; true when the word may be a glyph name. `next` is
// the delimiter after the word, 0 for none.
bool canReplace(FeaParsingState& state, const std::string& word, char next)
{
    // An empty word arises between two delimiters. Before a space it says nothing, but before "{",
    // "}" or ";" it must go on, as it moves the state.
    if (next == ' ' && word.empty())
        return false;
    if (feaKeysForNamedStatSet.count(word)) {
        FeaState s;
        s.kind = 2;
        s.keyword = word;
        state.stack.push_back(s);
        return false;
    }
    if (feaKeysForStatWithNoGlyphsSet.count(word)) {
        FeaState s;
        s.kind = 3;
        s.keyword = word;
        state.stack.push_back(s);
        return false;
    }
    FeaState& top = state.stack.back();
    auto pop = [&state] {
        if (state.stack.size() > 1)
            state.stack.pop_back();
    };
    if (top.kind == 1)
        return true;
    // In "languagesystem DFLT dflt;" no word may be renamed, and the one that ends at ";" closes
    // the statement.
    if (top.kind == 3) {
        if (next == ';')
            pop();
        return false;
    }
    // "feature liga {" runs as follows: "feature" pushes the state, "liga" becomes the name (phase
    // 1), and the empty word before "{" opens the block (phase 2, depth 1).
    switch (top.phase) {
    case 0:
        if (!word.empty() && top.name.empty()) {
            top.name = word;
            top.phase = 1;
            if (next == ';')
                pop();
        } else if (word.empty() && next == '{') {
            pop();
        }
        return false;
    case 1:
        if (next == '{') {
            top.phase = 2;
            ++top.depth;
            return false;
        }
        // After a lookup reference inside a rule come glyphs, the last one before the ";" too.
        if (top.keyword == "lookup") {
            pop();
            return true;
        }
        if (next == ';')
            pop();
        return false;
    case 2:
        // A nested feature or lookup has its own entry on the stack, so its braces are counted
        // there and not here.
        if (next == '{')
            ++top.depth;
        else if (next == '}')
            --top.depth;
        if (top.depth == 0)
            top.phase = 3;
        // Also true for the word right before the closing brace, which still belongs to the block.
        return true;
    case 3: {
        // Compared before the pop, which destroys the entry `top` refers to. In "} liga;" the
        // repeated name is left alone even if a glyph is called liga.
        const bool repeatsName = word == top.name;
        pop();
        return !repeatsName;
    }
    default:
        return false;
    }
}

bool replaceGlyphName(std::ostringstream& out, FeaParsingState& state,
                      const std::unordered_map<std::string, std::string>& map, char previous,
                      const std::string& word, char next)
{
    // Called for empty words too, since the state has to see each delimiter. A refused word is
    // still written, as `out` rebuilds the whole line.
    if (!canReplace(state, word, next)) {
        out << word;
        return false;
    }
    if (word.empty())
        return false;
    // A bare "sub" is syntax and stays even if the map holds a glyph of that name; "\sub" is the
    // glyph and can be renamed.
    if (isFeaKeyword(word) && previous != '\\') {
        out << word;
        return false;
    }
    std::string renamed;
    if (!rename_name_by_map(word, renamed, map, true)) {
        out << word;
        return false;
    }
    // Renaming a to mark writes "\mark". If a backslash stood before the old name, it is in `out`
    // already.
    if (previous != '\\' && isFeaKeyword(renamed))
        out << '\\';
    out << renamed;
    return true;
}

bool fea_replace_glyph_name_in_string(FeaParsingState& state, const std::unordered_map<std::string, std::string>& map,
                                      std::string& line)
{
    if (line.empty())
        return false;
    std::ostringstream out;
    bool changed = false;
    char previous = 0;
    size_t start = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (!std::strchr(kDelimiters, line[i]))
            continue;
        if (replaceGlyphName(out, state, map, previous, line.substr(start, i - start), line[i]))
            changed = true;
        out << line[i];
        previous = line[i];
        start = i + 1;
    }
    // The last word has no delimiter after it; a line that ends in one has nothing left here.
    if (start < line.size() && replaceGlyphName(out, state, map, previous, line.substr(start), 0))
        changed = true;
    if (changed)
        line = out.str();
    return changed;
}

bool fea_replace_glyph_name(const std::unordered_map<std::string, std::string>& map, std::string& text)
{
    // One state for the whole text, so a block opened on one line is still known on the next.
    FeaParsingState state;
    std::string written;
    bool changed = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        std::string t = line;
        const size_t b = t.find_first_not_of(" \t\n");
        // Blank lines and pure comment lines are copied without the state seeing them.
        if (b == std::string::npos || t[b] == '#') {
            written += line;
        } else {
            const size_t hash = line.find('#');
            std::string code = hash == std::string::npos ? line : line.substr(0, hash);
            const std::string comment = hash == std::string::npos ? std::string() : line.substr(hash);
            if (fea_replace_glyph_name_in_string(state, map, code)) {
                written += code + comment;
                changed = true;
            } else {
                written += line;
            }
        }
        // Every line gets a newline, including a last one that had none.
        written += '\n';
        start = end + 1;
    }
    // Without a renamed glyph the text keeps its exact bytes, its ending included.
    if (changed)
        text = written;
    return changed;
}

} // namespace RenameGlyphsFuncs

bool FeaTextStorage::renameGlyph(const std::string& oldName, const std::string& newName)
{
    return renameGlyph(std::unordered_map<std::string, std::string>{{oldName, newName}});
}

// The map is applied in one pass with each word looked up once, so a to b together with b to a
// swaps the two.
bool FeaTextStorage::renameGlyph(const std::unordered_map<std::string, std::string>& map)
{
    bool changed = false;
    if (prefixBlock) {
        std::string text = prefixBlock->str();
        if (RenameGlyphsFuncs::fea_replace_glyph_name(map, text)) {
            setPrefixText(text.c_str(), false);
            changed = true;
        }
    }
    for (auto& b : featureBlocks) {
        std::string text = b->str();
        if (RenameGlyphsFuncs::fea_replace_glyph_name(map, text)) {
            b->setText(text);
            changed = true;
        }
    }
    return changed;
}

bool FeaTextStorage::renameGlyph(const std::map<unsigned, unsigned>& idMap)
{
    std::unordered_map<std::string, std::string> map;
    for (const auto& p : idMap)
        map[_names.name(p.first)] = _names.name(p.second);
    return renameGlyph(map);
}

// The block stays owned by featureBlocks; null when no block has the tag.
FeaTextBlock* FeaTextStorage::findTextBlock(const std::string& tag) const
{
    for (const auto& b : featureBlocks)
        if (b->keyTag == tag)
            return b.get();
    return nullptr;
}

void FeaTextStorage::rearrange(const std::list<std::string>& tags)
{
    std::list<std::unique_ptr<FeaTextBlock>> ordered;
    std::unordered_set<std::string> taken;
    for (const std::string& tag : tags) {
        if (!taken.insert(tag).second)
            continue; // the first block of the tag is in the new list already
        // Moves the first block of the tag only; a second one with the same tag stays in the old
        // list and goes with it.
        for (auto it = featureBlocks.begin(); it != featureBlocks.end(); ++it)
            if (*it && (*it)->keyTag == tag) {
                ordered.push_back(std::move(*it));
                featureBlocks.erase(it);
                // The erase made `it` invalid, so the loop must end here.
                break;
            }
    }
    // Blocks whose key the list does not name are dropped.
    featureBlocks = std::move(ordered);
    // Has to follow the assignment, as start lines depend on the new order of the blocks.
    recalculateStartLines();
}

} // namespace otl
