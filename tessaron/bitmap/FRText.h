// Line reading, tokenising and number parsing for the line-based bitmap font formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

struct FRArgumentsList;

// Handles one line; may store another callback into `slot` for the lines that follow. Non-zero stops.
typedef int (*FRLineCallback)(char* line, size_t length, unsigned lineNumber, void* slot, void* user);

// 0, the first non-zero callback result, or -1 without a callback or on a stream of length 0.
int FRReadLines(std::istream& stream, FRLineCallback callback, void* user, unsigned* lineNumber);

struct FRArgumentsList {
    // Always ends with a null entry after the last token.
    std::vector<char*> tokens{nullptr};
    uint32_t count = 0;
    // Holds the whole line when no separators are given.
    std::string buffer;

    char* operator[](uint32_t i) const { return i < count ? tokens[i] : nullptr; }
};

// Cuts the line in place; separators ending in "+" make a run of separators count as one.
void FRSplit(const char* separators, char* line, size_t length, FRArgumentsList& list);
void FRShift(uint32_t n, FRArgumentsList& list);
// Joins the tokens in place into the first token's storage.
char* FRJoin(char separator, size_t* length, FRArgumentsList& list);

// Digits of base 8, 16 or 10 (any other base); "0x" switches to 16. Missing text gives 0.
uint32_t FRAToUL(const char* text, const char** end, int base);
long FRAToL(const char* text, const char** end, int base);
int16_t FRAToS(const char* text, const char** end, int base);

// The line begins with the keyword and both it and `length` are long enough.
bool check_line(size_t length, const char* line, const char* keyword);
// A quoted value after the keyword, without its quotation marks.
bool store_name(std::string& out, const char* keyword, const char* line, size_t length);
// A decimal value after the keyword; no value stores 0.
bool store_value(int& out, const char* keyword, const char* line, size_t length);
