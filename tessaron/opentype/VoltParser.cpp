// VOLT project text: the lexer, the top level, definitions, lookups, coverages and values.
#include "tessaron/opentype/VoltParser.h"

#include "tessaron/support/FileSystem.h"
#include "tessaron/support/Strings.h"

#include <fstream>
#include <iterator>

namespace volt {

namespace {

// Turns VOLT project text into definitions stored in a VoltData. The lexer cuts the text into
// tokens, and a recursive-descent parser walks them with one token of lookahead: cur_ is the token
// just taken, next_ the one that decides which rule or optional part follows. Rules for
// definitions, languages, features and lookup bodies start with their keyword already in cur_,
// while coverages, enums, contexts and positions start with theirs still in next_. Records of
// names seen so far let duplicates be refused during reading, and go() drives the whole and
// decides what survives a failure.
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameStart(char c) { return isLetter(c) || c == '.' || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c); }

// Each reading rule reports what fails inside it at the place where the rule started.
template <class F> auto rewrapped(Location at, F&& f) -> decltype(f())
{
    // Rules nest, so an error is relocated once per enclosing wrapped rule and ends up at the
    // start of the outermost one: a bad ENUM inside a group is reported at its DEF_GROUP. The
    // message text is kept throughout.
    try {
        return f();
    } catch (const VoltLibError& e) {
        throw VoltLibError(e.message, at);
    } catch (const VoltParserAssertException&) {
        // Passed on unchanged, because go() treats this type differently: it keeps the definitions
        // read so far instead of clearing them.
        throw;
    } catch (...) {
        // Anything else thrown inside a rule becomes a VoltLibError, so that it reaches a handler
        // in go() rather than escaping to its caller.
        throw VoltLibError("Unexpected", at);
    }
}

} // namespace

// ---- lexer ----

Lexer::Lexer(std::istream* stream)
{
    // A null stream leaves the text empty, which then reads as a project without definitions.
    if (!stream)
        return;
    // The state flags must be cleared before seeking: a stream that an earlier reader left in a
    // failed state would refuse the seek and yield no text.
    stream->clear();
    stream->seekg(0, std::ios::beg);
    text_.assign(std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>());
}

// Tells whether unread text remains; it consumes nothing, despite the name.
bool Lexer::readLine() { return pos_ < text_.size(); }

void Lexer::skipBlanks()
{
    while (pos_ < text_.size() && isBlank(text_[pos_]))
        ++pos_;
}

// Returns one token, line ends included. The kinds are 1 for a number, 2 for a string, 3 for a
// name and 4 for a line end; the end of the text is signalled by StopIteration, not by a token.
Token Lexer::next_()
{
    skipBlanks();
    if (pos_ >= text_.size())
        throw StopIteration();
    Token t;
    // Columns count bytes from 1: a keyword after two leading spaces is at column 3. The position
    // is taken after the blanks are skipped, so it points at the token itself.
    t.location = Location(line_, int32_t(pos_ - lineStart_ + 1));
    const size_t start = pos_;
    const char c = text_[start];
    const char next = start + 1 < text_.size() ? text_[start + 1] : '\0';
    if (c == '\n' || c == '\r') {
        // CR LF is taken as one line end, so line numbers agree for Windows, Unix and lone-CR
        // text.
        pos_ += (c == '\r' && next == '\n') ? 2 : 1;
        ++line_;
        lineStart_ = pos_;
        t.kind = 4;
        return t;
    }
    if (c == '"') {
        size_t end = start + 1;
        // Stopping at a line end as well as at a quote keeps a missing quote from swallowing the
        // following lines; it becomes an error at the opening quote.
        while (end < text_.size() && text_[end] != '"' && text_[end] != '\r' && text_[end] != '\n')
            ++end;
        if (end >= text_.size() || text_[end] != '"')
            fail("Expected '\"' to terminate string", t.location);
        t.kind = 2;
        // The text is stored without its quotes and with escapes still in place; expect_string_()
        // decodes them.
        t.text = text_.substr(start + 1, end - start - 1);
        pos_ = end + 1;
        return t;
    }
    if (isNameStart(c)) {
        size_t end = start + 1;
        while (end < text_.size() && isNameChar(text_[end]))
            ++end;
        t.kind = 3;
        t.text = text_.substr(start, end - start);
        pos_ = end;
        return t;
    }
    // A minus sign counts only when a digit follows directly, so "-5" is one number while a lone
    // "-" is an unexpected character. Digits end at the first non-digit: "12ab" gives the number
    // 12 and then the name "ab".
    if (isDigit(c) || (c == '-' && isDigit(next))) {
        size_t end = start + 1;
        while (end < text_.size() && isDigit(text_[end]))
            ++end;
        t.kind = 1;
        t.text = text_.substr(start, end - start);
        pos_ = end;
        return t;
    }
    fail(std::string("Unexpected character: '") + c + "'", t.location);
}

// Line ends serve just to keep locations right; dropping them here lets a definition be spread
// over lines freely.
Token Lexer::get_next()
{
    for (;;) {
        Token t = next_();
        if (t.kind != 4)
            return t;
    }
}

// ---- token access ----

void VoltParser::advance_lexer_()
{
    // Shifts the lookahead by one token. The lexer always runs one token ahead, so a lexical error
    // surfaces while the parser is still at the token before it.
    cur_ = next_;
    // Once END is current the lexer is not asked again, so whatever bytes follow END cannot cause
    // an error. The kind test keeps a quoted "END" from stopping the reading.
    if (cur_.kind == 3 && cur_.text == "END") {
        next_ = Token();
        next_.location = cur_.location;
        return;
    }
    try {
        next_ = lexer_ ? lexer_->get_next() : Token();
    } catch (const StopIteration&) {
        // The empty token takes the place of the last real one, so that an error about text ending
        // too soon still has a useful location. Its kind 0 is what ends the loops over next_.
        const Location at = next_.location;
        next_ = Token();
        next_.location = at;
    }
}

void VoltParser::expect_keyword_(const std::string& keyword)
{
    // Advances before testing, so the offending token is already in cur_ when the check fails;
    // there is no way back to try another keyword. Optional parts must therefore be tested through
    // next_ first.
    advance_lexer_();
    if (cur_.kind != 3 || cur_.text != keyword)
        fail("Expected \"" + keyword + "\"");
}

std::string VoltParser::expect_string_()
{
    advance_lexer_();
    if (cur_.kind != 2)
        fail("Expected a string");
    // Decodes the escapes described for voltUnquote, so callers get the real name: the text a\x22b
    // comes back as a"b.
    return voltUnquote(cur_.text);
}

std::string VoltParser::expect_name_()
{
    advance_lexer_();
    if (cur_.kind != 3)
        fail("Expected a name");
    return cur_.text;
}

int VoltParser::expect_number_()
{
    advance_lexer_();
    bool ok = false;
    // A token of another kind leaves ok false, as does a number the conversion rejects, so both
    // end in the same error.
    const int v = cur_.kind == 1 ? ts::_string2int(cur_.text, &ok) : 0;
    if (!ok)
        fail("Expected a number " + cur_.text);
    return v;
}

bool VoltParser::is_cur_keyword_(const std::string& keyword) const { return cur_.kind == 3 && cur_.text == keyword; }

// Gives a warning and lets the rule go on; it neither advances nor fails. Rules use it to confirm
// the keyword their caller should already have made current.
void VoltParser::keywordCheck(const std::string& keyword, Location at) const
{
    if (!is_cur_keyword_(keyword))
        voltWarningMessage("Expected " + keyword + " keyword" + at.say());
}

std::string VoltParser::voltSpecialValuesToString(VoltSpecialValues value)
{
    switch (value) {
    case GRID_PPEM:
        return "GRID_PPEM";
    case PRESENTATION_PPEM:
        return "PRESENTATION_PPEM";
    case PPOSITIONING_PPEM:
        return "PPOSITIONING_PPEM";
    case CMAP_FORMAT:
        return "CMAP_FORMAT";
    case COMPILER_USEEXTENSIONLOOKUPS:
        return "COMPILER_USEEXTENSIONLOOKUPS";
    case COMPILER_USEPAIRPOSFORMAT2:
        return "COMPILER_USEPAIRPOSFORMAT2";
    case DO_NOT_TOUCH_CMAP:
        return "DO_NOT_TOUCH_CMAP";
    }
    throw VoltLibError("Expected proper keyword", Location());
}

VoltSpecialValues VoltParser::stringToVoltSpecialValue(const std::string& text)
{
    // Goes through the enum values by number, so they must stay contiguous from GRID_PPEM to
    // DO_NOT_TOUCH_CMAP and each needs a case in voltSpecialValuesToString(). A value without one
    // would throw there before later values are compared.
    for (int v = GRID_PPEM; v <= DO_NOT_TOUCH_CMAP; ++v)
        if (voltSpecialValuesToString(VoltSpecialValues(v)) == text)
            return VoltSpecialValues(v);
    throw VoltLibError("Expected proper keyword", Location());
}

// ---- top level ----

void VoltParser::clear()
{
    // The data and groups belong to the caller and are merely forgotten here. Call this before
    // using a parser for another text: go() does not empty the name records, so a script tag from
    // the first text would count as already defined in the second.
    data_ = nullptr;
    groups_ = nullptr;
    anchors_.clear();
    scriptTags_.clear();
    lookupNames_.clear();
    lexer_.reset();
}

// Replaces the contents of data with what the stream holds and returns false if reading failed.
// The parser keeps pointers into data afterwards, so data must outlive later calls to
// resolve_group() and glyph_range().
bool VoltParser::go(std::istream* stream, VoltData& data)
{
    data.clear();
    data_ = &data;
    groups_ = &data.groups;
    lexer_.reset(new Lexer(stream));
    next_ = Token();
    cur_ = Token();
    bool result = true;
    try {
        // Loads the first token into next_ and leaves cur_ empty; the loop then advances once per
        // definition to make its keyword current.
        advance_lexer_();
        // Text that runs out without END also leaves the loop here and counts as a success.
        while (next_.kind != 0) {
            advance_lexer_();
            const std::string& t = cur_.text;
            if (t == "DEF_GLYPH") {
                GlyphDefinition* g = parse_def_glyph_();
                // The table takes ownership only when add() succeeds; a refused definition is
                // still ours to delete. The same holds for groups, scripts and lookups below.
                if (!data.glyphs.add(g))
                    delete g;
            } else if (t == "DEF_GROUP") {
                GroupDefinition* g = parse_def_group_();
                // The qualified call selects the base table's add() even if VoltGroups declares
                // one of its own.
                if (!data.groups.OrderedMapTable::add(g))
                    delete g;
            } else if (t == "DEF_SCRIPT") {
                ScriptDefinition* s = parse_def_script_();
                if (!data.scripts.add(s))
                    delete s;
            } else if (t == "DEF_LOOKUP") {
                LookupDefinition* l = parse_def_lookup_();
                if (!data.lookups.add(l))
                    delete l;
            } else if (t == "DEF_ANCHOR") {
                data.anchors.push_back(parse_def_anchor_());
            } else if (t == "GRID_PPEM") {
                data.gridSizes.push_back(parse_ppem_());
            } else if (t == "PRESENTATION_PPEM") {
                data.presentationSizes.push_back(parse_ppem_());
            } else if (t == "PPOSITIONING_PPEM") {
                data.positioningSizes.push_back(parse_ppem_());
            } else if (t == "COMPILER_USEEXTENSIONLOOKUPS" || t == "COMPILER_USEPAIRPOSFORMAT2" ||
                       t == "DO_NOT_TOUCH_CMAP") {
                data.compilerFlags.push_back(stringToVoltSpecialValue(t));
            } else if (t == "CMAP_FORMAT") {
                data.cmapFormats.push_back(parse_cmap_format());
            } else if (cur_.kind == 3 && t == "END") {
                break;
            } else {
                fail("Expected proper keyword");
            }
        }
    } catch (const VoltLibError& e) {
        e.say();
        // A VoltLibError discards everything, so the caller never sees half a project from it. The
        // other handler keeps the definitions completed before the failure, although the result is
        // false there too.
        data.clear();
        result = false;
    } catch (const VoltParserAssertException& e) {
        e.say();
        result = false;
    }
    // Frees the copy of the whole text that the lexer holds.
    lexer_.reset();
    return result;
}

bool VoltParser::file_parse(const std::string& path, VoltData& data)
{
    std::ifstream in;
    // Binary mode hands the line ends over untouched; the lexer handles each form itself. If the
    // file cannot be opened, data keeps its former contents, whereas a parse that starts replaces
    // them.
    if (!ts::open_ifstream(in, path, std::ios::in | std::ios::binary))
        return false;
    const bool result = go(&in, data);
    in.close();
    return result;
}

bool VoltData::getVoltTSIVTable(std::istream& stream)
{
    clear();
    // Must come before the parsing, because parse_def_group_() looks names up in this table while
    // the text is being read.
    groups.setCaseInsensitive(VoltOptions::bGroupNamesAreCaseInsensitive);
    VoltParser parser;
    return parser.go(&stream, *this);
}

// ---- definitions ----

GlyphDefinition* VoltParser::parse_def_glyph_()
{
    // Reads for example DEF_GLYPH "A" ID 36 UNICODE 65 TYPE BASE END_GLYPH. The optional parts are
    // tested one after another, so they must appear in this order; one out of place fails at the
    // END_GLYPH check.
    const Location at = cur_.location;
    keywordCheck("DEF_GLYPH", at);
    const std::string name = expect_string_();
    expect_keyword_("ID");
    const int id = expect_number_();
    if (id < 0)
        fail("Invalid glyph ID");
    std::list<unsigned> unicodes;
    if (next_.text == "UNICODE") {
        advance_lexer_();
        // UNICODE carries one decimal number, 65 for "A", while UNICODEVALUES carries a quoted
        // list in hexadecimal.
        unicodes.push_back(unsigned(expect_number_()));
    } else if (next_.text == "UNICODEVALUES") {
        advance_lexer_();
        unicodes = parse_unicode_values_();
    }
    // Stays VoltGlyphNone both when TYPE is absent and when its word is unknown; the latter only
    // adds a warning.
    VoltGlyphType type = VoltGlyphNone;
    if (next_.text == "TYPE") {
        advance_lexer_();
        const std::string t = expect_name_();
        if (t == "BASE")
            type = VoltGlyphBase;
        else if (t == "MARK")
            type = VoltGlyphMark;
        else if (t == "LIGATURE")
            type = VoltGlyphLigature;
        else if (t == "COMPONENT")
            type = VoltGlyphComponent;
        else
            voltWarningMessage("Expected BASE/LIGATURE/MARK/COMPONENT keywords" + at.say());
    }
    int components = 0;
    if (next_.text == "COMPONENTS") {
        advance_lexer_();
        components = expect_number_();
    }
    expect_keyword_("END_GLYPH");
    if (data_ && data_->glyphs.find(name))
        throw VoltLibError("Glyph \"" + name + "\" (gid " + std::to_string(id) + ") already defined", at);
    return new GlyphDefinition(getTSIVGlyphName(name), id, unicodes, type, components, at);
}

std::list<unsigned> VoltParser::parse_unicode_values_()
{
    const Location at = cur_.location;
    const std::string text = expect_string_();
    std::list<std::string> items;
    ts::str_split(text, items, ",", true);
    std::list<unsigned> out;
    for (const std::string& raw : items) {
        const std::string item = ts::trimmed(raw);
        if (item.empty())
            continue;
        bool ok = false;
        // Drops the first two characters, the "U+" prefix, without checking them, and reads the
        // rest as hexadecimal: "U+0041" gives 65. An item shorter than two characters is an error,
        // but empty items between commas are skipped above.
        const int v = item.size() >= 2 ? ts::_string2int_hex(item.substr(2), &ok) : 0;
        if (!ok)
            throw VoltLibError("Invalid glyph UNICODE", at);
        out.push_back(unsigned(v));
    }
    return out;
}

GroupDefinition* VoltParser::parse_def_group_()
{
    const Location at = cur_.location;
    return rewrapped(at, [&]() -> GroupDefinition* {
        keywordCheck("DEF_GROUP", at);
        const std::string name = expect_string_();
        // Stays null for a group without an ENUM part. The smart pointer frees the items if
        // END_GROUP is missing or the name is taken.
        std::unique_ptr<VoltEnum> items;
        if (next_.text == "ENUM")
            items.reset(parse_enum_());
        expect_keyword_("END_GROUP");
        if (groups_ && groups_->find(name))
            fail("Glyph group \"" + name + "\" already defined, group names are case insensitive");
        return new GroupDefinition(getTSIVGroupName(name), items.release(), at);
    });
}

VoltEnum* VoltParser::parse_enum_()
{
    // Taken from next_ because ENUM has not been consumed yet, so the location is that of the
    // keyword itself.
    const Location at = next_.location;
    return rewrapped(at, [&]() -> VoltEnum* {
        expect_keyword_("ENUM");
        std::unique_ptr<VoltEnum> e(new VoltEnum);
        e->location = at;
        // The whole member list becomes one coverage, stored as the enum's single item. Seen from
        // outside, an enum of many glyphs is thus one item, which the counting in
        // parse_substitution_() depends on.
        e->items.push_back(parse_coverage_());
        expect_keyword_("END_ENUM");
        return e.release();
    });
}

ScriptDefinition* VoltParser::parse_def_script_()
{
    const Location at = cur_.location;
    return rewrapped(at, [&]() -> ScriptDefinition* {
        keywordCheck("DEF_SCRIPT", at);
        std::string name;
        if (next_.text == "NAME") {
            advance_lexer_();
            name = expect_string_();
        }
        expect_keyword_("TAG");
        const std::string tag = expect_string_();
        if (scriptTags_.count(tag))
            fail("Script \"" + tag + "\" already defined, script tags are case insensitive");
        VoltLangs langs;
        std::set<std::string> seen;
        // The kind test ends the loop when the text runs out; the END_SCRIPT check below then
        // reports it. Without it the loop condition alone would not notice the end.
        while (next_.kind != 0 && next_.text != "END_SCRIPT") {
            advance_lexer_();
            std::unique_ptr<LangDefinition> lang(parse_langsys_());
            // The language rule stops before its closing keyword, which is read here;
            // parse_langsys_() does the same for END_FEATURE.
            expect_keyword_("END_LANGSYS");
            if (seen.count(lang->tag))
                fail("Language \"" + lang->tag + "\" already defined in script \"" + tag +
                     "\", language tags are case insensitive");
            seen.insert(lang->tag);
            // On success the table owns the language; otherwise the smart pointer deletes it.
            if (langs.add(lang.get()))
                lang.release();
        }
        expect_keyword_("END_SCRIPT");
        ScriptDefinition* s = new ScriptDefinition(name, tag, langs, at);
        // Recorded only after the whole script has been read, so a failed definition leaves no tag
        // behind.
        scriptTags_.insert(tag);
        return s;
    });
}

LangDefinition* VoltParser::parse_langsys_()
{
    const Location at = cur_.location;
    return rewrapped(at, [&]() -> LangDefinition* {
        keywordCheck("DEF_LANGSYS", at);
        std::string name;
        if (next_.text == "NAME") {
            advance_lexer_();
            name = expect_string_();
        }
        expect_keyword_("TAG");
        const std::string tag = expect_string_();
        VoltFeatures features;
        while (next_.kind != 0 && next_.text != "END_LANGSYS") {
            advance_lexer_();
            std::unique_ptr<FeatureDefinition> f(parse_feature_());
            expect_keyword_("END_FEATURE");
            if (features.add(f.get()))
                f.release();
        }
        return new LangDefinition(name, tag, features, at);
    });
}

FeatureDefinition* VoltParser::parse_feature_()
{
    const Location at = cur_.location;
    keywordCheck("DEF_FEATURE", at);
    expect_keyword_("NAME");
    const std::string name = expect_string_();
    expect_keyword_("TAG");
    const std::string tag = expect_string_();
    // Lookups are kept by name in text order and are not resolved here, so a feature may name
    // lookups defined further down.
    std::list<std::string> lookups;
    while (next_.kind != 0 && next_.text != "END_FEATURE") {
        expect_keyword_("LOOKUP");
        lookups.push_back(expect_string_());
    }
    return new FeatureDefinition(name, tag, lookups, at);
}

AnchorDefinition* VoltParser::parse_def_anchor_()
{
    const Location at = cur_.location;
    return rewrapped(at, [&]() -> AnchorDefinition* {
        keywordCheck("DEF_ANCHOR", at);
        const std::string name = expect_string_();
        expect_keyword_("ON");
        const int id = expect_number_();
        expect_keyword_("GLYPH");
        // The glyph is an unquoted name here, unlike elsewhere. Dots are name characters, so
        // "a...b" arrives as one token and becomes "a-b" when the definition is built.
        const std::string glyph = expect_name_();
        expect_keyword_("COMPONENT");
        const int component = expect_number_();
        auto g = anchors_.find(glyph);
        if (g != anchors_.end()) {
            auto a = g->second.find(name);
            // The same anchor name may recur on a glyph for another component, as ligatures need:
            // "top" on component 1 and then on component 2 passes, while a second "top" on
            // component 2 right after is refused.
            if (a != g->second.end() && a->second == component)
                fail("Anchor \"" + name + "\" already defined, anchor names are case insensitive");
        }
        bool locked = false;
        if (next_.text == "LOCKED") {
            advance_lexer_();
            locked = true;
        }
        expect_keyword_("AT");
        std::unique_ptr<VoltPosData> pos(parse_pos_());
        expect_keyword_("END_ANCHOR");
        anchors_[glyph][name] = component;
        return new AnchorDefinition(name, id, getTSIVGlyphName(glyph), component, locked, pos.release(), at);
    });
}

SettingDefinition* VoltParser::parse_ppem_()
{
    const Location at = cur_.location;
    // The keyword in cur_ must be read before expect_number_() replaces it.
    const VoltSpecialValues kind = stringToVoltSpecialValue(cur_.text);
    const int v = expect_number_();
    return new SettingDefinition(kind, {v}, at);
}

SettingDefinition* VoltParser::parse_cmap_format()
{
    const Location at = cur_.location;
    std::list<int> values;
    // Exactly three numbers are required, and they are kept in text order.
    for (int i = 0; i < 3; ++i)
        values.push_back(expect_number_());
    return new SettingDefinition(CMAP_FORMAT, values, at);
}

std::string VoltParser::parse_compiler_flag_() { return cur_.text; }

// ---- lookups ----

LookupDefinition* VoltParser::parse_def_lookup_()
{
    const Location at = cur_.location;
    return rewrapped(at, [&]() -> LookupDefinition* {
        keywordCheck("DEF_LOOKUP", at);
        const std::string name = expect_string_();
        // The empty test comes first so that name[0] is never read from an empty name.
        if (name.empty() || !isLetter(name[0]))
            fail("Lookup name \"" + name + "\" must start with a letter");
        if (lookupNames_.count(name))
            fail("Lookup \"" + name + "\" already defined, lookup names are case insensitive");
        // Optional parts follow in a fixed order: base, marks, direction, reversal, comments,
        // contexts. An absent part keeps its default, so bases and marks are processed unless the
        // text says otherwise.
        bool processBase = true;
        if (next_.text == "PROCESS_BASE")
            advance_lexer_();
        else if (next_.text == "SKIP_BASE") {
            advance_lexer_();
            processBase = false;
        }
        bool processMarks = true;
        std::string markClass, markSet;
        // PROCESS_MARKS takes ALL, NONE, MARK_GLYPH_SET with a group name, or a bare group name in
        // quotes. NONE has the same effect as SKIP_MARKS, and the two group forms leave
        // processMarks true while filling markSet or markClass.
        if (next_.text == "PROCESS_MARKS") {
            advance_lexer_();
            if (next_.text == "ALL")
                advance_lexer_();
            else if (next_.text == "NONE") {
                advance_lexer_();
                processMarks = false;
            } else if (next_.text == "MARK_GLYPH_SET") {
                advance_lexer_();
                markSet = getTSIVGroupName(expect_string_());
            } else if (next_.kind == 2) {
                markClass = getTSIVGroupName(expect_string_());
            } else
                fail("Expected ALL, NONE, MARK_GLYPH_SET or an ID");
        } else if (next_.text == "SKIP_MARKS") {
            advance_lexer_();
            processMarks = false;
        }
        std::string direction = "LTR";
        if (next_.text == "DIRECTION") {
            expect_keyword_("DIRECTION");
            // An unknown word is kept after the warning and later counts as left to right, since
            // only "RTL" is tested for.
            direction = expect_name_();
            if (direction != "LTR" && direction != "RTL")
                voltWarningMessage("Expected LTR or RTL keywords" + at.say());
        }
        bool reversal = false;
        if (next_.text == "REVERSAL") {
            expect_keyword_("REVERSAL");
            reversal = true;
        }
        std::string comment;
        if (next_.text == "COMMENTS") {
            expect_keyword_("COMMENTS");
            comment = expect_string_();
        }
        VoltContexts contexts;
        // parse_context_() takes all consecutive contexts in one call, so this runs at most once
        // and the assignment replaces nothing.
        while (next_.text == "IN_CONTEXT" || next_.text == "EXCEPT_CONTEXT")
            contexts = parse_context_();
        const std::string body = expect_name_();
        std::unique_ptr<SubstitutionDefinition> sub;
        std::unique_ptr<PositionDefinition> pos;
        if (body == "AS_SUBSTITUTION")
            sub.reset(parse_substitution_(reversal, direction));
        else if (body == "AS_POSITION")
            pos.reset(parse_position_());
        else
            fail("Expected AS_SUBSTITUTION or AS_POSITION. Got " + body);
        LookupDefinition* l = new LookupDefinition(name, processBase, processMarks, markClass, markSet,
                                                   direction == "RTL", reversal, comment, contexts, sub.release(),
                                                   pos.release(), at);
        lookupNames_.insert(name);
        return l;
    });
}

VoltContexts VoltParser::parse_context_()
{
    const Location at = cur_.location;
    return rewrapped(at, [&]() -> VoltContexts {
        VoltContexts out;
        while (next_.text == "IN_CONTEXT" || next_.text == "EXCEPT_CONTEXT") {
            const std::string kind = expect_name_();
            // A context without any coverages adds no entry, so the common IN_CONTEXT END_CONTEXT
            // yields an empty list.
            if (next_.text == "END_CONTEXT") {
                advance_lexer_();
                continue;
            }
            VoltCoverages left, right;
            // LEFT and RIGHT parts may alternate; each side keeps its own text order.
            while (next_.text == "LEFT" || next_.text == "RIGHT") {
                const std::string side = expect_name_();
                VoltCoverage* c = parse_coverage_();
                (side == "LEFT" ? left : right).push_back(c);
            }
            expect_keyword_("END_CONTEXT");
            out.push_back(new VoltContextDefinition(kind, left, right, at));
        }
        return out;
    });
}

VoltCoverage* VoltParser::parse_coverage_()
{
    // Nothing has been consumed yet, so this is the location of the token before the coverage.
    const Location at = cur_.location;
    return rewrapped(at, [&]() -> VoltCoverage* {
        std::unique_ptr<VoltCoverage> c(new VoltCoverage);
        c->location = at;
        for (;;) {
            // Collects items until a token that starts none, which is left in next_ for the
            // caller. No items gives an empty coverage, not null or an error; callers that need
            // some must check.
            if (next_.text == "GLYPH") {
                expect_keyword_("GLYPH");
                c->items.push_back(new VoltGlyphName(getTSIVGlyphName(expect_string_()), at));
            } else if (next_.text == "GROUP") {
                expect_keyword_("GROUP");
                // The group is not looked up in this rule; its name is passed on together with the
                // table, so it may be defined later in the text.
                c->items.push_back(new VoltGroupName(getTSIVGroupName(expect_string_()), groups_, at));
            } else if (next_.text == "RANGE") {
                expect_keyword_("RANGE");
                const std::string from = getTSIVGlyphName(expect_string_());
                expect_keyword_("TO");
                const std::string to = getTSIVGlyphName(expect_string_());
                c->items.push_back(new VoltRange(from, to, data_ ? &data_->glyphs : nullptr, at));
            } else if (next_.text == "ENUM") {
                c->items.push_back(parse_enum_());
            } else
                break;
        }
        return c.release();
    });
}

SubstitutionDefinition* VoltParser::parse_substitution_(bool reversal, std::string& direction)
{
    const Location at = cur_.location;
    return rewrapped(at, [&]() -> SubstitutionDefinition* {
        keywordCheck("AS_SUBSTITUTION", at);
        if (next_.text != "SUB")
            fail("Expected SUB");
        VoltMapping pairs;
        while (next_.text == "SUB") {
            expect_keyword_("SUB");
            std::unique_ptr<VoltCoverage> in(parse_coverage_());
            expect_keyword_("WITH");
            std::unique_ptr<VoltCoverage> out(parse_coverage_());
            expect_keyword_("END_SUB");
            // Both sides are released together once END_SUB is seen; until then the smart pointers
            // free them on failure.
            pairs.emplace_back(in.release(), out.release());
        }
        expect_keyword_("END_SUBSTITUTION");
        // The kind of substitution follows from the largest item count on each side over all
        // pairs. GLYPH "f" GLYPH "i" WITH GLYPH "f_i" gives p = 2 and o = 1, a ligature; an ENUM
        // counts as one item, so ENUM to ENUM is a single substitution.
        size_t p = 0, o = 0;
        for (const auto& pr : pairs) {
            p = std::max(p, pr.first->items.size());
            o = std::max(o, pr.second->items.size());
        }
        // Many-to-many has no substitution type. A maximum of 0 on either side passes this test
        // but matches no case below and fails there.
        if (p >= 2 && o >= 2)
            fail("Invalid substitution type");
        // Writes through to the caller's direction: a reversed ligature or multiple substitution
        // marked LTR, or not marked, becomes RTL.
        if (reversal && (p >= 2 || o >= 2) && (direction.empty() || direction == "LTR"))
            direction = "RTL";
        std::unique_ptr<SubstitutionDefinition> def;
        if (p == 1 && o == 1)
            def.reset(reversal ? static_cast<SubstitutionDefinition*>(new SubstitutionReverseChainingSingleDefinition)
                               : new SubstitutionSingleDefinition);
        else if (p == 1 && o >= 2)
            def.reset(new SubstitutionMultipleDefinition);
        else if (o == 1 && p >= 2)
            def.reset(new SubstitutionLigatureDefinition);
        else
            fail("Invalid substitution coverage");
        def->location = at;
        for (auto it = pairs.begin(); it != pairs.end();) {
            // Pairs with an empty side stay out of the mapping. They can occur beside valid ones
            // because the counts are maxima: item counts 1 to 1 and 1 to 0 still give p = 1 and o
            // = 1.
            if (!it->first->items.empty() && !it->second->items.empty()) {
                def->mapping.push_back(*it);
                it = pairs.erase(it);
            } else
                ++it;
        }
        return def.release();
    });
}

PositionDefinition* VoltParser::parse_position_()
{
    const Location at = cur_.location;
    return rewrapped(at, [&]() -> PositionDefinition* {
        keywordCheck("AS_POSITION", at);
        const std::string kind = expect_name_();
        std::unique_ptr<PositionDefinition> def;
        // Each branch reads up to its own END_ATTACH or END_ADJUST; END_POSITION is left for the
        // common check below.
        if (kind == "ATTACH")
            def.reset(parse_attach_());
        else if (kind == "ATTACH_CURSIVE")
            def.reset(parse_attach_cursive_());
        else if (kind == "ADJUST_PAIR")
            def.reset(parse_adjust_pair_());
        else if (kind == "ADJUST_SINGLE")
            def.reset(parse_adjust_single_());
        else
            fail("Expected ATTACH, ATTACH_CURSIVE, ADJUST_PAIR, ADJUST_SINGLE");
        expect_keyword_("END_POSITION");
        return def.release();
    });
}

PositionAttachDefinition* VoltParser::parse_attach_()
{
    const Location at = cur_.location;
    return rewrapped(at, [&]() -> PositionAttachDefinition* {
        keywordCheck("ATTACH", at);
        std::unique_ptr<PositionAttachDefinition> def(new PositionAttachDefinition);
        def->location = at;
        def->coverage = parse_coverage_();
        expect_keyword_("TO");
        while (next_.kind != 0 && next_.text != "END_ATTACH") {
            // Held in a smart pointer until the anchor name is read, so a broken target is freed.
            // Each round must find AT and ANCHOR, so an empty coverage cannot keep the loop going.
            std::unique_ptr<VoltCoverage> target(parse_coverage_());
            expect_keyword_("AT");
            expect_keyword_("ANCHOR");
            const std::string anchor = expect_string_();
            def->targets.emplace_back(target.release(), anchor);
        }
        expect_keyword_("END_ATTACH");
        return def.release();
    });
}

PositionAttachCursiveDefinition* VoltParser::parse_attach_cursive_()
{
    const Location at = cur_.location;
    return rewrapped(at, [&]() -> PositionAttachCursiveDefinition* {
        keywordCheck("ATTACH_CURSIVE", at);
        std::unique_ptr<PositionAttachCursiveDefinition> def(new PositionAttachCursiveDefinition);
        def->location = at;
        // Runs until ENTER, so all exits precede all entries. At least one ENTER is required:
        // END_ATTACH met here fails the check for EXIT, while a text without exits is accepted.
        while (next_.kind != 0 && next_.text != "ENTER") {
            expect_keyword_("EXIT");
            def->exitCoverages.push_back(parse_coverage_());
        }
        while (next_.kind != 0 && next_.text != "END_ATTACH") {
            expect_keyword_("ENTER");
            def->entryCoverages.push_back(parse_coverage_());
        }
        expect_keyword_("END_ATTACH");
        return def.release();
    });
}

PositionAdjustPairDefinition* VoltParser::parse_adjust_pair_()
{
    const Location at = cur_.location;
    return rewrapped(at, [&]() -> PositionAdjustPairDefinition* {
        keywordCheck("ADJUST_PAIR", at);
        std::unique_ptr<PositionAdjustPairDefinition> def(new PositionAdjustPairDefinition);
        def->location = at;
        // All FIRST coverages come before the SECOND ones, and the numbered adjustments follow
        // both.
        while (next_.text == "FIRST") {
            advance_lexer_();
            def->firstCoverages.push_back(parse_coverage_());
        }
        while (next_.text == "SECOND") {
            advance_lexer_();
            def->secondCoverages.push_back(parse_coverage_());
        }
        while (next_.kind != 0 && next_.text != "END_ADJUST") {
            Adjust_pairElem e;
            // The two numbers are kept as written, not turned into pointers to the coverages.
            e.first = uint32_t(expect_number_());
            e.second = uint32_t(expect_number_());
            expect_keyword_("BY");
            // The element holds plain pointers, so both positions wait in smart pointers until the
            // second is complete; a failure in it then frees the first.
            std::unique_ptr<VoltPosData> a(parse_pos_());
            std::unique_ptr<VoltPosData> b(parse_pos_());
            e.firstPos = a.release();
            e.secondPos = b.release();
            def->adjustments.push_back(e);
        }
        expect_keyword_("END_ADJUST");
        return def.release();
    });
}

PositionAdjustSingleDefinition* VoltParser::parse_adjust_single_()
{
    const Location at = cur_.location;
    return rewrapped(at, [&]() -> PositionAdjustSingleDefinition* {
        keywordCheck("ADJUST_SINGLE", at);
        std::unique_ptr<PositionAdjustSingleDefinition> def(new PositionAdjustSingleDefinition);
        def->location = at;
        while (next_.kind != 0 && next_.text != "END_ADJUST") {
            // An entry is a coverage, BY and one position. Both parts are handed to the list
            // together, after both have been read.
            std::unique_ptr<VoltCoverage> c(parse_coverage_());
            expect_keyword_("BY");
            std::unique_ptr<VoltPosData> p(parse_pos_());
            def->adjustments.emplace_back(c.release(), p.release());
        }
        expect_keyword_("END_ADJUST");
        return def.release();
    });
}

VoltPosData* VoltParser::parse_pos_()
{
    // Takes POS itself, so callers must leave it in next_; the location is read after this step to
    // point at it.
    advance_lexer_();
    const Location at = cur_.location;
    keywordCheck("POS", at);
    std::unique_ptr<VoltPosData> p(new VoltPosData);
    // Reads one optional value with its device adjustments; an absent key leaves the field as
    // VoltPosData set it. The calls below fix the order ADV, DX, DY, so DX after DY ends in the
    // END_POS error.
    auto part = [this](const char* key, int32_t& value, std::map<int, int>& device) {
        if (next_.text != key)
            return;
        advance_lexer_();
        value = expect_number_();
        while (next_.text == "ADJUST_BY") {
            const std::pair<int, int> d = parse_adjust_by_();
            // Keyed by the number after AT: DX 10 ADJUST_BY 2 AT 12 sets dx to 10 and dxDevice[12]
            // to 2. A repeated AT number replaces the earlier adjustment.
            device[d.second] = d.first;
        }
    };
    part("ADV", p->advance, p->advanceDevice);
    part("DX", p->dx, p->dxDevice);
    part("DY", p->dy, p->dyDevice);
    expect_keyword_("END_POS");
    return p.release();
}

std::pair<int, int> VoltParser::parse_adjust_by_()
{
    advance_lexer_();
    keywordCheck("ADJUST_BY", cur_.location);
    const int d = expect_number_();
    expect_keyword_("AT");
    const int p = expect_number_();
    // Returned in text order, adjustment first; the caller swaps them to form key and value.
    return {d, p};
}

const GroupDefinition* VoltParser::resolve_group(const std::string& name) const
{
    // The result is borrowed from the VoltData last given to go(), and is null before any parse or
    // after clear().
    return groups_ ? groups_->find(name) : nullptr;
}

std::list<std::string> VoltParser::glyph_range(const std::string& from, const std::string& to) const
{
    return data_ ? data_->glyphs.range(from, to) : std::list<std::string>();
}

} // namespace volt
