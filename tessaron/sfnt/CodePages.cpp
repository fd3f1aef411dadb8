// Test characters for the OS/2 code-page bits.
#include "tessaron/sfnt/CodePages.h"

namespace ot {

namespace {

// Rows go in rising bit order but with gaps, as 8 is followed by 16, so a row index is not a bit
// number.
CodePageTest const kCodePages[] = {
    {0, 0x00EA, 0x0041, "1252 Latin 1"},
    {1, 0x0148, 0x010C, "1250 Latin 2"},
    {2, 0x0451, 0x042F, "1251 Cyrillic"},
    {3, 0x03CB, 0, "1253 Greek"},
    {4, 0x0130, 0, "1254 Turkish"},
    {5, 0x05D0, 0, "1255 Hebrew"},
    {6, 0x0622, 0, "1256 Arabic"},
    {7, 0x0173, 0, "1257 Windows Baltic"},
    {8, 0x20AB, 0x01B0, "1258 Vietnamese"},
    {16, 0x0E01, 0, "874 Thai"},
    {29, 0xFB02, 0x0131, "Macintosh Character Set (US Roman)"},
    {30, 0x2592, 0, "OEM Character Set"},
};

} // namespace

std::size_t codePageTestCount() { return sizeof(kCodePages) / sizeof(kCodePages[0]); }

// The index is not checked and must be below codePageTestCount().
CodePageTest const& codePageTest(std::size_t index) { return kCodePages[index]; }

} // namespace ot
