// Compiled data seen from the feature-text side: its feature list.
#include "tessaron/opentype/FeaBinData.h"

#include <algorithm>

namespace otl {

int FeaBinData::features(std::list<std::string>& list) const
{
    for (const FeaturesData* t : {&gsub, &gpos})
        for (const auto& s : t->scripts)
            for (const auto& l : s.second.languages)
                for (const auto& f : l.second.features) {
                    const std::string text = f.first.getText();
                    if (std::find(list.begin(), list.end(), text) == list.end())
                        list.push_back(text);
                }
    return int(list.size());
}

} // namespace otl
