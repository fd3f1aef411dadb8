// Lookup declarations of an SFD font header: lookups with their subtables and features, class
// kerning tables, mark classes and sets, contextual rule sets, Apple state machines and features,
// and kerning groups.
#include "tessaron/sfd/SfdParser.h"

#include "tessaron/sfd/SfdLookups.h"

#include <cstring>
#include <strings.h>

namespace fontforge_sfd {

namespace {

// Every record of a list takes at least one byte of the file, so no count may ask for more.
int64_t boundByInput(int64_t count, size_t left)
{
    // With 20 bytes left, a count of 500 becomes 20 and a count of -3 becomes 0.
    return count < 0 ? 0 : count > int64_t(left) ? int64_t(left) : count;
}

} // namespace

// The counted loops below test this on each pass, so a large count stops as soon as the input runs
// out.
bool SfdParserImpl::atEnd() {
    return pos_ >= size_;
}

// Reads a byte count, one separator and then that many raw bytes: "5 A B C" gives "A B C". The
// number counts bytes, not glyph names. A missing or negative count gives an empty string.
std::string SfdParserImpl::SFDReadCountedList() {
    int32_t len = 0;
    if (getint(len) != 1 || len < 0)
        return {};
    // One separator; a line continuation is not one.
    nlgetc();
    std::string out;
    // The length is cut to what remains before the copy, so a count larger than the rest of the
    // input cannot read past the buffer.
    const size_t take = size_t(boundByInput(len, size_ - pos_));
    out.assign(data_ + pos_, take);
    pos_ += take;
    return out;
}

// Dispatches on the keyword in t and reads its value into the font. False means the keyword was
// not handled here and nothing after it was read. The contextual, state machine and MacFeat
// readers look at token_buffer again, so it must still hold the same keyword when they are called.
bool SfdParserImpl::SFDParseLookupKeyword(SplineFont* font, const char* t) {
    auto is = [t](const char* k) { return strcasecmp(t, k) == 0; };
    if (is("Lookup:")) {
        OTLookup lookup;
        int32_t type = 0, flags = 0, option = 0;
        getint(type);
        getint(flags);
        getint(option);
        lookup.lookup_type = type;
        lookup.lookup_flags = flags;
        lookup.lookup_option = option & 1;
        lookup.lookup_name = SFDReadUTF7StrS();
        // Types up to 256 are GSUB and those from 257 on are GPOS, so the number alone picks the
        // list.
        std::list<OTLookup>& list = type <= 256 ? font->gsub_lookups : font->gpos_lookups;
        // The lookup goes into its list before its subtables are read, because each subtable keeps
        // a pointer to it. Filling the local object first would leave those pointers aimed at a
        // dead variable.
        list.push_back(std::move(lookup));
        SFDParseLookup(&list.back());
    } else if (is("MarkAttachClasses:") || is("MarkAttachSets:")) {
        const bool sets = is("MarkAttachSets:");
        int32_t n = 0;
        getint(n);
        // Two limits apply, the bytes left and kMaxLookupClasses, before the count is stored or
        // used to size the vectors.
        n = int32_t(std::min<int64_t>(boundByInput(n, size_ - pos_), kMaxLookupClasses));
        std::vector<std::string>& names = sets ? font->mark_set_names : font->mark_class_names;
        std::vector<std::string>& lists = sets ? font->mark_sets : font->mark_classes;
        (sets ? font->mark_set_count : font->mark_class_count) = n;
        names.assign(size_t(n), std::string());
        lists.assign(size_t(n), std::string());
        // Mark classes start at 1 because class 0 has no entry in the file and stays empty, while
        // sets start at 0. A count of 3 thus reads two classes or three sets.
        for (int32_t i = sets ? 0 : 1; i < n && !atEnd(); ++i) {
            skipWhite();
            names[size_t(i)] = SFDReadUTF7StrS();
            lists[size_t(i)] = SFDReadCountedList();
        }
    } else if (strncasecmp(t, "KernClass", 9) == 0 || strncasecmp(t, "VKernClass", 10) == 0) {
        const bool vertical = t[0] == 'V' || t[0] == 'v';
        // The character after the keyword's stem gives the format: "KernClass2:" has '2' at index
        // 9, "VKernClass2:" at index 10. A colon there means the old form, passed on as format 0.
        const char f = t[vertical ? 10 : 9];
        if (f != ':' && f != '2' && f != '3')
            return false;
        SFDParseKernClass(font, f == ':' ? 0 : f - '0', vertical);
    } else if (is("ContextPos2:") || is("ContextSub2:") || is("ChainPos2:") || is("ChainSub2:") ||
               is("ReverseChain2:") || is("ContextPos:") || is("ContextSub:") || is("ChainPos:") ||
               is("ChainSub:") || is("ReverseChain:")) {
        // The record is created in the font first, since its subtable will store the address of
        // this element.
        font->contextual_lookups.emplace_back();
        // A keyword without a '2' marks the old format, so "ChainSub:" passes true and
        // "ChainSub2:" false.
        SFDParseChainContext(font, &font->contextual_lookups.back(), std::strchr(t, '2') == nullptr);
    } else if (is("Group:")) {
        ff_glyphclassesElem g;
        skipBlanks();
        g.classname = SFDReadUTF7StrS();
        skipBlanks();
        g.glyphs = SFDReadUTF7StrS();
        skipWhite();
        font->groups.push_back(std::move(g));
    } else if (is("GroupKern:") || is("GroupVKern:")) {
        ff_rawoffsets k;
        skipBlanks();
        k.left = SFDReadUTF7StrS();
        skipBlanks();
        k.right = SFDReadUTF7StrS();
        skipBlanks();
        getint(k.offset);
        skipWhite();
        (is("GroupKern:") ? font->group_kerns : font->group_vkerns).push_back(std::move(k));
    } else if (is("MacIndic2:") || is("MacContext2:") || is("MacLigature2:") || is("MacSimple2:") ||
               is("MacKern2:") || is("MacInsert2:") || is("MacIndic:") || is("MacContext:") ||
               is("MacLigature:") || is("MacSimple:") || is("MacKern:") || is("MacInsert:")) {
        // As with contextual rules, the machine is parsed in place because its subtable keeps a
        // pointer to it.
        font->state_machines.emplace_back();
        SFDParseStateMachine(font, &font->state_machines.back(), std::strchr(t, '2') == nullptr);
    } else if (std::strcmp(t, "MacFeat:") == 0) {
        // One call takes a whole run of MacFeat blocks, not just the first. This keyword is
        // matched with its exact case, unlike the others.
        SFDParseMacFeatures(font->mac_features);
    } else {
        return false;
    }
    return true;
}

// Reads an optional list of subtable names in braces, then an optional list of features in square
// brackets, each with its scripts in round brackets and their languages in angle brackets. The
// lookup must already have its type, which decides what may follow a subtable name, and must
// already be at its final address.
void SfdParserImpl::SFDParseLookup(OTLookup* lookup) {
    skipBlanks();
    int c = nlgetc();
    if (c == '{') {
        for (;;) {
            auto name = SFDReadUTF7Str();
            if (!name) {
                // The byte that was no string closed the list; a second brace goes with it.
                if (peek() == '}')
                    nlgetc();
                break;
            }
            lookup->subtables.emplace_back();
            lookup_subtable& sub = lookup->subtables.back();
            sub.subtable_name = *name;
            sub.lookup = lookup;
            const int type = lookup->lookup_type;
            skipBlanks();
            if (type == 1) {
                // A single substitution may carry a glyph name suffix in round brackets after the
                // subtable name.
                if (peek() == '(') {
                    nlgetc();
                    sub.suffix = SFDReadUTF7StrS();
                    nlgetc();
                }
                sub.per_glyph = true;
            } else if (type == 2 || type == 3 || type == 4 || type == 257) {
                sub.per_glyph = true;
            } else if (type == 258) {
                if (peek() == '(') {
                    nlgetc();
                    sub.vertical_kerning = nlgetc() == '1';
                    nlgetc();
                }
                skipBlanks();
                // The bracket holds two numbers and a digit, with one separator byte skipped
                // between them. The digit packs three flags: 5 sets flags 1 and 4 and leaves flag
                // 2 clear. Anything but a digit counts as 0.
                if (peek() == '[') {
                    nlgetc();
                    getsint(sub.kerning_value_1);
                    nlgetc();
                    getsint(sub.kerning_value_2);
                    nlgetc();
                    const int d = nlgetc();
                    const int bits = d >= '0' && d <= '9' ? d - '0' : 0;
                    sub.kerning_flag_1 = bits & 1;
                    sub.kerning_flag_2 = bits & 2;
                    sub.kerning_flag_4 = bits & 4;
                    nlgetc();
                }
                sub.per_glyph = true;
            } else if (type >= 259 && type <= 262) {
                sub.uses_anchor_classes = true;
            }
        }
        skipBlanks();
        // After the braces, c must be read afresh so that the test below sees the byte that
        // follows. Without braces, c already holds that byte.
        c = nlgetc();
    }
    if (c != '[')
        return;
    for (;;) {
        skipBlanks();
        c = nlgetc();
        // A negative value is the end of the input, so an unclosed list ends here too.
        if (c == ']' || c < 0)
            break;
        lookup->features.emplace_back();
        FeatureScriptLangList& fl = lookup->features.back();
        if (c == '\'') {
            // The quote is put back because gettag reads the tag from its opening quote.
            ungetc(c);
            fl.feature_tag = gettag();
        } else if (c == '<') {
            int32_t feature = 0, setting = 0;
            getint(feature);
            nlgetc();
            getint(setting);
            nlgetc();
            // Feature 14 with setting 3 becomes 14 × 65536 + 3 = 917507. The mask keeps a negative
            // setting from spreading its sign bits over the feature half.
            fl.feature_tag = uint32_t(feature) << 16 | uint32_t(setting & 0xffff);
            fl.is_mac = true;
        }
        skipBlanks();
        if (peek() != '(') {
            // A feature without scripts may close the list; swallowing that bracket would take
            // the following lines into the list.
            if (nlgetc() == ']')
                break;
            continue;
        }
        nlgetc();
        for (;;) {
            skipBlanks();
            c = nlgetc();
            if (c == ')' || c < 0)
                break;
            fl.scripts.emplace_back();
            scriptlanglist& sl = fl.scripts.back();
            if (c == '\'') {
                ungetc(c);
                sl.script = gettag();
            }
            skipBlanks();
            if (peek() != '<') {
                // A script without languages may be the last one, in which case this byte is the
                // closing bracket and must end the script list.
                if (nlgetc() == ')')
                    break;
                continue;
            }
            nlgetc();
            for (;;) {
                skipBlanks();
                c = nlgetc();
                if (c == '>' || c < 0)
                    break;
                if (c != '\'')
                    continue;
                ungetc(c);
                const uint32_t lang = gettag();
                // The first four languages use the fixed array and later ones the vector, so the
                // fifth is more_langs[0], just where lang(4) looks. lang_count covers both.
                if (sl.lang_count < 4)
                    sl.langs[sl.lang_count] = lang;
                else
                    sl.more_langs.push_back(lang);
                ++sl.lang_count;
            }
        }
    }
}

// Reads one lookup reference. "~" stands for no lookup. The old format gives a quoted tag, passed
// back through old_tag with a null result; the new one gives a name, looked up at once. Only
// lookups already in the font can be found, so they must be read before the rules or states that
// name them.
OTLookup* SfdParserImpl::SFD_ParseNestedLookup(SplineFont* font, int old_format, uint32_t* old_tag) {
    skipBlanks();
    const int c = nlgetc();
    // Cleared before any return, so that the caller can tell a missing reference from an old tag
    // by testing for zero.
    if (old_tag)
        *old_tag = 0;
    if (c == '~')
        return nullptr;
    if (old_format) {
        if (c == '\'') {
            ungetc(c);
            const uint32_t tag = gettag();
            if (old_tag)
                *old_tag = tag;
        }
        return nullptr;
    }
    ungetc(c);
    auto name = SFDReadUTF7Str();
    if (!name)
        return nullptr;
    for (std::list<OTLookup>* list : {&font->gsub_lookups, &font->gpos_lookups})
        for (OTLookup& l : *list)
            if (l.lookup_name == *name)
                return &l;
    return nullptr;
}

// Reads the two class counts, the owner, the class lists and then one value per class pair. The
// table is built in a local record and joins the font only at the end, so a rejected one leaves no
// half-filled entry behind.
void SfdParserImpl::SFDParseKernClass(SplineFont* font, int format, bool vertical) {
    KernClassElem kc;
    int32_t m = 0, n = 0;
    getint(m);
    const int after = nlgetc();
    // A '+' after the first count says that the file also lists first class 0. "3+" reads classes
    // 0 to 2, while a plain "3" reads 1 and 2.
    const bool firstZero = after == '+';
    if (!firstZero)
        ungetc(after);
    getint(n);
    lookup_subtable* sub = nullptr;
    if (format == 0) {
        getsint(kc.script_lang_index);
        getsint(kc.old_flags);
    } else {
        auto name = SFDReadUTF7Str();
        sub = name ? SFFindLookupSubtable(font, name->c_str()) : nullptr;
        // A subtable owns at most one kerning class, so a second table naming it is treated as
        // having no subtable and is dropped below.
        if (sub && sub->kern_class)
            sub = nullptr;
    }
    // Each pair takes at least a value and a device table in the file.
    const size_t left = size_ - pos_;
    // The product is taken in 64 bits, as 65535 × 65535 does not fit in 32. Checking it before the
    // vectors are sized keeps a short file from asking for a huge table.
    if (m < 0 || n < 0 || int64_t(m) * n > kMaxKernClassPairs || int64_t(m) * n > int64_t(left) ||
        m > kMaxLookupClasses || n > kMaxLookupClasses) {
        logwarning("KernClass: %d by %d classes cannot be read", int(m), int(n));
        return;
    }
    kc.first_count = m;
    kc.second_count = n;
    kc.firsts.assign(size_t(m), std::string());
    kc.seconds.assign(size_t(n), std::string());
    kc.offsets.assign(size_t(m) * size_t(n), 0);
    kc.adjusts.assign(size_t(m) * size_t(n), DeviceTable());
    // The flags and class names exist only in format 3; for other formats these vectors stay empty
    // and must not be indexed.
    if (format == 3) {
        kc.first_flags.assign(size_t(m), 0);
        kc.second_flags.assign(size_t(n), 0);
        kc.offset_flags.assign(size_t(m) * size_t(n), 0);
        kc.first_names.assign(size_t(m), std::string());
        kc.second_names.assign(size_t(n), std::string());
    }
    // Older formats store a class as a counted list. Format 3 puts a flag, an optional name and an
    // optional glyph list on one line, so a newline after the flag or the name means that the rest
    // is absent. The two pointers are null outside format 3 and are not touched there.
    auto readClass = [this, format](std::string& list, int32_t* flag, std::string* name) {
        if (format != 3) {
            list = SFDReadCountedList();
            return;
        }
        getint(*flag);
        skipBlanks();
        if (peek() != '\n' && peek() >= 0) {
            *name = SFDReadUTF7StrS();
            skipBlanks();
            if (peek() != '\n' && peek() >= 0)
                list = SFDReadUTF7StrS();
        }
        skipWhite();
    };
    for (int32_t i = firstZero ? 0 : 1; i < m && !atEnd(); ++i)
        readClass(kc.firsts[size_t(i)], format == 3 ? &kc.first_flags[size_t(i)] : nullptr,
                  format == 3 ? &kc.first_names[size_t(i)] : nullptr);
    // Second class 0 is not in the file under any format, so its entry stays empty.
    for (int32_t i = 1; i < n && !atEnd(); ++i)
        readClass(kc.seconds[size_t(i)], format == 3 ? &kc.second_flags[size_t(i)] : nullptr,
                  format == 3 ? &kc.second_names[size_t(i)] : nullptr);
    // Values follow in file order, each with an optional device table behind it. A pair without
    // one keeps the default DeviceTable.
    for (size_t i = 0; i < size_t(m) * size_t(n) && !atEnd(); ++i) {
        if (format == 3)
            getint(kc.offset_flags[i]);
        getsint(kc.offsets[i]);
        if (auto dev = SFDReadDeviceTable())
            kc.adjusts[i] = std::move(*dev);
    }
    // A table whose subtable is unknown or taken is dropped only now, after it has been read in
    // full, so that parsing goes on behind it and not in the middle of its numbers.
    if (format != 0 && !sub)
        return;
    std::list<KernClassElem>& list = vertical ? font->vkern_classes : font->kern_classes;
    // The record is moved into the list before its address is taken; list elements do not move, so
    // sub->kern_class stays valid as more tables are added.
    list.push_back(std::move(kc));
    list.back().subtable = sub;
    if (sub)
        sub->kern_class = &list.back();
}

// Reads one contextual rule set into a record already stored in the font: header, class lists,
// rules, then optional class names. On entry token_buffer must hold the keyword. On return it
// holds the first word behind the rule set, already taken from the input.
void SfdParserImpl::SFDParseChainContext(SplineFont* font, FPST_Elem* fpst, int old_format) {
    const char* t = token_buffer;
    // Only the stem is compared, so "ContextPos:" and "ContextPos2:" both give 11. The keyword
    // must be examined before later getname calls overwrite token_buffer.
    fpst->type = strncasecmp(t, "ContextPos", 10) == 0   ? 11
                 : strncasecmp(t, "ContextSub", 10) == 0 ? 12
                 : strncasecmp(t, "ChainPos", 8) == 0    ? 13
                 : strncasecmp(t, "ChainSub", 8) == 0    ? 14
                                                         : 15;
    char name[2000];
    getname(name);
    // Any word other than the first three is taken as reverse coverage.
    fpst->format = !strcasecmp(name, "glyph") ? pst_glyphs
                   : !strcasecmp(name, "class") ? pst_class
                   : !strcasecmp(name, "coverage") ? pst_coverage
                                                   : pst_reversecoverage;
    if (old_format) {
        getsint(fpst->flags);
        uint16_t sli = 0;
        getusint(sli);
        SplineFont* f = font->cid_master ? font->cid_master : font;
        // An index past the end is pulled back to the last entry: with 3 entries, 7 becomes 2. The
        // value 0xfffe passes unchanged, and with no entries nothing is adjusted.
        if (sli != 0xfffe && f->script_lang_count != 0 && sli >= f->script_lang_count)
            sli = uint16_t(f->script_lang_count - 1);
        fpst->script_lang_index = int16_t(sli);
        int c;
        do
            c = nlgetc();
        while (c == ' ' || c == '\t');
        // The tag is optional, so a byte that does not open one is put back for the counts that
        // follow.
        if (c == '\'') {
            ungetc(c);
            fpst->tag = gettag();
        } else {
            ungetc(c);
        }
    } else {
        auto sub = SFDReadUTF7Str();
        fpst->subtable = sub ? SFFindLookupSubtable(font, sub->c_str()) : nullptr;
        if (fpst->subtable)
            fpst->subtable->fpst = fpst;
    }
    getusint(fpst->nccnt);
    getusint(fpst->bccnt);
    getusint(fpst->fccnt);
    getusint(fpst->rule_cnt);
    // Class lists take at least a byte each, so counts are bounded by what is left to read.
    const size_t left = size_ - pos_;
    auto bound = [left](uint16_t& v) { v = uint16_t(boundByInput(v, left)); };
    bound(fpst->nccnt);
    bound(fpst->bccnt);
    bound(fpst->fccnt);
    bound(fpst->rule_cnt);
    if (fpst->nccnt || fpst->bccnt || fpst->fccnt) {
        fpst->nclass.assign(fpst->nccnt, std::string());
        fpst->nclassnames.assign(fpst->nccnt, std::string());
    }
    if (fpst->bccnt || fpst->fccnt) {
        fpst->bclass.assign(fpst->bccnt, std::string());
        fpst->bclassnames.assign(fpst->bccnt, std::string());
        fpst->fclass.assign(fpst->fccnt, std::string());
        fpst->fclassnames.assign(fpst->fccnt, std::string());
    }
    // Class 0 normally has no line, so a count of 4 reads classes 1 to 3. For the match classes a
    // leading "Class0:" line may supply it, and then another word must be read to reach the
    // keyword of class 1.
    auto readClasses = [this](std::vector<std::string>& classes, uint16_t count, bool match) {
        if (count < 2)
            return;
        for (uint16_t i = 1; i < count && !atEnd(); ++i) {
            getname(token_buffer);
            if (match && i == 1 && std::strcmp(token_buffer, "Class0:") == 0) {
                classes[0] = SFDReadCountedList();
                getname(token_buffer);
            }
            classes[i] = SFDReadCountedList();
        }
    };
    readClasses(fpst->nclass, fpst->nccnt, true);
    readClasses(fpst->bclass, fpst->bccnt, false);
    readClasses(fpst->fclass, fpst->fccnt, false);
    fpst->rules.resize(fpst->rule_cnt);
    // One keyword precedes the whole row of numbers here, while readCovers expects a keyword
    // before every list.
    auto readNumbers = [this](std::vector<uint16_t>& out, int32_t count) {
        getname(token_buffer);
        for (int32_t i = 0; i < count && !atEnd(); ++i) {
            uint16_t v = 0;
            getusint(v);
            out.push_back(v);
        }
    };
    auto readCovers = [this](std::vector<std::string>& out, int32_t count) {
        for (int32_t i = 0; i < count && !atEnd(); ++i) {
            getname(token_buffer);
            out.push_back(SFDReadCountedList());
        }
    };
    for (fpst_rule& r : fpst->rules) {
        if (atEnd())
            break;
        switch (fpst->format) {
        case pst_glyphs:
            getname(token_buffer);
            r.names = SFDReadCountedList();
            getname(token_buffer);
            r.back = SFDReadCountedList();
            getname(token_buffer);
            r.fore = SFDReadCountedList();
            break;
        case pst_class:
            getint(r.match_count);
            getint(r.back_count);
            getint(r.ahead_count);
            readNumbers(r.nclasses, r.match_count);
            readNumbers(r.bclasses, r.back_count);
            readNumbers(r.fclasses, r.ahead_count);
            // The counts are reset to what was stored, so they match the vectors even if the input
            // ended early or a count was negative: 5 declared and 3 read gives 3.
            r.match_count = int32_t(r.nclasses.size());
            r.back_count = int32_t(r.bclasses.size());
            r.ahead_count = int32_t(r.fclasses.size());
            break;
        // Plain and reverse coverage share this layout and differ only in what follows the rule.
        default:
            getint(r.match_count);
            getint(r.back_count);
            getint(r.ahead_count);
            readCovers(r.ncovers, r.match_count);
            readCovers(r.bcovers, r.back_count);
            readCovers(r.fcovers, r.ahead_count);
            r.match_count = int32_t(r.ncovers.size());
            r.back_count = int32_t(r.bcovers.size());
            r.ahead_count = int32_t(r.fcovers.size());
            break;
        }
        // A reverse chaining rule names its replacement glyphs directly and has no lookup list, so
        // lookup_count stays 0.
        if (fpst->format == pst_reversecoverage) {
            getname(token_buffer);
            r.replacements = SFDReadCountedList();
            continue;
        }
        int32_t count = 0;
        getint(count);
        for (int32_t i = 0; i < count && i < kMaxRuleLookups && !atEnd(); ++i) {
            getname(token_buffer);
            fpst_lookup entry;
            getint(entry.seq);
            entry.lookup = SFD_ParseNestedLookup(font, old_format, &entry.old_tag);
            // References that gave neither a lookup nor an old tag are left out, so lookup_count
            // may be lower than the number in the file.
            if (entry.lookup || entry.old_tag)
                r.lookups.push_back(entry);
        }
        r.lookup_count = int32_t(r.lookups.size());
    }
    // The class name lines are optional and may come in any order. The first other word ends the
    // loop and stays in token_buffer as the next keyword.
    for (;;) {
        getname(token_buffer);
        std::vector<std::string>* names = std::strcmp(token_buffer, "ClassNames:") == 0    ? &fpst->nclassnames
                                          : std::strcmp(token_buffer, "BClassNames:") == 0 ? &fpst->bclassnames
                                          : std::strcmp(token_buffer, "FClassNames:") == 0 ? &fpst->fclassnames
                                                                                           : nullptr;
        if (!names)
            break;
        // The file has one name for each class including class 0, so the vector sized earlier says
        // how many to read.
        for (std::string& n : *names)
            n = SFDReadUTF7StrS();
    }
}

// Reads an Apple state machine into a record already in the font, with token_buffer still holding
// its keyword. The type set here decides what each state entry carries: lookups for 1, glyph lists
// for 5, kerning values for 17, and nothing more for the others.
void SfdParserImpl::SFDParseStateMachine(SplineFont* font, ASM* sm, int old_format) {
    const char* t = token_buffer;
    sm->type = strncasecmp(t, "MacIndic", 8) == 0      ? 0
               : strncasecmp(t, "MacContext", 10) == 0 ? 1
               : strncasecmp(t, "MacLigature", 11) == 0 ? 2
               : strncasecmp(t, "MacSimple", 9) == 0    ? 4
               : strncasecmp(t, "MacKern", 7) == 0      ? 17
                                                        : 5;
    if (old_format) {
        getsint(sm->feature);
        nlgetc();
        getsint(sm->setting);
    } else {
        auto sub = SFDReadUTF7Str();
        sm->subtable = sub ? SFFindLookupSubtable(font, sub->c_str()) : nullptr;
        if (sm->subtable)
            sm->subtable->state_machine = sm;
    }
    getusint(sm->flags);
    getusint(sm->class_count);
    getusint(sm->state_count);
    // Every entry takes at least two numbers in the file; a table bigger than that is not read.
    const int64_t entries = int64_t(sm->class_count) * sm->state_count;
    if (entries > kMaxStateEntries || entries > int64_t(size_ - pos_)) {
        logwarning("state machine of %d classes and %d states cannot be read", int(sm->class_count),
                   int(sm->state_count));
        // Both counts are cleared so that they agree with the vectors, which are still empty.
        sm->class_count = sm->state_count = 0;
        return;
    }
    sm->classes.assign(sm->class_count, std::string());
    for (uint16_t i = 4; i < sm->class_count && !atEnd(); ++i) {
        getname(token_buffer);
        sm->classes[i] = SFDReadCountedList();
    }
    // There is one entry for each class in each state, so 6 classes and 3 states need 18. Entries
    // not reached before the input ends keep their zero defaults.
    sm->state.resize(size_t(entries));
    for (asm_state& e : sm->state) {
        if (atEnd())
            break;
        getsint(e.next_state);
        getsint(e.flags);
        if (sm->type == 1) {
            e.mark_lookup = SFD_ParseNestedLookup(font, old_format, &e.old_mark_tag);
            e.cur_lookup = SFD_ParseNestedLookup(font, old_format, &e.old_cur_tag);
        } else if (sm->type == 5) {
            e.mark_ins = SFDReadCountedList();
            e.cur_ins = SFDReadCountedList();
        } else if (sm->type == 17) {
            int32_t c = 0;
            getint(c);
            // The vector grows as values are read and is not sized from the count, so a false
            // count cannot force a large allocation.
            for (int32_t i = 0; i < c && !atEnd(); ++i) {
                int16_t v = 0;
                getsint(v);
                e.kerns.push_back(v);
            }
            e.kern_cnt = int32_t(e.kerns.size());
        }
    }
    // The next keyword is fetched here, so token_buffer is ready for whatever follows the machine.
    getname(token_buffer);
}

// Both loops are driven by token_buffer: each block reads its numbers, fetches the next word and
// hands over to SFDParseMacNames, and the word left there decides whether another setting or
// feature follows.
void SfdParserImpl::SFDParseMacFeatures(std::list<MacFeatElem>& features) {
    while (std::strcmp(token_buffer, "MacFeat:") == 0) {
        MacFeatElem f;
        int32_t v = 0;
        getsint(f.feature);
        getint(v);
        // Only the low byte counts, so 256 reads as false.
        f.is_mutex = (v & 0xff) != 0;
        getint(v);
        f.default_setting = uint8_t(v);
        getname(token_buffer);
        SFDParseMacNames(f.names);
        while (std::strcmp(token_buffer, "MacSetting:") == 0) {
            MacSettingElem s;
            getsint(s.setting);
            getname(token_buffer);
            SFDParseMacNames(s.names);
            f.settings.push_back(std::move(s));
        }
        features.push_back(std::move(f));
        if (atEnd())
            break;
    }
}

// Returns the first subtable with exactly this name, searching GSUB before GPOS, or null if there
// is none. The pointer leads into the font's own list, which keeps ownership.
lookup_subtable* SFFindLookupSubtable(SplineFont* sf, const char* name) {
    if (!sf || !name || !*name)
        return nullptr;
    // In a CID-keyed font the lookups are taken from the master, so a search from a subfont has to
    // go there.
    SplineFont* f = sf->cid_master ? sf->cid_master : sf;
    for (std::list<OTLookup>* list : {&f->gsub_lookups, &f->gpos_lookups})
        for (OTLookup& l : *list)
            for (lookup_subtable& s : l.subtables)
                if (s.subtable_name == name)
                    return &s;
    return nullptr;
}

// Works like the subtable search, but an empty name is not turned away and matches a lookup that
// has no name.
OTLookup* SFFindLookup(SplineFont* sf, const char* name) {
    if (!sf || !name)
        return nullptr;
    SplineFont* f = sf->cid_master ? sf->cid_master : sf;
    for (std::list<OTLookup>* list : {&f->gsub_lookups, &f->gpos_lookups})
        for (OTLookup& l : *list)
            if (l.lookup_name == name)
                return &l;
    return nullptr;
}

// Adds a language under a script, creating the script record if needed. A new script goes to the
// front of the list, and a pair already present changes nothing, so repeated calls do no harm.
void FListAppendScriptLang(FeatureScriptLangList* list, uint32_t script, uint32_t lang) {
    if (!list)
        return;
    scriptlanglist* sl = nullptr;
    for (scriptlanglist& s : list->scripts)
        if (s.script == script)
            sl = &s;
    if (!sl) {
        list->scripts.emplace_front();
        sl = &list->scripts.front();
        sl->script = script;
    }
    for (int i = 0; i < sl->lang_count; ++i)
        if (sl->lang(i) == lang)
            return;
    // Uses the same split as the parser, four fixed slots and then the vector, because lang()
    // relies on it.
    if (sl->lang_count < 4)
        sl->langs[sl->lang_count] = lang;
    else
        sl->more_langs.push_back(lang);
    ++sl->lang_count;
}

} // namespace fontforge_sfd
