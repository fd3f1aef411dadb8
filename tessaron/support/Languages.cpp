// How many characters a writing system has, and the joins between the language tables.
#include "tessaron/support/Languages.h"

#include "tessaron/support/Strings.h"

#include <unicode/uchar.h>

#include <cstring>
#include <map>
#include <vector>

namespace ts {

namespace {
// Counts the characters of each Unicode script and joins the language table to the script table as
// text. The counts are kept in this map, which the first script_codes_count call fills for the
// later ones. create_map goes through the languages and finds each one's script row with the two
// lookup functions, by code first and by name second.
std::map<int, int> script_character_count_map;
}

int script_codes_count(int script)
{
    // An empty map means that nothing has been counted yet; the walk always leaves entries in it.
    if (script_character_count_map.empty()) {
        for (UChar32 c = 0x1; c <= 0x2FA1E; ++c)
            ++script_character_count_map[u_getIntPropertyValue(c, UCHAR_SCRIPT)];
    }
    auto found = script_character_count_map.find(script);
    return found == script_character_count_map.end() ? 0 : found->second;
}

int _find_language_code(const char* code)
{
    if (!code)
        return -1;
    for (int i = 0; i < languageScriptCount; ++i)
        if (std::strcmp(language_script[i].a, code) == 0)
            return i;
    return -1;
}

int _find_language_name(const char* name)
{
    if (!name)
        return -1;
    for (int i = 0; i < languageScriptCount; ++i)
        if (iequals(language_script[i].b, name, 0))
            return i;
    return -1;
}

std::string create_map()
{
    std::string text;
    for (int i = 0; i < languagesCount; ++i) {
        const LanguageRow& row = languages[i];
        std::vector<std::string> codes;
        std::string piece;
        // The terminating NUL is handled as a separator as well, so the last code is stored before
        // the loop ends. In "aa, bb" the comma stores "aa" and the blank after it finds an empty
        // piece and stores nothing.
        for (const char* p = row.c;; ++p) {
            if (*p == ',' || *p == ' ' || *p == 0) {
                if (!piece.empty())
                    codes.push_back(piece);
                piece.clear();
                if (*p == 0)
                    break;
            } else {
                piece += *p;
            }
        }
        int match = -1;
        // The first code that has a row decides, so the order of the codes in the language row
        // matters.
        for (const std::string& code : codes) {
            match = _find_language_code(code.c_str());
            if (match >= 0)
                break;
        }
        // The name is only a fallback for rows whose codes all failed, or that have none.
        if (match < 0)
            match = _find_language_name(row.a);
        if (match < 0)
            continue;
        text += "{\"";
        text += row.a;
        text += "\",\"";
        text += row.b;
        text += "\",\"";
        text += language_script[match].c;
        text += "\"},\n";
    }
    return text;
}

} // namespace ts
