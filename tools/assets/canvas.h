// canvas.h - the generator's drawing surface, colour helpers and file writers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Rgb {
  float r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb Mix(Rgb a, Rgb b, float t);
Rgb Hex(uint32_t rgb);  // 0xRRGGBB
// A colour ramp through evenly spaced stops, t in 0..1.
Rgb Ramp(const std::vector<Rgb>& stops, float t);

// A float RGB image. Sprites are drawn at a multiple of their size and reduced at the end, which
// gives smooth edges against the black that the game treats as transparent.
struct Canvas {
  int w = 0, h = 0;
  std::vector<Rgb> px;
  std::vector<float> cover;  // how much of each pixel has been painted, 0..1

  Canvas() = default;
  Canvas(int width, int height);
  Rgb& At(int x, int y) { return px[size_t(y) * w + x]; }
  Rgb Get(int x, int y) const { return px[size_t(y) * w + x]; }
  bool In(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  void Blend(int x, int y, Rgb c, float a);  // a = opacity 0..1
  void Add(int x, int y, Rgb c);             // additive light
};

using Shader = std::function<Rgb(float x, float y)>;
Shader Solid(Rgb c);

struct Pt {
  float x, y;
};

// Every shape takes coordinates in canvas pixels; the shader gets the pixel centre.
void FillRect(Canvas& c, float x0, float y0, float x1, float y1, const Shader& s, float alpha = 1);
void FillPolygon(Canvas& c, const std::vector<Pt>& pts, const Shader& s, float alpha = 1);
void FillEllipse(Canvas& c, float cx, float cy, float rx, float ry, const Shader& s, float alpha = 1);
void FillLine(Canvas& c, Pt a, Pt b, float width, const Shader& s, float alpha = 1);
// Soft radial light added on top (glows, flames, stars).
void Glow(Canvas& c, float cx, float cy, float radius, Rgb colour, float power = 2);

// Reduce by an integer factor with a box filter (coverage too).
Canvas Reduce(const Canvas& big, int factor);
// Copy src into dst with its top-left at (x, y) (painted pixels only).
void Paste(Canvas& dst, const Canvas& src, int x, int y);

// 8-bit RGB, row-major, top row first.
struct Image8 {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
};
// Quantize. Pixels that were painted but came out black are lifted to a near-black, so they stay
// opaque in the game; unpainted pixels stay pure black (transparent).
Image8 Quantize(const Canvas& c, bool keepPaintedOpaque = true);
// Quantize for a colour-keyed sprite: no pixel but the transparent black is darker than a quarter
// of full brightness (its brightest channel at least kSpriteFloor), so nothing shows as a dark
// fringe over the scenery.
constexpr int kSpriteFloor = 64;
Image8 SpritePixels(const Canvas& c);

bool WriteBmp(const std::string& path, const Image8& img);
bool WriteJpeg(const std::string& path, const Image8& img, int quality);
bool WritePpm(const std::string& path, const Image8& img);
bool WriteBytes(const std::string& path, const std::string& bytes);

// The generator's own fixed-seed random numbers (xorshift32), so every run draws the same picture.
struct Rng {
  uint32_t s;
  explicit Rng(uint32_t seed) : s(seed ? seed : 1) {}
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  float Unit() { return float(Next() >> 8) / 16777216.0f; }       // 0 .. 1
  float Range(float a, float b) { return a + (b - a) * Unit(); }  // a .. b
  int Int(int n) { return int(Next() % uint32_t(n)); }            // 0 .. n-1
};

// Smooth value noise in 0..1, deterministic from the seed.
float Noise2(float x, float y, uint32_t seed);
float Fbm(float x, float y, uint32_t seed, int octaves);
