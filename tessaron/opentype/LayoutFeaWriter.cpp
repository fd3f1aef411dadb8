// The feature-file writer: feature records built from both tables and simplified, lookups named
// from their uses, and the text sections written in their fixed order.
#include "tessaron/opentype/LayoutFeaWriter.h"

#include "tessaron/core/Font.h"
#include "tessaron/opentype/FeatureParams.h"
#include "tessaron/opentype/FeaTextStorage.h"
#include "tessaron/opentype/GDefTableData.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/opentype/LayoutBinWriter.h"
#include "tessaron/opentype/LpPair.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/support/Strings.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <sstream>

namespace otl {
namespace ot_fea_layout {

namespace {

// Turns compiled GSUB and GPOS data into feature-file text. The script and language records are
// regrouped by feature, lookups a language inherits are dropped, the rest are named, and then
// header, language systems, classes, lookup definitions and features are written. The namedLookups
// map ties the steps together: naming fills it, the size pass marks entries for their own block or
// the extension type, and the feature pass notes which ones it refers to. makeF and
// splitMarkAttachmentLookups work on the binary data and need no writer.
std::string tagText(const ot::Tag& t) { return std::string(t); }

// Tag compare answers true on a match here, unlike std::string::compare. Both spellings of the
// default language are accepted.
bool isDefaultLanguage(const ot::Tag& t) { return t.compare("DFLT") || t.compare("dflt"); }

// The last character weighs most and short tags are padded with spaces. TRK gives 0x204B5254: the
// space, then K, R and T.
uint32_t littleEndian(const ot::Tag& t)
{
    const std::string s = tagText(t);
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(i < static_cast<int>(s.size()) ? s[i] : ' ');
    return v;
}

// Tells whether head stands in list right after the first skip entries. The size test comes first
// so that neither the advance nor the walk can pass the end. An empty head matches.
bool beginsWith(const LookupList& list, const LookupList& head, size_t skip = 0)
{
    if (list.size() < head.size() + skip)
        return false;
    auto it = list.begin();
    std::advance(it, skip);
    for (const LookupInfo& h : head) {
        if (it->lookupID != h.lookupID)
            return false;
        ++it;
    }
    return true;
}

// Stops at an empty list, so n may be larger than the size.
void dropFront(LookupList& list, size_t n)
{
    while (n-- && !list.empty())
        list.pop_front();
}

void append(LookupList& list, const std::vector<int32_t>& ids)
{
    for (int32_t id : ids)
        list.push_back(LookupInfo{id});
}

std::string indent(int n) { return std::string(static_cast<size_t>(std::max(n, 0)), ' '); }

} // namespace

void LanguageInfo::clear()
{
    gsubLookups.clear();
    gposLookups.clear();
    excludeDefault = false;
}

void ScriptInfo::clear()
{
    languages.clear();
    defaultLanguage.reset();
}

// Null means there is no such language. The pointer is not owned by the caller, and since the
// records are held through unique_ptr it stays good when the vector grows.
LanguageInfo* ScriptInfo::getLanguage(const ot::Tag& t) const
{
    for (const auto& l : languages)
        if (l->tag == t)
            return l.get();
    return nullptr;
}

void FeatureInfo::clear()
{
    scripts.clear();
    defaultLanguage.reset();
}

ScriptInfo* FeatureInfo::getScript(const ot::Tag& t) const
{
    for (const auto& s : scripts)
        if (s->tag == t)
            return s.get();
    return nullptr;
}

void FeatureInfo::getLookupsList(const LookupList& list, std::set<int32_t>& ids)
{
    for (const LookupInfo& l : list)
        ids.insert(l.lookupID);
}

// The two tables are collected apart because each numbers its lookups for itself: GSUB lookup 3
// and GPOS lookup 3 are different things.
void FeatureInfo::getLookupsList(std::set<int32_t>& gsub, std::set<int32_t>& gpos) const
{
    auto add = [&](const LanguageInfo* l) {
        if (!l)
            return;
        getLookupsList(l->gsubLookups, gsub);
        getLookupsList(l->gposLookups, gpos);
    };
    add(defaultLanguage.get());
    for (const auto& s : scripts) {
        add(s->defaultLanguage.get());
        for (const auto& l : s->languages)
            add(l.get());
    }
}

// ---- ordering ----

namespace {

// "aalt" first; a strict order, so two "aalt" records are not each before the other.
bool compare_info_features_alphabetically(const std::unique_ptr<FeatureInfo>& a, const std::unique_ptr<FeatureInfo>& b)
{
    const bool aa = a->tag.compare("aalt"), ba = b->tag.compare("aalt");
    // If just one of them is aalt, it goes first; optimizeExclusions counts on finding it at the
    // front.
    if (aa != ba)
        return aa;
    return a->tag < b->tag;
}

bool compare_info_scripts(const std::unique_ptr<ScriptInfo>& a, const std::unique_ptr<ScriptInfo>& b)
{
    const std::string x = tagText(a->tag), y = tagText(b->tag);
    // Equal tags must answer false before the latn tests. Otherwise two latn records would each
    // come before the other, which std::sort does not allow.
    if (x == y)
        return false;
    if (x == "latn")
        return true;
    if (y == "latn")
        return false;
    return x < y;
}

bool compare_info_languages(const std::unique_ptr<LanguageInfo>& a, const std::unique_ptr<LanguageInfo>& b)
{
    // Compares from the last character back. AZE and TRK both end in a space, so E against K
    // decides and AZE goes first.
    return littleEndian(a->tag) < littleEndian(b->tag);
}

// Finds the first place where the sorted ids differ. {1, 4} against {1, 6} is decided and true.
// {1} against {1, 6} is left undecided, and the caller goes on to compare the sizes.
bool compareSets(const std::set<int32_t>& a, const std::set<int32_t>& b, bool& decided)
{
    auto x = a.begin();
    auto y = b.begin();
    for (; x != a.end() && y != b.end(); ++x, ++y)
        if (*x != *y) {
            decided = true;
            return *x < *y;
        }
    decided = false;
    return false;
}

// Used for inline output, where lookups are defined inside the features and the order of the
// features therefore sets the order of the lookups.
bool compare_info_features_lookups_order(const std::unique_ptr<FeatureInfo>& a, const std::unique_ptr<FeatureInfo>& b)
{
    std::set<int32_t> ag, ap, bg, bp;
    a->getLookupsList(ag, ap);
    b->getLookupsList(bg, bp);
    // A feature with GSUB lookups alone goes before one with GPOS lookups alone.
    if (!ag.empty() && bg.empty())
        return ap.empty() && !bp.empty();
    if (ag.empty() && !bg.empty() && !ap.empty() && bp.empty())
        return false;
    bool decided = false;
    if (!ag.empty() && !bg.empty()) {
        const bool r = compareSets(ag, bg, decided);
        if (decided)
            return r;
    }
    if (ag.size() != bg.size())
        return ag.size() < bg.size();
    if (!ap.empty() && !bp.empty()) {
        const bool r = compareSets(ap, bp, decided);
        if (decided)
            return r;
    }
    return ap.size() < bp.size();
}

} // namespace

void LayoutFeaWriter::sorting()
{
    std::sort(features.features.begin(), features.features.end(), compare_info_features_alphabetically);
    for (auto& f : features.features) {
        std::sort(f->scripts.begin(), f->scripts.end(), compare_info_scripts);
        for (auto& s : f->scripts)
            std::sort(s->languages.begin(), s->languages.end(), compare_info_languages);
    }
}

// ---- building and simplifying ----

void LayoutFeaWriter::addLanguage(int32_t tableType, const Script& script, const Language& language)
{
    for (const auto& entry : language.features) {
        const FeatureTable& ft = entry.second;
        FeatureInfo* f = nullptr;
        // One record serves a tag across all scripts and both tables. Its parameters and name come
        // from the first language record that has the feature.
        for (auto& existing : features.features)
            if (existing->tag == entry.first)
                f = existing.get();
        if (!f) {
            features.features.emplace_back(new FeatureInfo());
            f = features.features.back().get();
            f->tag = entry.first;
            f->params = ft.featureParams;
            f->name = ft.name;
        }
        LanguageInfo* target = nullptr;
        // Script DFLT feeds the default record of the feature itself, and only through its default
        // language; other languages under DFLT are passed over.
        if (script.tag.compare("DFLT")) {
            if (!isDefaultLanguage(language.tag))
                continue;
            if (!f->defaultLanguage) {
                f->defaultLanguage.reset(new LanguageInfo());
                f->defaultLanguage->tag = ot::Tag("DFLT");
            }
            target = f->defaultLanguage.get();
        } else {
            ScriptInfo* s = f->getScript(script.tag);
            if (!s) {
                f->scripts.emplace_back(new ScriptInfo());
                s = f->scripts.back().get();
                s->tag = script.tag;
                s->name = script.name;
            }
            // The script's default language has a field of its own, and its tag is set to DFLT
            // whichever spelling the font uses.
            if (isDefaultLanguage(language.tag)) {
                if (!s->defaultLanguage) {
                    s->defaultLanguage.reset(new LanguageInfo());
                    s->defaultLanguage->tag = ot::Tag("DFLT");
                }
                target = s->defaultLanguage.get();
            } else {
                target = s->getLanguage(language.tag);
                if (!target) {
                    s->languages.emplace_back(new LanguageInfo());
                    target = s->languages.back().get();
                    target->tag = language.tag;
                    target->name = language.name;
                }
            }
        }
        // Appends rather than assigns, and the table type picks the list, so the GPOS round adds
        // to a record that the GSUB round made.
        append(tableType == GSUB ? target->gsubLookups : target->gposLookups, ft.lookups);
    }
}

// Starts from an empty feature list and goes through GSUB, then GPOS. A null table is passed over.
void LayoutFeaWriter::loadToFeaFormat(const FeaturesData* gsub, const FeaturesData* gpos)
{
    features.clear();
    for (const auto& pair : {std::make_pair(int32_t(GSUB), gsub), std::make_pair(int32_t(GPOS), gpos)}) {
        if (!pair.second)
            continue;
        for (const auto& s : pair.second->scripts)
            for (const auto& l : s.second.languages)
                addLanguage(pair.first, s.second, l.second);
    }
    sorting();
}

// Takes from a script's default b the lookups that the feature's default a already gives it. With
// a holding 1, 2 and b holding 1, 2, 5, only 5 is left in b. If b does not begin with a, it keeps
// its full list and the answer is false.
bool FeaFeaturesData::compareDefaultLanguage(LanguageInfo* a, LanguageInfo* b)
{
    // Both tables are checked before either list is cut, so a mismatch in GPOS does not leave the
    // GSUB list shortened.
    if (!beginsWith(b->gsubLookups, a->gsubLookups) || !beginsWith(b->gposLookups, a->gposLookups))
        return false;
    dropFront(b->gsubLookups, a->gsubLookups.size());
    dropFront(b->gposLookups, a->gposLookups.size());
    return true;
}

// The language's list must begin with the feature's default and go on with the script's. With 1, 2
// and then 5 as the defaults, 1, 2, 5, 7 shrinks to 7. On false nothing is cut.
bool FeaFeaturesData::includeDefaultLookups(const LanguageInfo* a, const LanguageInfo* b, LanguageInfo* l)
{
    // Stands in for a missing default: its empty lists match and drop nothing.
    static const LanguageInfo none;
    const LanguageInfo& x = a ? *a : none;
    const LanguageInfo& y = b ? *b : none;
    if (!beginsWith(l->gsubLookups, x.gsubLookups) || !beginsWith(l->gsubLookups, y.gsubLookups, x.gsubLookups.size()) ||
        !beginsWith(l->gposLookups, x.gposLookups) || !beginsWith(l->gposLookups, y.gposLookups, x.gposLookups.size()))
        return false;
    dropFront(l->gsubLookups, x.gsubLookups.size() + y.gsubLookups.size());
    dropFront(l->gposLookups, x.gposLookups.size() + y.gposLookups.size());
    return true;
}

// Folds the aalt lookups of all scripts and languages into the one default record, which is the
// only part of aalt that writeFeature puts out.
void FeaFeaturesData::optimizeExclusions()
{
    // Looks only at the first feature, so the alphabetical sort has to come before this call.
    if (features.empty() || !features.front()->tag.compare("aalt"))
        return;
    FeatureInfo& a = *features.front();
    // With no feature-wide default, the first script lends its default language or, failing that,
    // its first language. The move leaves a null pointer behind.
    if (!a.defaultLanguage && !a.scripts.empty()) {
        ScriptInfo& first = *a.scripts.front();
        if (first.defaultLanguage)
            a.defaultLanguage = std::move(first.defaultLanguage);
        else if (!first.languages.empty())
            a.defaultLanguage = std::move(first.languages.front());
    }
    // Feature text has one "aalt" for every script: fonts that give each script its own aalt
    // lookups keep all of them there, in the order met, rather than the first script's alone.
    if (a.defaultLanguage) {
        // The set keeps a lookup from being listed twice: 3, 4 followed by 4, 6 gives 3, 4, 6.
        std::set<int32_t> present;
        for (const LookupInfo& i : a.defaultLanguage->gsubLookups)
            present.insert(i.lookupID);
        auto take = [&](const LanguageInfo* l) {
            // Null here is either a script without a default or the record moved away above.
            if (!l)
                return;
            for (const LookupInfo& i : l->gsubLookups)
                if (present.insert(i.lookupID).second)
                    a.defaultLanguage->gsubLookups.push_back(i);
        };
        for (const auto& script : a.scripts) {
            take(script->defaultLanguage.get());
            for (const auto& l : script->languages)
                take(l.get());
        }
    }
    a.scripts.clear();
}

// The order of the steps matters. A script's default is shortened before its languages are,
// because includeDefaultLookups looks for the feature's lookups followed by what is left of the
// script's.
void FeaFeaturesData::optimize()
{
    std::sort(features.begin(), features.end(), compare_info_features_alphabetically);
    for (auto& f : features) {
        std::sort(f->scripts.begin(), f->scripts.end(), compare_info_scripts);
        for (auto& s : f->scripts) {
            std::sort(s->languages.begin(), s->languages.end(), compare_info_languages);
            if (f->defaultLanguage && s->defaultLanguage)
                compareDefaultLanguage(f->defaultLanguage.get(), s->defaultLanguage.get());
            // A language that does not begin with the inherited lookups keeps its full list and is
            // marked, so that its statement says exclude_dflt and nothing is applied twice.
            for (auto& l : s->languages)
                if (!includeDefaultLookups(f->defaultLanguage.get(), s->defaultLanguage.get(), l.get()))
                    l->excludeDefault = true;
        }
    }
    optimizeExclusions();
}

// Lists a tag once per table however many languages use it; other table types are ignored.
void FeatureInfoStatistics::addFeature(int32_t tableType, const ot::Tag& tag)
{
    std::vector<ot::Tag>* list = tableType == GSUB ? &gsubFeatures : tableType == GPOS ? &gposFeatures : nullptr;
    if (list && std::find(list->begin(), list->end(), tag) == list->end())
        list->push_back(tag);
}

void FeatureInfoStatistics::addFeatureStatistics(const ot::Tag& tag, const LanguageInfo* l, FeatureStat& entry)
{
    if (!l)
        return;
    if (!l->gsubLookups.empty()) {
        // The value works as a bit set: 1 for GSUB, 2 for GPOS, 3 for both. An entry at 2 that
        // meets a GSUB lookup becomes 3, while 1 and 3 stay.
        entry.tables = entry.tables == 0 ? 1 : entry.tables == 2 ? 3 : entry.tables;
        addFeature(GSUB, tag);
        for (const LookupInfo& i : l->gsubLookups)
            entry.lookups.insert(i.lookupID);
    }
    if (!l->gposLookups.empty()) {
        entry.tables = entry.tables == 0 ? 2 : entry.tables == 1 ? 3 : entry.tables;
        addFeature(GPOS, tag);
        for (const LookupInfo& i : l->gposLookups)
            entry.lookups.insert(i.lookupID);
    }
}

// Runs on the optimized features, so inherited lookups are not counted again for each language.
// The language systems are still noted for every script and language, with or without lookups
// left.
void FeaFeaturesData::makeStatistics(Statistics& stats) const
{
    stats = Statistics();
    for (const auto& f : features) {
        FeatureInfoStatistics::FeatureStat& entry = stats.featureStats[f->tag];
        if (f->defaultLanguage) {
            stats.languagesystems.addPair(ot::Tag("DFLT"), ot::Tag("dflt"));
            stats.addFeatureStatistics(f->tag, f->defaultLanguage.get(), entry);
        }
        for (const auto& s : f->scripts) {
            if (s->defaultLanguage) {
                stats.languagesystems.addPair(s->tag, ot::Tag("dflt"));
                stats.addFeatureStatistics(f->tag, s->defaultLanguage.get(), entry);
            }
            for (const auto& l : s->languages) {
                stats.languagesystems.addPair(s->tag, l->tag);
                stats.addFeatureStatistics(f->tag, l.get(), entry);
            }
        }
    }
    // The header prints these lists, and sorting makes its order independent of the scripts.
    std::sort(stats.gsubFeatures.begin(), stats.gsubFeatures.end());
    std::sort(stats.gposFeatures.begin(), stats.gposFeatures.end());
    stats.languagesystems.makeSorting();
}

// ---- languagesystems ----

void Languagesystems::addPair(const ot::Tag& script, const ot::Tag& language)
{
    // A pair comes up once per feature that uses it, so repeats are dropped here.
    const SLTagPair p{script, language};
    if (std::find(begin(), end(), p) == end())
        push_back(p);
}

void Languagesystems::makeSorting()
{
    std::stable_sort(begin(), end(), [](const SLTagPair& a, const SLTagPair& b) {
        return compare_languagesystems({tagText(a.script), tagText(a.language)},
                                       {tagText(b.script), tagText(b.language)});
    });
}

void Languagesystems::write(std::ostream& out, bool verbose, const ts::Font* font) const
{
    if (verbose)
        out << "#\n# Languagesystem definitions\n#\n\n";
    // The file syntax wants DFLT first. If the sorted list begins with another script, the line is
    // written ahead of it.
    if (!empty() && !front().script.compare("DFLT"))
        out << "languagesystem DFLT dflt;\n";
    for (const SLTagPair& p : *this)
        out << "languagesystem " << tagText(p.script) << " " << tagText(p.language) << ";\n";
    // With no pairs at all, the statements are generated from the font and set between marker
    // comments.
    if (empty() && font)
        out << "#> languagesystem\n"
            << FeaTextStorage::generateLanguagesystemInfo(font, nullptr, nullptr) << "#< languagesystem\n";
    out << "\n";
}

// ---- naming ----

namespace {

// The id alone is not enough, since both tables number from their own start; type and flag must
// agree too.
bool sameLookup(const NamedLookup& a, const NamedLookup& b)
{
    return a.tableType == b.tableType && a.flag.flags == b.flag.flags && a.lookupType == b.lookupType &&
           a.lookupID == b.lookupID;
}

std::string rstrip(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// A tag as part of a lookup name: spaces dropped wherever they stand (" RQD" is a tag fonts
// use), since a name cannot hold them.
std::string nameText(const ot::Tag& t)
{
    std::string s = tagText(t);
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// Joins the features that use a lookup with their scripts and languages. A liga lookup used by
// latn and by its Turkish language becomes liga_latn_latnTRK, without languages liga_latn, and
// without scripts just liga.
std::string createName(const NamedLookup& r, bool withScripts, bool withLanguages)
{
    std::string name;
    for (const auto& f : r.contexts) {
        if (!name.empty())
            name += "_";
        name += nameText(f.first);
        if (!withScripts)
            continue;
        ot::Tag last;
        bool haveLast = false;
        for (const auto& p : f.second) {
            // A use under script DFLT is taken as general, so no further scripts are added for
            // that feature.
            if (p.first.compare("DFLT"))
                break;
            // Without languages the same script would come up once for each of them, so repeats in
            // a row are skipped.
            if (!withLanguages && haveLast && p.first == last)
                continue;
            name = rstrip(name + "_" + nameText(p.first));
            last = p.first;
            haveLast = true;
            if (withLanguages && !isDefaultLanguage(p.second))
                name = rstrip(name + nameText(p.second));
        }
    }
    return name;
}

// Goes from the most telling name to the shortest until it has at most 26 characters: first
// languages are left out, then scripts, and at last a fixed name per table is used.
// createLookupName makes it unique.
std::string createShortName(const NamedLookup& r)
{
    std::string n = createName(r, true, true);
    if (n.size() >= 27)
        n = createName(r, true, false);
    if (n.size() > 26)
        n = createName(r, false, false);
    if (n.size() > 26)
        n = r.tableType == GSUB ? "gsub_lookup" : "gpos_lookup";
    return n;
}

// Used is null for a lookup that a feature lists itself; a called lookup brings the set of those
// it calls in turn.
NamedLookup recordOf(const Lookup& l, bool nested, const std::set<int32_t>* used)
{
    NamedLookup r;
    r.feaName = l.makeFeaName();
    r.lookupName = l.name;
    r.comment = l.comment;
    r.tableType = l.tableType;
    r.flag = l.flag;
    r.lookupType = l.lookupType;
    r.lookupID = l.id;
    r.nested = nested;
    if (used)
        r.usedLookups = *used;
    return r;
}

} // namespace

// A stored name is preferred, with each character other than an ASCII letter, digit, dot or
// underscore turned into an underscore: Liga-1 a becomes Liga_1_a. Without one the name is built
// from the uses.
std::string LayoutFeaWriter::createLookupName(const NamedLookup& record) const
{
    std::string base = record.lookupName;
    for (char& c : base)
        if (!(std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 128) && c != '.' && c != '_')
            c = '_';
    if (base.empty())
        base = createShortName(record);
    std::string candidate = base;
    int counter = 1;
    // The search starts over after each new candidate, since that one may clash with an entry
    // already passed.
    for (bool again = true; again;) {
        again = false;
        // The method is const but may have to rename an earlier entry, hence the cast.
        for (auto& entry : const_cast<NamedLookupsMap&>(namedLookups)) {
            NamedLookup& other = entry.second;
            if (sameLookup(other, record))
                continue;
            if (other.feaName == candidate || other.feaName == candidate + "_1") {
                // The first clash numbers both sides: the earlier liga becomes liga_1 and the new
                // one liga_2. A third liga stops at liga_1, tries liga_2, finds it taken and ends
                // as liga_3.
                if (other.feaName == base)
                    other.feaName += "_1";
                ++counter;
                candidate = base + "_" + std::to_string(counter);
                again = true;
                break;
            }
        }
    }
    return candidate;
}

// Adds one use of a lookup to the map. The first use makes the entry, and later ones extend its
// contexts, which decide both its name and where it is written.
void LayoutFeaWriter::addNamedLookup(const TagsUniqueId& key, const NamedLookup& record)
{
    NamedLookup copy = record;
    bool found = false;
    for (const auto& entry : namedLookups)
        if (sameLookup(entry.second, record)) {
            // Goes on from the stored entry so that its earlier uses are kept. Once nested, a
            // lookup stays nested, even if a feature also lists it directly.
            copy = entry.second;
            copy.nested = copy.nested || record.nested;
            copy.usedLookups.insert(record.usedLookups.begin(), record.usedLookups.end());
            found = true;
            break;
        }
    // Mark attachment lookups, GPOS types 4 to 6, and everything in kern get a lookup block of
    // their own even if used once.
    if ((copy.lookupType >= 4 && copy.lookupType <= 6 && copy.tableType == GPOS) || key.feature.compare("kern"))
        copy.namedBlock = true;
    const std::pair<int32_t, int32_t> mapKey(copy.tableType, copy.lookupID);
    if (found) {
        auto ctx = copy.contexts.find(key.feature);
        if (ctx != copy.contexts.end())
            for (const auto& p : ctx->second)
                if (p.first == key.script && p.second == key.language) {
                    // This use is already known, so the merged entry goes back under the name it
                    // has.
                    namedLookups[mapKey] = copy;
                    return;
                }
    }
    copy.contexts[key.feature].emplace_back(key.script, key.language);
    // The name may be built from the uses, so a new use calls for a new name. The entry leaves the
    // map while that is worked out and returns under the same key.
    namedLookups.erase(mapKey);
    copy.feaName = createLookupName(copy);
    namedLookups[mapKey] = copy;
}

// Names the lookups one language lists and also those they call, because a contextual rule refers
// to other lookups by name.
void LayoutFeaWriter::namingLookups(int32_t tableType, const TagsUniqueId& key, const LookupList& list)
{
    const LookupsTable& lookups = table(tableType);
    std::set<int32_t> seen;
    for (const LookupInfo& info : list) {
        const Lookup* l = lookups.get(info.lookupID);
        // An id with no lookup behind it is skipped, not treated as an error.
        if (!l)
            continue;
        seen.insert(info.lookupID);
        addNamedLookup(key, recordOf(*l, false, nullptr));
        std::set<int32_t> called;
        l->getUsedLookups(called);
        lookups.addUsedLookups2(called, called);
        for (int32_t id : called) {
            const Lookup* c = lookups.get(id);
            if (!c)
                continue;
            // A called lookup that this list has not reached yet is recorded as nested. One
            // already met is only made a named block, since a call needs a name to point at.
            if (!seen.count(id)) {
                std::set<int32_t> inner;
                c->getUsedLookups(inner);
                lookups.addUsedLookups2(inner, inner);
                addNamedLookup(key, recordOf(*c, true, &inner));
            } else {
                auto it = namedLookups.find({tableType, id});
                if (it != namedLookups.end())
                    it->second.namedBlock = true;
            }
        }
    }
}

// The feature's default comes first, then each script's default and languages. createName depends
// on this order when it stops at DFLT.
void LayoutFeaWriter::namingLookups()
{
    for (const auto& f : features.features) {
        auto both = [&](const ot::Tag& script, const ot::Tag& language, const LanguageInfo* l) {
            if (!l)
                return;
            const TagsUniqueId key{script, language, f->tag};
            namingLookups(GSUB, key, l->gsubLookups);
            namingLookups(GPOS, key, l->gposLookups);
        };
        both(ot::Tag("DFLT"), ot::Tag("DFLT"), f->defaultLanguage.get());
        for (const auto& s : f->scripts) {
            both(s->tag, ot::Tag("DFLT"), s->defaultLanguage.get());
            for (const auto& l : s->languages)
                both(s->tag, l->tag, l.get());
        }
    }
}

// Takes the same path as writing, up to the names, and then stores the names in the lookups of the
// data instead of printing text.
void LayoutFeaWriter::namingLookups(FeaBinData& data)
{
    gsubData = &data.gsub;
    gposData = &data.gpos;
    loadToFeaFormat(gsubData, gposData);
    features.optimize();
    namingLookups();
    for (const auto& entry : namedLookups) {
        FeaturesData& t = entry.second.tableType == GSUB ? data.gsub : data.gpos;
        if (Lookup* l = t.lookupsTable.get(entry.second.lookupID))
            l->name = entry.second.feaName;
    }
}

// Puts called lookups ahead of their callers, because feature text has to define a lookup before a
// rule can name it.
bool compare_NamedLookups(const NamedLookup& a, const NamedLookup& b)
{
    if (a.tableType != b.tableType)
        return a.tableType < b.tableType;
    // These are the context, chaining and extension types by the numbers used here: GPOS 7 to 9
    // and GSUB 15 to 18, the last being reverse chaining.
    auto contextual = [](const NamedLookup& n) {
        return (n.lookupType >= 7 && n.lookupType <= 9) || (n.lookupType >= 15 && n.lookupType <= 18);
    };
    const bool ca = contextual(a), cb = contextual(b);
    // Two plain lookups call nothing, so their ids decide.
    if (!ca && !cb)
        return a.lookupID < b.lookupID;
    if (a.usedLookups.count(b.lookupID))
        return false;
    if (b.usedLookups.count(a.lookupID))
        return true;
    // With no call between them, the plain lookup goes before the contextual one.
    if (ca != cb)
        return cb;
    return a.lookupID < b.lookupID;
}

std::string writeLookupType(int32_t tableType, int32_t lookupType)
{
    static const char* const gsub[] = {"Single",
                                       "Multiple",
                                       "Alternate",
                                       "Ligature",
                                       "Context",
                                       "Chaining Context",
                                       "Extension Substitution",
                                       "Reverse chaining context single"};
    static const char* const gpos[] = {"Single adjustment",        "Pair adjustment",
                                       "Cursive attachment",       "MarkToBase attachment",
                                       "MarkToLigature attachment", "MarkToMark attachment",
                                       "Context positioning",      "Chained Context positioning",
                                       "Extension positioning"};
    // GSUB types are held with 10 added, which keeps them apart from GPOS types. Type 14 is entry
    // 3, Ligature. A number outside both ranges gives an empty string.
    if (tableType == GSUB && lookupType >= 11 && lookupType <= 18)
        return gsub[lookupType - 11];
    if (tableType == GPOS && lookupType >= 1 && lookupType <= 9)
        return gpos[lookupType - 1];
    return std::string();
}

// ---- writing ----

bool LayoutFeaWriter::go(const FontHeaderToFeaData* h, const GlyphOrder* order, const FeaturesData* gsub,
                         const FeaturesData* gpos, const GDefTableData* gdef, const ts::Options::OTExportFeaFile* o,
                         const ts::Font* f, std::ostream& out)
{
    // The pointers are stored, not copied, so what they point to must last until this call has
    // returned.
    header = h;
    glyphOrder = order;
    gsubData = gsub;
    gposData = gpos;
    gdefData = gdef;
    options = o;
    font = f;
    // Cleared for each run, so that a writer used twice prints its classes again.
    kernClassesWritten = false;
    printedClasses.clear();
    if (!validate() || !options)
        return false;
    writeFeatures(out);
    // The GDEF text goes after the features and needs the body switch as well as its own.
    if (options->write_body && options->doWriteGDEF && gdefData)
        gdefData->dumpFea(*options, out);
    return true;
}

void LayoutFeaWriter::writeHeader(std::ostream& out, const FeatureInfoStatistics& stats) const
{
    if (!options->verbose)
        return;
    // localtime_r fills a local struct, so no buffer is shared with other threads. The struct
    // counts years from 1900 and months from 0, hence the additions below.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    out << "###\n# OpenType Layout feature definitions\n# Format: Adobe FDK for OpenType (AFDKO) version 2.5\n"
        << "# Generated on: " << local.tm_year + 1900 << "-" << local.tm_mon + 1 << "-" << local.tm_mday << " "
        << local.tm_hour << ":" << local.tm_min << "\n# Generated by: Orvanta 8.0.0\n";
    if (header) {
        if (!header->fontPath.empty())
            out << "# Font path: " << header->fontPath << "\n";
        if (!header->postScriptName.empty())
            out << "# Font PostScript name: " << header->postScriptName << "\n";
        if (!header->version.empty())
            out << "# Font version: " << header->version << "\n";
        if (!header->copyright.empty()) {
            std::string c = header->copyright;
            c.erase(std::remove_if(c.begin(), c.end(), [](char x) { return x == '\r' || x == '\n'; }), c.end());
            out << "# Font copyright: " << c << "\n";
        }
    }
    out << "#\n# Totals:\n# Languagesystems: " << static_cast<uint16_t>(stats.languagesystems.size()) << "\n";
    auto tables = [&](const char* name, const FeaturesData* d, const std::vector<ot::Tag>& tags) {
        // Counts every lookup in the table, including those no feature reaches.
        out << "# " << name << " lookups: " << d->lookupsTable.lookups.size() << "\n";
        if (tags.empty())
            return;
        out << "# " << name << " features: " << tags.size() << " (";
        for (size_t i = 0; i < tags.size(); ++i)
            out << (i ? ", " : "") << tagText(tags[i]);
        out << ")\n";
    };
    tables("GSUB", gsubData, stats.gsubFeatures);
    tables("GPOS", gposData, stats.gposFeatures);
    out << "\n";
}

// Prints a class definition the first time its name comes up in a run; later calls for that name
// do nothing.
void LayoutFeaWriter::printNamedClass(std::ostream& out, const NamedCoverage& c)
{
    if (!c.toPrintInFeaAsNamedCoverage())
        return;
    std::string name = c.name;
    // A plus sign is not allowed in a class name. The replacement comes before the lookup in
    // printedClasses, so A+B and A.B count as one name.
    std::replace(name.begin(), name.end(), '+', '.');
    if (!printedClasses.insert(name).second)
        return;
    // The sign is added only for names stored without it.
    if (name.empty() || name[0] != '@')
        out << "@";
    out << name << " = ";
    Coverage::dumpFeaCoverageGlyphs(c.glyphIds, out, Always, 0, 65535);
    out << ";\n";
}

void LayoutFeaWriter::writeNamedCoverages(std::ostream& out)
{
    if (!namedCoverages)
        return;
    std::vector<const NamedCoverage*> sorted;
    for (const NamedCoverage& c : namedCoverages->coverages)
        sorted.push_back(&c);
    std::stable_sort(sorted.begin(), sorted.end(), [](const NamedCoverage* a, const NamedCoverage* b) {
        // Names are ordered byte by byte as signed values, so a byte of 0xC3 counts as -61 and
        // goes before A. If one name begins the other, the shorter goes first.
        const size_t n = std::min(a->name.size(), b->name.size());
        for (size_t i = 0; i < n; ++i)
            if (a->name[i] != b->name[i])
                return static_cast<signed char>(a->name[i]) < static_cast<signed char>(b->name[i]);
        return a->name.size() < b->name.size();
    });
    // Kerning classes are held back; writeFeature prints them ahead of the first feature with
    // class kerning.
    for (const NamedCoverage* c : sorted)
        if (!c->kernClass)
            printNamedClass(out, *c);
}

// Writes one lookup block and marks it according to where it stands. Either mark keeps it from
// being defined a second time, which feature text does not allow for one name.
void LayoutFeaWriter::writeNamedLookup(std::ostream& out, NamedLookup& named, int ind, bool standalone)
{
    if (named.writtenStandalone || named.writtenInFeature)
        return;
    const Lookup* l = table(named.tableType).get(named.lookupID);
    out << indent(ind) << "lookup " << named.feaName << (named.useExtension ? " useExtension " : "") << " {\n";
    if (options->verbose) {
        if (!named.comment.empty())
            out << indent(ind) << "# " << named.comment << "\n";
        out << indent(ind) << "# " << (named.tableType == GSUB ? "GSUB " : "GPOS ") << "lookup " << named.lookupID
            << ", type " << named.lookupType << " (" << writeLookupType(named.tableType, named.lookupType) << ")\n";
    }
    // A pair lookup may use classes that are not in the text yet, so they are defined at the top
    // of its block, ahead of the rules.
    if (l && named.tableType == GPOS && named.lookupType == 2 && namedCoverages) {
        std::set<unsigned> used;
        l->getUsedGroups(used);
        for (unsigned id : used)
            if (const NamedCoverage* c = namedCoverages->getNamedCoverage(id))
                printNamedClass(out, *c);
        out << "\n";
    }
    if (l) {
        // The block starts from flag 0, whatever flag the text around it has reached.
        LookupFlag running;
        l->dumpFea(out, &table(named.tableType), running, &namedLookups, ind + 2);
    }
    out << indent(ind) << "} " << named.feaName << ";\n\n";
    if (standalone)
        named.writtenStandalone = true;
    else
        named.writtenInFeature = true;
}

// Numbers the lookups without gaps, as a compiled table does: ids 3, 7 and 9 become 0, 1 and 2.
// The numbers serve setUseExtension, which writes subtables just to measure them.
void LayoutFeaWriter::makeFakeBinaryIndices()
{
    gsubIndices.clear();
    gposIndices.clear();
    uint16_t n = 0;
    for (const auto& l : gsubData->lookupsTable.lookups)
        gsubIndices[l.first] = n++;
    n = 0;
    for (const auto& l : gposData->lookupsTable.lookups)
        gposIndices[l.first] = n++;
}

// Finds the size of a lookup by writing its subtables to memory. The result is 0 when it is marked
// for the extension type or cannot be measured, so that it adds nothing to the caller's total.
int32_t LayoutFeaWriter::setUseExtension(NamedLookup& named) const
{
    if (named.useExtension || !glyphOrder)
        return 0;
    const Lookup* l = table(named.tableType).get(named.lookupID);
    if (!l)
        return 0;
    const LookupNumberMap& indices = named.tableType == GSUB ? gsubIndices : gposIndices;
    int64_t total = 0;
    for (const LookupSubtable* st : l->subtables) {
        std::stringstream buffer(std::ios::in | std::ios::out | std::ios::binary);
        try {
            ot::Stream s(&buffer);
            ot_bin_layout::LayoutBinWriter::writeLookupSubtable(&s, st, indices, *glyphOrder);
        } catch (...) {
            // A subtable that cannot be written with 16-bit offsets needs the extension type.
            named.namedBlock = true;
            named.useExtension = true;
            return 0;
        }
        // This is outside the inner try, so it does not mark the lookup but goes up to the handler
        // in writeNamedLookupsList and ends the listing.
        if (!buffer)
            throw ot::Exception(6);
        // The write position is the subtable's length; a failed tellp gives -1 and counts as 0.
        const std::streamoff length = buffer.tellp();
        total += length < 0 ? 0 : int64_t(length);
        // 0x10000 is the first distance a 16-bit offset cannot hold. Subtables of 40000 and 30000
        // bytes make 70000, so the second one triggers the mark.
        if (total >= 0x10000) {
            named.namedBlock = true;
            named.useExtension = true;
            return 0;
        }
    }
    return int32_t(total);
}

namespace {

// Marks the largest lookups for the extension type until the ones left unmarked fit 16-bit offsets.
void markLargestForExtension(std::vector<std::pair<int32_t, NamedLookup*>>& sizes, int64_t total)
{
    std::stable_sort(sizes.begin(), sizes.end(),
                     [](const std::pair<int32_t, NamedLookup*>& a, const std::pair<int32_t, NamedLookup*>& b) {
                         return a.first < b.first;
                     });
    for (auto it = sizes.rbegin(); it != sizes.rend(); ++it) {
        // The caller has already taken marked class kerning off the total, and passing it by here
        // avoids subtracting its size twice.
        if (it->second->useExtension)
            continue;
        total -= it->first;
        if (total < 0xFFFF)
            break;
        it->second->namedBlock = true;
        it->second->useExtension = true;
    }
}

} // namespace

// Measures the lookups, settles how each will be written and then prints the standalone ones. With
// referencedOnly set, a definition is printed only if the feature text has referred to it.
void LayoutFeaWriter::writeNamedLookupsList(std::ostream& out, bool referencedOnly)
{
    if (namedLookups.empty())
        return;
    try {
        // The numbering must be ready before the first setUseExtension call.
        makeFakeBinaryIndices();
        int64_t gsubTotal = 0, gposTotal = 0;
        std::vector<std::pair<int32_t, NamedLookup*>> gsubSizes, gposSizes;
        for (auto& entry : namedLookups) {
            NamedLookup& n = entry.second;
            const int32_t size = setUseExtension(n);
            if (n.tableType == GSUB) {
                gsubTotal += size;
                gsubSizes.emplace_back(size, &n);
            } else {
                gposTotal += size;
                gposSizes.emplace_back(size, &n);
            }
            if (options->inlineLookups) {
                // A lookup called by another, or used by more than one feature, is defined outside
                // the features so that all its users can refer to it.
                if (n.nested || n.contexts.size() > 1) {
                    n.standalone = true;
                } else if (n.contexts.size() == 1) {
                    // With one feature the block can stay inside it. It needs a name if several
                    // scripts or languages share it, or if it carries a flag; otherwise its rules
                    // are written straight into the feature.
                    const auto& uses = n.contexts.begin()->second;
                    if (uses.size() >= 2 || (uses.size() == 1 && n.flag.flags != 0))
                        n.namedBlock = true;
                }
            } else {
                n.standalone = true;
            }
        }
        if (gsubTotal > 0xFFFF)
            markLargestForExtension(gsubSizes, gsubTotal);
        if (gposTotal >= 0x10000) {
            // Class kerning is what grows past the offsets first; it goes to the extension type
            // before any walk by size.
            for (auto& entry : gposSizes) {
                NamedLookup& n = *entry.second;
                // Takes the unmarked pair lookups that hold class pairs and leaves other GPOS
                // lookups to the walk below.
                if (n.lookupType != GPosPair || n.useExtension || !useKernClasses({n.lookupID}))
                    continue;
                n.namedBlock = true;
                n.useExtension = true;
                // The size is taken off at once, so the walk by size runs only if the rest is
                // still too large.
                gposTotal -= entry.first;
            }
            if (gposTotal > 0xFFFF)
                markLargestForExtension(gposSizes, gposTotal);
        }
        if (options->inlineLookups)
            std::sort(features.features.begin(), features.features.end(), compare_info_features_lookups_order);
        std::vector<NamedLookup*> nested;
        for (auto& entry : namedLookups)
            if (entry.second.standalone && entry.second.nested && (!referencedOnly || entry.second.referenced))
                nested.push_back(&entry.second);
        // Called lookups may call each other, so they are sorted by use rather than by id.
        std::stable_sort(nested.begin(), nested.end(),
                         [](const NamedLookup* a, const NamedLookup* b) { return compare_NamedLookups(*a, *b); });
        for (NamedLookup* n : nested)
            writeNamedLookup(out, *n, 0, true);
        // The remaining ones follow in the order of the map key, table and then id, after the
        // lookups they may call.
        for (auto& entry : namedLookups)
            if (entry.second.standalone && !entry.second.nested && (!referencedOnly || entry.second.referenced))
                writeNamedLookup(out, entry.second, 0, true);
    } catch (...) {
        // An exception ends the listing but not the export: what is already in the stream stays,
        // and writing goes on.
        ts::eLog << "Unknown exception: writeNamedLookupsList()" << std::endl;
    }
}

// True as soon as one of the GPOS ids is a pair lookup with a class pair in it. Missing ids and
// other types are passed over.
bool LayoutFeaWriter::useKernClasses(const std::set<int32_t>& ids) const
{
    for (int32_t id : ids) {
        const Lookup* l = gposData->lookupsTable.get(id);
        if (!l || l->lookupType != 2)
            continue;
        for (const LookupSubtable* st : l->subtables) {
            // Gives null for a subtable of another kind, for instance one with glyph pairs.
            const LpPair* pair = dynamic_cast<const LpPair*>(st);
            if (pair && pair->getClassPairs() && !pair->getClassPairs()->empty())
                return true;
        }
    }
    return false;
}

// Writes a list of lookups in one of three ways: as bare rules, as a block inside the feature, or
// as a reference to a block defined elsewhere. The caller keeps the running flag, so it carries
// over from one call to the next.
void LayoutFeaWriter::writeLookups(std::ostream& out, const ot::Tag& feature, int32_t tableType, const LookupList& ids,
                                   LookupFlag& running, int ind)
{
    const LookupsTable& lookups = table(tableType);
    const bool aalt = feature.compare("aalt");
    for (const LookupInfo& info : ids) {
        const Lookup* l = lookups.get(info.lookupID);
        auto named = namedLookups.find({tableType, info.lookupID});
        // The lookups of aalt are written out as rules, even those that have a name.
        if (named != namedLookups.end() && !aalt) {
            NamedLookup& n = named->second;
            bool reference = true;
            if (!n.standalone) {
                // The first use of a named block defines it on the spot, and that definition
                // counts as the use. Later uses find it written and fall through to the reference.
                if (!n.namedBlock) {
                    if (l)
                        l->dumpFea(out, &lookups, running, &namedLookups, ind);
                    reference = false;
                } else if (!n.writtenInFeature && !n.writtenStandalone) {
                    out << "\n";
                    writeNamedLookup(out, n, ind, false);
                    reference = false;
                }
            }
            if (reference) {
                if (n.flag.flags != running.flags) {
                    // A reference notes the flag of its lookup as the current one. Only the return
                    // to 0 is printed, so that what follows does not run under the earlier flag.
                    if (n.flag.flags == 0) {
                        LookupFlag zero;
                        zero.dumpFea(out, ind, gdefData);
                    }
                    running = n.flag;
                }
                out << indent(ind) << "lookup " << n.feaName << ";\n";
                // The second call of writeNamedLookupsList reads this mark to decide which
                // definitions to print.
                n.referenced = true;
            }
        } else if (l) {
            l->dumpFea(out, &lookups, running, &namedLookups, ind);
        }
    }
}

// Writes one feature block: the default lookups first, then the script and language sections.
void LayoutFeaWriter::writeFeature(std::ostream& out, const FeatureInfo& f,
                                   const FeatureInfoStatistics::FeatureStat& stat)
{
    const bool aalt = f.tag.compare("aalt"), size = f.tag.compare("size");
    if (aalt && !f.defaultLanguage)
        return;
    // The size feature consists of parameters, not lookups, so it is written from them and ends
    // here.
    if (size && f.params) {
        out << "feature size {\n";
        f.params->dumpFea(out, nullptr, options->verbose);
        out << "} size;\n";
        return;
    }
    // A feature may have parameters without lookups and still needs its block; with neither,
    // nothing is written.
    if (stat.lookups.empty() && !f.params)
        return;
    out << "feature " << tagText(f.tag) << (aalt ? " useExtension" : "") << " {\n";
    if (options->verbose) {
        out << "# " << (stat.tables == 1 ? "GSUB" : stat.tables == 2 ? "GPOS" : stat.tables == 3 ? "GSUB+GPOS" : "");
        if (!f.name.empty())
            out << " feature: " << f.name;
        out << "\n# Lookups: " << stat.lookups.size() << "\n";
    }
    out << "\n";
    if (!aalt) {
        if (f.params)
            f.params->dumpFea(out, nullptr, options->verbose);
        // The kerning classes go in once, ahead of the first feature that uses class pairs,
        // because later features can refer to them from there.
        if (!kernClassesWritten) {
            std::set<int32_t> gsub, gpos;
            f.getLookupsList(gsub, gpos);
            kernClassesWritten = useKernClasses(gpos);
            if (kernClassesWritten && namedCoverages) {
                for (const NamedCoverage& c : namedCoverages->coverages)
                    if (c.kernClass)
                        printNamedClass(out, c);
                out << "\n";
            }
        }
    }
    LookupFlag running;
    if (f.defaultLanguage) {
        writeLookups(out, f.tag, GSUB, f.defaultLanguage->gsubLookups, running, 2);
        writeLookups(out, f.tag, GPOS, f.defaultLanguage->gposLookups, running, 2);
    }
    if (!aalt && !size) {
        if (f.defaultLanguage && (!f.defaultLanguage->gsubLookups.empty() || !f.defaultLanguage->gposLookups.empty()))
            out << "\n";
        // After inherited lookups are dropped, the scripts may have nothing left to say. The
        // sections are written if at least one script or language still has lookups, and then
        // every script is listed.
        bool any = false;
        for (const auto& s : f.scripts) {
            auto has = [](const LanguageInfo* l) { return l && (!l->gsubLookups.empty() || !l->gposLookups.empty()); };
            any = any || has(s->defaultLanguage.get());
            for (const auto& l : s->languages)
                any = any || has(l.get());
        }
        if (any)
            for (const auto& s : f.scripts) {
                out << "  script " << tagText(s->tag) << ";";
                if (options->verbose && !s->name.empty())
                    out << " # " << s->name;
                out << "\n";
                // A script statement sets the lookup flag back to 0, so the running flag starts
                // again here. It then carries on through the languages of the script.
                running = LookupFlag();
                if (s->defaultLanguage) {
                    writeLookups(out, f.tag, GSUB, s->defaultLanguage->gsubLookups, running, 2);
                    writeLookups(out, f.tag, GPOS, s->defaultLanguage->gposLookups, running, 2);
                }
                for (const auto& l : s->languages) {
                    out << "    language " << tagText(l->tag) << (l->excludeDefault ? " exclude_dflt" : "") << ";";
                    // GSUB is asked first and GPOS only if it has no answer. The result is just a
                    // remark in the text, since the syntax has no statement for it.
                    ot::Tag required = gsubData->requiredFeature(s->tag, l->tag);
                    if (required == ot::Tag())
                        required = gposData->requiredFeature(s->tag, l->tag);
                    if (required == f.tag)
                        out << " # required";
                    if (options->verbose && !l->name.empty())
                        out << " # " << l->name;
                    out << "\n";
                    writeLookups(out, f.tag, GSUB, l->gsubLookups, running, 4);
                    writeLookups(out, f.tag, GPOS, l->gposLookups, running, 4);
                    if (!l->gsubLookups.empty() || !l->gposLookups.empty())
                        out << "\n";
                }
                out << "\n";
            }
    }
    out << "} " << tagText(f.tag) << ";\n";
}

// Prepares the features and names, then writes in two passes. The definitions stand before the
// features in the output, but which of them are needed is known only after the features have been
// written.
void LayoutFeaWriter::writeFeatures(std::ostream& out)
{
    namedLookups.clear();
    namedCoverages = gsubData->namedCoverages;
    loadToFeaFormat(gsubData, gposData);
    // Naming comes after this, so it records the uses that are left once inherited lookups are
    // dropped.
    features.optimize();
    namingLookups();
    FeaFeaturesData::Statistics stats;
    features.makeStatistics(stats);
    if (options->write_prefix) {
        writeHeader(out, stats);
        stats.languagesystems.write(out, options->verbose, font);
    }
    if (options->write_classes) {
        writeNamedCoverages(out);
        out << "\n";
    }
    // Kept because the trial pass below marks classes as printed although its text is thrown away.
    const std::set<std::string> classesBefore = printedClasses;
    if (options->write_prefix) {
        // The text of this pass is discarded; what counts is what it leaves in namedLookups: the
        // standalone, named block and extension marks that writeFeature reads, and the feature
        // order for inline output.
        std::ostringstream scratch;
        writeNamedLookupsList(scratch, false);
    }
    std::ostringstream featureText, definitions;
    if (options->write_body) {
        if (options->write_prefix && options->verbose)
            featureText << "#\n# Feature definitions\n#\n\n";
        for (const auto& f : features.features) {
            writeFeature(featureText, *f, stats.featureStats[f->tag]);
            featureText << "\n";
        }
    }
    if (options->write_prefix) {
        // The trial pass set this mark on all standalone lookups. Unless it is taken back, the
        // real pass would print none of them.
        for (auto& entry : namedLookups)
            entry.second.writtenStandalone = false;
        // Classes defined only in the discarded text must be printed again along with their
        // lookups.
        printedClasses = classesBefore;
        if (options->verbose)
            definitions << "#\n# Lookup definitions\n#\n\n";
        // By now the feature text has marked what it refers to, so standalone lookups without a
        // reference are left out.
        writeNamedLookupsList(definitions, true);
        definitions << "\n";
    }
    out << definitions.str() << featureText.str();
}

} // namespace ot_fea_layout

// Copies one feature, with its scripts, languages and lookups, from one table to another. The
// answer is false if no language of the source has the feature.
bool makeF(const ot::Tag& feature, const FeaturesData& source, FeaturesData& target)
{
    bool any = false;
    for (const auto& s : source.scripts)
        for (const auto& l : s.second.languages) {
            auto ft = l.second.features.find(feature);
            if (ft == l.second.features.end())
                continue;
            Script& targetScript = target.scripts.createNew(s.first);
            Language& tl = targetScript.languages[l.first];
            tl.tag = l.first;
            tl.addFeature(ft->second);
            std::set<int32_t> ids;
            // The feature's own lookups are not enough: a contextual one also needs those it
            // calls, or its copy would point at nothing.
            ft->second.getUsedLookups(source.lookupsTable, ids);
            source.lookupsTable.addUsedLookups2(ids, ids);
            for (int32_t id : ids)
                if (!target.lookupsTable.get(id))
                    if (const Lookup* lookup = source.lookupsTable.get(id))
                        target.lookupsTable.addLookup(*lookup);
            any = true;
        }
    return any;
}

} // namespace otl

namespace otl {

namespace ot_fea_layout {

// Gives each subtable of a mark attachment lookup, types 4 to 6, a lookup of its own. The first
// subtable stays where it is, and flag, types and comment are copied to the new lookups.
void splitMarkAttachmentLookups(FeaturesData& gpos)
{
    // The ids are collected first because createLookup adds to the table being walked. The new
    // lookups need no visit, since each holds a single subtable.
    std::vector<int32_t> ids;
    for (const auto& entry : gpos.lookupsTable.lookups)
        ids.push_back(entry.first);
    for (int32_t id : ids) {
        Lookup* l = gpos.lookupsTable.get(id);
        if (!l || l->lookupType < 4 || l->lookupType > 6 || l->subtables.size() < 2)
            continue;
        std::vector<int32_t> added;
        auto it = l->subtables.begin();
        // Starts at the second subtable. There is no step in the loop head because erase already
        // returns the next position.
        for (++it; it != l->subtables.end();) {
            Lookup* part = gpos.lookupsTable.createLookup(-1);
            part->tableType = l->tableType;
            part->lookupType = l->lookupType;
            part->flag = l->flag;
            part->comment = l->comment;
            // The subtable itself is not copied; the pointer passes to the new lookup and is
            // erased from the old one, so one lookup holds it.
            part->subtables.push_back(*it);
            it = l->subtables.erase(it);
            added.push_back(part->id);
        }
        // The parts follow the lookup wherever a feature lists it.
        for (auto& script : gpos.scripts)
            for (auto& language : script.second.languages)
                for (auto& feature : language.second.features) {
                    std::vector<int32_t>& list = feature.second.lookups;
                    for (size_t i = 0; i < list.size(); ++i)
                        if (list[i] == id) {
                            // Putting the parts right behind the original keeps the order in which
                            // the subtables were listed. If 5 is split into 5, 9 and 10, the list
                            // 2, 5, 8 becomes 2, 5, 9, 10, 8.
                            list.insert(list.begin() + static_cast<long>(i) + 1, added.begin(), added.end());
                            // Jumps over the ids just inserted. In that example i goes from 1 to
                            // 3, and the loop's own step brings it to 8.
                            i += added.size();
                        }
                }
    }
}

} // namespace ot_fea_layout

} // namespace otl
