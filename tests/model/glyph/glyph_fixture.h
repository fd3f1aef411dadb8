// The fixture of the glyph tests: a fresh glyph registry per test and the font-data glyphs the
// test made, dropped after the registry so that no instance outlives its glyph.
#pragma once

#include "model/glyph/ovglyph.h"

#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

#include <vector>

class GlyphFixture : public ::testing::Test {
protected:
    void SetUp() override { ovGlyph::initStaticData(); }
    void TearDown() override
    {
        ovGlyph::destroyStaticData();
        for (ts::Glyph* g : owned)
            g->remove();
    }
    ts::Glyph* keep(ts::Glyph* g)
    {
        owned.push_back(g);
        return g;
    }
    std::vector<ts::Glyph*> owned;
};
