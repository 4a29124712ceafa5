// pictures.cpp - every picture of the game, drawn from shapes, gradients and noise.
//
// Sprites are drawn at four times their size and reduced, so their edges are smooth against the
// black screen. Black is the transparent colour of every sprite, so dark opaque parts use
// near-black instead.
#include <algorithm>
#include <cmath>

#include "assets.h"

namespace {

constexpr int kUp = 4;  // supersampling factor of the sprites
constexpr float kPi = 3.14159265358979f;

// Points given in sprite pixels, scaled to the supersampled canvas.
std::vector<Pt> P(std::initializer_list<Pt> pts, float ox = 0, float oy = 0) {
  std::vector<Pt> v;
  for (Pt p : pts) v.push_back({(p.x + ox) * kUp, (p.y + oy) * kUp});
  return v;
}

// A vertical gradient in sprite pixels.
Shader VGrad(float y0, float y1, std::vector<Rgb> stops) {
  return [=](float, float y) { return Ramp(stops, (y / kUp - y0) / (y1 - y0)); };
}
Shader HGrad(float x0, float x1, std::vector<Rgb> stops) {
  return [=](float x, float) { return Ramp(stops, (x / kUp - x0) / (x1 - x0)); };
}
// A sphere lit from the top left.
Shader Ball(float cx, float cy, float r, Rgb dark, Rgb mid, Rgb light) {
  return [=](float x, float y) {
    float dx = (x / kUp - cx + r * 0.35f) / r, dy = (y / kUp - cy + r * 0.35f) / r;
    float d = std::sqrt(dx * dx + dy * dy);
    return Ramp({light, mid, dark}, std::clamp(d / 1.3f, 0.0f, 1.0f));
  };
}

void Ellipse(Canvas& c, float cx, float cy, float rx, float ry, const Shader& s, float a = 1) {
  FillEllipse(c, cx * kUp, cy * kUp, rx * kUp, ry * kUp, s, a);
}
void Rect(Canvas& c, float x0, float y0, float x1, float y1, const Shader& s, float a = 1) {
  FillRect(c, x0 * kUp, y0 * kUp, x1 * kUp, y1 * kUp, s, a);
}
void Line(Canvas& c, float x0, float y0, float x1, float y1, float w, const Shader& s, float a = 1) {
  FillLine(c, {x0 * kUp, y0 * kUp}, {x1 * kUp, y1 * kUp}, w * kUp, s, a);
}
void Light(Canvas& c, float cx, float cy, float r, Rgb col, float power = 2) {
  Glow(c, cx * kUp, cy * kUp, r * kUp, col, power);
}

// Copies a finished sprite frame into a sheet.
void Place(Canvas& sheet, const Canvas& bigFrame, int x, int y) { Paste(sheet, Reduce(bigFrame, kUp), x, y); }

// ---- tileable noise for the map tiles -------------------------------------------------------
float Hash01(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xFFFFFF) / 16777215.0f;
}
// Value noise that repeats every `period` lattice cells, so a 32-pixel tile joins with itself.
float PeriodicNoise(float x, float y, int period, uint32_t seed) {
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  float fx = x - float(ix), fy = y - float(iy);
  fx = fx * fx * (3 - 2 * fx), fy = fy * fy * (3 - 2 * fy);
  auto L = [&](int a, int b) {
    return Hash01(((a % period) + period) % period, ((b % period) + period) % period, seed);
  };
  float top = L(ix, iy) + (L(ix + 1, iy) - L(ix, iy)) * fx;
  float bot = L(ix, iy + 1) + (L(ix + 1, iy + 1) - L(ix, iy + 1)) * fx;
  return top + (bot - top) * fy;
}
float TileFbm(float x, float y, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  int period = 4;  // lattice cells per 32-pixel tile at the first octave
  for (int o = 0; o < 3; ++o) {
    float scale = float(period) / 32.0f;
    sum += PeriodicNoise(x * scale, y * scale, period, seed + uint32_t(o) * 31u) * amp;
    norm += amp, amp *= 0.5f, period *= 2;
  }
  return sum / norm;
}

// ---- a 5 x 7 block font for the title ---------------------------------------------------------
const char* Glyph(char ch) {
  switch (ch) {
    case 'A':
      return " ### #   ##   #######   ##   ##   #";
    case 'B':
      return "#### #   ##   ##### #   ##   ##### ";
    case 'C':
      return " ### #   ##    #    #    #   # ### ";
    case 'D':
      return "#### #   ##   ##   ##   ##   ##### ";
    case 'E':
      return "######    #    #### #    #    #####";
    case 'F':
      return "######    #    #### #    #    #    ";
    case 'G':
      return " ### #   ##    # ####   ##   # ####";
    case 'H':
      return "#   ##   ##   #######   ##   ##   #";
    case 'I':
      return " ###   #    #    #    #    #   ### ";
    case 'K':
      return "#   ##  # # #  ##   # #  #  # #   #";
    case 'L':
      return "#    #    #    #    #    #    #####";
    case 'M':
      return "#   ### # ## # ##   ##   ##   ##   #";
    case 'N':
      return "#   ###  ## # ##  ###   ##   ##   #";
    case 'O':
      return " ### #   ##   ##   ##   ##   # ### ";
    case 'P':
      return "#### #   ##   ##### #    #    #    ";
    case 'R':
      return "#### #   ##   ##### # #  #  # #   #";
    case 'S':
      return " ### #   ##     ###     ##   # ### ";
    case 'T':
      return "#####  #    #    #    #    #    #  ";
    case 'U':
      return "#   ##   ##   ##   ##   ##   # ### ";
    case 'V':
      return "#   ##   ##   ##   ##   # # #   #  ";
    case 'W':
      return "#   ##   ##   ##   ## # ### ###   #";
    case 'X':
      return "#   ##   # # #   #   # # #   ##   #";
    case 'Y':
      return "#   ##   # # #   #    #    #    #  ";
    case '-':
      return "               ###               ";
    default:
      return "                                   ";
  }
}
bool GlyphOn(char ch, int gx, int gy) {
  if (gx < 0 || gy < 0 || gx > 4 || gy > 6) return false;
  const char* g = Glyph(ch);
  size_t i = size_t(gy * 5 + gx);
  return i < std::char_traits<char>::length(g) && g[i] == '#';
}

// A coverage mask of text in the block font: each glyph cell cw x ch pixels, slanted to the right
// by `slant` pixels per pixel of height. Sampled 4 x 4 per pixel.
std::vector<float> TextMask(int w, int h, const std::string& text, float x0, float y0, float cw, float chh, float gap,
                            float slant) {
  std::vector<float> m(size_t(w) * h, 0.0f);
  float glyphW = cw * 5 + gap;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float sum = 0;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
          float sx = float(x) + (float(i) + 0.5f) / 4, sy = float(y) + (float(j) + 0.5f) / 4;
          float ly = sy - y0;
          float lx = sx - x0 + (ly - chh * 3.5f) * slant;
          if (ly < 0 || lx < 0) continue;
          int k = int(lx / glyphW);
          if (k >= int(text.size())) continue;
          float gx = (lx - float(k) * glyphW) / cw, gy = ly / chh;
          if (GlyphOn(text[size_t(k)], int(gx), int(gy))) sum += 1;
        }
      m[size_t(y) * w + x] = sum / 16;
    }
  return m;
}

// The largest mask value within radius r (a rounded dilation).
std::vector<float> Dilate(const std::vector<float>& m, int w, int h, int r) {
  std::vector<float> out(m.size(), 0.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float best = 0;
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
          if (dx * dx + dy * dy > r * r + r) continue;
          int xx = x + dx, yy = y + dy;
          if (xx >= 0 && yy >= 0 && xx < w && yy < h) best = std::max(best, m[size_t(yy) * w + xx]);
        }
      out[size_t(y) * w + x] = best;
    }
  return out;
}

// Draws slanted bold block lettering: a soft coloured glow, an extruded shadow, a dark outline and
// a face whose gradient turns from gold above to red below at a bright horizon line.
void DrawLogoText(Canvas& c, const std::string& text, float x0, float y0, float cw, float chh, float gap, float slant,
                  const std::vector<Rgb>& upper, const std::vector<Rgb>& lower, Rgb outline, Rgb depth, Rgb glow) {
  int w = c.w, h = c.h;
  std::vector<float> face = Dilate(TextMask(w, h, text, x0, y0, cw, chh, gap, slant), w, h, 2);
  std::vector<float> o = Dilate(face, w, h, 3);
  std::vector<float> halo = Dilate(o, w, h, 6);
  for (size_t i = 0; i < halo.size(); ++i)
    if (halo[i] > 0) c.Add(int(i % size_t(w)), int(i / size_t(w)), glow * (halo[i] * 0.35f));
  for (int k = 8; k >= 1; --k)
    for (int y = k; y < h; ++y)
      for (int x = k; x < w; ++x) {
        float a = o[size_t(y - k) * w + (x - k)];
        if (a > 0) c.Blend(x, y, depth * (0.45f + 0.55f * float(9 - k) / 8), a);
      }
  for (size_t i = 0; i < o.size(); ++i)
    if (o[i] > 0) c.Blend(int(i % size_t(w)), int(i / size_t(w)), outline, o[i]);
  float top = y0 - 2, height = chh * 7 + 4, horizon = 0.5f;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float a = face[size_t(y) * w + x];
      if (a <= 0) continue;
      float t = (float(y) - top) / height;
      Rgb col = t < horizon ? Ramp(upper, t / horizon) : Ramp(lower, (t - horizon) / (1 - horizon));
      if (std::fabs(t - horizon) < 0.012f) col = Hex(0xFFFFFF);
      // lit from above: a bright top lip on each stroke, a shaded bottom one
      bool lit = y >= 2 && face[size_t(y - 2) * w + x] < 0.5f;
      bool shade = y + 2 < h && face[size_t(y + 2) * w + x] < 0.5f;
      if (lit) col = Mix(col, Hex(0xFFFFFF), 0.55f);
      if (shade) col = col * 0.7f;
      c.Blend(x, y, col, a);
    }
}

void Starfield(Canvas& c, Rng& rng, int count, float maxBright) {
  for (int i = 0; i < count; ++i) {
    float x = rng.Range(0, float(c.w)), y = rng.Range(0, float(c.h));
    float b = maxBright * std::pow(rng.Unit(), 2.5f);
    Rgb tint = Mix(Hex(0x9FB8FF), Hex(0xFFE8C0), rng.Unit());
    if (b > 0.45f) {
      Glow(c, x, y, 2.2f, tint * b, 1.5f);
    } else {
      c.Add(int(x), int(y), tint * (b + 0.12f));
    }
  }
}

}  // namespace

// ---- title -------------------------------------------------------------------------------------

Image8 TitlePicture() {
  Canvas c(640, 240);
  Rng rng(7);
  Starfield(c, rng, 260, 0.9f);
  // a horizon glow behind the letters
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      float dy = (float(y) - 120) / 70, dx = (float(x) - 320) / 330;
      float g = std::exp(-(dx * dx * 2 + dy * dy * 3));
      c.Add(x, y, Hex(0x301050) * (g * 0.8f));
    }
  const std::vector<Rgb> upper = {Hex(0xFFFFF0), Hex(0xFFE070), Hex(0xFFB020)};
  const std::vector<Rgb> lower = {Hex(0xFF6010), Hex(0xD02030), Hex(0x701050)};
  // "STAR" over "CAVERN", centred, slanted forward
  float cw = 16, chh = 11.5f, gap = 10;
  auto width = [&](const std::string& s) { return float(s.size()) * (cw * 5 + gap) - gap; };
  DrawLogoText(c, "STAR", (640 - width("STAR")) / 2 - 6, 12, cw, chh, gap, 0.22f, upper, lower, Hex(0x0C0A28),
               Hex(0x401458), Hex(0x5030A0));
  DrawLogoText(c, "CAVERN", (640 - width("CAVERN")) / 2 - 6, 106, cw, chh, gap, 0.22f, upper, lower, Hex(0x0C0A28),
               Hex(0x401458), Hex(0x5030A0));
  // subtitle in small cyan block letters, and a light streak under it
  std::string sub = "DEEP STRIKE";
  float scw = 2.6f, sch = 2.6f, sgap = 3.5f;
  float sw = float(sub.size()) * (scw * 5 + sgap) - sgap;
  std::vector<float> m = TextMask(c.w, c.h, sub, (640 - sw) / 2, 212, scw, sch, sgap, 0);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      float a = m[size_t(y) * c.w + x];
      if (a > 0) c.Blend(x, y, Mix(Hex(0x80F0FF), Hex(0x3090FF), (float(y) - 212) / 18), a);
    }
  // the ship streaking across under the name, its trail fading out behind it
  const int shipX = 560, shipY = 172;
  for (int x = 0; x < shipX + 12; ++x) {
    float b = std::pow(std::clamp(float(x - 40) / float(shipX - 40), 0.0f, 1.0f), 2.2f);
    c.Add(x, 203, Hex(0x60C0FF) * (b * 0.8f));
    c.Add(x, 204, Hex(0xFFFFFF) * b);
    c.Add(x, 205, Hex(0x60C0FF) * (b * 0.8f));
  }
  Glow(c, float(shipX) + 6, 204, 14, Hex(0xFFC080) * 0.7f, 2);
  Image8 ship = ShipSheet();
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint8_t* p = &ship.rgb[(size_t(y) * ship.w + 64 + x) * 3];
      if ((p[0] || p[1] || p[2]) && c.In(shipX + x, shipY + y))
        c.At(shipX + x, shipY + y) = {float(p[0]) / 255, float(p[1]) / 255, float(p[2]) / 255};
    }
  return Quantize(c, false);
}

// ---- the player's ship -------------------------------------------------------------------------

Image8 ShipSheet() {
  Canvas sheet(192, 64);
  const float flameLength[3] = {11, 15, 8};
  const float flameWidth[3] = {3.6f, 4.2f, 3.0f};
  for (int f = 0; f < 3; ++f) {
    Canvas c(64 * kUp, 64 * kUp);
    // engine flame, behind everything
    float L = flameLength[f], fw = flameWidth[f];
    Ellipse(c, 13 - L / 2, 32, L / 2 + 1.5f, fw, HGrad(13 - L, 13, {Hex(0xB02000), Hex(0xFF9020), Hex(0xFFF0B0)}));
    Ellipse(c, 13 - L / 4, 32, L / 4 + 1, fw * 0.45f, Solid(Hex(0xFFFFF0)));
    // wings, swept back
    Shader wing = VGrad(10, 54, {Hex(0x5AA0FF), Hex(0x1C50C0), Hex(0x5AA0FF)});
    FillPolygon(c, P({{40, 27}, {27, 11}, {18, 9}, {19, 27}}), wing);
    FillPolygon(c, P({{40, 37}, {27, 53}, {18, 55}, {19, 37}}), wing);
    // wing stripes and tip lights
    FillPolygon(c, P({{24, 13}, {27, 11}, {30, 15}, {26, 16}}), Solid(Hex(0xFF5030)));
    FillPolygon(c, P({{24, 51}, {27, 53}, {30, 49}, {26, 48}}), Solid(Hex(0xFF5030)));
    Line(c, 18, 9.6f, 24, 9.6f, 1.4f, Solid(Hex(0xD0E8FF)));
    Line(c, 18, 54.4f, 24, 54.4f, 1.4f, Solid(Hex(0xD0E8FF)));
    // engine block
    Rect(c, 11, 27, 17, 37, VGrad(27, 37, {Hex(0x707890), Hex(0x30344A), Hex(0x151822)}));
    // hull: nose to the right, lit from above
    FillPolygon(
        c, P({{62, 32}, {51, 27}, {37, 24.5f}, {21, 25}, {15, 27.5f}, {15, 36.5f}, {21, 39}, {37, 39.5f}, {51, 37}}),
        VGrad(24.5f, 39.5f, {Hex(0xF0F4FF), Hex(0xB8C4DA), Hex(0x6A7896), Hex(0x2E3650)}));
    // nose stripe and intake
    FillPolygon(c, P({{62, 32}, {52, 30}, {52, 34}}), Solid(Hex(0xFF5838)));
    Rect(c, 21, 35.5f, 34, 37.5f, Solid(Hex(0x20283C)));
    // cockpit: centred on the ship's hit pixel (31, 31)
    Ellipse(c, 31.5f, 31.5f, 8, 4.6f, Solid(Hex(0x141C30)));
    Ellipse(c, 31.5f, 31.5f, 7, 3.7f, VGrad(27.8f, 35.2f, {Hex(0xC8FFFF), Hex(0x30C8F0), Hex(0x0A5080)}));
    Ellipse(c, 29.5f, 30, 2.5f, 1.1f, Solid(Hex(0xFFFFFF)), 0.85f);
    // engine glow at the nozzle
    Light(c, 12, 32, 4 + L * 0.25f, Hex(0xFF9040) * 0.6f);
    Place(sheet, c, 64 * f, 0);
  }
  return SpritePixels(sheet);
}

Image8 ShotPicture() {
  Canvas c(64 * kUp, 32 * kUp);
  // trail: fading streak to the left
  for (int i = 0; i < 14; ++i) {
    float x = 8 + float(i) * 2.0f, a = 0.15f + 0.06f * float(i);
    Ellipse(c, x, 16, 2.5f, 1.2f + float(i) * 0.12f, Solid(Hex(0x2090FF)), std::min(1.0f, a));
  }
  Ellipse(c, 40, 16, 20, 5.5f, HGrad(20, 60, {Hex(0x1060FF), Hex(0x40E0FF), Hex(0xC0FFFF)}));
  Ellipse(c, 44, 16, 15, 2.6f, HGrad(29, 59, {Hex(0x90F8FF), Hex(0xFFFFFF)}));
  Light(c, 54, 16, 9, Hex(0x80E0FF) * 0.6f);
  return SpritePixels(Reduce(c, kUp));
}

// ---- explosions -------------------------------------------------------------------------------

Image8 ExplosionSheet(int size, uint32_t seed) {
  Canvas sheet(size * 4, size);
  const int up = 2;
  for (int f = 0; f < 4; ++f) {
    Canvas c(size * up, size * up);
    float phase = float(f) / 3;  // 0 flash, 1 dissipating
    float radius = float(size) * (0.22f + 0.26f * std::sqrt(phase + 0.05f));
    float cx = float(size) / 2, cy = float(size) / 2;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        float px = (float(x) + 0.5f) / up, py = (float(y) + 0.5f) / up;
        float dx = px - cx, dy = py - cy;
        float d = std::sqrt(dx * dx + dy * dy);
        float ang = std::atan2(dy, dx);
        float n = Fbm(px * 6 / float(size) + float(f) * 1.7f, py * 6 / float(size), seed, 4);
        float edge = radius * (0.75f + 0.5f * n) * (0.9f + 0.1f * std::sin(ang * 5 + float(f)));
        if (d > edge) continue;
        float t = d / edge;  // 0 centre, 1 rim
        // heat falls with age and towards the rim; late frames turn to smoke with a hole
        float heat = (1 - t * 0.8f) * (1.15f - phase * 0.95f) + (n - 0.5f) * 0.5f;
        if (phase > 0.9f && t < 0.45f + 0.2f * n) continue;
        Rgb col = Ramp({Hex(0x6A5A60), Hex(0x804030), Hex(0xC03010), Hex(0xFF8010), Hex(0xFFD040), Hex(0xFFFFE0)},
                       std::clamp(heat, 0.0f, 1.0f));
        float a = std::clamp((1 - t) * 4, 0.0f, 1.0f);
        c.Blend(x, y, col, a);
      }
    // sparks flying out
    Rng rng(seed + uint32_t(f) * 17u);
    for (int i = 0; i < 10; ++i) {
      float ang = rng.Range(0, 2 * kPi), r = radius * (0.8f + 0.6f * phase) * rng.Range(0.7f, 1.3f);
      float sx = cx + std::cos(ang) * r, sy = cy + std::sin(ang) * r;
      if (sx < 1 || sy < 1 || sx > float(size) - 1 || sy > float(size) - 1) continue;
      Glow(c, sx * up, sy * up, float(up) * 1.6f, Hex(0xFFE080) * (1.2f - phase * 0.6f), 1.2f);
    }
    // the flash: a white core that stays within the fireball, so it leaves no grey halo
    if (f == 0) Glow(c, cx * up, cy * up, float(size) * up * 0.3f, Hex(0xFFFFFF) * 0.9f, 1.0f);
    Paste(sheet, Reduce(c, up), size * f, 0);
  }
  return SpritePixels(sheet);
}

// ---- enemies ------------------------------------------------------------------------------------

namespace {

// Kind 1, the dart: a red arrowhead pointing left, its eye and exhaust pulsing.
void DrawDart(Canvas& c, int frame) {
  float pulse = frame ? 1.0f : 0.55f;
  Light(c, 56, 32, frame ? 9 : 6, Hex(0xFF7020) * 0.8f);
  FillPolygon(c, P({{4, 32}, {36, 16}, {58, 18}, {47, 32}, {58, 46}, {36, 48}}),
              VGrad(16, 48, {Hex(0xFF8070), Hex(0xD02020), Hex(0x601020)}));
  FillPolygon(c, P({{14, 32}, {36, 23}, {44, 32}, {36, 41}}), VGrad(23, 41, {Hex(0x5A1020), Hex(0x2A0812)}));
  Line(c, 6, 31.5f, 36, 17, 1.3f, Solid(Hex(0xFFC0A0)));
  Ellipse(c, 27, 32, 4.5f, 4.5f, Solid(Hex(0x200808)));
  Ellipse(c, 27, 32, 3.4f, 3.4f, Ball(27, 32, 3.4f, Hex(0x806000), Hex(0xFFD000), Hex(0xFFFFC0)));
  Light(c, 27, 32, 8, Hex(0xFFC040) * (0.5f * pulse));
}

// Kind 2, the weaver: a green orb inside a turning ring of lights.
void DrawWeaver(Canvas& c, int frame) {
  Ellipse(c, 32, 32, 28, 9, Solid(Hex(0x1A3020)));
  Ellipse(c, 32, 32, 27, 8, VGrad(24, 40, {Hex(0xFFC080), Hex(0xC06020), Hex(0x502010)}));
  Ellipse(c, 32, 32, 20, 4.5f, Solid(Hex(0x281008)));
  Ellipse(c, 32, 30, 16, 16, Ball(32, 30, 16, Hex(0x083010), Hex(0x20B040), Hex(0xC0FFB0)));
  // the ring's front half over the orb
  FillPolygon(c, P({{5, 32}, {59, 32}, {55, 37}, {45, 40}, {32, 41}, {19, 40}, {9, 37}}),
              VGrad(32, 41, {Hex(0xE09050), Hex(0x803818)}));
  for (int i = 0; i < 6; ++i) {
    float a = kPi * (float(i) / 6 + (frame ? 1.0f / 12 : 0));
    float lx = 32 - std::cos(a) * 23, ly = 36 + std::sin(a) * 3.5f;
    Ellipse(c, lx, ly, 1.8f, 1.4f, Solid(Hex(0xFFFFA0)));
  }
  Ellipse(c, 26, 24, 4, 2.5f, Solid(Hex(0xFFFFFF)), 0.5f);
  Light(c, 32, 30, 10, Hex(0x60FF80) * (frame ? 0.35f : 0.15f));
}

// Kind 3, the gunship: a heavy purple hull with a long cannon to the left.
void DrawGunship(Canvas& c, int frame) {
  FillPolygon(c, P({{26, 18}, {40, 6}, {50, 6}, {46, 18}}), VGrad(6, 18, {Hex(0xB090E0), Hex(0x503080)}));
  FillPolygon(c, P({{26, 46}, {40, 58}, {50, 58}, {46, 46}}), VGrad(46, 58, {Hex(0x503080), Hex(0x2A1848)}));
  Rect(c, 2, 28, 20, 36, VGrad(28, 36, {Hex(0xD0D0E0), Hex(0x707088), Hex(0x303040)}));
  Rect(c, 0, 27, 4, 37, Solid(Hex(0x404050)));
  FillPolygon(c, P({{14, 22}, {22, 16}, {52, 16}, {60, 24}, {60, 40}, {52, 48}, {22, 48}, {14, 42}}),
              VGrad(16, 48, {Hex(0xC8A8F0), Hex(0x7048B0), Hex(0x382060), Hex(0x1C1030)}));
  Rect(c, 24, 24, 50, 26, Solid(Hex(0x1C1030)));
  Rect(c, 24, 38, 50, 40, Solid(Hex(0x1C1030)));
  // armour rivets
  for (int i = 0; i < 4; ++i) {
    Ellipse(c, 27 + float(i) * 7, 20, 1.2f, 1.2f, Solid(Hex(0xE8D8FF)));
    Ellipse(c, 27 + float(i) * 7, 44, 1.2f, 1.2f, Solid(Hex(0x9080B0)));
  }
  // sensor window and the cannon's charge light, blinking
  Rect(c, 18, 29, 30, 35, Solid(Hex(0x101018)));
  Rect(c, 19, 30, 29, 34, HGrad(19, 29, {Hex(0xFF6020), Hex(0xFFD080)}), frame ? 1.0f : 0.6f);
  if (frame) Light(c, 3, 32, 6, Hex(0xFF8040) * 0.8f);
  Light(c, 58, 32, 5, Hex(0x80A0FF) * 0.5f);
}

// Kind 4, the hunter: a cyan eye between two golden claws that open and close.
void DrawHunter(Canvas& c, int frame) {
  float open = frame ? 6.0f : 2.0f;
  Shader claw = VGrad(8, 56, {Hex(0xFFF0A0), Hex(0xE0A020), Hex(0x805010), Hex(0xE0A020), Hex(0xFFF0A0)});
  FillPolygon(c, P({{34, 26}, {22, 12 - open * 0.3f}, {6, 14 - open}, {14, 20 - open * 0.5f}, {24, 22}, {30, 30}}),
              claw);
  FillPolygon(c, P({{34, 38}, {22, 52 + open * 0.3f}, {6, 50 + open}, {14, 44 + open * 0.5f}, {24, 42}, {30, 34}}),
              claw);
  FillPolygon(c, P({{38, 14}, {60, 22}, {60, 42}, {38, 50}, {30, 32}}),
              VGrad(14, 50, {Hex(0xE0C060), Hex(0x906010), Hex(0x402808)}));
  Ellipse(c, 36, 32, 11, 11, Solid(Hex(0x0C1418)));
  Ellipse(c, 36, 32, 9.5f, 9.5f, Ball(36, 32, 9.5f, Hex(0x004050), Hex(0x10C0E0), Hex(0xE0FFFF)));
  Ellipse(c, 34, 32, 3.5f, 5.5f, Solid(Hex(0x081018)));
  Ellipse(c, 33, 29.5f, 1.3f, 1.6f, Solid(Hex(0xFFFFFF)));
  Light(c, 36, 32, 16, Hex(0x40E0FF) * (frame ? 0.35f : 0.18f));
}

}  // namespace

Image8 EnemySheet() {
  Canvas sheet(512, 64);
  void (*kinds[4])(Canvas&, int) = {DrawDart, DrawWeaver, DrawGunship, DrawHunter};
  for (int k = 0; k < 4; ++k)
    for (int f = 0; f < 2; ++f) {
      Canvas c(64 * kUp, 64 * kUp);
      kinds[k](c, f);
      Place(sheet, c, 128 * k + 64 * f, 0);
    }
  return SpritePixels(sheet);
}

// ---- the boss and the bullets -----------------------------------------------------------------

Image8 BossPicture() {
  Canvas sheet(120, 96);
  {
    Canvas c(96 * kUp, 96 * kUp);
    // the collar the arms turn in: a round track with lights, since the arms meet it at any angle
    Ellipse(c, 48, 48, 47.5f, 47.5f, Solid(Hex(0x0C0C16)));
    Ellipse(c, 48, 48, 46, 46, Ball(48, 48, 46, Hex(0x282838), Hex(0x6A6A88), Hex(0xC8C8E0)));
    Ellipse(c, 48, 48, 41, 41, Solid(Hex(0x121220)));
    for (int i = 0; i < 16; ++i) {
      float a = float(i) * kPi / 8 + kPi / 16;
      Ellipse(c, 48 + std::cos(a) * 43.5f, 48 + std::sin(a) * 43.5f, 1.5f, 1.5f,
              Solid(i % 2 ? Hex(0xFFB040) : Hex(0x60E0FF)));
    }
    // an octagonal armour plate
    std::vector<Pt> oct;
    for (int i = 0; i < 8; ++i) {
      float a = (float(i) + 0.5f) * kPi / 4;
      oct.push_back({(48 + std::cos(a) * 38) * kUp, (48 + std::sin(a) * 38) * kUp});
    }
    FillPolygon(c, oct, VGrad(10, 86, {Hex(0xA8B8D0), Hex(0x5A6A88), Hex(0x2A3048), Hex(0x161A28)}));
    std::vector<Pt> inner;
    for (int i = 0; i < 8; ++i) {
      float a = (float(i) + 0.5f) * kPi / 4;
      inner.push_back({(48 + std::cos(a) * 29) * kUp, (48 + std::sin(a) * 29) * kUp});
    }
    FillPolygon(c, inner, VGrad(17, 79, {Hex(0x28304A), Hex(0x4A5878), Hex(0x8090B0)}));
    // vents on the diagonals
    for (int i = 0; i < 4; ++i) {
      float a = (float(i) + 0.5f) * kPi / 2;
      float vx = 48 + std::sin(a) * 24, vy = 48 - std::cos(a) * 24;
      for (int k = -1; k <= 1; ++k) {
        float ox = std::cos(a) * float(k) * 3.2f, oy = std::sin(a) * float(k) * 3.2f;
        Line(c, vx + ox - std::sin(a) * 3, vy + oy + std::cos(a) * 3, vx + ox + std::sin(a) * 3,
             vy + oy - std::cos(a) * 3, 1.6f, Solid(Hex(0xFF6030)));
      }
    }
    // the core: a red eye behind glass
    Ellipse(c, 48, 48, 19, 19, Solid(Hex(0x100810)));
    Ellipse(c, 48, 48, 17, 17, Ball(48, 48, 17, Hex(0x400008), Hex(0xD01828), Hex(0xFFA0A0)));
    Ellipse(c, 48, 48, 7, 12, Solid(Hex(0x200004)));
    Ellipse(c, 48, 48, 3.5f, 8, Solid(Hex(0xFFE060)));
    Ellipse(c, 42, 40, 5, 3, Solid(Hex(0xFFFFFF)), 0.55f);
    Light(c, 48, 48, 26, Hex(0xFF3020) * 0.25f);
    Place(sheet, c, 0, 0);
  }
  {
    Canvas c(24 * kUp, 24 * kUp);
    // an armoured orb with a glowing core
    for (int i = 0; i < 4; ++i) {
      float a = float(i) * kPi / 2 + kPi / 4;
      Line(c, 12, 12, 12 + std::cos(a) * 11, 12 + std::sin(a) * 11, 3, Solid(Hex(0x6A5A80)));
    }
    Ellipse(c, 12, 12, 9, 9, Ball(12, 12, 9, Hex(0x402010), Hex(0xD07020), Hex(0xFFE0A0)));
    Ellipse(c, 12, 12, 4, 4, Solid(Hex(0x201008)));
    Ellipse(c, 12, 12, 2.6f, 2.6f, Solid(Hex(0xFF4030)));
    Light(c, 12, 12, 5, Hex(0xFF8060) * 0.6f);
    Place(sheet, c, 96, 0);
  }
  return SpritePixels(sheet);
}

Image8 BulletSheet() {
  Canvas sheet(24, 12);
  for (int f = 0; f < 2; ++f) {
    Canvas c(12 * kUp, 12 * kUp);
    float r = f ? 4.6f : 5.2f;
    Ellipse(c, 6, 6, r + 0.6f, r + 0.6f, Solid(Hex(0x801040)));
    Ellipse(c, 6, 6, r, r, Ball(6, 6, r, Hex(0xD02060), Hex(0xFF60A0), Hex(0xFFE0F0)));
    Ellipse(c, 6, 6, r * 0.45f, r * 0.45f, Solid(Hex(0xFFFFFF)));
    Place(sheet, c, 12 * f, 0);
  }
  return SpritePixels(sheet);
}

// ---- map tiles -------------------------------------------------------------------------------

namespace {

// Open sides of an edge tile.
struct Sides {
  bool up, down, left, right;
};

// Distance in pixels from the tile pixel to the nearest open side (large when none), with the
// outer corners rounded.
float EdgeDistance(float x, float y, Sides s, float round) {
  float d = 99;
  if (s.up) d = std::min(d, y);
  if (s.down) d = std::min(d, 32 - y);
  if (s.left) d = std::min(d, x);
  if (s.right) d = std::min(d, 32 - x);
  auto corner = [&](bool a, bool b, float cx, float cy) {
    if (!a || !b) return;
    float dx = std::fabs(x - cx), dy = std::fabs(y - cy);
    if (dx < round && dy < round) {
      float ex = round - dx, ey = round - dy;
      d = std::min(d, round - std::sqrt(ex * ex + ey * ey));
    }
  };
  corner(s.up, s.left, 0, 0);
  corner(s.up, s.right, 32, 0);
  corner(s.down, s.left, 0, 32);
  corner(s.down, s.right, 32, 32);
  return d;
}

// Rock as packed stones: the nearest of a few points, repeated every 32 pixels, gives each pixel its
// stone; stones are lit from the top left, with dark crevices between. The stones on a tile's
// borders are the same in every variant, so any two rock tiles join; only the inner ones differ.
Rgb RockColour(float x, float y, uint32_t seed) {
  struct Stone {
    float x, y, tone;
  };
  std::vector<Stone> stones = {{0, 5, 0.2f}, {0, 18, 0.7f}, {11, 0, 0.45f}, {25, 0, 0.9f}};
  Rng rng(seed);
  for (int i = 0; i < 5; ++i) stones.push_back({rng.Range(9, 23), rng.Range(9, 23), rng.Range(0, 1)});
  float best = 1e9f, second = 1e9f;
  Stone near{};
  float nx = 0, ny = 0;
  for (const Stone& st : stones)
    for (int oy = -32; oy <= 32; oy += 32)
      for (int ox = -32; ox <= 32; ox += 32) {
        float dx = x - (st.x + float(ox)), dy = y - (st.y + float(oy));
        float d = dx * dx + dy * dy;
        if (d < best)
          second = best, best = d, near = st, nx = dx, ny = dy;
        else if (d < second)
          second = d;
      }
  float crevice = std::sqrt(second) - std::sqrt(best);  // 0 on the border between two stones
  float len = std::sqrt(best) + 1e-3f;
  float light = std::clamp(0.55f - 0.45f * (nx * 0.6f + ny * 0.8f) / len * std::min(1.0f, len / 6), 0.0f, 1.0f);
  float grain = TileFbm(x * 2, y * 2, seed + 5);
  Rgb base = Mix(Hex(0x5A3E4A), Hex(0x7A5A48), near.tone);
  Rgb col = Ramp({base * 0.45f, base, Mix(base, Hex(0xD8B890), 0.45f)}, light) * (0.85f + 0.3f * grain);
  if (crevice < 1.6f) col = Mix(Hex(0x140C18), col, crevice / 1.6f * 0.6f);
  return col;
}

// `seed` picks the inner stones; `anchor` puts the base's anchor plate on the side that meets metal
// (1 right, 2 left).
void DrawRockTile(Canvas& c, int ox, int oy, Sides s, bool crystals, uint32_t seed = 11, int anchor = 0) {
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
      float jag = (PeriodicNoise(fx * 0.25f, fy * 0.25f, 8, 5) - 0.5f) * 3.0f;
      float d = EdgeDistance(fx, fy, s, 9) + jag;
      if (d < 0.6f) continue;  // outside the rounded, ragged rim
      Rgb col = RockColour(fx, fy, seed);
      // Which open side is nearest decides the light: floors catch it, walls less,
      // ceilings hang in shadow with a faint cold rim.
      float du = s.up ? fy : 99, dd = s.down ? 32 - fy : 99, dl = s.left ? fx : 99, dr = s.right ? 32 - fx : 99;
      float near = std::min({du, dd, dl, dr});
      Rgb lip = near == du ? Hex(0xF4D8A0) : near == dd ? Hex(0x9080C0) : Hex(0xC8A088);
      float lipK = near == du ? 1.0f : near == dd ? 0.8f : 0.85f;
      if (d < 2.5f) {
        col = Mix(col, lip, lipK * 0.85f);
      } else if (d < 7) {
        float t = (d - 2.5f) / 4.5f;  // bevel from the lit lip into the rock
        Rgb bevel = near == dd ? Mix(col * 0.5f, lip, 0.2f) : Mix(col, lip, 0.5f * lipK);
        col = Mix(bevel, col, t);
      }
      // moss on the floors
      if (near == du && d < 5) {
        float moss = PeriodicNoise(fx * 0.5f, fy * 0.5f, 16, 8);
        if (moss > 0.55f) col = Mix(col, Hex(0x58C070), (moss - 0.55f) * 2.5f);
      }
      c.Blend(ox + x, oy + y, col, 1);
    }
  if (anchor) {
    // a steel plate bolted into the rock where the base is built against it
    float x0 = anchor == 1 ? 26 : 0, x1 = anchor == 1 ? 32 : 6;
    FillRect(c, float(ox) + x0, float(oy), float(ox) + x1, float(oy) + 32,
             HGrad(x0 / 4, x1 / 4, anchor == 1 ? std::vector<Rgb>{Hex(0x505C74), Hex(0x8A98B8)}
                                               : std::vector<Rgb>{Hex(0x8A98B8), Hex(0x505C74)}));
    for (int y = 5; y < 32; y += 11) Glow(c, float(ox) + (x0 + x1) / 2, float(oy + y), 1.6f, Hex(0xC8D4EC), 1.5f);
  }
  if (crystals) {
    // a cluster of blue crystals in the rock
    auto shard = [&](float bx, float by, float h, float lean) {
      std::vector<Pt> pts = {{float(ox) + bx - 2.2f, float(oy) + by},
                             {float(ox) + bx + lean, float(oy) + by - h},
                             {float(ox) + bx + 2.2f, float(oy) + by}};
      FillPolygon(c, pts,
                  [&](float px, float) { return Mix(Hex(0x2060C0), Hex(0xB0F0FF), (px - float(ox) - bx + 2) / 4); });
    };
    shard(12, 22, 11, -1.5f);
    shard(16, 23, 14, 0.5f);
    shard(20, 22, 9, 2);
  }
}

// Metal panel with bevel and rivets; `lip` says which sides have the thick plated edge.
void DrawMetalTile(Canvas& c, int ox, int oy, Sides s, int style) {
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
      float d = EdgeDistance(fx, fy, s, 6);
      if (d < 0.5f) continue;
      // base plate: two panels per tile with seams, brushed texture
      float brush = PeriodicNoise(fx * 0.1f, fy * 1.0f, 32, 3) * 0.08f;
      Rgb col = Hex(0x4A5670) * (0.9f + brush);
      int px = x % 16, py = y % 16;
      if (px == 0 || py == 0)
        col = Hex(0x7A88A8);  // lit seam
      else if (px == 15 || py == 15)
        col = Hex(0x222A3C);                                                    // shadow seam
      if ((px == 3 || px == 12) && (py == 3 || py == 12)) col = Hex(0xB8C4DC);  // rivets
      if ((px == 4 || px == 13) && (py == 4 || py == 13)) col = Hex(0x1A2030);
      if (style == 1) {
        // hazard stripes along the top
        if (fy < 9 && fy > 2) col = (int(std::floor((fx + fy) / 5)) % 2) ? Hex(0xF0C020) : Hex(0x1A1A1A);
      }
      if (style == 2) {
        // a lit window
        if (fx > 8 && fx < 24 && fy > 10 && fy < 22) col = Mix(Hex(0x40FFD0), Hex(0x108060), (fy - 10) / 12);
        if ((fx > 7 && fx < 25 && fy > 9 && fy < 23) && !(fx > 8 && fx < 24 && fy > 10 && fy < 22)) col = Hex(0x10141C);
      }
      // the plated lip along open sides
      if (d < 4) {
        bool down = s.down && (32 - fy) <= d + 0.5f;
        col = down ? Mix(Hex(0x303850), Hex(0x6A7A9A), d / 4) : Mix(Hex(0xE0E8F8), Hex(0x8A98B8), d / 4);
        if (d < 1.2f) col = down ? Hex(0xA0B0D0) : Hex(0xFFFFFF);
      } else if (d < 5.5f) {
        col = Hex(0x141A26);
      }
      c.Blend(ox + x, oy + y, col, 1);
    }
  if (s.up && !s.down && style == 0) {
    for (int x = 6; x < 32; x += 10) Glow(c, float(ox + x), float(oy) + 6.5f, 2.2f, Hex(0x40E0FF) * 0.9f, 1.2f);
  }
  if (s.down && !s.up) {
    for (int x = 6; x < 32; x += 10) Glow(c, float(ox + x), float(oy) + 25.5f, 2.2f, Hex(0xFF6040) * 0.9f, 1.2f);
  }
}

// A girder: two rails with cross bracing on a dark plate.
void DrawGirderTile(Canvas& c, int ox, int oy) {
  FillRect(c, float(ox) + 2, float(oy), float(ox) + 30, float(oy) + 32, Solid(Hex(0x141824)));
  FillRect(c, float(ox) + 2, float(oy), float(ox) + 7, float(oy) + 32,
           HGrad(0.5f, 1.75f, {Hex(0xC0CCE0), Hex(0x506080)}));
  FillRect(c, float(ox) + 25, float(oy), float(ox) + 30, float(oy) + 32,
           HGrad(6.25f, 7.5f, {Hex(0xC0CCE0), Hex(0x506080)}));
  FillLine(c, {float(ox) + 6, float(oy)}, {float(ox) + 26, float(oy) + 16}, 3, Solid(Hex(0x7888A8)));
  FillLine(c, {float(ox) + 26, float(oy) + 16}, {float(ox) + 6, float(oy) + 32}, 3, Solid(Hex(0x7888A8)));
}

// A horizontal pipe, one row thick.
void DrawPipeTile(Canvas& c, int ox, int oy) {
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      float t = (float(y) + 0.5f) / 32;
      Rgb col = Ramp({Hex(0x303848), Hex(0xD0D8E8), Hex(0x8090A8), Hex(0x404C60), Hex(0x181C28)}, t);
      if (x % 16 < 3) col = col * 0.6f + Hex(0x202020);
      c.Blend(ox + x, oy + y, col, 1);
    }
}

}  // namespace

Image8 TileSheet() {
  Canvas c(256, 128);
  auto slot = [](int n, int& ox, int& oy) { ox = 32 * (n % 8), oy = 32 * (n / 8); };
  int ox, oy;
  // rock: four fills (A to D), top, bottom, left and right faces (E to H), outer corners (I to L),
  // a lone rock (M), and the faces that back onto metal on their right and left (N, O)
  slot(0, ox, oy), DrawRockTile(c, ox, oy, {0, 0, 0, 0}, false, 11);
  slot(1, ox, oy), DrawRockTile(c, ox, oy, {0, 0, 0, 0}, true, 11);
  slot(2, ox, oy), DrawRockTile(c, ox, oy, {0, 0, 0, 0}, false, 12);
  slot(3, ox, oy), DrawRockTile(c, ox, oy, {0, 0, 0, 0}, false, 13);
  const Sides rockSides[] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {1, 0, 1, 0},
                             {1, 0, 0, 1}, {0, 1, 1, 0}, {0, 1, 0, 1}, {1, 1, 1, 1}};
  for (int i = 0; i < 9; ++i) slot(4 + i, ox, oy), DrawRockTile(c, ox, oy, rockSides[i], false, 14 + uint32_t(i));
  slot(13, ox, oy), DrawRockTile(c, ox, oy, {0, 0, 0, 0}, false, 23, 1);
  slot(14, ox, oy), DrawRockTile(c, ox, oy, {0, 0, 0, 0}, false, 24, 2);
  // metal: fill and a fill with a window (P, Q), top, bottom, left, right (R to U), outer corners
  // (V to Y), a crate (Z)
  slot(15, ox, oy), DrawMetalTile(c, ox, oy, {0, 0, 0, 0}, 0);
  slot(16, ox, oy), DrawMetalTile(c, ox, oy, {0, 0, 0, 0}, 2);
  const Sides metalSides[] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {1, 0, 1, 0},
                              {1, 0, 0, 1}, {0, 1, 1, 0}, {0, 1, 0, 1}, {1, 1, 1, 1}};
  for (int i = 0; i < 9; ++i) slot(17 + i, ox, oy), DrawMetalTile(c, ox, oy, metalSides[i], 0);
  // spare tiles, never named by the map
  slot(26, ox, oy), DrawGirderTile(c, ox, oy);
  slot(27, ox, oy), DrawPipeTile(c, ox, oy);
  slot(28, ox, oy), DrawMetalTile(c, ox, oy, {1, 0, 0, 0}, 1);
  slot(29, ox, oy), DrawMetalTile(c, ox, oy, {0, 0, 0, 0}, 1);
  slot(30, ox, oy), DrawRockTile(c, ox, oy, {1, 0, 0, 0}, true);
  slot(31, ox, oy), DrawRockTile(c, ox, oy, {0, 1, 0, 0}, true);
  return Quantize(c);
}

// ---- the background (loaded by the game, never drawn) --------------------------------------------

Image8 BackgroundPicture() {
  Canvas c(640, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      float n = Fbm(float(x) / 180, float(y) / 180, 21, 5);
      float m = Fbm(float(x) / 90 + 5, float(y) / 90, 22, 4);
      float neb = std::clamp((n - 0.42f) * 2.2f, 0.0f, 1.0f);
      Rgb col = Ramp({Hex(0x02020A), Hex(0x180C30), Hex(0x402060), Hex(0x2060A0)}, neb * (0.6f + 0.6f * m));
      c.At(x, y) = col;
      c.cover[size_t(y) * 640 + x] = 1;
    }
  Rng rng(99);
  Starfield(c, rng, 700, 1.0f);
  // a ringed planet low on the right
  FillEllipse(c, 500, 380, 80, 80, [](float x, float y) {
    float dx = (x - 470) / 80, dy = (y - 350) / 80;
    float d = std::sqrt(dx * dx + dy * dy);
    float band = 0.5f + 0.5f * std::sin(y * 0.12f + std::sin(x * 0.03f) * 2);
    return Ramp({Hex(0xF0D8B0), Hex(0xC08050), Hex(0x402018), Hex(0x080408)}, d / 1.5f) * (0.85f + 0.15f * band);
  });
  for (int i = 0; i < 3; ++i) {
    float r = 120 + float(i) * 9;
    for (int a = 0; a < 2000; ++a) {
      float t = float(a) / 2000 * 2 * kPi;
      float x = 500 + std::cos(t) * r, y = 380 + std::sin(t) * r * 0.22f - std::cos(t) * 20;
      bool behind = std::sin(t) < 0 && (x - 500) * (x - 500) + (y - 380) * (y - 380) < 80 * 80;
      if (!behind) c.Add(int(x), int(y), Hex(0x806040) * 0.35f);
    }
  }
  return Quantize(c, false);
}
