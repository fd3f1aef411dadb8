// The keywords of Type 1 font programs and the fixed PostScript text the writer emits.
#include "tessaron/t1/T1Strings.h"

#include "tessaron/t1/T1Writer.h"

namespace t1 {

// Rows may stand in any order, since the T1Writer constructor files them by code and writeCommand
// looks them up that way. Codes must be unique and lie in 1 to 90; with a repeated code the later
// row would win. The text goes out as it stands, so a key needs its slash here, while an operator
// such as def has none.
T1String const t1strings[90] = {
    {"/Private", 1}, {"/FontInfo", 2}, {"/CharStrings", 3}, {"/FontMatrix", 4}, {"/Encoding", 5},
    {"/BlueValues", 6}, {"/OtherBlues", 7}, {"/FamilyBlues", 8}, {"/FamilyOtherBlues", 9}, {"/BlueScale", 10},
    {"/BlueShift", 11}, {"/BlueFuzz", 12}, {"/StdHW", 13}, {"/StdVW", 14}, {"/StemSnapH", 15},
    {"/StemSnapV", 16}, {"/ForceBold", 17}, {"/LanguageGroup", 18}, {"/RndStemUp", 19}, {"/lenIV", 20},
    {"/MinFeature", 21}, {"/password", 22}, {"/ExpansionFactor", 23}, {"/UniqueID", 24}, {"/OtherSubrs", 25},
    {"/Subrs", 26}, {"/Erode", 27}, {"/RD", 28}, {"/ND", 29}, {"/NP", 30}, {"/-|", 31}, {"/|-", 32}, {"/|", 33},
    {"/FontBBox", 34}, {"/version", 35}, {"/ItalicAngle", 36}, {"/Notice", 37}, {"/FullName", 38},
    {"/FamilyName", 39}, {"/Weight", 40}, {"/isFixedPitch", 41}, {"/UnderlinePosition", 42},
    {"/UnderlineThickness", 43}, {"/PaintType", 44}, {"/FontName", 45}, {"end", 46}, {"eexec", 47}, {"def", 48},
    {"/BlendDesignPositions", 49}, {"/BlendDesignMap", 50}, {"/BlendAxisTypes", 51}, {"/WeightVector", 52},
    {"/Blend", 53}, {"/ForceBoldThreshold", 54}, {"/CDevProc", 55}, {"/CIDCount", 56}, {"/CIDFontName", 57},
    {"/CIDFontType", 58}, {"/CIDFontVersion", 59}, {"/CIDMapOffset", 60}, {"/CIDSystemInfo", 61},
    {"/Registry", 62}, {"/Ordering", 63}, {"/Supplement", 64}, {"/FDArray", 65}, {"/FDBytes", 66},
    {"/GDBytes", 67}, {"/UIDBase", 68}, {"/XUID", 69}, {"StartData", 70}, {"%%BeginData", 71},
    {"%ADOBeginFontDict", 72}, {"Binary", 73}, {"%ADOEndFontDict", 74}, {"%ADOBeginPrivateDict", 75},
    {"%ADOEndPrivateDict", 76}, {"/SubrMapOffset", 77}, {"/SDBytes", 78}, {"/SubrCount", 79}, {"/Copyright", 80},
    {"put", 81}, {"currentdict", 82}, {"dict", 83}, {"begin", 84}, {"/FontType", 85}, {"dup", 86},
    {"closefile", 87}, {"/ParaTypeSeac", 88}, {"/sfnts", 89}, {"/FSType", 90},
};

// These lines go out while encryption is still on. The two ends close the CharStrings and Private
// dictionaries, the first put stores CharStrings in the font dictionary and the second stores
// Private there, so their order follows the operand stack. The closefile stops eexec, and the mark
// stays for the cleartomark that writeTrailer adds.
std::vector<char const*> const t1TrailerLines = {
    "end", "end", "readonly put", "put", "dup /FontName get exch definefont pop", "mark currentfile closefile",
};

// writeTrailer repeats these 64 zeros 8 times, which gives the 512 zeros a Type 1 font carries
// before cleartomark.
char const* const t1ZeroLine = "0000000000000000000000000000000000000000000000000000000000000000";

// The percent sign makes an interpreter skip the rest of a line, so these must stay separate
// lines.
std::vector<char const*> const t1OtherSubrsComments = {
    "% Copyright (c) 1987-1990 Adobe Systems Incorporated.",
    "% All Rights Reserved.",
    "% This code to be used for hint replacement only",
};

// The OtherSubrs of the Type 1 format for hint replacement: entries 0 to 2 (flex) do nothing.
std::vector<char const*> const t1OtherSubrsHintReplacement = {
    "/OtherSubrs",
    "[ {} {} {}",
    "{",
    "systemdict /internaldict known not",
    "{pop 3}",
    "{1183615869 systemdict /internaldict get exec",
    " dup /startlock known",
    " {/startlock get exec}",
    " {dup /strtlck known",
    " {/strtlck get exec}",
    " {pop 3}",
    " ifelse}",
    " ifelse}",
    "ifelse",
    "} executeonly",
    "] ND",
};

}  // namespace t1
