#include "ui/raster/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/raster/pixels_test.h"

namespace nuvrel::raster {
namespace {

constexpr double pi = std::numbers::pi;

double coveredArea(const std::vector<uint8_t>& cov) {
  double sum = 0;
  for (uint8_t c : cov) sum += c / 255.0;
  return sum;
}

TEST(BlendPixel, Formulas) {
  struct Case {
    const char* name;
    Color dst, src;
    BlendMode mode;
    Color want;
  };
  const Case cases[] = {
      {"zero weight keeps dst", {10, 20, 30, 40}, {255, 255, 255, 0}, BlendMode::SourceOver, {10, 20, 30, 40}},
      {"full weight replaces", {10, 20, 30, 40}, {1, 2, 3, 255}, BlendMode::SourceOver, {1, 2, 3, 255}},
      {"opaque dst lerps", {0, 100, 200, 255}, {255, 0, 100, 128}, BlendMode::SourceOver, {128, 50, 150, 255}},
      {"transparent dst takes src", {9, 9, 9, 0}, {200, 100, 50, 77}, BlendMode::SourceOver, {200, 100, 50, 77}},
      // out.A = 0.5 + 0.5*0.5 = 0.75; R = (255*0.5 + 0*0.25) / 0.75 = 170.
      {"half over half", {0, 0, 0, 128}, {255, 255, 255, 128}, BlendMode::SourceOver, {170, 170, 170, 192}},
      {"multiply on opaque", {128, 255, 0, 255}, {128, 100, 200, 255}, BlendMode::Multiply, {64, 100, 0, 255}},
      {"multiply half weight", {200, 200, 200, 255}, {0, 0, 0, 128}, BlendMode::Multiply, {100, 100, 100, 255}},
      {"screen on opaque", {128, 0, 255, 255}, {128, 100, 0, 255}, BlendMode::Screen, {192, 100, 255, 255}},
      {"multiply on transparent is over", {50, 50, 50, 0}, {100, 150, 200, 255}, BlendMode::Multiply, {100, 150, 200, 255}},
  };
  for (const Case& c : cases) {
    uint8_t px[4] = {c.dst.R, c.dst.G, c.dst.B, c.dst.A};
    BlendPixel(px, c.src, c.mode);
    EXPECT_EQ((Color{px[0], px[1], px[2], px[3]}), c.want) << c.name;
  }
}

TEST(Fill, IntegerRectIsExactAndClipped) {
  // Padding bytes past each row must never be written.
  Image img = NewImage(8, 6);
  img.Stride = 40;
  img.Pix.assign(size_t(img.Stride) * 6, 7);
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 8; x++) std::fill_n(img.At(x, y), 4, uint8_t(0));
  Path p;
  p.Rect(2, 1, 3, 2);
  p.Rect(6, 4, 100, 100);  // runs off the right and bottom edges
  Fill(img, p, Color{200, 100, 50, 255});
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 8; x++) {
      bool in = (x >= 2 && x < 5 && y >= 1 && y < 3) || (x >= 6 && y >= 4);
      Color want = in ? Color{200, 100, 50, 255} : Color{0, 0, 0, 0};
      EXPECT_EQ(at(img, x, y), want) << x << "," << y;
    }
  for (int y = 0; y < 6; y++)
    for (int b = 32; b < 40; b++) EXPECT_EQ(img.Row(y)[b], 7) << "padding row " << y;
}

TEST(Coverage, ExactAreas) {
  struct Case {
    const char* name;
    Path path;
    int x, y;
    uint8_t want;
  };
  auto poly = [](std::initializer_list<Point> pts) {
    Path p;
    bool first = true;
    for (Point q : pts) {
      if (first) p.MoveTo(q.X, q.Y); else p.LineTo(q.X, q.Y);
      first = false;
    }
    p.Close();
    return p;
  };
  const Case cases[] = {
      {"half pixel on the left", poly({{1.5, 0}, {3, 0}, {3, 1}, {1.5, 1}}), 1, 0, 128},
      {"quarter pixel", poly({{1.5, 1.5}, {3, 1.5}, {3, 3}, {1.5, 3}}), 1, 1, 64},
      {"diagonal half", poly({{1, 1}, {2, 1}, {2, 2}}), 1, 1, 128},
      {"steep sliver", poly({{1, 0}, {1.1, 0}, {1.1, 4}, {1, 4}}), 1, 2, 26},
      {"left of image counts", poly({{-5, 0}, {0.25, 0}, {0.25, 1}, {-5, 1}}), 0, 0, 64},
      {"shallow triangle", poly({{0, 1}, {4, 1}, {0, 2}}), 1, 1, 159},  // 1 - (1/8 + ... ) area 0.625
      {"reversed orientation", poly({{1, 1}, {1, 2}, {2, 2}, {2, 1}}), 1, 1, 255},
      {"past the right edge", poly({{0.5, 0}, {9, 0}, {9, 4}, {0.5, 4}}), 3, 3, 255},
      {"past both edges", poly({{-3, 0}, {9, 0}, {9, 4}, {-3, 4}}), 2, 1, 255},
  };
  for (const Case& c : cases) {
    Image img = NewImage(4, 4);
    Context ctx(img);
    auto cov = ctx.Coverage(c.path);
    EXPECT_EQ(cov[size_t(c.y) * 4 + size_t(c.x)], c.want) << c.name;
  }
}

// Signed area of a polygon clipped to the square [x, x+1) x [y, y+1): for a simple polygon
// its magnitude is the exact covered area of that pixel.
double pixelArea(std::vector<Point> poly, double px, double py) {
  auto clip = [](const std::vector<Point>& in, auto inside, auto cross) {
    std::vector<Point> out;
    for (size_t i = 0; i < in.size(); i++) {
      Point a = in[i], b = in[(i + 1) % in.size()];
      bool ia = inside(a), ib = inside(b);
      if (ia) out.push_back(a);
      if (ia != ib) out.push_back(cross(a, b));
    }
    return out;
  };
  for (int side = 0; side < 4; side++) {
    bool vertical = side < 2;
    double edge = side == 0 ? px : side == 1 ? px + 1 : side == 2 ? py : py + 1;
    bool keepAbove = side % 2 == 0;
    auto coord = [vertical](Point p) { return vertical ? p.X : p.Y; };
    poly = clip(
        poly, [&](Point p) { return keepAbove ? coord(p) >= edge : coord(p) <= edge; },
        [&](Point a, Point b) {
          double t = (edge - coord(a)) / (coord(b) - coord(a));
          return Point{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
        });
    if (poly.empty()) return 0;
  }
  double area = 0;
  for (size_t i = 0; i < poly.size(); i++) {
    Point a = poly[i], b = poly[(i + 1) % poly.size()];
    area += a.X * b.Y - b.X * a.Y;
  }
  return area / 2;
}

TEST(Coverage, MatchesExactPixelAreasOfRandomStars) {
  uint32_t seed = 12345;
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return double(seed >> 8) / double(1 << 24);
  };
  for (int round = 0; round < 20; round++) {
    // A star-shaped polygon around a centre is simple, in either orientation.
    std::vector<Point> poly;
    double cx = 2 + rnd() * 12, cy = 2 + rnd() * 12;
    int n = 3 + int(rnd() * 12);
    for (int i = 0; i < n; i++) {
      double a = (i + rnd() * 0.9) * 2 * pi / n, r = 0.5 + rnd() * 9;
      poly.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    if (round % 2) std::reverse(poly.begin(), poly.end());
    Path p;
    p.MoveTo(poly[0].X, poly[0].Y);
    for (size_t i = 1; i < poly.size(); i++) p.LineTo(poly[i].X, poly[i].Y);
    p.Close();
    Image img = NewImage(16, 16);
    Context ctx(img);
    auto cov = ctx.Coverage(p, round % 3 ? FillRule::NonZero : FillRule::EvenOdd);
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++) {
        double want = std::abs(pixelArea(poly, x, y)) * 255;
        ASSERT_NEAR(cov[size_t(y) * 16 + size_t(x)], want, 1.0) << round << ": " << x << "," << y;
      }
  }
}

TEST(Coverage, CircleAreaAndSymmetry) {
  Image img = NewImage(40, 40);
  Context ctx(img);
  Path p;
  p.Circle(20, 20, 10.3);
  auto cov = ctx.Coverage(p);
  // Inscribed chords lose at most the tolerance along the perimeter.
  double area = pi * 10.3 * 10.3;
  EXPECT_LE(coveredArea(cov), area + 0.1);
  EXPECT_GE(coveredArea(cov), area - 2 * pi * 10.3 * 0.02);
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 40; x++) {
      // Flattening may differ by the tolerance (0.02 of a pixel, 5 levels) between mirrors.
      EXPECT_NEAR(cov[size_t(y) * 40 + size_t(x)], cov[size_t(x) * 40 + size_t(y)], 6);
      EXPECT_NEAR(cov[size_t(y) * 40 + size_t(x)], cov[size_t(y) * 40 + size_t(39 - x)], 6);
    }
  EXPECT_EQ(cov[20 * 40 + 20], 255);
  EXPECT_EQ(cov[0], 0);
}

TEST(Coverage, WindingRules) {
  auto square = [](Path& p, double x0, double y0, double x1, double y1, bool cw) {
    p.MoveTo(x0, y0);
    if (cw) {
      p.LineTo(x1, y0), p.LineTo(x1, y1), p.LineTo(x0, y1);
    } else {
      p.LineTo(x0, y1), p.LineTo(x1, y1), p.LineTo(x1, y0);
    }
    p.Close();
  };
  struct Case {
    bool innerSameDirection;
    FillRule rule;
    uint8_t inner;
  };
  const Case cases[] = {
      {true, FillRule::NonZero, 255},
      {true, FillRule::EvenOdd, 0},
      {false, FillRule::NonZero, 0},
      {false, FillRule::EvenOdd, 0},
  };
  for (const Case& c : cases) {
    Path p;
    square(p, 0, 0, 10, 10, true);
    square(p, 3, 3, 7, 7, c.innerSameDirection);
    Image img = NewImage(10, 10);
    Context ctx(img);
    auto cov = ctx.Coverage(p, c.rule);
    EXPECT_EQ(cov[5 * 10 + 5], c.inner) << c.innerSameDirection << int(c.rule);
    EXPECT_EQ(cov[1 * 10 + 1], 255);
  }
}

TEST(Coverage, OutsideAndDegenerate) {
  Image img = NewImage(5, 5);
  Context ctx(img);
  Path far;
  far.Rect(-50, -50, 10, 10);
  far.Rect(100, 2, 10, 1);
  Path flat;
  flat.MoveTo(0, 2);
  flat.LineTo(5, 2);
  Path nan;
  nan.MoveTo(0, 0);
  nan.LineTo(std::nan(""), 3);
  nan.LineTo(4, 4);
  for (const Path* p : {&far, &flat, &nan}) EXPECT_EQ(coveredArea(ctx.Coverage(*p)), 0.0);
  Image none;
  Fill(none, far, Color{});  // must not touch memory
}

TEST(RoundedRect, GeometryAndRadiusScaling) {
  struct Case {
    double x, y, w, h, r;
    double wantR;
  };
  const Case cases[] = {
      {10, 20, 100, 50, 8, 8},
      {0, 0, 10, 4, 5, 2},    // radii along the short side add up to 10 > 4: scaled by 0.4
      {0, 0, 30, 30, 15, 15}, // a circle
      {0, 0, 30, 20, 0, 0},
  };
  for (const Case& c : cases) {
    Path p = RoundedRect(c.x, c.y, c.w, c.h, c.r);
    auto [lo, hi] = p.Bounds();
    EXPECT_NEAR(lo.X, c.x, 1e-9);
    EXPECT_NEAR(lo.Y, c.y, 1e-9);
    EXPECT_NEAR(hi.X, c.x + c.w, 1e-9);
    EXPECT_NEAR(hi.Y, c.y + c.h, 1e-9);
    // Every point away from the straight sides lies on a corner arc.
    const auto& pts = p.Contours().at(0).Points;
    for (size_t i = 0; i < pts.size(); i++) {
      Point q = pts[i];
      double cx = std::clamp(q.X, c.x + c.wantR, c.x + c.w - c.wantR);
      double cy = std::clamp(q.Y, c.y + c.wantR, c.y + c.h - c.wantR);
      double d = std::hypot(q.X - cx, q.Y - cy);
      if (d > 0) {
        EXPECT_NEAR(d, c.wantR, 1e-9);
      }
      // Chords stay within the tolerance of the arc.
      Point n = pts[(i + 1) % pts.size()];
      Point m{(q.X + n.X) / 2, (q.Y + n.Y) / 2};
      double mcx = std::clamp(m.X, c.x + c.wantR, c.x + c.w - c.wantR);
      double mcy = std::clamp(m.Y, c.y + c.wantR, c.y + c.h - c.wantR);
      double md = std::hypot(m.X - mcx, m.Y - mcy);
      if (md > 0 && c.wantR > 0) {
        EXPECT_LE(c.wantR - md, 0.0201);
      }
    }
    Image img = NewImage(200, 200);
    Context ctx(img);
    double area = c.w * c.h - (4 - pi) * c.wantR * c.wantR;
    double got = coveredArea(ctx.Coverage(p));
    EXPECT_LE(got, area + 0.1);
    EXPECT_GE(got, area - 2 * pi * c.wantR * 0.02 - 0.1);
  }
  EXPECT_TRUE(RoundedRect(0, 0, 0, 5, 1).Empty());
}

TEST(Path, CurvesStayWithinTolerance) {
  Path p(0.01);
  p.MoveTo(0, 0);
  p.CubicTo(0, 100, 100, 100, 100, 0);
  const auto& pts = p.Contours()[0].Points;
  ASSERT_GT(pts.size(), 10u);
  EXPECT_EQ(pts.back(), (Point{100, 0}));
  // The apex of this symmetric cubic is at t = 0.5: (50, 75).
  double best = 1e9;
  for (size_t i = 0; i + 1 < pts.size(); i++) {
    Point a = pts[i], b = pts[i + 1];
    if (a.X <= 50 && b.X >= 50) best = a.Y + (b.Y - a.Y) * (50 - a.X) / (b.X - a.X);
  }
  EXPECT_NEAR(best, 75, 0.01);

  Path q;
  q.MoveTo(0, 0);
  q.QuadTo(50, 100, 100, 0);
  EXPECT_EQ(q.Contours()[0].Points.back(), (Point{100, 0}));
}

TEST(Transform, ComposeInvertApply) {
  Transform t = Transform::Scale(2, 3).Then(Transform::Translate(5, -1));
  EXPECT_EQ(t.Apply({1, 1}), (Point{7, 2}));
  Point back = t.Inverted().Apply({7, 2});
  EXPECT_NEAR(back.X, 1, 1e-12);
  EXPECT_NEAR(back.Y, 1, 1e-12);
  Point r = Transform::Rotate(pi / 2).Apply({1, 0});
  EXPECT_NEAR(r.X, 0, 1e-12);
  EXPECT_NEAR(r.Y, 1, 1e-12);
  EXPECT_EQ(Transform::Shear(-0.5, 0).Apply({0, 2}), (Point{-1, 2}));
  EXPECT_EQ((Transform{0, 0, 1, 0, 0, 2}).Inverted(), Transform::Identity());

  Path p;
  p.Rect(0, 0, 2, 2);
  Image img = NewImage(10, 10);
  Context ctx(img);
  auto cov = ctx.Coverage(p.Transformed(Transform::Scale(2, 2).Then(Transform::Translate(3, 3))));
  EXPECT_NEAR(coveredArea(cov), 16, 1e-6);
  EXPECT_EQ(cov[3 * 10 + 3], 255);
  EXPECT_EQ(cov[2 * 10 + 3], 0);
}

TEST(Gradient, LinearAndRadial) {
  Image img = filled(256, 4, {0, 0, 0, 255});
  Path all;
  all.Rect(0, 0, 256, 4);
  LinearGradient lin{{0.5, 0}, {255.5, 0}, {{0, {0, 0, 0, 255}}, {1, {255, 0, 255, 255}}}};
  Fill(img, all, lin);
  for (int x : {0, 1, 100, 254, 255}) {
    EXPECT_EQ(at(img, x, 2), (Color{uint8_t(x), 0, uint8_t(x), 255})) << x;
  }

  Image r = filled(21, 21, {0, 0, 0, 255});
  Path sq;
  sq.Rect(0, 0, 21, 21);
  RadialGradient rad{{10.5, 10.5}, 10, {{0, {255, 255, 255, 255}}, {0.5, {255, 0, 0, 255}}, {1, {0, 0, 255, 255}}}};
  Fill(r, sq, rad);
  EXPECT_EQ(at(r, 10, 10), (Color{255, 255, 255, 255}));
  // Offsets resolve to 1/255 steps, so a steep stop may be one level off.
  Color mid = at(r, 15, 10);
  EXPECT_NEAR(mid.R, 255, 1);
  EXPECT_NEAR(mid.G, 0, 1);
  EXPECT_NEAR(mid.B, 0, 2);
  EXPECT_EQ(at(r, 0, 0), (Color{0, 0, 255, 255}));  // beyond the radius: last stop

  Image t = filled(4, 1, {0, 0, 0, 255});
  Path one;
  one.Rect(0, 0, 4, 1);
  Fill(t, one, LinearGradient{{0, 0}, {4, 0}, {}});  // no stops: transparent, nothing changes
  EXPECT_EQ(at(t, 2, 0), (Color{0, 0, 0, 255}));
}

TEST(Fill, PartialCoverageBlendsWithAlpha) {
  Image img = filled(4, 1, {0, 0, 0, 255});
  Path p;
  p.Rect(0.5, 0, 3, 1);
  Fill(img, p, Color{255, 255, 255, 128});
  // Coverage 128 * alpha 128 = weight 64.
  EXPECT_EQ(at(img, 0, 0), (Color{64, 64, 64, 255}));
  EXPECT_EQ(at(img, 1, 0), (Color{128, 128, 128, 255}));
  EXPECT_EQ(at(img, 3, 0), (Color{64, 64, 64, 255}));

  Image m = filled(2, 1, {200, 100, 50, 255});
  Path q;
  q.Rect(0, 0, 1, 1);
  Fill(m, q, Color{128, 128, 128, 255}, {FillRule::NonZero, BlendMode::Multiply});
  EXPECT_EQ(at(m, 0, 0), (Color{100, 50, 25, 255}));
  EXPECT_EQ(at(m, 1, 0), (Color{200, 100, 50, 255}));
}

}  // namespace
}  // namespace nuvrel::raster
