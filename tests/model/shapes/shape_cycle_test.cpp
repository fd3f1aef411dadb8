// A stored composite whose included shape places the composite's own content, as a damaged or
// hand-edited file may hold: it reads without the cycle, and nothing walks it endlessly.
#include "model/block_roundtrip.h"
#include "model/shapes/shapes_helpers.h"

#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/storage/blockreaderjson.h"

#include <gtest/gtest.h>

namespace {

// One layer with one element: content with a triangle whose composite includes a shape over
// that same content (the reference "elementdata").
const char* kCycle =
    R"({"nodes":[{"layer":{"advanceWidth":0,"elements":[{"elementData":{"id":"elementdata","contours":[)"
    R"({"nodes":["0 0","10 0","0 10"]}],)"
    R"("composite":{"includes":[{"elementData":"elementdata"}]}}}],"color":"#bac000"}}]})";

TEST(ShapeCycleFixture, AStoredCycleReadsWithoutIt)
{
    shapestest::initStorage();
    QByteArray text(kCycle);
    StorageInfo s(5);
    QDataStream in(&text, QIODevice::ReadOnly);
    BlockReaderJSON r(&in, &s);
    const QList<ovObject> read = modeltest::readJsonArray(r, 61);
    ASSERT_EQ(read.size(), 1);
    const ovLayer layer(read.front());
    ASSERT_EQ(layer.shapesCount(), 1);
    const ovShape shape = layer.shapes().front();
    ASSERT_TRUE(shape.shapeData().live());
    EXPECT_EQ(shape.contoursCount(), 1);
    EXPECT_EQ(shape.includesCount(), 0) << "the include that would close the cycle is refused";
    // Walks over the read content end.
    EXPECT_FALSE(shape.hasComponents());
    EXPECT_EQ(shape.inkBox(QTransform(), false), QRectF(0, 0, 10, 10));
    QSet<ovLayer> layers;
    shape.shapeData().layers(layers);
    EXPECT_EQ(layers.size(), 1);
}

} // namespace
