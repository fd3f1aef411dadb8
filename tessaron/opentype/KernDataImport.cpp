// The kerning import: classes cleaned, given their sides and generated names; pairs sorted by what
// stands on each side, expanded where they cannot stay class pairs, split into lookups and
// subtables, and the extension decision made from the size estimates.
#include "tessaron/opentype/KernData.h"

#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/variation/layout_kerning.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace mkf {

namespace {

// The cast matters: toupper is undefined for a negative char, which a byte above 127 can be. Names
// and suffixes both pass through here, so suffix tests ignore the case of ASCII letters.
std::string upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// An empty suffix marks nothing: a plain substring search would find it in every name.
bool contains(const std::string& name, const std::string& suffix)
{
    return !suffix.empty() && name.find(suffix) != std::string::npos;
}

// The totals are 32-bit sums; a font large enough to pass that range wraps instead of overflowing.
int32_t wrapped(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// What the class stage hands to the pair stage.
struct ClassStage {
    std::string upperFirst, upperSecond, upperException, prefix;
    std::set<std::string> removed;
    std::set<uint32_t> rtlGlyphs;
    // From source class id to generated id, one map per side, so a pair's side is renamed only if
    // the class serves that side.
    std::map<uint32_t, uint32_t> firstRenaming, secondRenaming;
    // Filled under source ids at first; the naming step swaps in maps keyed by generated ids.
    std::map<uint32_t, namesList> firstClasses, secondClasses; // by generated id
};

// Right-to-left glyphs named by class names; true when a name asks for all glyphs.
bool scanRtl(const std::map<uint32_t, namesList>& classes, std::set<uint32_t>& rtl)
{
    // Stops at the first name that asks for all glyphs, with the set perhaps only partly filled;
    // import then adds the whole glyph order itself.
    for (const auto& [id, c] : classes) {
        const std::string name = upper(otl::_names.name(id));
        if (KERN_isRTL(name))
            rtl.insert(c.ids.begin(), c.ids.end());
        else if (KERN_isRTLall(name))
            return true;
    }
    return false;
}

// The shared empty list lets a reference be returned for an unknown id, and the map gains no entry
// as it would with the index operator.
const std::list<uint32_t>& idsOf(const std::map<uint32_t, namesList>& classes, uint32_t id)
{
    static const std::list<uint32_t> none;
    auto c = classes.find(id);
    return c == classes.end() ? none : c->second.ids;
}

} // namespace

// Runs in two stages. The class stage cleans the classes, puts them on sides and gives them
// generated names that carry the class prefix and any exception suffix; the pair stage reads those
// names back to tell class, exception and glyph sides apart. Pairs then become glyph pairs or kept
// class pairs and go into lookups by direction. Class pairs are split into subtables twice, and
// the size totals choose between the results. The sourceClassIds filled on the way is what
// assignSmartClassNames needs afterwards.
bool kernData::import(const ts::Kerning* kerning, kernLookups& lookups, kernClassList& classList, bool& useExtension,
                      bool rightToLeft)
{
    if (!kerning)
        kerning = kerning_;
    const auto& o = *options;
    ClassStage cs;
    cs.upperFirst = upper(o.firstSuffix);
    cs.upperSecond = upper(o.secondSuffix);
    cs.upperException = upper(o.exceptionSuffix);
    cs.prefix = KERN_isKernClass;

    auto rtlScan = [&](std::set<uint32_t>& rtl) {
        bool all = scanRtl(feaClasses, rtl);
        if (!all)
            all = scanRtl(kernClasses, rtl);
        return all;
    };

    if (!o.flags[skipRtlReorganizing]) {
        consoleMsg("... (reorganizing RTL kerning and classes) ...");
        std::set<uint32_t> rtl;
        if (rtlScan(rtl))
            rtl.insert(glyphOrder.ids.begin(), glyphOrder.ids.end());
        std::map<uint32_t, namesList> renamed;
        for (const auto& [id, c] : kernClasses) {
            std::string name = otl::_names.name(id);
            const bool hasRtl =
                std::any_of(c.ids.begin(), c.ids.end(), [&](uint32_t g) { return rtl.count(g) != 0; });
            // The second replacement runs only if the first changed nothing; otherwise it would
            // turn the new suffix straight back.
            if (hasRtl && !replace(name, cs.upperFirst, cs.upperSecond))
                replace(name, cs.upperSecond, cs.upperFirst);
            renamed.emplace(otl::_names.id(name), c);
        }
        kernClasses.swap(renamed);
    }

    consoleMsg("... reading classes ...");
    const bool rtlOnly = rtlScan(cs.rtlGlyphs);
    std::set<std::string> processed;
    for (auto& [key, c] : kernClasses) {
        const std::string name = otl::_names.name(key);
        // A name in the removed set tells the pair import to expand that class into its members
        // instead of keeping a class side.
        if (c.ids.empty()) {
            consoleMsg("WARNING: Empty class '" + name + "'!");
            cs.removed.insert(name);
            continue;
        }
        namesList clean;
        clean.strictCopy(c, glyphOrderMap);
        const size_t n = clean.ids.size();
        if (n == 0) {
            consoleMsg("WARNING: Class '" + name + "' contains no glyph and will be removed!");
            cs.removed.insert(name);
            continue;
        }
        if (n == 1 && o.flags[dropSingleGlyphClasses]) {
            consoleMsg("WARNING: Class '" + name + "' contains 1 glyph and will be removed!");
            cs.removed.insert(name);
            continue;
        }
        if (n >= 2 && n != c.ids.size())
            consoleMsg("INFO: Removing duplicate glyphs from class '" + name + "'!");
        c = clean;
        c.sortByOrder(glyphOrder);
        if (!processed.insert(name).second) {
            consoleMsg("ERROR: More than one class is called '" + name + "'. Please check!");
            continue;
        }
        bool first = false, second = false;
        if (o.flags[useGroupSides]) {
            const bool swap = !o.flags[skipRtlReorganizing];
            if (c.firstSide && c.secondSide)
                first = second = true;
            else if (c.firstSide)
                (swap ? second : first) = true;
            else if (c.secondSide)
                (swap ? first : second) = true;
        } else {
            // The first suffix is tested first, so a name with both counts as first side only; a
            // name with neither serves both sides. An empty suffix never matches, so with both
            // suffixes empty every class tested here is on both sides.
            const std::string up = upper(name);
            if (contains(up, cs.upperFirst))
                first = true;
            else if (contains(up, cs.upperSecond))
                second = true;
            else
                first = second = true;
        }
        namesList copy;
        copy.ids = c.ids;
        if (first)
            cs.firstClasses[key] = copy;
        if (second)
            cs.secondClasses[key] = copy;
    }
    if (rtlOnly) {
        cs.rtlGlyphs.insert(glyphOrder.ids.begin(), glyphOrder.ids.end());
        consoleMsg("INFO: Font is regarded as RTL-only font.");
    } else if (!cs.rtlGlyphs.empty()) {
        consoleMsg("INFO: Font contains RTL glyphs.");
    }

    // Naming: one counter over both sides; a class on both sides keeps one name.
    {
        // If source classes 40 and 57 are on the first side and 57 and 63 on the second, they get
        // the numbers 00001, 00002 and 00003: 57 is found in the generated map the second time and
        // takes no new number.
        int counter = 1;
        std::map<uint32_t, std::string> generated;
        auto name = [&](std::map<uint32_t, namesList>& classes, std::map<uint32_t, uint32_t>& renaming) {
            std::map<uint32_t, namesList> byGenerated;
            for (const auto& [k, list] : classes) {
                auto g = generated.find(k);
                if (g == generated.end()) {
                    const std::string up = upper(otl::_names.name(k));
                    // The suffix is carried over because the pair stage recognises an exception
                    // class by its generated name alone.
                    const std::string suffix = contains(up, cs.upperException) ? cs.upperException : "";
                    char buf[100];
                    std::snprintf(buf, sizeof buf, "%s%05d%s", cs.prefix.c_str(), counter, suffix.c_str());
                    g = generated.emplace(k, buf).first;
                    ++counter;
                }
                const uint32_t id = otl::_names.id(g->second);
                renaming[k] = id;
                byGenerated[id] = list;
                sourceClassIds[id] = k;
            }
            classes.swap(byGenerated);
        };
        name(cs.firstClasses, cs.firstRenaming);
        name(cs.secondClasses, cs.secondRenaming);
    }

    // Pair stage.
    consoleMsg("... reading kerning ...");
    // Has to follow the class loop, which decides what is removed. The pairs arrive with source
    // class ids; the renaming maps translate them below.
    import_ts_data_kerning_pairs(kerning, cs.removed);

    glyphPairValues oneMember, exceptionPlain, glyphClass, plainException, exceptionException, glyphException,
        classGlyph, exceptionGlyph, glyphGlyph;
    std::list<kerningItem> classPairs;
    kernClassList firstUsed, secondUsed;
    // Sorts each pair by what its two sides are. Ordinary class pairs stay as they are unless
    // flattening is on or both classes hold one glyph; a class facing a single glyph, or a class
    // pair with an exception class in it, is written out as glyph pairs. Each kind goes into its
    // own map, because the merge below ranks by kind and not by order of reading.
    for (const auto& [key, v] : pairs) {
        auto fr = cs.firstRenaming.find(key.first);
        auto sr = cs.secondRenaming.find(key.second);
        const uint32_t a = fr == cs.firstRenaming.end() ? key.first : fr->second;
        const uint32_t b = sr == cs.secondRenaming.end() ? key.second : sr->second;
        const std::string na = upper(otl::_names.name(a));
        const std::string nb = upper(otl::_names.name(b));
        const bool classA = na.compare(0, cs.prefix.size(), cs.prefix) == 0;
        const bool classB = nb.compare(0, cs.prefix.size(), cs.prefix) == 0;
        const bool excA = contains(na, cs.upperException);
        const bool excB = contains(nb, cs.upperException);
        const std::list<uint32_t>& left = idsOf(cs.firstClasses, a);
        const std::list<uint32_t>& right = idsOf(cs.secondClasses, b);
        // A structured binding cannot be captured before C++20; the value is copied in.
        auto cross = [&, v = v](glyphPairValues& target) {
            for (uint32_t l : left)
                for (uint32_t r : right)
                    target[{l, r}] = v;
        };
        if (!excA && !excB) {
            if (!classA && !classB) {
                glyphGlyph[{a, b}] = v;
            } else if (!classA) {
                for (uint32_t r : right)
                    glyphClass[{a, r}] = v;
            } else if (!classB) {
                for (uint32_t l : left)
                    classGlyph[{l, b}] = v;
            } else if (o.flags[flattenClassPairs] || (left.size() == 1 && right.size() == 1)) {
                cross(oneMember);
            } else {
                classPairs.push_back(kerningItem{a, b, v});
                // Only classes that a kept class pair uses reach the output; one whose pairs are
                // all expanded is not listed.
                list_add_if_missing(firstUsed, kernClass(a, cs.firstClasses[a]));
                list_add_if_missing(secondUsed, kernClass(b, cs.secondClasses[b]));
            }
        } else if (!classA && classB && excB) {
            for (uint32_t r : right)
                glyphException[{a, r}] = v;
        } else if (classA && excA && !classB) {
            for (uint32_t l : left)
                exceptionGlyph[{l, b}] = v;
        } else if (classA && classB) {
            cross(excA && excB ? exceptionException : excB ? plainException : exceptionPlain);
        }
    }

    consoleMsg("Kerning statistics:");
    const std::pair<const char*, size_t> statistics[] = {
        {"  oneMemberClass  oneMemberClass=", oneMember.size()},
        {"  class_________  class_________=", classPairs.size()},
        {"  exceptionClass  class_________=", exceptionPlain.size()},
        {"  noClass_______  class_________=", glyphClass.size()},
        {"  class_________  exceptionClass=", plainException.size()},
        {"  exceptionClass  exceptionClass=", exceptionException.size()},
        {"  noClass_______  exceptionClass=", glyphException.size()},
        {"  class_________  noClass_______=", classGlyph.size()},
        {"  exceptionClass  noClass_______=", exceptionGlyph.size()},
        {"  noClass_______  noClass_______=", glyphGlyph.size()},
    };
    for (const auto& s : statistics)
        consoleMsg(s.first + std::to_string(s.second));

    // The more specific kind written later wins.
    for (const glyphPairValues* kind : {&plainException, &glyphClass, &exceptionPlain, &exceptionException,
                                        &glyphException, &classGlyph, &exceptionGlyph, &glyphGlyph})
        for (const auto& p : *kind)
            oneMember[p.first] = p.second;
    // If T and o get -40 from a glyph-to-class pair and -10 from a glyph pair, only -10 is left by
    // now; one-member and flattened class pairs formed the bottom layer that any other kind
    // overwrites. The map has one value per pair, so the set holds each pair once.
    std::set<kerningItem> glyphPairSet;
    for (const auto& p : oneMember)
        glyphPairSet.insert(kerningItem{p.first.first, p.first.second, p.second});

    if (glyphPairSet.empty() && classPairs.empty()) {
        lookups.emplace(rightToLeft ? "KERN_RTL" : "KERN_LTR", std::pair<kernSubtables, kernSubtables>());
        classList.clear();
        useExtension = false;
        return true;
    }

    consoleMsg("... reducing PPF1 kerning ...");
    // The value is part of the item, so a glyph pair is dropped only if a class pair already gives
    // the same value. With a class pair of -30 that covers A and V, a glyph pair of -30 goes and
    // one of -20 stays as an exception.
    std::set<kerningItem> covered;
    for (const kerningItem& cp : classPairs)
        for (uint32_t l : idsOf(cs.firstClasses, cp.first))
            for (uint32_t r : idsOf(cs.secondClasses, cp.second))
                covered.insert(kerningItem{l, r, cp.value});
    std::list<kerningItem> glyphPairs;
    for (const kerningItem& item : glyphPairSet)
        if (!covered.count(item))
            glyphPairs.push_back(item);
    consoleMsg("... sorting PPF1 kerning ...");
    sortKerningByGlyphorder(glyphPairs, glyphOrderMap);

    consoleMsg("... make separate lookups per script/language ...");
    std::map<std::string, std::pair<std::list<kerningItem>, std::list<kerningItem>>> lookupPairs;
    if (!cs.rtlGlyphs.empty()) {
        consoleMsg("... creating separate lookups for LTR and RTL kerning ...");
        std::list<kerningItem> rtlGlyphPairs, ltrGlyphPairs;
        for (const kerningItem& item : glyphPairs)
            (cs.rtlGlyphs.count(item.first) || cs.rtlGlyphs.count(item.second) ? rtlGlyphPairs : ltrGlyphPairs)
                .push_back(item);
        // No class is known to be right-to-left by itself, so every kept class pair stays here.
        std::list<kerningItem> rtlClassPairs;
        if (!rtlGlyphPairs.empty() || !rtlClassPairs.empty())
            lookupPairs["KERN_RTL"] = {rtlGlyphPairs, rtlClassPairs};
        if (!ltrGlyphPairs.empty() || !classPairs.empty())
            lookupPairs["KERN_LTR"] = {ltrGlyphPairs, classPairs};
    } else {
        lookupPairs[rightToLeft ? "KERN_RTL" : "KERN_LTR"] = {glyphPairs, classPairs};
    }

    consoleMsg("... checking and maybe splitting PPF1 & PPF2 subtables ...");
    counterType p1, p2;
    kernLookups firstSplit;
    auto leftToRight = [&](const std::string& name) {
        return !rightToLeft && name.find("KERN_LTR") != std::string::npos;
    };
    for (const auto& [name, lp] : lookupPairs) {
        splitKerningForPPF1(firstSplit[name].first, p1, lp.first, glyphOrder, leftToRight(name),
                            o.limits[pairSubtableLimit], true);
        splitKerningForPPF2(firstSplit[name].second, p2, lp.second, firstUsed, secondUsed, leftToRight(name),
                            o.limits[classSubtableLimit], true);
    }

    const int32_t limit = o.limits[offsetSizeLimit];
    counterType r;
    // Splits only the class pairs anew and copies the glyph-pair subtables from the first split.
    // Its totals go into r, which is not reset, so it may run once per import; each branch below
    // calls it exactly once.
    auto resplit = [&](int32_t classLimit) {
        kernLookups again;
        for (const auto& [name, lp] : lookupPairs) {
            again[name].first = firstSplit[name].first;
            splitKerningForPPF2(again[name].second, r, lp.second, firstUsed, secondUsed, leftToRight(name),
                                classLimit, false);
        }
        return again;
    };
    const int32_t oldSize =
        wrapped(int64_t(p1.firstTotal) + p1.secondTotal + int64_t(p2.firstTotal) + p2.secondTotal);
    // A function, not a value: r is still zero here and is filled only by resplit.
    auto newSize = [&] { return wrapped(int64_t(p1.firstTotal) + p1.secondTotal + int64_t(r.firstTotal) + r.secondTotal); };
    kernLookups chosen;
    int32_t size = 0;
    // On a tie the first split stays. The swap empties firstSplit, so nothing may read it
    // afterwards, resplit included.
    auto chooseSmaller = [&](kernLookups& again) {
        if (newSize() < oldSize) {
            chosen.swap(again);
            size = newSize();
        } else {
            chosen.swap(firstSplit);
            size = oldSize;
        }
    };
    // The glyph-pair total alone is over the limit, and resplitting class pairs cannot lower it,
    // so the extension type is settled and only the overall size is left to choose by.
    if (p1.firstTotal > limit) {
        consoleMsg("... (optimizing for extension type) ...");
        kernLookups again = resplit(4500);
        chooseSmaller(again);
        useExtension = true;
    } else if (wrapped(int64_t(p1.firstTotal) + p2.firstTotal) > limit) {
        consoleMsg("... (optimizing to avoid extension type) ...");
        kernLookups again = resplit(2000);
        int32_t a = wrapped(int64_t(p1.firstTotal) + r.firstTotal);
        int32_t b = wrapped(int64_t(p1.secondTotal) + r.secondTotal);
        // Say the limit is 65000, p1 holds 40000 and 10000, and p2 holds 30000 and 50000. The
        // first totals add up to 70000, so a resplit is tried; if r comes to 20000 and 45000, a is
        // 60000, b is 55000 and the size falls from 130000 to 115000, so the resplit is taken and
        // no extension is needed.
        if (a < limit && newSize() < oldSize && b < limit) {
            chosen.swap(again);
        } else {
            chosen.swap(firstSplit);
            a = wrapped(int64_t(p1.firstTotal) + p2.firstTotal);
            b = wrapped(int64_t(p1.secondTotal) + p2.secondTotal);
        }
        // When the first split was kept, a is again the sum that led into this branch, so the
        // answer is yes.
        useExtension = a > limit || b > limit;
        size = wrapped(int64_t(a) + b);
    } else {
        consoleMsg("... (optimizing) ...");
        kernLookups again = resplit(4500);
        chooseSmaller(again);
        useExtension = false;
    }
    lookups.swap(chosen);
    consoleMsg("Expected kern feature binary size = " + std::to_string(size));

    classList.clear();
    classList.insert(classList.end(), firstUsed.begin(), firstUsed.end());
    // A class used on both sides has one generated id, so it is listed once and its definition is
    // written once.
    for (const kernClass& c : secondUsed) {
        const bool present =
            std::any_of(classList.begin(), classList.end(), [&](const kernClass& x) { return x.first == c.first; });
        if (!present)
            classList.push_back(c);
    }
    return true;
}

} // namespace mkf
