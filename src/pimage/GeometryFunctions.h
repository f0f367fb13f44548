#pragma once

#include "pimage/ClassicFilterParams.h"

#include <QPointF>
#include <vector>

namespace pimage {

// Point, rectangle and curve helpers shared by the canvas tools and the
// develop filters.  Rectangles have exclusive right and bottom edges.

// Whether the squared distance from the point to the rectangle (0 inside)
// is below radius².
bool IsPointNearRect(POINT point, const RECT& rect, int radius);
void ClipRect(RECT& rect, int left, int right, int top, int bottom);
// Each coordinate times its factor plus 0.5, integer part.
POINT ScalePoint(POINT point, double sx, double sy);
RECT ScaleRect(const RECT& rect, double sx, double sy);
POINT RotatePointAround(POINT point, double cx, double cy, double radians);
double AngleBetweenPoints(POINT a, POINT b);
float AngleBetweenPointsF(QPointF a, QPointF b);
float DistanceF(QPointF a, QPointF b);
QPointF MidPoint(QPointF a, QPointF b);
float Lerp(float a, float b, float t);
RECT BoundingRectOfQuad(const POINT quad[4]);
// Inserts points so that no step is longer than one pixel diagonal.
void DensifyPolyline(std::vector<POINT>& points);
// out[i] = offset + amplitude * exp(-(i - centre)² / (2 sigma²)), in float.
void ComputeGaussianCurve(float centre, float offset, float amplitude, float sigma, float* out, int count);
// Pulls clipped pixels toward target: a highlight-clipped pixel moves its
// first channel there, a shadow-clipped one its second, by the share of
// clipped channels.
void SoftClipRGB(int& c0, int& c1, int& c2, int target, int low, int high);

} // namespace pimage
