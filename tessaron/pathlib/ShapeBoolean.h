// Union, subtraction, clipping and exclusion of shapes, and overlap removal, through the path library.
// These are the bodies of ts::Shape::addShape, subtractShape, clip, excludeShape and removeOverlap;
// `self` is the shape the operation changes.
#pragma once

namespace ts {

class Shape;

int shapeAddShape(Shape& self, const Shape& other, int mode);
int shapeSubtractShape(Shape& self, const Shape& other, int mode);
int shapeClip(Shape& self, const Shape& other, int mode);
int shapeExcludeShape(Shape& self, const Shape& other, int mode);
int shapeRemoveOverlap(Shape& self, bool keepNames, int mode);

} // namespace ts
