// How many characters a writing system has, and the reference tables of languages and scripts.
#pragma once

#include <string>

namespace ts {

struct LanguageRow {
    const char* a;
    const char* b;
    const char* c;
};

// Language name, OpenType language-system tag, ISO 639 codes separated by ", "; in tag order.
extern const LanguageRow languages[];
extern const int languagesCount;
// ISO 639 code, English language name, ISO 15924 script code; by code, main scripts first.
extern const LanguageRow language_script[];
extern const int languageScriptCount;

// The number of code points from U+0001 to U+2FA1E whose Unicode script (ICU's UCHAR_SCRIPT
// value) is `script`. The first call walks them all; later calls look the count up.
int script_codes_count(int script);
// Index of the first language_script row with exactly this code, or -1.
int _find_language_code(const char* code);
// Index of the first language_script row with this name in any letter case, or -1.
int _find_language_name(const char* name);
// One line {"name","TAG","Scrp"}, per language row that can be joined to a script.
std::string create_map();

} // namespace ts
