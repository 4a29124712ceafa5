// generate.cpp - shooter-assets OUTDIR [--preview DIR]: writes every file of C_MEDIA from source.
//
// The same source gives the same bytes on every run. --preview also writes, into DIR, the pictures
// as PPM, a contact sheet of them all (each sprite over rock, metal and black), the whole stage map
// with its enemies, a few screens of it at full size, the boss fight, and the two tunes as WAV: for
// looking at and listening to (pnmtopng makes PNGs).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "assets.h"

namespace {

bool ok = true;

void Save(const std::string& path, bool written) {
  if (!written) {
    std::fprintf(stderr, "shooter-assets: cannot write %s\n", path.c_str());
    ok = false;
  }
}

// Copies img into dst at (x, y), enlarged by `scale` (or reduced when scale is negative: 1/-scale).
void Blit(Image8& dst, const Image8& img, int x, int y, int scale) {
  int w = scale > 0 ? img.w * scale : img.w / -scale, h = scale > 0 ? img.h * scale : img.h / -scale;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      int sx = scale > 0 ? i / scale : i * -scale, sy = scale > 0 ? j / scale : j * -scale;
      if (x + i < 0 || y + j < 0 || x + i >= dst.w || y + j >= dst.h) continue;
      const uint8_t* s = &img.rgb[(size_t(sy) * img.w + sx) * 3];
      uint8_t* d = &dst.rgb[(size_t(y + j) * dst.w + x + i) * 3];
      if (s[0] || s[1] || s[2]) d[0] = s[0], d[1] = s[1], d[2] = s[2];
    }
}

Image8 Crop(const Image8& img, int x, int y, int w, int h) {
  Image8 out{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      for (int k = 0; k < 3; ++k)
        out.rgb[(size_t(j) * w + i) * 3 + k] = img.rgb[(size_t(y + j) * img.w + x + i) * 3 + k];
  return out;
}

// The whole stage drawn with its tiles, in four strips, with each enemy where it enters; and a few
// screens of it at full size, with the ship.
Image8 MapPreview(const Image8& tiles, const Image8& enemies, const std::string& dir) {
  std::vector<std::string> rows = StageRows();
  int cols = int(rows[0].size()), per = (cols + 3) / 4;
  Image8 full{cols * 32, 480, std::vector<uint8_t>(size_t(cols) * 32 * 480 * 3)};
  for (int r = 0; r < 15; ++r)
    for (int c = 0; c < cols; ++c) {
      char ch = rows[size_t(r)][size_t(c)];
      if (ch >= 'A' && ch <= 'Z') {
        int n = ch - 'A';
        Blit(full, Crop(tiles, 32 * (n % 8), 32 * (n / 8), 32, 32), c * 32, r * 32, 1);
      } else if (ch >= '1' && ch <= '4') {
        Blit(full, Crop(enemies, 128 * (ch - '1'), 0, 64, 64), c * 32, r * 32, 1);
      }
    }
  Image8 ship = ShipSheet();
  for (int col : {0, 60, 96, 118, 150, 190, 204, 240, 262, 270}) {
    Image8 screen = Crop(full, col * 32, 0, std::min(640, cols * 32 - col * 32), 480);
    Blit(screen, Crop(ship, 0, 0, 64, 64), 40, 208, 1);
    Save(dir + "screen" + std::to_string(col) + ".ppm",
         WritePpm(dir + "screen" + std::to_string(col) + ".ppm", screen));
  }
  Image8 out{per * 16, 4 * 250, std::vector<uint8_t>(size_t(per) * 16 * 1000 * 3, 0)};
  for (int k = 0; k < 4; ++k) {
    int w = std::min(per, cols - k * per) * 32;
    Blit(out, Crop(full, k * per * 32, 0, w, 480), 0, k * 250, -2);
    for (int i = 0; i < out.w; ++i) {  // a grey line between strips
      uint8_t* d = &out.rgb[(size_t(k * 250 + 245) * out.w + i) * 3];
      d[0] = d[1] = d[2] = 60;
    }
  }
  return out;
}

// Every picture, enlarged twice: the title and the tile sheet, then each colour-keyed sprite over a
// field of rock, a field of metal and black, as the game draws it over the scenery, so a dark
// fringe would show.
Image8 ContactSheet() {
  const Image8 tiles = TileSheet(), enemies = EnemySheet(), pen = BossPicture();
  struct Row {
    Image8 img;
    int scale;
  };
  std::vector<Row> rows = {{ShipSheet(), 2},           {ShotPicture(), 2},          {ExplosionSheet(32, 5), 2},
                           {ExplosionSheet(48, 8), 2}, {Crop(enemies, 0, 0, 128, 64), 2}, {Crop(enemies, 128, 0, 128, 64), 2},
                           {Crop(enemies, 256, 0, 128, 64), 2}, {Crop(enemies, 384, 0, 128, 64), 2}, {pen, 2},
                           {BulletSheet(), 4}};
  constexpr int kPanel = 400, kGap = 12;
  int height = 240 + kGap + tiles.h * 2 + kGap;
  for (const Row& r : rows) height += r.img.h * r.scale + kGap;
  Image8 sheet{3 * kPanel + 2 * kGap, height, std::vector<uint8_t>(size_t(3 * kPanel + 2 * kGap) * height * 3, 0)};
  Blit(sheet, TitlePicture(), 0, 0, 1);
  Blit(sheet, tiles, 0, 240 + kGap, 2);
  const Image8 rock = Crop(tiles, 0, 0, 128, 32), metal = Crop(tiles, 32 * 7, 32, 32, 32);
  int y = 240 + kGap + tiles.h * 2 + kGap;
  for (const Row& r : rows) {
    const int h = r.img.h * r.scale;
    for (int panel = 0; panel < 2; ++panel)  // rock, metal; the third stays black
      for (int ty = 0; ty < h; ty += 32)
        for (int tx = 0; tx < kPanel; tx += 32) {
          const Image8& field = panel == 0 ? rock : metal;
          Image8 tile = Crop(field, tx % field.w, 0, std::min(32, kPanel - tx), std::min(32, h - ty));
          Blit(sheet, tile, panel * (kPanel + kGap) + tx, y + ty, 1);
        }
    for (int panel = 0; panel < 3; ++panel) Blit(sheet, r.img, panel * (kPanel + kGap) + 8, y, r.scale);
    y += h + kGap;
  }
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: shooter-assets OUTDIR [--preview DIR]\n");
    return 2;
  }
  std::string out = std::string(argv[1]) + "/";
  std::string preview = argc >= 4 && std::strcmp(argv[2], "--preview") == 0 ? std::string(argv[3]) + "/" : "";

  // The tunes take longest: each is made on a thread of its own while the rest is drawn. Every
  // task writes only its own results, so the bytes do not depend on the order they finish in.
  struct Tune {
    const char* name;
    std::vector<float> (*make)();
    std::vector<float> pcm;
    std::string mp3;
    bool encoded = false;
    std::thread worker;
  };
  Tune tunes[] = {{"d02", TitleMusic, {}, {}, false, {}}, {"d06", StageMusic, {}, {}, false, {}}};
  std::mutex encoder;  // the encoder sets up shared tables on first use: one encode at a time
  for (Tune& t : tunes)
    t.worker = std::thread([&t, &encoder] {
      t.pcm = t.make();
      std::lock_guard<std::mutex> one(encoder);
      t.encoded = EncodeMp3(t.pcm, t.mp3);
    });

  struct Picture {
    const char* name;
    Image8 (*make)();
  };
  const Picture pictures[] = {
      {"TITLE.bmp", TitlePicture},
      {"C_JIKI_R.bmp", ShipSheet},
      {"DARK_MIS.bmp", ShotPicture},
      {"bakuen.bmp", [] { return ExplosionSheet(32, 5); }},
      {"bakuenj.bmp", [] { return ExplosionSheet(48, 8); }},
      {"ZAKO_ABCD.bmp", EnemySheet},
      {"PEN.bmp", BossPicture},
      {"tekitama.bmp", BulletSheet},
      {"map01.bmp", TileSheet},
  };
  for (const Picture& p : pictures) {
    Image8 img = p.make();
    Save(out + p.name, WriteBmp(out + p.name, img));
    if (!preview.empty()) Save(preview + p.name + ".ppm", WritePpm(preview + p.name + ".ppm", img));
  }
  if (!preview.empty()) {
    Save(preview + "sheet.ppm", WritePpm(preview + "sheet.ppm", ContactSheet()));
    // the boss fight as the game draws it: body, four arms of six parts turned 30 degrees, bullets
    Image8 boss{640, 480, std::vector<uint8_t>(size_t(640) * 480 * 3, 0)};
    Image8 pen = BossPicture(), bullets = BulletSheet();
    Blit(boss, Crop(pen, 0, 0, 96, 96), 452, 152, 1);
    double a = 30 * 3.141592653589793 / 180;
    for (int arm = 0; arm < 4; ++arm)
      for (int i = 0; i < 6; ++i) {
        double ox = 0, oy = 0, r = 48 + 24 * i;
        if (arm == 0) oy = -r;
        if (arm == 1) ox = r;
        if (arm == 2) oy = r;
        if (arm == 3) ox = -r;
        int x = int(std::cos(a) * ox - std::sin(a) * oy + 488), y = int(std::sin(a) * ox + std::cos(a) * oy + 188);
        Blit(boss, Crop(pen, 96, 0, 24, 24), x, y, 1);
      }
    Blit(boss, ShipSheet(), 60, 200, 1);
    for (int i = 0; i < 5; ++i) Blit(boss, Crop(bullets, 0, 0, 12, 12), 300 - 40 * i, 120 + 25 * i, 1);
    Save(preview + "boss.ppm", WritePpm(preview + "boss.ppm", boss));
    Save(preview + "map.ppm", WritePpm(preview + "map.ppm", MapPreview(TileSheet(), EnemySheet(), preview)));
  }
  Image8 back = BackgroundPicture();
  Save(out + "back01.jpg", WriteJpeg(out + "back01.jpg", back, 88));

  Save(out + "map.dat", WriteBytes(out + "map.dat", MapFile()));
  Save(out + "zako01.pat", WriteBytes(out + "zako01.pat", PatternFile()));

  Save(out + "power33.wav", WriteBytes(out + "power33.wav", StartSound()));
  Save(out + "don18_c.wav", WriteBytes(out + "don18_c.wav", ExplosionSound()));
  Save(out + "hit_p07.wav", WriteBytes(out + "hit_p07.wav", HitSound()));
  Save(out + "bom35.wav", WriteBytes(out + "bom35.wav", GameOverSound()));
  Save(out + "shoot22.wav", WriteBytes(out + "shoot22.wav", ShootSound()));
  Save(out + "gun11_r.wav", WriteBytes(out + "gun11_r.wav", GunSound()));

  for (Tune& t : tunes) {
    t.worker.join();
    if (t.encoded) {
      Save(out + t.name + ".mp3", WriteBytes(out + t.name + ".mp3", t.mp3));
    } else {
      std::fprintf(stderr, "shooter-assets: built without the MP3 encoder, %s.mp3 not written\n", t.name);
    }
    if (!preview.empty()) Save(preview + t.name + ".wav", WriteBytes(preview + t.name + ".wav", StereoWav(t.pcm)));
  }
  return ok ? 0 : 1;
}
