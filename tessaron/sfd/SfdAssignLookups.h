// Lookups for SFD files older than version 2, whose glyph and font records carry a feature tag,
// an old script-language index and flags instead of naming a lookup subtable.
#pragma once

#include "tessaron/sfd/SfdRecords.h"

#include <cstdint>

namespace fontforge_sfd {

void SFD_AssignLookups(SplineFont* sf);
void SFDCleanupAnchorClasses(SplineFont* sf);
// The lookup is put at the head of its list.
OTLookup* CreateLookup(SplineFont* sf, uint32_t tag, int sli, int flags, int kind);
OTLookup* CreateMacLookup(SplineFont* sf, ASM* machine);
lookup_subtable* CreateSubtable(OTLookup* otl, SplineFont* sf);
void FPSTReplaceTagsWithLookups(FPST_Elem* fpst, SplineFont* sf);
void ACDisassociateLigatures(SplineFont* sf, AnchorClass* ac);
// The rank of a feature in the ordering, or by default.
int TTFFeatureIndex(uint32_t tag, const table_ordering_elem* ordering);
void NameOTLookup(OTLookup* otl, SplineFont* sf);

} // namespace fontforge_sfd
