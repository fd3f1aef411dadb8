// Apple feature types and settings against OpenType feature tags.
#include "tessaron/aat/MacFeatureTags.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace {

// Holds one table that maps Apple feature type and setting pairs to OpenType tags, and searches it
// both ways. build() makes the rows on the first call to macfeat_otftag(), and the lookups scan
// them from the front until they reach a row with tag 0. Row order therefore decides the result
// wherever a pair or a tag occurs twice.
uint32_t tagOf(std::string const& t)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | uint8_t(i < t.size() ? t[i] : ' ');
    return v;
}

std::vector<MacFeatureTagRow> build()
{
    std::vector<MacFeatureTagRow> rows;
    auto add = [&](uint16_t type, std::initializer_list<std::pair<uint16_t, char const*>> settings) {
        for (auto const& s : settings) rows.push_back({type, s.first, tagOf(s.second), 0});
    };
    // The rows for settings 0 to last, inclusive, share a single tag, so a reverse search for it
    // finds setting 0.
    auto numbered = [&](uint16_t type, uint16_t last, char const* tag, uint32_t numbering) {
        for (uint16_t s = 0; s <= last; ++s) rows.push_back({type, s, tagOf(tag), numbering});
    };
    // Six rows with a digit after the stem: CJK gives CJK0 to CJK5 for settings 0 to 5.
    auto digits = [&](uint16_t type, char const* stem, uint32_t numbering) {
        for (uint16_t s = 0; s <= 5; ++s) rows.push_back({type, s, tagOf(stem + std::to_string(s)), numbering});
    };
    // Setting 4 is listed twice: a search by setting gives dlig, and the alig row is reached only
    // from its tag.
    add(1, {{0, "rlig"}, {2, "liga"}, {4, "dlig"}, {4, "alig"}, {6, "LLIG"}, {8, "RLIG"}, {10, "DLIG"},
            {12, "SLIG"}, {14, "ALIG"}, {18, "clig"}, {20, "hlig"}});
    add(2, {{2, "isol"}});
    add(3, {{1, "UCAS"}, {2, "LCAS"}, {3, "smcp"}, {4, "FCAS"}, {5, "FSMC"}});
    add(4, {{0, "vert"}, {2, "vrtr"}});
    add(5, {{0, "REAR"}});
    add(6, {{0, "tnum"}, {1, "pnum"}, {2, "NNUM"}, {3, "XNUM"}});
    add(8, {{0, "SWIN"}, {2, "SWFI"}, {4, "SWLS"}, {6, "SWLE"}, {8, "SWMD"}});
    add(9, {{0, "DISH"}, {1, "DIHI"}, {2, "DIDC"}});
    add(10, {{1, "sups"}, {2, "subs"}, {3, "ordn"}, {4, "sinf"}});
    add(11, {{1, "afrc"}, {2, "frac"}});
    add(13, {{0, "OLAP"}});
    add(14, {{0, "DSHM"}, {2, "DSHN"}, {4, "zero"}, {6, "IBNG"}, {8, "QUOT"}, {10, "ELLS"}});
    add(15, {{0, "MH2M"}, {2, "MA2M"}, {4, "MS2D"}, {6, "MGLS"}, {8, "MEXP"}, {10, "mgrk"}});
    add(16, {{1, "ornm"}, {2, "ORPI"}, {3, "ORFL"}, {4, "ORDB"}, {5, "ORIN"}, {6, "ORMT"}});
    // The two-letter stem is padded with spaces, so this tag differs from the ss01 to ss20 tags of
    // type 35.
    numbered(17, 20, "ss", 1);
    numbered(18, 20, "ss", 1);
    add(19, {{4, "titl"}});
    add(20, {{0, "trad"}, {1, "smpl"}, {2, "jp78"}, {3, "jp83"}, {4, "jp90"}, {5, "TRA1"}, {6, "TRA2"},
             {7, "TRA3"}, {8, "TRA4"}, {9, "TRA5"}, {10, "expt"}, {11, "jp04"}, {12, "hojo"}, {13, "nlck"},
             {14, "tnam"}});
    add(21, {{0, "onum"}, {1, "lnum"}});
    add(22, {{0, "pkna"}, {1, "fwid"}, {2, "hwid"}, {3, "twid"}, {4, "qwid"}, {5, "palt"}, {6, "vhal"}});
    add(23, {{1, "hngl"}});
    add(24, {{0, "ANON"}, {1, "ABOX"}, {2, "ARBX"}, {3, "ACIR"}, {4, "AICR"}, {5, "APRT"}, {6, "APER"},
             {7, "AROM"}, {8, "ADMD"}, {9, "AIBX"}, {10, "AIRB"}});
    add(25, {{0, "KANF"}, {1, "KANP"}});
    add(26, {{0, "FWID"}, {1, "PWID"}, {2, "HWID"}});
    add(27, {{0, "ccmp"}, {2, "CMCM"}, {4, "CMTR"}});
    add(28, {{2, "ruby"}});
    digits(29, "CJK", 0);
    digits(30, "IDE", 0);
    add(31, {{0, "CJRC"}, {1, "CJRB"}});
    add(32, {{2, "ital"}});
    add(33, {{0, "case"}, {2, "cpsp"}});
    add(34, {{0, "hkna"}, {2, "vkna"}});
    // Settings are the even numbers: k = 12 gives setting 24 and tag ss12.
    for (uint16_t k = 1; k <= 20; ++k) {
        std::string t = "ss";
        t += char('0' + k / 10);
        t += char('0' + k % 10);
        rows.push_back({35, uint16_t(2 * k), tagOf(t), 0});
    }
    add(36, {{0, "calt"}, {2, "swsh"}, {4, "cswh"}});
    // A search for smcp stops at type 3, setting 3, so this smcp row only answers searches by type
    // and setting.
    add(37, {{1, "smcp"}, {2, "pcap"}});
    add(38, {{1, "c2sc"}, {2, "c2pc"}});
    digits(39, "LAN", 1);
    // From the tag, hwid and fwid resolve to type 22 above, while pwid and dwid resolve here; tags
    // are case-sensitive, so type 26 does not interfere.
    add(103, {{0, "hwid"}, {1, "pwid"}, {2, "dwid"}, {3, "fwid"}});
    // The search loops have no size check and stop only at this row, so it must stay last.
    rows.push_back({0, 0, 0, 0});
    return rows;
}

} // namespace

const std::vector<MacFeatureTagRow>& macfeat_otftag()
{
    static const std::vector<MacFeatureTagRow> rows = build();
    return rows;
}

int MacFeatureToOTTagIndex(uint16_t type, uint16_t setting)
{
    auto const& rows = macfeat_otftag();
    // The index is the row's position, so inserting a row shifts the result for those after it.
    for (size_t i = 0; rows[i].tag != 0; ++i)
        if (rows[i].type == type && rows[i].setting == setting) return int(i);
    return -1;
}

uint32_t MacFeatureToOTTag(uint16_t type, uint16_t setting)
{
    int const i = MacFeatureToOTTagIndex(type, setting);
    return i < 0 ? 0 : macfeat_otftag()[size_t(i)].tag;
}

int OTTagToMacFeature(uint32_t tag, uint16_t& type, uint16_t& setting)
{
    auto const& rows = macfeat_otftag();
    // Asking for tag 0 meets the closing row at once and counts as not found.
    for (size_t i = 0; rows[i].tag != 0; ++i)
        if (rows[i].tag == tag) {
            type = rows[i].type;
            setting = rows[i].setting;
            return 1;
        }
    type = setting = 0;
    return 0;
}
