// Small string and number helpers of the font-data library, and the text forms of values in its dumps.
#pragma once

#include <list>
#include <string>
#include <vector>

namespace ts {

struct Point;

// Comparison
bool iequals(const std::string& a, const std::string& b);
bool str_equals(const std::string& a, const std::string& b, bool caseSensitive);
bool iequals(const char* a, const char* b, unsigned long n = 0);
bool str_equals(const char* a, const char* b, unsigned long n, bool caseSensitive);
bool equalBuffers(const std::vector<char>& a, const std::vector<char>& b);
// Compares only the common prefix of the two vectors, within 1e-5 per coordinate.
bool operator==(const std::vector<Point>& a, std::vector<Point> b);

// Case, trimming and cleaning
std::string stolower(std::string s);
std::string stoupper(std::string s);
std::string trimmed(const std::string& s);
std::string str_strip(const std::string& s, char c);
std::string str_lstrip(const std::string& s, char c);
std::string remove_spaces(const std::string& s);
std::string _fix_hyphen(const std::string& s);
std::string capitalize_words(const std::string& s);
std::string __ident(unsigned long n);

// Splitting, joining and prefixes
unsigned int str_split(const std::string& text, std::list<std::string>& parts,
                       const std::string& delimiters, bool skipEmpty);
std::string str_join(const std::list<std::string>& parts, const std::string& separator);
bool parsePrefix(const std::string& text, const char* prefix, std::string& rest);

// Numbers
bool _is_integer(const std::string& s);
int _string2int(const std::string& s, bool* ok = nullptr);
bool _is_integer_hex(const std::string& s);
int _string2int_hex(const std::string& s, bool* ok = nullptr);
bool _is_number(const std::string& s);
int round_down(double x);
int round_up(double x);
int quadratic(double* roots, double a, double b, double c);
int quadraticSeg(double* roots, double a, double b, double c);

// Text output
std::string escape_string(const std::string& s);
std::string __esc(const std::string& s);
std::string __s(const char* name, const std::string& value);
std::string __i(const char* name, int v);
std::string __b(const char* name, bool v);
std::string __v(const char* name, double v, const char* suffix = nullptr);
std::string __vv(double v, int precision = 0);
std::string __vv_plist(double v);

} // namespace ts
