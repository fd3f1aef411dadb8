// Feature text blocks: putting, removing and copying them, their line bookkeeping, cutting a
// feature file into blocks and writing it back, and the prefix's languagesystem statements and
// automatic blocks.
#include "tessaron/opentype/FeaTextStorage.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/FeaErrorDescription.h"

#include <hb-ot.h>
#include <hb.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <vector>

namespace otl {

namespace {

// Keeps a font's feature code as editable text blocks and converts between them and one feature
// file. On loading, loadFeaTextInfo first takes out the "name" table, hands the text before the
// first feature to setPrefixText and cuts the remainder into blocks with strstrtok. On writing,
// dumpFeaFile puts out the prefix and then the feature blocks in list order, generating
// languagesystem statements where the prefix has none. Line lookups rest on shared counts:
// startLine is relative to the first feature block and prefixLineCount is added on top, so
// recalculateStartLines must run after blocks are added, reordered or change length.
const char* const kBlockDelimiters = " \t\n\r[];,'\\-={";

// Spaces, tabs and LFs off both ends; a CR stays.
std::string trimmed(const std::string& s)
{
    const char* ws = " \t\n";
    const size_t b = s.find_first_not_of(ws);
    // Text made only of blanks gives an empty string, so callers test for that before they look at
    // the first character.
    if (b == std::string::npos)
        return std::string();
    const size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

bool beginsWith(const std::string& s, const char* prefix)
{
    // A text shorter than the prefix simply compares unequal, so no length check is needed.
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// The text cut at LF; the LF is not part of a line. A final LF starts no further line.
std::vector<std::string> lfLines(const std::string& text)
{
    // Empty lines in the middle are kept: "a\n\nb" gives "a", "" and "b", while an empty text
    // gives no lines.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace

int32_t stringsCount(const std::string& text)
{
    int32_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A CR LF pair counts once, at its LF, and a lone CR counts by itself: "a\r\nb\rc" gives
        // 2, as the trailing "c" has no line end.
        if (text[i] == '\n')
            ++n;
        else if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
            ++n;
    }
    return n;
}

FeaTextBlock::FeaTextBlock(const std::string& key, const char* t) : keyTag(key)
{
    // A null text is taken as empty and stays empty with 0 lines. Other text gets its final LF
    // before counting, so "abc" counts as 1 line and blocks written one after another never share
    // a line.
    std::string s = t ? t : "";
    if (!s.empty() && s.back() != '\n')
        s += '\n';
    text.str(s);
    lineCount = stringsCount(s);
}

FeaTextBlock& FeaTextBlock::operator=(const FeaTextBlock& other)
{
    // Assigning a block to itself must stop here, because clear() would wipe the source before it
    // is copied.
    if (this != &other) {
        clear();
        keyTag = other.keyTag;
        startLine = other.startLine;
        lineCount = other.lineCount;
        // Setting the buffer from a string also puts the read position at the start, whatever
        // position the other block's stream had.
        text.str(other.str());
    }
    return *this;
}

void FeaTextBlock::clear()
{
    keyTag.clear();
    text.str(std::string());
    // On a stream, clear() resets the error and end flags, not the content. Without it a stream
    // once read to its end would stay unreadable.
    text.clear();
    startLine = 0;
    lineCount = 0;
}

void FeaTextBlock::setText(const std::string& t)
{
    std::string s = t;
    if (!s.empty() && s.back() != '\n')
        s += '\n';
    // The start lines of the blocks that follow are not touched here, so a change in length needs
    // recalculateStartLines on the storage afterwards.
    text.str(s);
    text.clear();
    lineCount = stringsCount(s);
}

bool FeaTextBlock::updateKeyTag()
{
    // Words are split at white space only, and they are read from a copy so the block's own stream
    // does not move. Both "feature liga {" and "feature liga{" give "liga".
    std::istringstream words(str());
    std::string w;
    while (words >> w) {
        if (w != "feature")
            continue;
        std::string candidate;
        // A text that ends right after "feature" names nothing, and the old key stays.
        if (!(words >> candidate))
            return false;
        if (!candidate.empty() && candidate.back() == '{')
            candidate.pop_back();
        if (candidate == keyTag)
            return false;
        keyTag = candidate;
        return true;
    }
    return false;
}

// ---- the storage ----

FeaTextStorage& FeaTextStorage::operator=(const FeaTextStorage& other)
{
    // Without this test clear() would empty the very object that is being copied.
    if (this == &other)
        return *this;
    clear();
    if (other.prefixBlock) {
        // Blocks have no copy constructor, so each copy starts as an empty block and is then
        // assigned. The two storages share no blocks afterwards.
        prefixBlock.reset(new FeaTextBlock());
        *prefixBlock = *other.prefixBlock;
    }
    // The class definitions are copied into this storage's own object; the classes and font
    // pointers themselves stay as they were. Two storages that point to the same object need no
    // copy.
    if (classes && other.classes && classes != other.classes)
        *classes = *other.classes;
    for (const auto& b : other.featureBlocks) {
        featureBlocks.emplace_back(new FeaTextBlock());
        *featureBlocks.back() = *b;
    }
    for (const auto& b : other.tableBlocks) {
        tableBlocks.emplace_back(new FeaTextBlock());
        *tableBlocks.back() = *b;
    }
    prefixLineCount = other.prefixLineCount;
    return *this;
}

// Start lines are left as they were, so that a run of insertions pays for one recalculation. The
// caller has to run recalculateStartLines when it is done, as loadFeaTextInfo does.
void FeaTextStorage::putTextBlock(std::unique_ptr<FeaTextBlock> block, TaggedTextType type, bool replace)
{
    if (!block)
        return;
    auto& blocks = list(type);
    for (auto it = blocks.begin(); it != blocks.end(); ++it)
        if ((*it)->keyTag == block->keyTag) {
            // The block passed in is dropped here, since this method owns it and nobody else keeps
            // it.
            if (!replace)
                return;
            // The new block stands for the whole feature: further blocks of it go.
            const std::string key = block->keyTag;
            *it = std::move(block);
            // The key was copied before the move because block is null from then on. Erasing list
            // nodes leaves the other iterators valid, so the loop goes on from what erase returns.
            for (auto rest = std::next(it); rest != blocks.end();)
                rest = (*rest)->keyTag == key ? blocks.erase(rest) : std::next(rest);
            return;
        }
    if (type == TaggedTextType::Feature && block->keyTag == "aalt")
        blocks.push_front(std::move(block));
    else
        blocks.push_back(std::move(block));
}

void FeaTextStorage::removeTaggedText(const std::string& key, TaggedTextType type)
{
    // Every block with the key goes, which matters for a feature that was loaded with several
    // blocks.
    list(type).remove_if([&key](const std::unique_ptr<FeaTextBlock>& b) { return b->keyTag == key; });
    recalculateStartLines();
}

void FeaTextStorage::removeAllFeatures()
{
    // Table blocks go together with the features, while the prefix and its line count stay.
    featureBlocks.clear();
    tableBlocks.clear();
}

void FeaTextStorage::clear()
{
    // The count must go to 0 along with the prefix, as the line lookups read prefixLineCount
    // without checking that a prefix exists. The classes and font pointers are kept.
    prefixBlock.reset();
    prefixLineCount = 0;
    featureBlocks.clear();
    tableBlocks.clear();
}

unsigned FeaTextStorage::features(std::list<std::string>& tags) const
{
    // Tags are appended to whatever the caller's list already holds, and a feature with several
    // blocks appears once for each.
    for (const auto& b : featureBlocks)
        tags.push_back(b->keyTag);
    return featuresCount();
}

bool FeaTextStorage::empty() const
{
    // A prefix block that exists but has no lines still counts as empty.
    return (!prefixBlock || prefixBlock->lineCount == 0) && featureBlocks.empty() && tableBlocks.empty();
}

bool FeaTextStorage::updateKeyTags()
{
    bool changed = false;
    for (auto& b : featureBlocks)
        if (b->updateKeyTag())
            changed = true;
    return changed;
}

void FeaTextStorage::recalculateStartLines()
{
    // Blocks of 3, 5 and 2 lines start at 0, 3 and 8. The prefix is left out, so a change of its
    // length does not make these numbers wrong.
    int32_t sum = 0;
    for (auto& b : featureBlocks) {
        b->startLine = sum;
        sum += b->lineCount;
    }
}

int32_t FeaTextStorage::setPrefixText(const char* text, bool loadClasses)
{
    // The text is copied into the new block before the old prefix is released. The new prefix is
    // put in place only after the classes have been taken out.
    std::unique_ptr<FeaTextBlock> block(new FeaTextBlock("PREFIX", text));
    prefixBlock.reset();
    if (loadClasses && font && classes && block->text.good()) {
        std::istringstream in(block->str());
        std::stringstream classPart, rest;
        parseClassesFromPrefixText(in, classPart, rest);
        // Class definitions leave the prefix only when they were loaded; if loading fails, the
        // block keeps the full text and nothing is lost.
        if (loadFeaClassesFromFeaPrefix(classPart))
            block->setText(rest.str());
    }
    prefixBlock = std::move(block);
    // Counted after the possible removal of classes, so the number fits the text that will be
    // written.
    prefixLineCount = prefixBlock->lineCount;
    return prefixLineCount;
}

void FeaTextStorage::getFeatureLinesInFeaFile(const std::string& tag, int32_t& first, int32_t& count) const
{
    first = 0;
    count = prefixLineCount;
    if (tag == "PREFIX")
        return;
    for (const auto& b : featureBlocks)
        if (b->keyTag == tag) {
            first = prefixLineCount + b->startLine;
            count = b->lineCount;
            return;
        }
}

// Lines count from 0, and offset is the number of lines written ahead of the prefix, such as
// generated statements. A line that belongs to no block leaves the name empty and lineInBlock at
// -1.
void FeaTextStorage::getFeatureLine(int32_t line, int32_t offset, std::string& name, int32_t& lineInBlock) const
{
    name.clear();
    lineInBlock = -1;
    if (line < 0)
        return;
    if (line < offset + prefixLineCount) {
        name = "PREFIX";
        lineInBlock = line - offset;
        return;
    }
    const int32_t r = line - offset - prefixLineCount;
    for (const auto& b : featureBlocks)
        if (b->startLine <= r && r < b->startLine + b->lineCount) {
            name = b->keyTag;
            lineInBlock = r - b->startLine;
            return;
        }
}

// ---- reading and writing feature files ----

namespace {

// The next token of a strstrtok scan, NUL-terminated in place; a comment runs to its line end.
char* nextToken(char** save, const char* delimiters)
{
    char* p = *save;
    if (!p)
        return nullptr;
    // The test of *p must come first: strchr also finds the terminating NUL, so the loop would
    // otherwise run past the end of the text.
    while (*p && std::strchr(delimiters, *p))
        ++p;
    if (!*p) {
        *save = nullptr;
        return nullptr;
    }
    // Taking a comment as one token hides the words inside it: in "# feature list" the scan sees a
    // single token that is not equal to "feature".
    const char* stops = *p == '#' ? "\r\n" : delimiters;
    char* token = p;
    while (*p && !std::strchr(stops, *p))
        ++p;
    if (*p) {
        *p = '\0';
        *save = p + 1;
    } else {
        *save = p;
    }
    return token;
}

} // namespace

char* strstrtok(char* text, const char* word, const char* delimiters, char** save)
{
    if (!word || !delimiters || !save)
        return nullptr;
    if (text) {
        // In this case *save is not set, so a caller must not continue the scan after a null
        // answer to its first call.
        if (std::strlen(text) < 2)
            return nullptr;
        *save = text;
    }
    // Each token passed over also has its closing delimiter overwritten with NUL, so the buffer
    // cannot serve as the source of text later.
    while (char* token = nextToken(save, delimiters))
        if (std::strcmp(token, word) == 0)
            return token;
    return nullptr;
}

void FeaTextStorage::loadFeaTextInfo(std::istream& in, bool loadClasses)
{
    if (!in.good())
        return;
    // A feature may have several blocks in one file (feature files allow it); each is kept, in
    // file order. Only a feature that had blocks before this load keeps its own.
    std::set<std::string> before;
    for (const auto& b : featureBlocks)
        before.insert(b->keyTag);
    std::stringstream rest;
    // Tables come out first, so that their lines do not end up in the prefix or at the tail of a
    // feature block.
    loadTablesTextInfo(in, rest);
    const std::string pristine = rest.str();
    // The scanner writes NULs into this copy. Both buffers have the same offsets, so positions
    // found in work cut the text out of pristine.
    std::vector<char> work(pristine.begin(), pristine.end());
    work.push_back('\0');
    char* base = work.data();
    char* save = nullptr;
    char* keyword = strstrtok(base, "feature", kBlockDelimiters, &save);
    // Without any "feature" keyword the whole text counts as prefix.
    const std::string prefix = pristine.substr(0, keyword ? static_cast<size_t>(keyword - base) : pristine.size());
    // A prefix that is already there wins over the one in the file, and text made only of blanks
    // and control characters does not create one.
    if (!prefixBlock) {
        bool printable = false;
        for (unsigned char c : prefix)
            if (c >= 33 && c <= 127)
                printable = true;
        if (printable)
            setPrefixText(prefix.c_str(), loadClasses);
    }
    while (keyword) {
        const size_t from = static_cast<size_t>(keyword - base);
        char* tag = nextToken(&save, kBlockDelimiters);
        if (!tag)
            break; // a keyword at the very end names nothing
        const std::string key = tag;
        char* next = nullptr;
        if (key.size() <= 4) {
            // The closing tag is looked for first, so that a "feature" inside the braces does not
            // start a block. In "feature aalt { feature salt; } aalt;" the inner keyword is passed
            // over. As "}" is no delimiter, "} aalt;" yields the tokens "}" and "aalt". If no
            // closing tag is found, next stays null and the block runs to the end of the text.
            if (strstrtok(nullptr, key.c_str(), kBlockDelimiters, &save))
                next = strstrtok(nullptr, "feature", kBlockDelimiters, &save);
        } else {
            // The search starts at the tag itself, which is already cut out of the text.
            next = key == "feature" ? tag : strstrtok(nullptr, "feature", kBlockDelimiters, &save);
        }
        // A block reaches up to the next keyword, so comments and blank lines between two features
        // belong to the first of them.
        const size_t to = next ? static_cast<size_t>(next - base) : pristine.size();
        const std::string blockText = pristine.substr(from, to - from);
        if (!blockText.empty()) {
            std::unique_ptr<FeaTextBlock> block(new FeaTextBlock(key, blockText.c_str()));
            // putTextBlock ignores a key that is already present. That is wanted for features from
            // before this load, but a second block from the same file has to be appended directly
            // to survive.
            if (before.count(key) || !findTextBlock(key))
                putTextBlock(std::move(block), TaggedTextType::Feature, false);
            else
                featureBlocks.push_back(std::move(block));
        }
        keyword = next;
    }
    recalculateStartLines();
}

void FeaTextStorage::loadTablesTextInfo(std::istream& in, std::stringstream& rest)
{
    std::stringstream table;
    if (loadTableTextInfo(in, rest, "name", table))
        putTextBlock(std::unique_ptr<FeaTextBlock>(new FeaTextBlock("name", table.str().c_str())),
                     TaggedTextType::Table, false);
}

bool FeaTextStorage::loadTableTextInfo(std::istream& in, std::stringstream& rest, const std::string& name,
                                       std::stringstream& table)
{
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string open = "table " + name, close = "} " + name + ";";
    // Both parts are kept apart until the statement closes: a statement left open (as a user has
    // it while typing) is no table, and its lines and all after them stay in the rest.
    std::ostringstream before, inside;
    bool inTable = false;
    size_t start = 0;
    while (start < all.size()) {
        // Lines are cut by hand instead of with getline, to know whether the last one had an LF
        // and where the text after the table begins.
        size_t end = all.find('\n', start);
        const bool last = end == std::string::npos;
        if (last)
            end = all.size();
        const std::string line = all.substr(start, end - start);
        const size_t after = last ? all.size() : end + 1;
        const std::string t = trimmed(line);
        std::ostream* dest;
        // Blank and comment lines are copied without a search, so a commented-out "table name"
        // opens nothing.
        if (t.empty() || t[0] == '#') {
            dest = inTable ? static_cast<std::ostream*>(&inside) : &before;
        } else {
            if (!inTable && t.find(open) != std::string::npos)
                inTable = true;
            // This is a separate test and not an else, so a table that opens and closes on one
            // line is found as well.
            if (inTable && t.find(close) != std::string::npos) {
                table << inside.str() << line << '\n';
                // What follows the closing line goes over unread, so one call takes out one table
                // at most.
                rest << before.str() << all.substr(after);
                return true;
            }
            dest = inTable ? static_cast<std::ostream*>(&inside) : &before;
        }
        *dest << line;
        if (!last)
            *dest << '\n';
        start = after;
    }
    // No table was completed, so the input is passed on exactly as it came, not pieced together
    // from the two parts.
    rest << all;
    return false;
}

std::ostream& FeaTextStorage::dumpFeaFile(std::ostream& out, FeaErrorDescription* description) const
{
    if (doesPrefixBeginWithInclude())
        dumpPrefixText(out, nullptr);
    else
        dumpPrefixText(out, description);
    dumpAllFeaturesText(out);
    out.flush();
    return out;
}

void FeaTextStorage::dumpPrefixText(std::ostream& out, FeaErrorDescription* description) const
{
    int offset = description ? description->lineOffset : 0;
    if (!isLanguagesystemPresent() && !doesPrefixBeginWithInclude()) {
        const std::string generated = generateLanguagesystemInfo(font, &featureBlocks, nullptr);
        if (!generated.empty()) {
            out << "#> languagesystem\n" << generated << "#< languagesystem\n";
            // The two marker lines count too: two generated statements move the prefix down by 4
            // lines. The sum goes back through lineOffset, matching the offset that getFeatureLine
            // takes.
            offset += 2 + stringsCount(generated);
            if (description)
                description->lineOffset = offset;
        }
    }
    if (prefixBlock)
        out << prefixBlock->str();
}

void FeaTextStorage::dumpFeatureText(const std::string& tag, std::ostream& out) const
{
    for (const auto& b : featureBlocks)
        if (b->keyTag == tag) {
            out << b->str();
            return;
        }
}

void FeaTextStorage::dumpAllFeaturesText(std::ostream& out) const
{
    for (const auto& b : featureBlocks)
        out << b->str();
}

void FeaTextStorage::dumpTableText(const std::string& name, std::ostream& out) const
{
    for (const auto& b : tableBlocks)
        if (b->keyTag == name) {
            out << b->str();
            return;
        }
}

// ---- languagesystem statements and automatic blocks ----

bool FeaTextStorage::isLanguagesystemPresent() const
{
    // A plain text search: the word counts wherever it stands in the prefix, provided a space
    // follows it.
    return prefixBlock && prefixBlock->str().find("languagesystem ") != std::string::npos;
}

bool FeaTextStorage::doesPrefixBeginWithInclude() const
{
    if (!prefixBlock)
        return false;
    const std::string text = prefixBlock->str();
    size_t start = 0;
    while (start < text.size()) {
        // A line ends at an LF, or at a CR that no LF follows; a CR before an LF stays in it.
        size_t end = start;
        while (end < text.size() && text[end] != '\n' &&
               !(text[end] == '\r' && (end + 1 >= text.size() || text[end + 1] != '\n')))
            ++end;
        const std::string t = trimmed(text.substr(start, end - start));
        // Blank lines and comments are skipped, and the first other line decides the answer.
        if (!t.empty() && t[0] != '#')
            return beginsWith(t, "include");
        start = end + 1;
    }
    return false;
}

bool FeaTextStorage::doesPrefixContainAutoMark(const std::string& name) const
{
    if (!prefixBlock || name.empty())
        return false;
    for (const std::string& line : lfLines(prefixBlock->str())) {
        std::string t = trimmed(line);
        if (t.empty() || t[0] != '#')
            continue;
        // Trimming after the "#" and again after the ">" lets "#> name" and "#  >  name" both
        // match. The form "#/> name" does not, as its "#" is followed by a slash.
        t = trimmed(t.substr(1));
        if (t.empty() || t[0] != '>')
            continue;
        if (trimmed(t.substr(1)) == name)
            return true;
    }
    return false;
}

// True means a marked block was replaced in place. False means either that name or content was
// empty and text is unchanged, or that no closed block was found and a new one was added. The
// content has to end with LF, since the closing marker is put directly after it.
bool FeaTextStorage::replace_include_AutoMarkContent(const std::string& name, const std::string& content,
                                                     std::string& text, bool commentedMarkers, bool atFront) const
{
    if (name.empty() || content.empty())
        return false;
    const std::string open = commentedMarkers ? "#/> " : "#> ", close = commentedMarkers ? "#/< " : "#< ";
    std::string built;
    bool inBlock = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t after = end < text.size() ? end + 1 : text.size();
        std::string t = trimmed(line);
        bool marker = false;
        if (!t.empty() && t[0] == '#') {
            t = trimmed(t.substr(1));
            if (!t.empty() && t[0] == '>' && trimmed(t.substr(1)) == name) {
                // The new block is written at the opening marker, and the old lines are then left
                // out until the closing one. With content "new\n", "a\n#> x\nold\n#< x\nb\n"
                // becomes "a\n#> x\nnew\n#< x\nb\n".
                built += open + name + "\n" + content + close + name + "\n";
                inBlock = true;
                marker = true;
            } else if (inBlock && !t.empty() && t[0] == '<' && trimmed(t.substr(1)) == name) {
                built += text.substr(after);
                text = built;
                return true;
            }
        }
        if (!marker && !inBlock)
            built += line + "\n";
        start = after;
    }
    const std::string block = open + name + "\n" + content + close + name + "\n\n";
    // An opening marker without its closing one also ends up here. The text built so far is thrown
    // away, so no line of the original is lost.
    text = atFront ? block + text : text + block;
    return false;
}

bool FeaTextStorage::addLanguagesystemInfo(bool onlyIfMarked, const LanguageSystems* pairs)
{
    const bool marked = doesPrefixContainAutoMark("languagesystem");
    if (onlyIfMarked && !marked)
        return false;
    // Statements written by hand, or a prefix that starts with an include, are respected unless
    // the automatic block is already there to be renewed.
    if (!marked && (isLanguagesystemPresent() || doesPrefixBeginWithInclude()))
        return false;
    LanguageSystems given;
    if (pairs)
        given = *pairs;
    const std::string generated = generateLanguagesystemInfo(font, &featureBlocks, &given);
    if (generated.empty())
        return false;
    std::string text = prefixBlock ? prefixBlock->str() : std::string();
    // The result can be ignored, because name and content are not empty here and the text changes
    // either way.
    replace_include_AutoMarkContent("languagesystem", generated, text, false, true);
    // Classes are not loaded here, so their definitions stay in the prefix as text.
    setPrefixText(text.c_str(), false);
    return true;
}

bool compare_languagesystems(const LanguageSystem& a, const LanguageSystem& b)
{
    auto isDefault = [](const std::string& s) { return s == "DFLT" || s == "dflt"; };
    if (a.first == b.first) {
        // The set treats two pairs as duplicates when neither sorts before the other, so equal
        // pairs must answer false.
        if (a.second == b.second)
            return false;
        if (isDefault(a.second))
            return true;
        if (isDefault(b.second))
            return false;
        return a.second < b.second;
    }
    if (isDefault(a.first))
        return true;
    if (isDefault(b.first))
        return false;
    // This puts "latn" ahead of "cyrl", although "cyrl" comes first byte-wise.
    if (a.first == "latn")
        return true;
    if (b.first == "latn")
        return false;
    return a.first < b.first;
}

namespace ot_fea_layout {

void Languagesystems::makeScriptListByFontGlyphs(const std::list<ts::Glyph*>* glyphs, std::set<std::string>& scripts)
{
    scripts.insert("DFLT");
    scripts.insert("latn");
    if (!glyphs)
        return;
    hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
    // Collecting the tags first means the conversion below runs once per distinct tag, not once
    // per character.
    std::set<uint32_t> tags;
    for (const ts::Glyph* g : *glyphs) {
        if (!g)
            continue;
        for (unsigned u : g->unicodes) {
            const hb_script_t script = hb_unicode_script(funcs, u);
            hb_tag_t found[4];
            // The count goes in as the room in found and comes back as the number of tags written.
            unsigned count = 4;
            hb_ot_tags_from_script_and_language(script, HB_LANGUAGE_INVALID, &count, found, nullptr, nullptr);
            if (count > 0)
                tags.insert(found[0]);
        }
    }
    for (uint32_t tag : tags) {
        // Going back from the OpenType tag to the script brings newer tags to the plain code, so a
        // tag such as "dev2" ends up as "deva".
        const hb_script_t script = hb_ot_tag_to_script(tag);
        if (script == HB_SCRIPT_LATIN || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_COMMON ||
            script == HB_SCRIPT_UNKNOWN || script == HB_SCRIPT_INVALID)
            continue;
        const hb_tag_t iso = hb_script_to_iso15924_tag(script);
        // The tag packs four characters with the first in the highest byte, so 0x4772656B is
        // "Grek" and becomes "grek" below. The fifth element ends the string.
        char code[5] = {static_cast<char>(iso >> 24), static_cast<char>(iso >> 16), static_cast<char>(iso >> 8),
                        static_cast<char>(iso), 0};
        for (char& c : code)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        scripts.insert(code);
    }
}

void Languagesystems::takeScriptLangPairsFromFeaText(const std::list<std::unique_ptr<FeaTextBlock>>& blocks,
                                                     LanguageSystems& pairs)
{
    // Each block is read from a copy of its text, so the block's own stream keeps its position
    // and a second generation finds the same statements.
    for (const auto& b : blocks) {
        // The script is forgotten at each new block, so a language statement counts only after a
        // script statement in the same block.
        std::string script;
        for (const std::string& line : lfLines(b->str())) {
            // The first byte above space; bytes with the high bit set count as spaces.
            size_t first = 0;
            while (first < line.size() && static_cast<signed char>(line[first]) <= 32)
                ++first;
            if (first >= line.size())
                continue;
            auto valueAt = [&line](size_t at) {
                while (at < line.size() && static_cast<signed char>(line[at]) <= 32)
                    ++at;
                return at;
            };
            if (line.compare(first, 6, "script") == 0) {
                // Seven is the length of "script" plus one separator. In "script latn;" the value
                // starts at 7, the semicolon is at 11, and the script is "latn".
                const size_t at = valueAt(first + 7);
                const size_t semi = at < line.size() ? line.find(';', at) : std::string::npos;
                if (semi == std::string::npos)
                    continue;
                script = line.substr(at, semi - at);
            } else if (line.compare(first, 8, "language") == 0) {
                const size_t at = valueAt(first + 9);
                const size_t semi = at < line.size() ? line.find(';', at) : std::string::npos;
                if (semi == std::string::npos)
                    continue;
                // The tag ends at the first space or at the semicolon, whichever comes first, so
                // "language TRK exclude_dflt;" gives "TRK".
                size_t stop = line.find(' ', at);
                if (stop == std::string::npos || stop > semi)
                    stop = semi;
                if (!script.empty())
                    pairs.insert(LanguageSystem(script, line.substr(at, stop - at)));
            }
        }
    }
}

} // namespace ot_fea_layout

std::string FeaTextStorage::generateLanguagesystemInfo(const ts::Font* font,
                                                       const std::list<std::unique_ptr<FeaTextBlock>>* blocks,
                                                       const LanguageSystems* pairs)
{
    LanguageSystems all;
    if (pairs)
        all = *pairs;
    std::set<std::string> scripts;
    // "DFLT" and "latn" are added even without a font, so the result is never empty: with all
    // three arguments null it has the statements "DFLT dflt" and "latn dflt".
    ot_fea_layout::Languagesystems::makeScriptListByFontGlyphs(font ? &font->glyphs : nullptr, scripts);
    for (const std::string& s : scripts)
        all.insert(LanguageSystem(s, "dflt"));
    // Pairs from all three sources meet in one set, which drops duplicates and fixes the order of
    // the statements.
    if (blocks)
        ot_fea_layout::Languagesystems::takeScriptLangPairsFromFeaText(*blocks, all);
    std::string out;
    for (const LanguageSystem& p : all)
        out += "languagesystem " + p.first + " " + p.second + ";\n";
    return out;
}

} // namespace otl
