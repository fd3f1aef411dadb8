// Union, subtraction, clipping and exclusion of shapes, and overlap removal, through the path library.
// These are the bodies of ts::Shape::addShape, subtractShape, clip, excludeShape and removeOverlap;
// `self` is the shape the operation changes.
//
// Every one of these may reach the path library's process-wide state, even with mode 4 (union always
// uses the library, subtraction, clipping and exclusion fall back to it): call them on the thread
// that owns the library, never from a pool task. Overlap removal with mode 4 alone stays on the
// overlap engine, which is safe on any thread.
#pragma once

namespace ts {

class Shape;

int shapeAddShape(Shape& self, const Shape& other, int mode);
int shapeSubtractShape(Shape& self, const Shape& other, int mode);
int shapeClip(Shape& self, const Shape& other, int mode);
int shapeExcludeShape(Shape& self, const Shape& other, int mode);
int shapeRemoveOverlap(Shape& self, bool keepNames, int mode);

} // namespace ts
