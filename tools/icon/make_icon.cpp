// Writes the player's icon, an application window as the player frames it (grey bevelled
// frame, dark blue title bar with its close button) showing a yellow Z on black, from one
// list of shapes: as SVG, and as PNG at each size asked for.
//   zavik-icon OUT_DIR SIZE...   writes OUT_DIR/zavik.svg and OUT_DIR/<SIZE>/zavik.png
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QTextStream>
#include <cstdio>
#include <vector>

namespace {

// Side of the square in which all shape coordinates are given; the SVG's viewBox and the PNG's
// scale both depend on it.
constexpr int Canvas = 256;

// The meaning of the points depends on the kind. Both writers index the first two points of a Rect
// or Line without checking, so those kinds must have them, and a Rect's second point is its width
// and height, not a corner.
struct Shape {
  enum Kind { Rect, Polygon, Line } kind;
  std::vector<QPointF> points;  // Rect: top left and size; Line: the two ends
  QColor colour;
  double width = 0;  // lines only
};

// Order matters, since later shapes cover earlier ones: the grey face comes first, then its
// bevels, the title bar with its button and cross, and the black content with the Z on top. The
// face runs from (12, 20) to (244, 236), leaving a margin of the canvas uncovered.
std::vector<Shape> IconShapes() {
  const QColor face(0xC6, 0xC6, 0xC6), light(Qt::white), shade(0x5A, 0x5A, 0x5A), bar(0x00, 0x00, 0x84);
  return {
      {Shape::Rect, {{12, 20}, {232, 216}}, face},
      {Shape::Rect, {{12, 20}, {226, 6}}, light},
      {Shape::Rect, {{12, 26}, {6, 204}}, light},
      {Shape::Rect, {{238, 20}, {6, 216}}, shade},
      {Shape::Rect, {{18, 230}, {226, 6}}, shade},
      {Shape::Rect, {{24, 32}, {208, 40}}, bar},
      {Shape::Rect, {{188, 38}, {38, 28}}, face},
      {Shape::Line, {{196, 42}, {218, 62}}, Qt::black, 5},
      {Shape::Line, {{218, 42}, {196, 62}}, Qt::black, 5},
      {Shape::Rect, {{36, 46}, {88, 12}}, light},
      {Shape::Rect, {{24, 80}, {208, 144}}, Qt::black},
      {Shape::Polygon,
       {{68, 100}, {188, 100}, {188, 122}, {110, 184}, {188, 184}, {188, 206}, {68, 206}, {68, 184}, {146, 122}, {68, 122}},
       QColor(0xFF, 0xFF, 0x00)},
      {Shape::Rect, {{196, 192}, {22, 14}}, QColor(0x00, 0xFF, 0x00)},
  };
}

QString Svg(const std::vector<Shape>& shapes) {
  QString out;
  QTextStream s(&out);
  s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Canvas << "\" height=\"" << Canvas
    << "\" viewBox=\"0 0 " << Canvas << ' ' << Canvas << "\">\n";
  for (const Shape& shape : shapes) {
    // The name has the form #rrggbb, without alpha, which loses nothing as the shapes' colours are
    // opaque.
    const QString colour = shape.colour.name();
    switch (shape.kind) {
      case Shape::Rect:
        s << "  <rect x=\"" << shape.points[0].x() << "\" y=\"" << shape.points[0].y() << "\" width=\""
          << shape.points[1].x() << "\" height=\"" << shape.points[1].y() << "\" fill=\"" << colour << "\"/>\n";
        break;
      case Shape::Line:
        s << "  <line x1=\"" << shape.points[0].x() << "\" y1=\"" << shape.points[0].y() << "\" x2=\""
          << shape.points[1].x() << "\" y2=\"" << shape.points[1].y() << "\" stroke=\"" << colour
          << "\" stroke-width=\"" << shape.width << "\"/>\n";
        break;
      case Shape::Polygon: {
        s << "  <polygon points=\"";
        // A space goes before every point but the first, so the Z begins "68,100 188,100".
        for (size_t i = 0; i < shape.points.size(); ++i)
          s << (i ? " " : "") << shape.points[i].x() << ',' << shape.points[i].y();
        s << "\" fill=\"" << colour << "\"/>\n";
        break;
      }
    }
  }
  s << "</svg>\n";
  return out;
}

QImage Png(const std::vector<Shape>& shapes, int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  // A new QImage has undefined pixels; clearing them also keeps the margin around the window
  // transparent.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Shapes stay in canvas units and the painter shrinks them, line widths included: at size 32 the
  // factor is 0.125, and the 5 unit cross strokes become 0.625 pixels wide.
  painter.scale(size / double(Canvas), size / double(Canvas));
  for (const Shape& shape : shapes) {
    switch (shape.kind) {
      case Shape::Rect:
        painter.fillRect(QRectF(shape.points[0], QSizeF(shape.points[1].x(), shape.points[1].y())), shape.colour);
        break;
      case Shape::Line:
        // Flat ends match SVG's default line cap; Qt's default would extend each stroke by half
        // its width.
        painter.setPen(QPen(shape.colour, shape.width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(shape.points[0], shape.points[1]);
        break;
      case Shape::Polygon:
        // The painter keeps the pen of the last Line, which would otherwise outline the polygon.
        painter.setPen(Qt::NoPen);
        painter.setBrush(shape.colour);
        // Qt fills by the odd-even rule and SVG by the nonzero rule by default; they agree here
        // because the outline of the Z does not cross itself.
        painter.drawPolygon(QPolygonF(QList<QPointF>(shape.points.begin(), shape.points.end())));
        break;
    }
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zavik-icon OUT_DIR SIZE...\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  const std::vector<Shape> shapes = IconShapes();
  QFile svg(out.filePath(QStringLiteral("zavik.svg")));
  // The folder has to exist before the file can be opened, so mkpath comes first in the chain.
  if (!out.mkpath(QStringLiteral(".")) || !svg.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      svg.write(Svg(shapes).toUtf8()) < 0) {
    std::fprintf(stderr, "zavik-icon: cannot write %s\n", qPrintable(svg.fileName()));
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    // Text that is not a number becomes 0 and fails the minimum of 8 below. The folder is named
    // from the parsed number, not from the argument's text.
    const int size = QString::fromLatin1(argv[i]).toInt();
    const QString folder = out.filePath(QString::number(size));
    // The first failure ends the run, leaving the icons already written in place.
    if (size < 8 || !QDir().mkpath(folder) || !Png(shapes, size).save(folder + QStringLiteral("/zavik.png"))) {
      std::fprintf(stderr, "zavik-icon: cannot write the %s pixel icon\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
