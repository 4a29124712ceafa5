// canvas.cpp - drawing primitives, noise and the BMP / JPEG / PPM writers of the generator.
#include "canvas.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// Linear interpolation without clamping: t = 0 gives a, t = 1 gives b, and t = 0.25 between black
// and white gives 0.25 grey.
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Reads 0xRRGGBB into channels from 0 to 1 and ignores the top byte; for example, 0xFF8000 gives
// (1, about 0.502, 0).
Rgb Hex(uint32_t v) {
  return {float((v >> 16) & 255) / 255.0f, float((v >> 8) & 255) / 255.0f, float(v & 255) / 255.0f};
}

// Stops are evenly spaced and t is clamped first. The index is capped at size − 2, so t = 1 lands
// at the end of the last segment. With 3 stops, t = 0.75 scales to 1.5, giving i = 1 and a half
// mix of stops 1 and 2.
Rgb Ramp(const std::vector<Rgb>& stops, float t) {
  if (stops.size() == 1) return stops[0];
  t = std::clamp(t, 0.0f, 1.0f) * float(stops.size() - 1);
  size_t i = std::min(size_t(t), stops.size() - 2);
  return Mix(stops[i], stops[i + 1], t - float(i));
}

// Every pixel starts as a default Rgb with zero coverage. Coverage records how much of a pixel has
// been painted and is later used by Reduce, Paste and Quantize.
Canvas::Canvas(int width, int height) : w(width), h(height), px(size_t(width) * height), cover(px.size(), 0.0f) {}

// Alpha is capped at 1. Coverage builds up like layered alpha, so two strokes at 0.5 give 0.75.
void Canvas::Blend(int x, int y, Rgb c, float a) {
  if (!In(x, y) || a <= 0) return;
  a = std::min(a, 1.0f);
  size_t i = size_t(y) * w + x;
  px[i] = Mix(px[i], c, a);
  cover[i] = cover[i] + a * (1 - cover[i]);
}

// Additive light: colour is not capped here (Quantize clamps it later). Coverage rises by three
// times the brightest channel, stays at most 1 and never drops; for example, a brightest channel
// of 0.1 on empty coverage gives 0.3.
void Canvas::Add(int x, int y, Rgb c) {
  if (!In(x, y)) return;
  size_t i = size_t(y) * w + x;
  px[i] = px[i] + c;
  float lum = std::max({c.r, c.g, c.b});
  cover[i] = std::max(cover[i], std::min(1.0f, cover[i] + lum * 3));
}

Shader Solid(Rgb c) {
  return [c](float, float) { return c; };
}

// A pixel is filled when its centre lies in [x0, x1) and [y0, y1), which is why the bounds use
// ceil(v − 0.5). For example, x0 = 2.2 and x1 = 5.7 fill columns 2 to 5, whose centres run from
// 2.5 to 5.5.
void FillRect(Canvas& c, float x0, float y0, float x1, float y1, const Shader& s, float alpha) {
  int ix0 = std::max(0, int(std::ceil(x0 - 0.5f))), ix1 = std::min(c.w, int(std::ceil(x1 - 0.5f)));
  int iy0 = std::max(0, int(std::ceil(y0 - 0.5f))), iy1 = std::min(c.h, int(std::ceil(y1 - 0.5f)));
  for (int y = iy0; y < iy1; ++y)
    for (int x = ix0; x < ix1; ++x) c.Blend(x, y, s(float(x) + 0.5f, float(y) + 0.5f), alpha);
}

// Scanline fill sampled at pixel-centre rows. The half-open edge test counts a vertex that lies on
// the scanline only once. Sorted crossings are filled in pairs, which gives the even-odd rule for
// shapes that cross themselves.
void FillPolygon(Canvas& c, const std::vector<Pt>& pts, const Shader& s, float alpha) {
  if (pts.size() < 3) return;
  float ymin = pts[0].y, ymax = pts[0].y;
  for (const Pt& p : pts) ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
  std::vector<float> xs;
  for (int y = std::max(0, int(ymin) - 1); y <= std::min(c.h - 1, int(ymax) + 1); ++y) {
    float sy = float(y) + 0.5f;
    xs.clear();
    for (size_t i = 0; i < pts.size(); ++i) {
      Pt a = pts[i], b = pts[(i + 1) % pts.size()];
      if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy))
        xs.push_back(a.x + (sy - a.y) / (b.y - a.y) * (b.x - a.x));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      int x0 = std::max(0, int(std::ceil(xs[i] - 0.5f))), x1 = std::min(c.w, int(std::ceil(xs[i + 1] - 0.5f)));
      for (int x = x0; x < x1; ++x) c.Blend(x, y, s(float(x) + 0.5f, sy), alpha);
    }
  }
}

// A pixel is painted when its centre falls inside the unit circle after scaling by the two radii.
// The scan box is padded by one pixel and clipped to the canvas.
void FillEllipse(Canvas& c, float cx, float cy, float rx, float ry, const Shader& s, float alpha) {
  for (int y = std::max(0, int(cy - ry) - 1); y <= std::min(c.h - 1, int(cy + ry) + 1); ++y)
    for (int x = std::max(0, int(cx - rx) - 1); x <= std::min(c.w - 1, int(cx + rx) + 1); ++x) {
      float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
      if (dx * dx + dy * dy <= 1) c.Blend(x, y, s(float(x) + 0.5f, float(y) + 0.5f), alpha);
    }
}

// Fills a capsule: every pixel whose centre lies within half the width of the segment. The
// projection t is clamped, so the ends are round, and a segment of zero length becomes a disc
// around a.
void FillLine(Canvas& c, Pt a, Pt b, float width, const Shader& s, float alpha) {
  float r = width / 2;
  float vx = b.x - a.x, vy = b.y - a.y, len2 = vx * vx + vy * vy;
  int x0 = int(std::min(a.x, b.x) - r) - 1, x1 = int(std::max(a.x, b.x) + r) + 1;
  int y0 = int(std::min(a.y, b.y) - r) - 1, y1 = int(std::max(a.y, b.y) + r) + 1;
  for (int y = std::max(0, y0); y <= std::min(c.h - 1, y1); ++y)
    for (int x = std::max(0, x0); x <= std::min(c.w - 1, x1); ++x) {
      float px = float(x) + 0.5f, py = float(y) + 0.5f;
      float t = len2 > 0 ? std::clamp(((px - a.x) * vx + (py - a.y) * vy) / len2, 0.0f, 1.0f) : 0;
      float dx = px - (a.x + t * vx), dy = py - (a.y + t * vy);
      if (dx * dx + dy * dy <= r * r) c.Blend(x, y, s(px, py), alpha);
    }
}

void Glow(Canvas& c, float cx, float cy, float radius, Rgb colour, float power) {
  for (int y = std::max(0, int(cy - radius) - 1); y <= std::min(c.h - 1, int(cy + radius) + 1); ++y)
    for (int x = std::max(0, int(cx - radius) - 1); x <= std::min(c.w - 1, int(cx + radius) + 1); ++x) {
      float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
      float d = std::sqrt(dx * dx + dy * dy) / radius;
      if (d < 1) c.Add(x, y, colour * std::pow(1 - d, power));
    }
}

// Averages each f × f block of colour and coverage into one pixel. Integer division drops partial
// blocks, so a width of 10 with f = 3 gives width 3 and column 9 is never read.
Canvas Reduce(const Canvas& big, int f) {
  Canvas out(big.w / f, big.h / f);
  float k = 1.0f / float(f * f);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      Rgb sum;
      float cov = 0;
      for (int j = 0; j < f; ++j)
        for (int i = 0; i < f; ++i) {
          size_t n = size_t(y * f + j) * big.w + (x * f + i);
          sum = sum + big.px[n];
          cov += big.cover[n];
        }
      out.At(x, y) = sum * k;
      out.cover[size_t(y) * out.w + x] = cov * k;
    }
  return out;
}

// Copies rather than blends: each source pixel with any coverage replaces both the colour and the
// coverage of the destination. Parts that fall off the destination are clipped.
void Paste(Canvas& dst, const Canvas& src, int ox, int oy) {
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) {
      size_t n = size_t(y) * src.w + x;
      if (src.cover[n] > 0 && dst.In(ox + x, oy + y)) {
        size_t m = size_t(oy + y) * dst.w + (ox + x);
        dst.px[m] = src.px[n];
        dst.cover[m] = src.cover[n];
      }
    }
}

Image8 Quantize(const Canvas& c, bool keepPaintedOpaque) {
  Image8 img{c.w, c.h, std::vector<uint8_t>(size_t(c.w) * c.h * 3)};
  for (size_t i = 0; i < c.px.size(); ++i) {
    // Clamps to [0, 1] and rounds, so 0.5 becomes 128.
    auto q = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    uint8_t r = q(c.px[i].r), g = q(c.px[i].g), b = q(c.px[i].b);
    // Pixels with less than a quarter coverage become pure black, the colour SpritePixels treats
    // as transparent. Painted pixels that are that dark are raised to (6, 6, 10) so they stay
    // distinct from it.
    if (keepPaintedOpaque) {
      if (c.cover[i] < 0.25f) {
        r = g = b = 0;  // mostly empty: leave it to the transparent colour
      } else if (r < 6 && g < 6 && b < 10) {
        r = 6, g = 6, b = 10;  // painted dark: keep it visible as near-black
      }
    }
    img.rgb[i * 3] = r, img.rgb[i * 3 + 1] = g, img.rgb[i * 3 + 2] = b;
  }
  return img;
}

Image8 SpritePixels(const Canvas& c) {
  Image8 img = Quantize(c);
  const int w = img.w, h = img.h;
  auto at = [&](int x, int y) { return &img.rgb[(size_t(y) * w + x) * 3]; };
  // Pure black, and anything outside the image, counts as transparent.
  auto key = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return true;
    const uint8_t* p = at(x, y);
    return !p[0] && !p[1] && !p[2];
  };
  auto dark = [&](int x, int y) {
    const uint8_t* p = at(x, y);
    return !key(x, y) && std::max({p[0], p[1], p[2]}) < kSpriteFloor;
  };
  // Peel dim rims (a glow fading out, a dark outline) away from the transparent colour, a few
  // layers deep, so a soft edge ends on a bright pixel instead of a grey ring...
  for (int layer = 0; layer < 3; ++layer) {
    std::vector<size_t> rim;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (dark(x, y) && (key(x - 1, y) || key(x + 1, y) || key(x, y - 1) || key(x, y + 1)))
          rim.push_back(size_t(y) * w + x);
    for (size_t i : rim) img.rgb[i * 3] = img.rgb[i * 3 + 1] = img.rgb[i * 3 + 2] = 0;
  }
  // ...and lift the dim pixels left inside, keeping their hue.
  for (size_t i = 0; i < img.rgb.size(); i += 3) {
    uint8_t* p = &img.rgb[i];
    int top = std::max({p[0], p[1], p[2]});
    if (top == 0 || top >= kSpriteFloor) continue;
    // Scales the channels so the brightest one becomes exactly kSpriteFloor, since (top × F + top
    // − 1) / top = F. The others are rounded up, so a pixel of (20, 10, 0) becomes about (F, F/2,
    // 0) and keeps its hue.
    for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::min(255, (p[k] * kSpriteFloor + top - 1) / top));
  }
  return img;
}

// Little-endian, as the BMP header needs.
static void Put16(std::string& s, uint32_t v) { s += char(v & 255), s += char((v >> 8) & 255); }
static void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

bool WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The fclose result is checked as well, because an error in a buffered write can first show up
  // on close.
  return std::fclose(f) == 0 && ok;
}

bool WriteBmp(const std::string& path, const Image8& img) {
  // Each row is padded to a multiple of 4 bytes; a width of 5 gives 15 bytes of pixels, a stride
  // of 16 and one pad byte.
  uint32_t stride = (uint32_t(img.w) * 3 + 3) & ~3u, data = stride * uint32_t(img.h);
  std::string s;
  s += "BM";
  // The 54 bytes are the 14-byte file header plus the 40-byte info header, and pixel data starts
  // right after them.
  Put32(s, 54 + data), Put32(s, 0), Put32(s, 54);                      // file header
  Put32(s, 40), Put32(s, uint32_t(img.w)), Put32(s, uint32_t(img.h));  // info header, bottom-up rows
  Put16(s, 1), Put16(s, 24), Put32(s, 0), Put32(s, data);
  Put32(s, 2835), Put32(s, 2835), Put32(s, 0), Put32(s, 0);  // 72 dpi, no palette
  // A positive height means rows are stored bottom-up, each pixel in B, G, R order.
  for (int y = img.h - 1; y >= 0; --y) {
    for (int x = 0; x < img.w; ++x) {
      const uint8_t* p = &img.rgb[(size_t(y) * img.w + x) * 3];
      s += char(p[2]), s += char(p[1]), s += char(p[0]);
    }
    for (uint32_t pad = uint32_t(img.w) * 3; pad < stride; ++pad) s += '\0';
  }
  return WriteBytes(path, s);
}

// Binary PPM: the pixels are already row-major RGB with the top row first, so they are appended
// unchanged.
bool WritePpm(const std::string& path, const Image8& img) {
  std::string s = "P6\n" + std::to_string(img.w) + " " + std::to_string(img.h) + "\n255\n";
  s.append(reinterpret_cast<const char*>(img.rgb.data()), img.rgb.size());
  return WriteBytes(path, s);
}

bool WriteJpeg(const std::string& path, const Image8& img, int quality) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = JDIMENSION(img.w);
  cinfo.image_height = JDIMENSION(img.h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  // Integer DCT is requested explicitly instead of relying on the library's default method.
  cinfo.dct_method = JDCT_ISLOW;  // the integer DCT gives the same bytes on every machine
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg takes a non-const row pointer; rows are passed one scanline at a time straight from
    // the image.
    JSAMPROW row = const_cast<JSAMPROW>(&img.rgb[size_t(cinfo.next_scanline) * img.w * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(f) == 0;
}

static float Lattice(int x, int y, uint32_t seed) {
  // Hashes the cell and the seed with wrapping unsigned arithmetic. The low 24 bits are divided by
  // 2^24 − 1, so the result covers [0, 1] inclusive.
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return float(h & 0xFFFFFF) / 16777215.0f;
}

float Noise2(float x, float y, uint32_t seed) {
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  float fx = x - float(ix), fy = y - float(iy);
  // Smoothstep weights 3f² − 2f³ give zero slope at lattice points, and a fraction of 0.5 keeps
  // the weight at 0.5. Because of floor, a coordinate of −0.3 falls in cell −1 with fraction 0.7.
  fx = fx * fx * (3 - 2 * fx), fy = fy * fy * (3 - 2 * fy);
  float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
  float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
  // Bilinear mix of the four corners: first along x on both rows, then along y between the two.
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Each octave doubles the frequency (×2.03), halves the amplitude and offsets the seed by 101 × i.
// The sum is divided by the total amplitude, so the result stays in [0, 1]; three octaves divide
// by 0.875.
float Fbm(float x, float y, uint32_t seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += Noise2(x, y, seed + uint32_t(i) * 101u) * amp;
    norm += amp;
    x *= 2.03f, y *= 2.03f, amp *= 0.5f;
  }
  return sum / norm;
}
