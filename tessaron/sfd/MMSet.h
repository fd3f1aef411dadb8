// A multiple-master set of an SFD font: axes, masters, named instances and the default font.
#pragma once

#include "tessaron/sfd/SfdRecords.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace fontforge_sfd {

struct axismap {
    int32_t points = 0;
    std::vector<double> blends;
    std::vector<double> designs;
    double min = 0;
    double def = 0;
    double max = 0;
    std::list<MacNameElem> axis_names;
};

struct named_instance {
    std::vector<double> coords;
    std::list<MacNameElem> names;
};

struct MMSet {
    int32_t axis_count = 0;
    std::vector<std::string> axes;
    int32_t instance_count = 0;
    // Masters are held through pointers so that the vector never copies a font record.
    std::vector<std::unique_ptr<SplineFont>> instances;
    SplineFont normal;
    std::vector<double> positions;
    std::vector<double> default_weights;
    std::vector<axismap> axismaps;
    std::string cdv;
    std::string ndv;
    int32_t named_instance_count = 0;
    std::vector<named_instance> named_instances;
    bool apple = false;
};

// Masters and axes a file may ask for; PostScript sets have at most 16 masters and 4 axes, Apple
// sets a few more.
constexpr int32_t kMaxMMInstances = 256;
constexpr int32_t kMaxMMAxes = 64;
constexpr int32_t kMaxMMNamedInstances = 4096;
constexpr int32_t kMaxMMAxisPoints = 4096;

void MMInferStuff(MMSet* mm);
// Detaches the masters and the default font from the set, then destroys it.
void MMSetFree(MMSet* mm);

} // namespace fontforge_sfd
