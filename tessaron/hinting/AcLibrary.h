// The PostScript autohinting library's calls, as the adapter of the external autohinter uses them:
// font information, an outline fed element by element, a run, and a walk of the hinted outline
// that reports hint sets as fixed records. The hinting itself is done by psautohint (AFDKO's
// autohinter, Debian's python3-psautohint), whose C entry point this layer loads at run time.
#pragma once

#include <cstdint>

// One hint of a hint set, as the walk reports it: 24 bytes.
struct AC_HintRecord {
    int16_t count;    // in the first record of a set: the records of the set; else 0
    uint8_t changed;  // the set differs from the one before it
    uint8_t vertical; // a vertical stem (across x)
    uint32_t reserved;
    int64_t position;
    int64_t width;
};
static_assert(sizeof(AC_HintRecord) == 24, "hint records are 24 bytes");

typedef void (*AC_REPORTFUNCPTR)(char* message);
typedef void (*AC_ERRORPROC)(short code);

enum { AC_PathMove = 0, AC_PathLine = 1, AC_PathCurve = 2, AC_PathClose = 3, AC_PathStart = -1 };
enum { AC_Success = 0, AC_FatalError = 1, AC_NotAvailable = 8 };

// True when psautohint could be loaded; every run fails with AC_NotAvailable otherwise.
bool AC_available();

void AC_initCallGlobals();
// 0: empties the font information; 1: empties the outline (and the last result). Answers 0.
int AC_InitAll(int what);
void AC_SetReportCB(AC_REPORTFUNCPTR callback, int verbose);
void AC_SetFontInfoItem(const char* key, const char* value);
void AC_SetFontInfoItemInt(const char* key, int value);
void set_errorproc(AC_ERRORPROC procedure);
// Points are x then y; a move or line uses p1, a curve all three, a close none.
void AC_AddPathElement(int type, const int64_t* p1, const int64_t* p2, const int64_t* p3);
// Hints the outline held. `allowEdit` lets the hinter change the outline (not done here: the
// outline is kept), `allowHintSub` asks for hint replacement. 0 means success.
int AC_Run(int extraHints, int allowEdit, int allowHintSub, const char* glyphName);
// Walks the hinted outline: null starts the walk, null at the end. `type` is AC_PathStart for the
// start, then each element's type; `count` is the number of records filled so far, each new hint
// set written after the earlier ones (the buffer holds 65,536 records).
const void* AC_IterateNext(const void* iterator, int* type, int64_t* p1, int64_t* p2, int64_t* p3, int* count,
                           AC_HintRecord* records);
// The font-information value stored under the key; null when none is.
const char* AC_GetFontInfoItem(const char* key);
void AC_TerminateAll();
