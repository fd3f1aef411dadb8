// Layers in the older binary layout: a whole layer reads, and every cut of it is reported as a
// failure with its reason instead of a layer read.
#include "model/shapes/shapes_helpers.h"

#include "model/layer/ovlayer.h"
#include "model/storage/blockreader2015.h"
#include "model/storage/storageinfo.h"

#include <gtest/gtest.h>

namespace {

// A layer block with one contour element over empty content: the element list (15), an element
// (5) holding a shape object (type 59) whose content (6) is a shape-data object (type 60) of the
// contour kind (-19 = 1) with an empty contour list (14), then the closing zeros of each level.
const char* kLayer = "0F 00 05 00 82 3B 83 06 00 82 3C 83 93 01 0E 00 00 00 00 00 00 00 00";

QByteArray bytes(const char* hex) { return QByteArray::fromHex(QByteArray(hex).replace(' ', "")); }

class Layer2015 : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

TEST_F(Layer2015, AWholeLayerReads)
{
    QByteArray data = bytes(kLayer);
    StorageInfo storage(2);
    BlockReader_BinaryFormatVersion_2015 r(&data, &storage);
    ovLayer layer = ovLayer::createInstance();
    EXPECT_TRUE(layer.d()->readDataBlock_BinaryFormatVersion_2015(r));
    EXPECT_FALSE(r.hasErrorMsg());
    ASSERT_EQ(layer.shapesCount(), 1);
    EXPECT_EQ(layer.shapes().front().shapeType(), ShapeContours);
    EXPECT_EQ(layer.shapes().front().owner().impl(), layer.impl());
}

TEST_F(Layer2015, EveryCutIsAFailureWithItsReason)
{
    const QByteArray whole = bytes(kLayer);
    for (int n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        QByteArray data = whole.left(n);
        StorageInfo storage(2);
        BlockReader_BinaryFormatVersion_2015 r(&data, &storage);
        ovLayer layer = ovLayer::createInstance();
        const ovShape kept = layer.addShape(ovShape::createInstance());
        EXPECT_FALSE(layer.d()->readDataBlock_BinaryFormatVersion_2015(r));
        ASSERT_EQ(r.errorMessages().size(), 1);
        EXPECT_TRUE(r.errorMessages().front().contains(QStringLiteral("ends in the middle")));
        ASSERT_EQ(layer.shapesCount(), 1) << "a failed read leaves the layer as it was";
        EXPECT_EQ(layer.shapes().front().impl(), kept.impl());
    }
}

} // namespace
