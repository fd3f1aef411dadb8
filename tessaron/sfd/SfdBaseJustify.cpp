// The baseline (BASE) and justification (JSTF) sections of an SFD header. Their records are kept
// with the font's records; nothing is written from them.
#include "tessaron/sfd/SfdParser.h"

#include <cstring>

namespace fontforge_sfd {

namespace {

// Counts read from a file size nothing before their entries are read; these cap the entries kept.
constexpr int32_t kMaxBaselines = 64;
// Caps both the count a JstfLang: line declares and the growth caused by extra JstfPrio: lines.
constexpr int32_t kMaxPriorities = 256;
// Bounds the recursion of ParseBaseLang. Top-level records have depth 0, so records nest at most
// 17 deep.
constexpr int kMaxExtentDepth = 16;

} // namespace

std::unique_ptr<Base> SfdParserImpl::SFDParseBase()
{
    auto axis = std::make_unique<Base>();
    int32_t n = 0;
    getint(n);
    if (n < 0 || n > kMaxBaselines) {
        logwarning("%d baselines are out of range", int(n));
        n = 0;
    }
    axis->baseline_count = n;
    for (int32_t i = 0; i < n; ++i)
        axis->baseline_tags.push_back(gettag());
    return axis;
}

// Reads one position for each baseline the axis declared, so SFDParseBase must have filled the
// axis first. The axis owns the returned record; a null axis gives null and consumes no input.
basescript* SfdParserImpl::SFDParseBaseScript(Base* axis)
{
    if (!axis)
        return nullptr;
    axis->scripts.emplace_back();
    basescript& s = axis->scripts.back();
    s.script = gettag();
    getint(s.default_baseline);
    for (int32_t i = 0; i < axis->baseline_count; ++i) {
        int32_t v = 0;
        getint(v);
        // Going through unsigned types keeps the low 16 bits, so 65535 is stored as -1 rather than
        // being clamped.
        s.baseline_positions.push_back(int16_t(uint16_t(uint32_t(v))));
    }
    for (;;) {
        skipBlanks();
        if (peek() != '{')
            break;
        baselangextent e;
        if (!ParseBaseLang(e, 0))
            break;
        s.langs.push_back(std::move(e));
    }
    // The first other byte ends the script.
    nlgetc();
    return &s;
}

// Reads one braced record: an optional quoted tag, the minimum and maximum, then nested records of
// the same form, which become its features. False means no opening brace was found; the byte seen
// instead is consumed unless it is a backslash.
bool SfdParserImpl::ParseBaseLang(baselangextent& out, int depth)
{
    skipBlanks();
    int c = nlgetc();
    if (c != '{') {
        if (c == '\\')
            ungetc(c);
        return false;
    }
    skipBlanks();
    c = nlgetc();
    if (c == '\'') {
        ungetc(c);
        out.lang = gettag();
    } else {
        ungetc(c);
    }
    int32_t v = 0;
    getint(v);
    out.min_coord = int16_t(uint16_t(uint32_t(v)));
    getint(v);
    out.max_coord = int16_t(uint16_t(uint32_t(v)));
    for (;;) {
        skipBlanks();
        // At the depth limit a further '{' stays unread. The enclosing record then takes it as
        // another of its own children, so deeper nesting is flattened.
        if (peek() != '{' || depth >= kMaxExtentDepth)
            break;
        baselangextent child;
        if (!ParseBaseLang(child, depth + 1))
            break;
        out.features.push_back(std::move(child));
    }
    // A missing closing brace is tolerated: the byte goes back for the caller and the record is
    // still kept.
    c = nlgetc();
    if (c != '}')
        ungetc(c);
    return true;
}

// Expects the first Justify: keyword to be consumed already. Each pass of the outer loop reads one
// script, and another Justify: starts the next pass. EndJustify, or getname finding no further
// keyword, ends the section.
int SfdParserImpl::SFDParseJustify(SplineFont* font)
{
    for (;;) {
        font->justify.emplace_back();
        Justify& script = font->justify.back();
        script.script = gettag();
        jstf_lang* lang = nullptr;
        int32_t prio = -1;
        bool another = false;
        while (getname(token_buffer) == 1) {
            const char* t = token_buffer;
            auto is = [t](const char* k) { return std::strcmp(t, k) == 0; };
            if (is("Justify:")) {
                another = true;
                break;
            }
            if (is("EndJustify"))
                break;
            if (is("JstfExtender:")) {
                skipBlanks();
                geteol(token_buffer);
                script.extenders = token_buffer;
            } else if (is("JstfLang:")) {
                script.langs.emplace_back();
                lang = &script.langs.back();
                lang->lang = gettag();
                int32_t n = 0;
                getint(n);
                if (n < 0 || n > kMaxPriorities) {
                    logwarning("%d justification priorities are out of range", int(n));
                    n = 0;
                }
                lang->prio_count = n;
                lang->prios.resize(size_t(n));
                prio = -1;
            } else if (is("JstfPrio:")) {
                if (lang) {
                    ++prio;
                    // Entries beyond the declared count extend the list: with a count of 2, the
                    // third JstfPrio: makes prio 2 and the count 3. From 256 on nothing grows, and
                    // the lists that follow are skipped.
                    if (prio >= lang->prio_count && prio < kMaxPriorities) {
                        lang->prios.resize(size_t(prio) + 1);
                        lang->prio_count = prio + 1;
                    }
                }
            } else if (const int field = jstfListField(t); field >= 0) {
                // A list that comes before any JstfPrio: belongs to priority 0.
                if (prio < 0)
                    prio = 0;
                if (lang && prio < lang->prio_count)
                    lang->prios[size_t(prio)].lists[field] = SFDLookupList();
                else
                    geteol(token_buffer);
            } else {
                geteol(token_buffer);
            }
        }
        if (!another)
            return 1;
    }
}

// The result indexes the lists of a priority, so the order of the names decides where each list is
// stored. Other keywords give -1.
int SfdParserImpl::jstfListField(const char* keyword)
{
    static const char* const names[6] = {"JstfEnableShrink:", "JstfDisableShrink:", "JstfMaxShrink:",
                                          "JstfEnableExtend:", "JstfDisableExtend:", "JstfMaxExtend:"};
    for (int i = 0; i < 6; ++i)
        if (std::strcmp(keyword, names[i]) == 0)
            return i;
    return -1;
}

std::vector<std::string> SfdParserImpl::SFDLookupList()
{
    // The names up to the end of the line. They stay names: the font's lookups, which they would
    // point at, are not part of what the reader keeps.
    std::vector<std::string> names;
    for (;;) {
        skipBlanks();
        const int c = peek();
        if (c < 0)
            break;
        if (c == '\n' || c == '\r') {
            nlgetc();
            break;
        }
        std::string name = SFDReadUTF7StrS();
        // Stopping here also keeps the loop from repeating on input that yields no name. Names
        // already read are kept.
        if (name.empty()) {
            // Not a string: the rest of the line is not a list.
            geteol(token_buffer);
            break;
        }
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace fontforge_sfd
