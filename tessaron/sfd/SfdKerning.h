// The kerning of an SFD font carried into the font model: groups, class tables and glyph pairs.
#pragma once

namespace ts {
class Font;
}

namespace fontforge_sfd {

struct SplineFont;

// Makes the kerning groups and feature classes, and names the classes of the class tables.
int SFDOutputGroups(SplineFont* sf, ts::Font* font);
// Sets the values of group records, class tables and glyph pairs, in that order of precedence.
int SFDOutputKerning(SplineFont* sf, ts::Font* font, int vertical);

} // namespace fontforge_sfd
