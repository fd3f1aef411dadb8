// The one-line text form of VOLT lookups: coverages as runs of names, "@group", "[a - b]" and
// "{ ... }", rules as "input -> output", contexts as "[EXCEPT] left | right".
#include "tessaron/opentype/VoltTextUi.h"

#include <memory>
#include <sstream>

namespace otl {

// Turns the one-line text of coverages, substitution rules and contexts into model objects, and
// writes those objects back as text. Reading goes from a setter to the splitter that cuts a line
// at "->" or "|", then to the recursive coverage reader for both halves. Setters for a single line
// parse it completely before they touch the model, so a refused line changes nothing; setters for
// a list of lines clear first and keep the lines that parse. Dumping runs the other way, with
// containers asking their elements to append to one stream.
void TextUiParser::ltrim(std::string& s) { s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' ')); }

void TextUiParser::rtrim(std::string& s)
{
    // A string of spaces alone gives npos and is erased from 0; otherwise the cut starts just
    // after the last other character, so "ab  " has last = 1 and is erased from 2.
    const size_t last = s.find_last_not_of(' ');
    s.erase(last == std::string::npos ? 0 : last + 1);
}

void TextUiParser::trim(std::string& s)
{
    rtrim(s);
    ltrim(s);
}

// Trims the ends first, so a space found afterwards lies inside the name: " caps " passes as
// "caps", while "caps small" is refused. Whether such a group exists in the project is not checked
// here.
bool TextUiParser::parseGroupName(const std::string& text, std::string& name, std::string& error)
{
    name = text;
    trim(name);
    if (name.find_first_of(" <>[]{}") != std::string::npos) {
        error += "Syntax error: The only one group name should be inside <> brackets";
        return false;
    }
    return true;
}

bool TextUiParser::parseGlyphRange(const std::string& text, std::string& first, std::string& last, std::string& error)
{
    // The cut is made at the first dash, and a dash is also among the refused characters below. So
    // "a - z" gives "a" and "z", while "a-b-c" gives "a" and "b-c" and is refused for the dash
    // left in the second half.
    const size_t dash = text.find('-');
    if (dash == std::string::npos) {
        error += "Syntax error: '-' symbol is expected in glyph range \"[]\"";
        return false;
    }
    first = text.substr(0, dash);
    last = text.substr(dash + 1);
    trim(first);
    trim(last);
    const char* bad = " -<>[]{}";
    if (first.find_first_of(bad) != std::string::npos || last.find_first_of(bad) != std::string::npos) {
        error += "Syntax error: [glyph_name_start - glyph_name_end] is expected";
        return false;
    }
    return true;
}

// Eats the text from the left: each pass takes the run up to the next delimiter as a glyph name,
// then lets the delimiter decide how to read what follows. For "a [b - c] { d @g }" the target
// receives a name, a range and a nested enum, whose body is read by a recursive call.
bool TextUiParser::parseCoverageTextUI(const std::string& text, volt::VoltEnum& target, const volt::VoltData& data,
                                       std::string& error)
{
    // Clears whatever the target holds, including items from earlier passes, so that a caller
    // never sees half a coverage.
    auto failed = [&target]() {
        target.fullClear();
        return false;
    };
    std::string rest = text;
    trim(rest);
    while (!rest.empty()) {
        ltrim(rest);
        if (rest.empty())
            break;
        // Delimiters end a name without needing a space, so "a[b - c]" gives the token "a" and
        // then the delimiter '['. With no delimiter left, the whole rest is the last name and
        // counts as if a space followed it.
        const size_t at = rest.find_first_of(" {<[]>}@");
        const std::string token = rest.substr(0, at);
        const char delimiter = at == std::string::npos ? ' ' : rest[at];
        rest = at == std::string::npos ? std::string() : rest.substr(at + 1);
        // A closing bracket is normally consumed together with its opening one further down, so
        // one met here has no partner.
        if (delimiter == ']' || delimiter == '>' || delimiter == '}') {
            error += std::string("Syntax error: ") + delimiter + " symbol is unexpected";
            return failed();
        }
        // The token is empty when the text starts with a delimiter, as in "[a - b]"; no glyph name
        // is added then.
        if (!token.empty())
            target.items.push_back(new volt::VoltGlyphName(token));
        if (delimiter == ' ')
            continue;
        std::string body;
        if (delimiter == '@') {
            // The "@" form has no closing mark and runs to the next space or the end of the text.
            // Brackets glued to the name therefore end up in the body and are refused by
            // parseGroupName.
            const size_t space = rest.find(' ');
            body = rest.substr(0, space);
            rest = space == std::string::npos ? std::string() : rest.substr(space + 1);
        } else {
            const char closer = delimiter == '<' ? '>' : delimiter == '[' ? ']' : '}';
            size_t end = std::string::npos;
            if (delimiter == '{') {
                // Finds the brace that matches the one already consumed. In "a { b } c }" the
                // inner '{' raises depth to 1, the first '}' lowers it to 0, and the second one
                // meets depth 0 and ends the body. The other bracket kinds do not nest, so their
                // first closer is enough.
                int depth = 0;
                for (size_t i = 0; i < rest.size() && end == std::string::npos; ++i) {
                    if (rest[i] == '{')
                        ++depth;
                    else if (rest[i] == '}' && depth-- == 0)
                        end = i;
                }
            } else
                end = rest.find(closer);
            if (end == std::string::npos) {
                error += std::string("Syntax error: ") + closer + " symbol is expected";
                return failed();
            }
            body = rest.substr(0, end);
            rest = rest.substr(end + 1);
        }
        if (delimiter == '<' || delimiter == '@') {
            std::string name;
            if (!parseGroupName(body, name, error))
                return failed();
            target.items.push_back(new volt::VoltGroupName(name, &data.groups));
        } else if (delimiter == '[') {
            std::string first, last;
            if (!parseGlyphRange(body, first, last, error))
                return failed();
            target.items.push_back(new volt::VoltRange(first, last, &data.glyphs));
        } else {
            // The nested enum is owned here until its body has parsed, so a failure inside frees
            // it; on success ownership passes to the target's items.
            std::unique_ptr<volt::VoltEnum> inner(new volt::VoltEnum);
            if (!parseCoverageTextUI(body, *inner, data, error))
                return failed();
            target.items.push_back(inner.release());
        }
    }
    return true;
}

// Cuts the line before any coverage is read, which keeps the '>' of "->" from reaching the
// coverage reader as a stray closer. A side without items still yields a coverage object, an empty
// one, so callers get two non-null pointers on success. On failure the pair is left as it was.
bool TextUiParser::parseLeftRightCoveragesPairTextUI(const std::string& text, const std::string& separator,
                                                     std::pair<volt::VoltCoverage*, volt::VoltCoverage*>& pair,
                                                     const volt::VoltData& data, std::string& error)
{
    error.clear();
    std::string line = text;
    // Trimming and the coverage reader know the plain space alone, so tabs and line ends would
    // otherwise become part of glyph names.
    for (char& c : line)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    const size_t at = line.find(separator);
    if (at == std::string::npos) {
        error += "Syntax error: \"" + separator + "\" is expected";
        return false;
    }
    const std::string left = line.substr(0, at), right = line.substr(at + separator.size());
    // A second separator can only be in the right part, since the cut was at the first: "a -> b ->
    // c" leaves "b -> c" there and is refused.
    if (right.find(separator) != std::string::npos) {
        error += "Syntax error: Only one \"" + separator + "\" expected";
        return false;
    }
    // Both halves stay owned here until both have parsed, so a failure on the right also frees the
    // finished left one.
    std::unique_ptr<volt::VoltCoverage> l(new volt::VoltCoverage), r(new volt::VoltCoverage);
    std::string message;
    if (!parseCoverageTextUI(left, *l, data, message)) {
        error += "Left part parsing error: " + message;
        return false;
    }
    if (!parseCoverageTextUI(right, *r, data, message)) {
        error += "Right part parsing error: " + message;
        return false;
    }
    pair.first = l.release();
    pair.second = r.release();
    return true;
}

} // namespace otl

namespace volt {

void VoltGlyphName::dumpTextUI(std::ostream& out) const { out << name << ' '; }

// The trailing space is required: the reader ends an "@" name at a space, so without it the next
// item would run into the group name.
void VoltGroupName::dumpTextUI(std::ostream& out) const { out << '@' << name << ' '; }

void VoltRange::dumpTextUI(std::ostream& out) const { out << '[' << first << " - " << last << "] "; }

// Braces mark the nesting level for the reader's recursion; VoltCoverage writes its items without
// them because the top level of a line has none.
void VoltEnum::dumpTextUI(std::ostream& out) const
{
    out << "{ ";
    for (const VoltCoverageElem* e : items)
        if (e)
            e->dumpTextUI(out);
    out << "} ";
}

void VoltCoverage::dumpTextUI(std::ostream& out) const
{
    for (const VoltCoverageElem* e : items)
        if (e)
            e->dumpTextUI(out);
}

// Produces one line per mapping entry, even when a side is null, so a line's index equals the
// position that replaceSubTextUI and insertSubTextUI expect. Names bring their own trailing space,
// so a rule reads "f i  -> f_i "; the reader skips the extra one.
void SubstitutionDefinition::dumpTextUI(std::vector<std::string>& lines) const
{
    for (const auto& p : mapping) {
        std::ostringstream s;
        if (p.first)
            p.first->dumpTextUI(s);
        s << " -> ";
        if (p.second)
            p.second->dumpTextUI(s);
        lines.push_back(s.str());
    }
}

void SubstitutionDefinition::dumpTextUI(std::ostream& out) const
{
    std::vector<std::string> lines;
    dumpTextUI(lines);
    if (!lines.empty())
        out << lines.front();
}

void VoltContextDefinition::dumpTextUI(std::ostream& out) const
{
    // No space follows the keyword; setTextUI removes exactly these six characters, so the text
    // reads back all the same.
    if (kind == "EXCEPT_CONTEXT")
        out << "EXCEPT";
    for (const VoltCoverage* c : left)
        if (c)
            c->dumpTextUI(out);
    out << " | ";
    for (const VoltCoverage* c : right)
        if (c)
            c->dumpTextUI(out);
}

// A null context still yields an empty line, which keeps line indexes equal to list positions.
void VoltContexts::dumpTextUI(std::vector<std::string>& lines) const
{
    for (const VoltContextDefinition* c : *this) {
        std::ostringstream s;
        if (c)
            c->dumpTextUI(s);
        lines.push_back(s.str());
    }
}

void VoltContexts::dumpTextUI(std::ostream& out) const
{
    if (!empty() && front())
        front()->dumpTextUI(out);
}

namespace {

void firstOf(std::ostream& out, const VoltCoverages& list)
{
    if (!list.empty() && list.front())
        list.front()->dumpTextUI(out);
}

} // namespace

void PositionAttachDefinition::dumpTextUI(std::ostream& out) const
{
    if (coverage && !coverage->items.empty() && coverage->items.front())
        coverage->items.front()->dumpTextUI(out);
    out << "' ";
    if (!targets.empty() && targets.front().first)
        targets.front().first->dumpTextUI(out);
}

void PositionAttachCursiveDefinition::dumpTextUI(std::ostream& out) const
{
    firstOf(out, exitCoverages);
    out << "' ";
    firstOf(out, entryCoverages);
}

void PositionAdjustPairDefinition::dumpTextUI(std::ostream& out) const
{
    firstOf(out, firstCoverages);
    out << "' ";
    firstOf(out, secondCoverages);
}

void PositionAdjustSingleDefinition::dumpTextUI(std::ostream& out) const
{
    if (!adjustments.empty() && adjustments.front().first)
        adjustments.front().first->dumpTextUI(out);
}

void ComplexContextDefinition::dumpTextUI(std::ostream& out) const
{
    firstOf(out, inputs);
    out << ' ';
    if (!lookups.empty())
        out << lookups.front().first;
}

// Shows the first part that is set, in the order substitution, position, complex context, and then
// the first context after " # ". The result is a summary of the lookup, as further rules and
// contexts are left out.
void LookupDefinition::dumpTextUI(std::ostream& out) const
{
    if (substitution)
        substitution->dumpTextUI(out);
    else if (position)
        position->dumpTextUI(out);
    else if (complexContext)
        complexContext->dumpTextUI(out);
    if (!contexts.empty()) {
        out << " # ";
        contexts.dumpTextUI(out);
    }
}

// Reads "[EXCEPT] left | right". The new coverages are built before the old ones are cleared, so a
// failing line leaves this context unchanged.
bool VoltContextDefinition::setTextUI(const std::string& text, const VoltData& data, std::string& error)
{
    std::string line = text;
    otl::TextUiParser::ltrim(line);
    bool except = false;
    if (line.size() >= 6 && line.find("EXCEPT") == 0) {
        line.erase(0, 6);
        except = true;
    }
    // The leading keyword has been cut off by now, so a match here is a repeated or misplaced one.
    if (line.find("EXCEPT") != std::string::npos) {
        error += "\"EXCEPT\" keyword must be the first on the line";
        return false;
    }
    std::pair<VoltCoverage*, VoltCoverage*> pair(nullptr, nullptr);
    if (!otl::TextUiParser::parseLeftRightCoveragesPairTextUI(line, "|", pair, data, error))
        return false;
    left.fullClear();
    right.fullClear();
    kind = except ? "EXCEPT_CONTEXT" : "IN_CONTEXT";
    // An empty side is stored as no coverage at all, not as a coverage without items: " | a"
    // leaves left empty and puts one coverage into right.
    if (pair.first->items.empty())
        delete pair.first;
    else
        left.push_back(pair.first);
    if (pair.second->items.empty())
        delete pair.second;
    else
        right.push_back(pair.second);
    return true;
}

namespace {

// Makes a blank context for setTextUI to fill in; the kind given here is overwritten when the line
// parses.
VoltContextDefinition* newContext()
{
    VoltCoverages none1, none2;
    return new VoltContextDefinition("IN_CONTEXT", none1, none2, Location());
}

// Adds one numbered line to the report, such as "2 : Wrong position", and nothing when the message
// is empty, so callers may call it after successful lines too.
void note(std::string& errors, size_t line, const std::string& message)
{
    if (!message.empty())
        errors += std::to_string(line) + " : " + message + "\n";
}

} // namespace

// A bad line is reported and skipped while the rest are still stored, and the result is then
// false. After a failure, list positions may be lower than the reported numbers, which count the
// input lines from 1.
bool VoltContexts::setTextUI(const std::vector<std::string>& lines, const VoltData& data, std::string& errors)
{
    fullClear();
    bool ok = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::unique_ptr<VoltContextDefinition> c(newContext());
        std::string error;
        if (c->setTextUI(lines[i], data, error))
            push_back(c.release());
        else
            ok = false;
        note(errors, i + 1, error);
    }
    return ok;
}

bool VoltContexts::replaceSubTextUI(const std::string& line, int position, const VoltData& data, std::string& error)
{
    error.clear();
    if (position < 0 || position >= int(size())) {
        error = "Wrong position";
        return false;
    }
    auto it = begin();
    std::advance(it, position);
    return (*it)->setTextUI(line, data, error);
}

bool VoltContexts::insertSubTextUI(const std::string& line, int position, const VoltData& data, std::string& error)
{
    error.clear();
    // A position equal to the size is allowed here, unlike in replaceSubTextUI, and adds the
    // context at the end.
    if (position < 0 || position > int(size())) {
        error = "Wrong position";
        return false;
    }
    std::unique_ptr<VoltContextDefinition> c(newContext());
    if (!c->setTextUI(line, data, error))
        return false;
    auto it = begin();
    std::advance(it, position);
    insert(it, c.release());
    return true;
}

bool SubstitutionDefinition::parseSubTextUI(const std::string& line, std::pair<VoltCoverage*, VoltCoverage*>& pair,
                                            const VoltData& data, std::string& error)
{
    return otl::TextUiParser::parseLeftRightCoveragesPairTextUI(line, "->", pair, data, error);
}

// Works like the context setter: the old rules go first, lines that fail are left out, and their
// messages are numbered from 1.
bool SubstitutionDefinition::setTextUI(const std::vector<std::string>& lines, const VoltData& data,
                                       std::string& errors)
{
    mapping.fullClear();
    bool ok = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::pair<VoltCoverage*, VoltCoverage*> pair(nullptr, nullptr);
        std::string error;
        if (parseSubTextUI(lines[i], pair, data, error))
            mapping.push_back(pair);
        else
            ok = false;
        note(errors, i + 1, error);
    }
    return ok;
}

bool SubstitutionDefinition::replaceSubTextUI(const std::string& line, int position, const VoltData& data,
                                              std::string& error)
{
    error.clear();
    if (position < 0 || position >= int(mapping.size())) {
        error = "Wrong position";
        return false;
    }
    // The old coverages are deleted only after the new line has parsed; until then the rule at
    // this position stays whole. The mapping then takes over both new coverages.
    std::pair<VoltCoverage*, VoltCoverage*> pair(nullptr, nullptr);
    if (!parseSubTextUI(line, pair, data, error))
        return false;
    auto it = mapping.begin();
    std::advance(it, position);
    delete it->first;
    delete it->second;
    *it = pair;
    return true;
}

bool SubstitutionDefinition::insertSubTextUI(const std::string& line, int position, const VoltData& data,
                                             std::string& error)
{
    error.clear();
    if (position < 0 || position > int(mapping.size())) {
        error = "Wrong position";
        return false;
    }
    std::pair<VoltCoverage*, VoltCoverage*> pair(nullptr, nullptr);
    if (!parseSubTextUI(line, pair, data, error))
        return false;
    auto it = mapping.begin();
    std::advance(it, position);
    mapping.insert(it, pair);
    return true;
}

} // namespace volt
