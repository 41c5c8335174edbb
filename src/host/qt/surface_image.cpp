/*
 * Hands QImage the address of row 0 and the surface's own bytes per line, so padded rows still
 * line up; the PNG is written from the same view.
 */
#include "host/qt/surface_image.h"

#include <QString>

namespace zavik {

QImage SurfaceImage(const Surface& s) {
  return QImage(reinterpret_cast<const uchar*>(s.Row(0)), s.Width(), s.Height(), s.BytesPerLine(),
                QImage::Format_RGB32);
}

QImage WritableSurfaceImage(Surface& s) {
  return QImage(reinterpret_cast<uchar*>(s.Row(0)), s.Width(), s.Height(), s.BytesPerLine(), QImage::Format_RGB32);
}

bool SaveSurfacePng(const Surface& s, const std::string& path) {
  return SurfaceImage(s).save(QString::fromStdString(path), "PNG");
}

}  // namespace zavik
