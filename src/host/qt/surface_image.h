// A Surface's pixels seen as a QImage (Format_RGB32) without copying them: for painting,
// saving and comparing. The image is valid while the surface keeps its size.
#pragma once

#include <QImage>
#include <string>

#include "display/surface.h"

namespace zavik {

// A read-only view: drawing onto it would copy the pixels first.
QImage SurfaceImage(const Surface& s);
// A view that draws onto the surface's own pixels (the caller then Touch()es it).
QImage WritableSurfaceImage(Surface& s);
// Saves the surface as a PNG file; false when it cannot be written.
bool SaveSurfacePng(const Surface& s, const std::string& path);

}  // namespace zavik
