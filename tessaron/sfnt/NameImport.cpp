// Choosing the style's names from the name table by the naming mode's preference lists.
#include "tessaron/sfnt/NameImport.h"

#include "tessaron/core/Font.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Name.h"
#include "tessaron/sfnt/OS2.h"

namespace ot {

namespace {

// Fills a style's names and flags from the name table. Each list holds criteria for
// tName::getNameLong, in the form name ID, platform, encoding and language, tried from left to
// right until one gives a text. parseNameTable first collects localized and font-specific records,
// then picks the main names by grouping mode, and last cleans them up and fills what is still
// missing. The PostScript name is read before the mode is chosen because one mode derives the
// family and style from it.
char const* const kPostScript = "6.3.1.1033,6.3.0.1033,6.1.0.0,6.3.1.*,6.3.0.*,6.1.0.*,6.1.*.*";
char const* const kFullWindowsFirst = "4.3.1.1033,4.3.0.1033,4.1.0.0,4.3.1.*,4.3.0.*,4.1.0.*,4.1.*.*";
// Blanks after a comma do no harm, since the number parser skips them before the name ID. A blank
// next to an asterisk would stop it from acting as a wildcard.
char const* const kFullMacFirst = "4.1.0.0,4.3.1.1033,4.3.0.1033,4.1.0.0,4.3.1.*, 4.3.0.*, 4.1.0.*, 4.1.*.*";
char const* const kFullMacOnly = "4.1.0.0,4.1.0.*,4.1.*.*";
char const* const kFullWindowsMode = "4.1.0.0,4.3.1.1033,4.3.0.1033,4.3.1.*,4.3.0.*";
// The typographic family, ID 16, comes before the family with ID 1, and English before any other
// language.
char const* const kFamilySmart = "16.3.1.1033,16.3.0.1033,16.1.0.0,1.1.0.0,1.3.1.1033,1.3.0.1033,16.3.1.*,"
                                 "16.3.0.*,16.1.0.*,1.1.0.*,1.3.1.*,1.3.0.*";
char const* const kStyleSmart = "17.3.1.1033,17.3.0.1033,17.1.0.0,2.1.0.0,2.3.1.1033,2.3.0.1033,17.3.1.*,"
                                "17.3.0.*,17.1.0.*,2.1.0.*,2.3.1.*,2.3.0.*";
// The style-linking lists of this mode use only IDs 1 and 2, so they can differ from the
// typographic names above.
char const* const kLinkFamilySmart = "1.3.1.1033,1.3.0.1033,1.1.0.0,1.3.1.*,1.3.0.*";
char const* const kLinkStyleSmart = "2.3.1.1033,2.3.0.1033,2.1.0.0,2.3.1.*,2.3.0.*";
char const* const kFamilyApple = "16.1.0.0,1.1.0.0, 16.1.0.*, 1.1.0.*";
char const* const kStyleApple = "17.1.0.0,2.1.0.0, 17.1.0.*, 2.1.0.*";
char const* const kLinkFamilyApple = "16.1.0.0, 1.1.0.0, 16.1.0.*, 1.1.0.*";
char const* const kFamilyWindows = "1.3.1.1033, 1.3.0.1033, 1.3.1.*, 1.3.0.*";
char const* const kStyleWindows = "2.3.1.1033, 2.3.0.1033, 2.3.1.*, 2.3.0.*";

std::string styleLinkName(bool bold, bool italic)
{
    if (bold && italic) return "Bold Italic";
    if (italic) return "Italic";
    if (bold) return "Bold";
    return "Regular";
}

} // namespace

// Removes leading blanks and control characters and puts the fallback in place of a name that has
// nothing else. Trailing blanks stay.
void fixTheName(std::string& name, std::string const& fallback)
{
    size_t i = 0;
    while (i < name.size() && static_cast<unsigned char>(name[i]) <= 32) ++i;
    if (i == name.size())
        name = fallback;
    else if (i > 0)
        name.erase(0, i);
}

// Returns false only when there is no name table, and then changes nothing. head and os2 may be
// null.
bool parseNameTable(bool cff, NamesGrouping grouping, bool readMacSpecificNaming, tHead* head, tName* name,
                    tOS2* os2, ts::StyleNames& names, ts::StyleFlags& flags)
{
    if (!name) return false;
    for (NameRecord const& r : name->names) {
        // Takes Windows Unicode records with IDs up to 25 in languages other than US English.
        if (r.platformID == 3 && r.encodingID == 1 && r.nameID <= 25 && r.languageID != 0x409) {
            ts::NameRecord local;
            local.languageID = r.languageID;
            local.name = r.text;
            if (r.languageID >= 0x8000) {
                // Language 0x8001 refers to langTags[1]; if there is no such tag, the record is
                // kept without a language tag.
                size_t tag = r.languageID - 0x8000u;
                if (tag < name->langTags.size()) local.languageTag = name->langTags[tag].text;
            }
            names.localized.emplace(ts::Font::nameKey(r.nameID), local);
        }
        // Font-specific names are kept for every platform and language, not only for Windows.
        if (r.nameID > 255)
            names.records.emplace(r.nameID, NameTableRecordData(r.platformID, r.encodingID, r.languageID, r.nameID, r.text));
    }
    names.psn = name->getNameLong(kPostScript);

    // Flags for the English names: Mac preference, Windows fallback, Mac fallback.
    bool preferMac = false, windowsFallback = true, macFallback = true;
    // Bit 0 of macStyle is bold and bit 1 italic. Without a head table the flags keep the values
    // the caller passed in.
    auto macStyle = [&](bool& bold, bool& italic) {
        if (!head) return;
        bold = (head->macStyle & 0x01) != 0;
        italic = (head->macStyle & 0x02) != 0;
    };
    switch (grouping) {
    case NamesGrouping::Smart:
        names.ffn = name->getNameLong(cff ? kFullMacFirst : kFullWindowsFirst);
        names.tfn = name->getNameLong(kFamilySmart);
        names.tsn = name->getNameLong(kStyleSmart);
        // The OS/2 selection takes precedence; macStyle is used only when that table is absent.
        if (os2) {
            flags.bold = os2->fsSelection.bold;
            flags.italic = os2->fsSelection.italic;
        } else {
            macStyle(flags.bold, flags.italic);
        }
        names.sgn = name->getNameLong(kLinkFamilySmart);
        names.sln = name->getNameLong(kLinkStyleSmart);
        break;
    case NamesGrouping::Apple:
        names.ffn = name->getNameLong(kFullMacOnly);
        names.tfn = name->getNameLong(kFamilyApple);
        names.tsn = name->getNameLong(kStyleApple);
        names.sgn = name->getNameLong(kLinkFamilyApple);
        macStyle(flags.bold, flags.italic);
        // Derived from the flags, so macStyle has to run first.
        names.sln = styleLinkName(flags.bold, flags.italic);
        preferMac = true;
        windowsFallback = false;
        macFallback = true;
        break;
    case NamesGrouping::Windows:
        names.ffn = name->getNameLong(kFullWindowsMode);
        names.tfn = names.sgn = name->getNameLong(kFamilyWindows);
        names.tsn = names.sln = name->getNameLong(kStyleWindows);
        if (os2) {
            flags.bold = os2->fsSelection.bold;
            flags.italic = os2->fsSelection.italic;
        }
        windowsFallback = true;
        macFallback = false;
        break;
    case NamesGrouping::PostScript: {
        names.ffn = name->getNameLong(kPostScript);
        // Splits at the first hyphen: "Abc-BoldItalic" gives family "Abc" and style "BoldItalic".
        // This mode sets neither the style-link names nor the flags.
        size_t dash = names.psn.find('-');
        if (dash != std::string::npos) {
            names.tfn = names.psn.substr(0, dash);
            names.tsn = names.psn.substr(dash + 1);
        } else {
            names.tfn = names.psn;
            names.tsn = "Regular";
        }
        break;
    }
    case NamesGrouping::Single:
        names.ffn = name->getNameLong(cff ? kFullMacFirst : kFullWindowsFirst);
        names.tfn = names.ffn;
        names.tsn = "Regular";
        names.sgn = names.tfn;
        names.sln = "Regular";
        break;
    }
    // The empty fallback turns names made only of blanks into empty ones, so the empty() tests
    // below catch them.
    for (std::string* n : {&names.tfn, &names.tsn, &names.sgn, &names.sln, &names.ffn}) fixTheName(*n, std::string());
    if (readMacSpecificNaming) names.mrn = name->getNameShort("18.1.0.0");
    if (names.mrn.empty()) names.mrn = names.ffn;
    names.msn = names.sgn;
    fixTheName(names.mrn, std::string());
    fixTheName(names.msn, std::string());

    // IDs 1, 2, 4 and 6 are left out because the lists above already draw on them for the main
    // names.
    for (uint16_t id : {0, 3, 5, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}) {
        std::string text = name->getEnglishName(id, preferMac, windowsFallback, macFallback);
        // IDs without a key would all collide under the empty key: they are not kept.
        std::string key = ts::Font::nameKey(id);
        if (!text.empty() && !key.empty()) names.dict[key] = text;
    }
    // The version string has a field of its own, so it is moved out of the dictionary rather than
    // kept twice.
    auto v = names.dict.find("tt_version");
    if (v != names.dict.end()) {
        names.version = v->second;
        names.dict.erase(v);
    }
    // The family name never stays empty: the full name, the PostScript name and then a fixed text
    // stand in for it.
    if (names.tfn.empty()) {
        std::string from = !names.ffn.empty() ? names.ffn : names.psn;
        if (!from.empty()) {
            names.tfn = from;
            // Drops one trailing hyphen, so "Abc-" becomes "Abc"; a name that is only "-" is kept,
            // as removing it would leave nothing.
            if (names.tfn.size() >= 2 && names.tfn.back() == '-') names.tfn.pop_back();
        } else {
            names.tfn = "Unnamed";
        }
    }
    return true;
}

} // namespace ot
