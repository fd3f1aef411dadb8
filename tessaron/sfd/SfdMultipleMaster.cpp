// Multiple-master keywords of an SFD font body, Apple names, and the masters that follow them.
#include "tessaron/sfd/Encoding.h"
#include "tessaron/sfd/MMSet.h"
#include "tessaron/sfd/SfdParser.h"

#include <cstring>
#include <strings.h>

namespace fontforge_sfd {

// Reads the multiple-master part of an SFD font body into an MMSet and then the master fonts
// themselves. MMCounts creates the set, and the later keywords fill the arrays it sized.
// MMReadState remembers the last axis map or named instance, so that a following MacName goes to
// it. SFDParseMMKeyword returns 0 for a keyword it did not take, 1 when done, 2 when token_buffer
// already holds the next keyword and 3 when the masters come next. SFDReadMMFonts reads those and
// sets reading_masters, which turns the keywords off inside them.
void SfdParserImpl::SFDParseMacNames(std::list<MacNameElem>& names) {
    while (std::strcmp(token_buffer, "MacName:") == 0) {
        MacNameElem elem;
        int32_t enc = 0, lang = 0, len = 0;
        getint(enc);
        getint(lang);
        getint(len);
        elem.enc = int16_t(enc);
        elem.lang = int16_t(lang);
        int c;
        do
            c = nlgetc();
        while (c == ' ');
        if (c == '"')
            c = nlgetc();
        // `len` counts characters after escapes are decoded; a quote or the end of input also
        // stops the name.
        for (int32_t i = 0; i < len && c >= 0 && c != '"'; ++i) {
            if (c == '\\') {
                int v = 0;
                // An escape is up to three octal digits, so \101 gives 65. The first other
                // character is put back and belongs to the name.
                for (int k = 0; k < 3; ++k) {
                    const int d = nlgetc();
                    if (d < '0' || d > '7') {
                        ungetc(d);
                        break;
                    }
                    v = v * 8 + (d - '0');
                }
                c = v & 0xff;
            }
            elem.name.push_back(char(c));
            c = nlgetc();
        }
        names.push_back(std::move(elem));
        // The next token is read here so that a run of MacName entries stays in the loop. An empty
        // buffer ends the loop and tells the caller no keyword is waiting.
        if (getname(token_buffer) != 1)
            token_buffer[0] = 0;
    }
}

std::string SfdParserImpl::SFDParseMMSubroutine() {
    std::string text;
    bool first = true;
    char line[400];
    for (;;) {
        int n = 0, c = nlgetc();
        if (c < 0)
            break;
        while (c >= 0 && c != '\n' && c != '\r') {
            // Longer lines go on as further lines of the program.
            if (n == 398) {
                // The character goes back to start the next piece; stopping at 398 also leaves
                // room for the closing null.
                ungetc(c);
                break;
            }
            line[n++] = char(c);
            c = nlgetc();
        }
        // Accepts CR, LF and CR LF as line ends.
        if (c == '\r') {
            const int l = nlgetc();
            if (l != '\n')
                ungetc(l);
        }
        line[n] = 0;
        if (n >= 15 && std::strncmp(line, "EndMMSubroutine", 15) == 0)
            break;
        // An empty first line is just the end of the keyword's own line. Later empty lines belong
        // to the program and are kept.
        if (!(first && n == 0)) {
            text.append(line, size_t(n));
            text.push_back('\n');
        }
        first = false;
        // Tested after the append, so a last line without a line end is not lost.
        if (c < 0)
            break;
    }
    // Each line was given a newline; dropping the final one makes the lines "a" and "b" come out
    // as "a\nb".
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

int SfdParserImpl::SFDParseMMKeyword(SplineFont& font, MMReadState& state) {
    if (reading_masters)
        return 0;
    const char* t = token_buffer;
    auto is = [t](const char* k) { return strcasecmp(t, k) == 0; };
    if (is("MMCounts:")) {
        int32_t instances = 0, axes = 0, apple = 0, named = 0;
        getint(instances);
        getint(axes);
        // The last two counts are optional, and a space after the second number announces them.
        // Any other character is put back and both stay 0.
        const int c = nlgetc();
        if (c == ' ') {
            getint(apple);
            getint(named);
        } else {
            ungetc(c);
        }
        // The state may point into the set freed on the next line, so it is cleared together with
        // it. A second MMCounts thus starts afresh.
        state = MMReadState();
        MMSetFree(font.mm);
        font.mm = nullptr;
        // A count out of range makes no set; the keywords of the set are then skipped.
        if (instances < 0 || instances > kMaxMMInstances || axes < 0 || axes > kMaxMMAxes || named < 0 ||
            named > kMaxMMNamedInstances)
            return 1;
        auto* mm = new MMSet;
        mm->instance_count = instances;
        mm->axis_count = axes;
        mm->apple = apple != 0;
        mm->named_instance_count = named;
        for (int32_t i = 0; i < instances; ++i)
            mm->instances.push_back(std::make_unique<SplineFont>());
        // One flat array for all masters: four instances on two axes make eight positions.
        // MMPositions reads exactly as many numbers as are sized here.
        mm->positions.assign(size_t(instances) * size_t(axes), 0.0);
        mm->default_weights.assign(size_t(instances), 0.0);
        mm->axismaps.resize(size_t(axes));
        mm->axes.resize(size_t(axes));
        if (named)
            mm->named_instances.resize(size_t(named));
        font.mm = mm;
        return 1;
    }
    const bool known = is("MMAxis:") || is("MMPositions:") || is("MMWeights:") || is("MMAxisMap:") ||
                       is("MMNamedInstance:") || is("MacName:") || is("MMCDV:") || is("MMNDV:") ||
                       is("BeginMMFonts:");
    if (!known)
        return 0;
    MMSet* mm = font.mm;
    // Without a set the values stay in the input and are skipped with the rest of the line.
    if (!mm)
        return 0;
    // `is` looks at token_buffer itself, which several branches overwrite. It must not be asked
    // again once a branch has read a name.
    if (is("MMAxis:")) {
        for (int32_t i = 0; i < mm->axis_count; ++i) {
            getname(token_buffer);
            mm->axes[size_t(i)] = token_buffer;
        }
    } else if (is("MMPositions:")) {
        for (double& p : mm->positions)
            getreal(p);
    } else if (is("MMWeights:")) {
        for (double& w : mm->default_weights)
            getreal(w);
    } else if (is("MMAxisMap:")) {
        int32_t index = 0, points = 0;
        getint(index);
        getint(points);
        if (points < 0 || points > kMaxMMAxisPoints)
            points = 0;
        axismap scratch;
        // An index out of range is read into a scratch map, so its points are still taken from the
        // input.
        axismap* map = index >= 0 && index < mm->axis_count ? &mm->axismaps[size_t(index)] : &scratch;
        map->points = points;
        map->blends.assign(size_t(points), 0.0);
        map->designs.assign(size_t(points), 0.0);
        for (int32_t j = 0; j < points; ++j) {
            getreal(map->blends[size_t(j)]);
            skipWhite();
            int c = nlgetc();
            // Each point is written as blend=>design, for example 0.5=>400, with white space
            // allowed before the arrow.
            if (c == '=') {
                c = nlgetc();
                if (c != '>')
                    ungetc(c);
            } else {
                ungetc(c);
            }
            getreal(map->designs[size_t(j)]);
        }
        // `scratch` dies with this branch, so the state must not keep its address.
        state.axis_map = map == &scratch ? nullptr : map;
        state.instance = nullptr;
    } else if (is("MMNamedInstance:")) {
        int32_t index = 0;
        getint(index);
        // The coordinates are read before the index is checked, so a bad index still uses up its
        // numbers.
        std::vector<double> coords(size_t(mm->axis_count), 0.0);
        for (double& c : coords)
            getreal(c);
        state.axis_map = nullptr;
        state.instance = nullptr;
        if (index >= 0 && index < int32_t(mm->named_instances.size())) {
            mm->named_instances[size_t(index)].coords = std::move(coords);
            state.instance = &mm->named_instances[size_t(index)];
        }
    } else if (is("MacName:")) {
        std::list<MacNameElem> names;
        SFDParseMacNames(names);
        // Names are read only under their exact keyword; another spelling is skipped like any
        // unknown keyword rather than handed back unread.
        if (names.empty())
            return 0;
        std::list<MacNameElem>* to = state.axis_map ? &state.axis_map->axis_names
                                     : state.instance ? &state.instance->names
                                                            : nullptr;
        // splice moves the entries without copying them. With neither an axis map nor an instance
        // current, the names are dropped.
        if (to)
            to->splice(to->end(), names);
        return token_buffer[0] ? 2 : 1;
    } else if (is("MMCDV:")) {
        mm->cdv = SFDParseMMSubroutine();
    } else if (is("MMNDV:")) {
        mm->ndv = SFDParseMMSubroutine();
    } else if (is("BeginMMFonts:")) {
        int32_t a = 0, b = 0;
        getint(a);
        getint(b);
        MMInferStuff(mm);
        return 3;
    }
    return 1;
}

void SfdParserImpl::SFDReadMMFonts(SplineFont& font, float version) {
    MMSet* mm = font.mm;
    if (!mm || reading_masters)
        return;
    // Each master is itself a font body read by SFD_GetFont. With the flag set, SFDParseMMKeyword
    // refuses its keywords and a nested call of this method returns at once.
    reading_masters = true;
    for (auto& inst : mm->instances) {
        SFD_GetFont(nullptr, version, *inst);
        // The encoding map is dropped and the link to the set made only after the master has been
        // read, so they replace whatever the reading left there.
        inst->encoding_map.reset();
        inst->mm = mm;
    }
    // The default font stands after all the instances in the input, so it has to be read last.
    SFD_GetFont(nullptr, version, mm->normal);
    mm->normal.mm = mm;
    reading_masters = false;
    // Masters must agree on their glyph order before the default font is mapped in its encoding.
    const Encoding* e = mm->normal.encoding_map ? mm->normal.encoding_map->encoding : nullptr;
    // A custom encoding, or none, leaves the default font's own map in place.
    if (e && !e->is_custom()) {
        MMMatchGlyphs(mm);
        mm->normal.encoding_map = EncMapFromEncoding(&mm->normal, e);
    }
}

} // namespace fontforge_sfd
