// stage.cpp - the stage map (map.dat) and the enemy movement patterns (zako01.pat).
//
// The map is laid out as a terrain profile (rows of rock or metal hanging from the top and rising
// from the bottom of each column) plus a few blocks, and an auto-tiler then picks the edge and
// corner tiles of map01.bmp from each solid cell's neighbours. Enemy waves are a table of their own.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "assets.h"
#include "game/enemies.h"
#include "game/player.h"
#include "game/records.h"
#include "game/speed.h"
#include "game/stagemap.h"

namespace {

constexpr int kRows = MAP_ROWS;
constexpr int kColumns = 288;

enum Material { ROCK, METAL };

// One control point of the terrain profile: from this column on, the ceiling and floor heights
// (in rows) run linearly to the next point's.
struct ProfilePoint {
  int column, ceiling, floor;
  Material material;
};

// The stage from left to right: a quiet cave, the first narrow passage, a metal base with pillars,
// a wide hall, a winding duct, the cave again, and the lair: a metal wall closing in to the gate
// whose mouth opens on the boss's black arena.
const ProfilePoint kProfile[] = {
    {0, 1, 1, ROCK},
    {8, 1, 2, ROCK},
    {16, 2, 2, ROCK},
    {24, 2, 3, ROCK},
    {32, 3, 2, ROCK},
    {40, 2, 3, ROCK},
    {48, 3, 3, ROCK},
    {56, 2, 3, ROCK},
    {62, 3, 3, ROCK},
    // narrow passage: a winding gap of four to five rows
    {66, 4, 4, ROCK},
    {70, 6, 4, ROCK},
    {74, 7, 3, ROCK},
    {79, 8, 3, ROCK},
    {83, 7, 4, ROCK},
    {87, 5, 6, ROCK},
    {91, 3, 8, ROCK},
    {95, 3, 8, ROCK},
    {99, 5, 6, ROCK},
    {103, 7, 4, ROCK},
    {107, 5, 4, ROCK},
    {110, 3, 3, ROCK},
    // metal base
    {112, 2, 2, METAL},
    {140, 2, 2, METAL},
    // the hall
    {142, 1, 1, METAL},
    {178, 1, 1, METAL},
    // the duct: a four-row gap stepping down and back up, each step keeping two rows open
    {181, 3, 3, METAL},
    {184, 4, 7, METAL},
    {190, 4, 7, METAL},
    {192, 6, 5, METAL},
    {198, 6, 5, METAL},
    {200, 8, 3, METAL},
    {204, 8, 3, METAL},
    {206, 6, 5, METAL},
    {210, 6, 5, METAL},
    {212, 4, 7, METAL},
    {214, 4, 7, METAL},
    {216, 3, 3, METAL},
    // the cave again
    {218, 2, 2, ROCK},
    {226, 3, 3, ROCK},
    {234, 2, 4, ROCK},
    {242, 4, 2, ROCK},
    {250, 2, 2, ROCK},
    {256, 3, 3, ROCK},
    {262, 2, 2, ROCK},
    // the lair: its wall, narrowing to the gate, and the gate's jaws
    {268, 2, 2, METAL},
    {275, 3, 3, METAL},
    {279, 5, 5, METAL},
    {284, 0, 0, ROCK},
    {kColumns, 0, 0, ROCK},
};

// Solid blocks over the profile: x0..x1, y0..y1 inclusive, in cells.
struct Block {
  int x0, x1, y0, y1;
  Material material;
};

const Block kBlocks[] = {
    // stalactites and rocks of the opening cave
    {36, 37, 3, 4, ROCK},
    {52, 53, 11, 11, ROCK},
    {44, 45, 3, 3, ROCK},
    // pillars of the base, hanging and standing in turn
    {120, 121, 2, 7, METAL},
    {128, 129, 6, 12, METAL},
    {136, 137, 2, 8, METAL},
    // floating crates in the hall
    {148, 149, 4, 5, METAL},
    {156, 157, 9, 10, METAL},
    {164, 165, 3, 4, METAL},
    {166, 166, 10, 10, METAL},
    {172, 173, 7, 8, METAL},
    // the last cave: a rock in the middle and a low stalactite
    {230, 231, 7, 8, ROCK},
    {246, 247, 4, 5, ROCK},
};

// Enemy waves: the column at which each one is sent in, the row of its top, and its kind 1..4
// (1 darts straight, 2 weaves, 3 stops and slides, 4 hunts the ship).
struct Spawn {
  int column, row, kind;
};

const Spawn kSpawns[] = {
    // quiet opening: single darts
    {14, 6, 1},
    {19, 9, 1},
    {23, 4, 1},
    // first waves: a weaving chain, a column of darts, a chain below
    {26, 4, 2},
    {28, 4, 2},
    {30, 4, 2},
    {32, 4, 2},
    {36, 6, 1},
    {36, 9, 1},
    {38, 7, 1},
    {42, 8, 2},
    {44, 8, 2},
    {46, 8, 2},
    {48, 8, 2},
    {51, 4, 3},
    {51, 7, 3},
    {57, 5, 1},
    {59, 8, 1},
    {61, 5, 1},
    {63, 8, 1},
    // in the narrow passage
    {72, 7, 1},
    {80, 8, 1},
    {86, 7, 1},
    {95, 4, 1},
    {97, 4, 1},
    {107, 6, 2},
    // the base: stop-and-go gunships between the pillars, weavers
    {114, 4, 3},
    {114, 9, 3},
    {122, 9, 2},
    {124, 9, 2},
    {126, 9, 2},
    {132, 8, 3},
    {139, 10, 1},
    {144, 6, 4},
    // the hall: every kind
    {145, 2, 1},
    {145, 6, 1},
    {145, 10, 1},
    {148, 7, 2},
    {150, 7, 2},
    {152, 7, 2},
    {154, 7, 2},
    {154, 2, 3},
    {154, 11, 3},
    {158, 5, 4},
    {161, 3, 1},
    {162, 6, 1},
    {163, 10, 1},
    {166, 6, 2},
    {168, 6, 2},
    {170, 6, 2},
    {171, 10, 3},
    {175, 4, 4},
    {175, 10, 4},
    // the duct: darts coming down it
    {186, 5, 1},
    {194, 6, 1},
    {202, 8, 1},
    {208, 7, 1},
    {215, 5, 4},
    // the last cave: the final waves
    {219, 4, 2},
    {221, 4, 2},
    {223, 4, 2},
    {225, 4, 2},
    {221, 6, 1},
    {226, 8, 3},
    {228, 4, 3},
    {233, 2, 1},
    {233, 9, 1},
    {235, 6, 4},
    {236, 8, 2},
    {238, 8, 2},
    {240, 8, 2},
    {242, 8, 2},
    {244, 7, 1},
    {245, 10, 1},
    {248, 7, 3},
    {250, 3, 4},
    {252, 11, 4},
    {255, 5, 1},
    {256, 8, 1},
    {257, 11, 1},
    // before the lair: its guards come out to meet the ship
    {260, 5, 2},
    {262, 5, 2},
    {264, 5, 2},
    {263, 9, 1},
    {267, 4, 3},
    {268, 9, 4},
    {270, 7, 1},
    {272, 6, 1},
    {273, 8, 1},
    // and the last of them come out of the gate's mouth as the ship reaches it
    {277, 6, 1},
    {280, 5, 2},
    {283, 7, 1},
    {285, 6, 1},
    {287, 7, 1},
};

bool Solid(const std::vector<std::string>& g, int r, int c) {
  if (r < 0 || r >= kRows) return true;  // beyond the top and bottom: no edge there
  c = std::clamp(c, 0, kColumns - 1);
  char ch = g[size_t(r)][size_t(c)];
  return ch == 'R' || ch == 'M';
}

// Spreads fill variants over the map without visible repetition.
uint32_t CellHash(int r, int c) {
  uint32_t h = uint32_t(r) * 73856093u ^ uint32_t(c) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h ^ (h >> 15);
}

// The tile of a solid cell from its open sides; a cell open on all four is a lone rock or crate,
// and one open on three keeps the flat face of an edge on the third, so no tile is carved on a
// side that meets another. Rock and metal count as solid for each other, so
// neither is carved where they meet and no black shows between them; rock that backs onto metal
// carries the anchor plate of the base instead.
char TileFor(const std::vector<std::string>& g, int r, int c) {
  bool metal = g[size_t(r)][size_t(c)] == 'M';
  bool u = !Solid(g, r - 1, c), d = !Solid(g, r + 1, c), l = !Solid(g, r, c - 1), rt = !Solid(g, r, c + 1);
  auto is = [&](int cc, char m) { return g[size_t(r)][size_t(std::clamp(cc, 0, kColumns - 1))] == m; };
  if (u && d && l && rt) return metal ? 'Z' : 'M';
  if (u && l) return metal ? 'V' : 'I';
  if (u && rt) return metal ? 'W' : 'J';
  if (d && l) return metal ? 'X' : 'K';
  if (d && rt) return metal ? 'Y' : 'L';
  if (u) return metal ? 'R' : 'E';
  if (d) return metal ? 'S' : 'F';
  if (l) return metal ? 'T' : 'G';
  if (rt) return metal ? 'U' : 'H';
  if (!metal && is(c + 1, 'M')) return 'N';
  if (!metal && is(c - 1, 'M')) return 'O';
  if (metal) return CellHash(r, c) % 6 == 0 ? 'Q' : 'P';
  const uint32_t h = CellHash(r, c) % 16;
  return h < 2 ? 'B' : "ACD"[h % 3];
}

// Fill tiles: the rock's four and the metal's two.
bool IsFill(char t) { return (t >= 'A' && t <= 'D') || t == 'P' || t == 'Q'; }

// The next fill of the same material, for breaking up a block that would repeat one tile.
char OtherFill(char t) {
  if (t == 'P') return 'Q';
  if (t == 'Q') return 'P';
  return t == 'D' ? 'A' : char(t + 1);
}

// ---- enemies that keep to open space -------------------------------------------------------------

// One movement step: frame count F (the step lasts F + 1 frames), x and y speed codes; an x code of
// HOMING_CODE or more heads for the ship at speed code x / 100.
struct Step {
  int frames, x, y;
};

const std::vector<std::vector<Step>>& Patterns() {
  static const std::vector<std::vector<Step>> patterns = {
      // 0: the dart: a quick entry, then straight across
      {{20, -6, 0}, {400, -3, 0}},
      // 1: the weaver: a smooth wave 48 pixels deep while drifting left
      {{7, -3, 1}, {7, -3, 2}, {7, -3, 2}, {7, -3, 1}, {7, -3, -1}, {7, -3, -2}, {7, -3, -2}, {7, -3, -1}},
      // 2: the gunship: in, stop, slide down, stop, slide up, stop, then away
      {{45, -4, 0}, {35, 0, 0}, {24, -2, 2}, {35, 0, 0}, {24, -2, -2}, {35, 0, 0}, {300, -5, 0}},
      // 3: the hunter: in, chase the ship, pause, lunge, then break off to the left
      {{30, -3, 0}, {90, 200, 0}, {10, 0, 0}, {40, 300, 0}, {400, -5, 0}},
      // 4: zigzag dive
      {{30, -3, 3}, {30, -3, -3}},
      // 5: the drifter: slow and straight
      {{600, -1, 0}},
      // 6: the looper: one loop, then on
      {{20, -4, 0}, {9, -3, -3}, {9, 0, -4}, {9, 3, -3}, {9, 4, 0}, {9, 3, 3}, {9, 0, 4}, {9, -3, 3}, {400, -4, 0}},
      // 7: the interceptor: a short pause, a fast chase, a dash away
      {{20, -2, 0}, {15, 0, 0}, {50, 400, 0}, {300, -8, 0}},
  };
  return patterns;
}

// The speeds as the game measures them on a 60 Hz display: 30 presents in 500 ms.
struct Speeds {
  float table[SPEED_CODES];
  Speeds() {
    for (int n = 1; n <= SPEED_CODES; ++n) table[n - 1] = CalibratedSpeed(n, 500.0f);
  }
};

// Whether an enemy of `kind` sent in from (row, column) keeps its whole box out of the rock in every
// frame it is on the screen, moved by the game's own rules, the ship held at its start.
bool PathClear(const std::vector<std::string>& g, int row, int column, int kind) {
  static const Speeds speeds;
  const std::vector<Step>& p = Patterns()[size_t(kind - 1)];
  float x = ENEMY_ENTRY_X, y = float(CELL * row);
  int scroll = CELL * (column - SCREEN_COLUMNS), step = 0, timer = p[0].frames;
  auto clear = [&] {
    int left = scroll + int(x), top = int(y);
    auto cell = [](int px) { return px < 0 ? -1 - (-1 - px) / CELL : px / CELL; };  // floor division
    for (int r = std::max(0, cell(top)); r <= std::min(kRows - 1, cell(top + ENEMY_SIZE - 1)); ++r)
      for (int c = std::max(0, cell(left)); c <= std::min(kColumns - 1, cell(left + ENEMY_SIZE - 1)); ++c)
        if (g[size_t(r)][size_t(c)] != '.') return false;
    return true;
  };
  if (!clear()) return false;
  while (scroll < kColumns * CELL) {
    scroll += FULL_SCROLL_STEP;
    const Step& s = p[size_t(step)];
    const EnemyMove move = StepMove(speeds.table, s.x, s.y, x, y, SHIP_START_X, SHIP_START_Y);
    x = x + move.x, y = y + move.y;
    AdvanceStep(step, timer, int(p.size()), [&p](int next) { return p[size_t(next)].frames; });
    if (HasLeftPlay(x, y)) return true;
    if (!clear()) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> StageRows() {
  // Materials first: 'R' rock, 'M' metal, '.' open.
  std::vector<std::string> g(kRows, std::string(kColumns, '.'));
  const size_t points = sizeof kProfile / sizeof kProfile[0];
  for (size_t i = 0; i + 1 < points; ++i) {
    const ProfilePoint& a = kProfile[i];
    const ProfilePoint& b = kProfile[i + 1];
    for (int c = a.column; c < b.column; ++c) {
      float t = float(c - a.column) / float(b.column - a.column);
      int top = int(std::lround(float(a.ceiling) + float(b.ceiling - a.ceiling) * t));
      int bottom = int(std::lround(float(a.floor) + float(b.floor - a.floor) * t));
      char m = a.material == METAL ? 'M' : 'R';
      for (int r = 0; r < top; ++r) g[size_t(r)][size_t(c)] = m;
      for (int r = kRows - bottom; r < kRows; ++r) g[size_t(r)][size_t(c)] = m;
    }
  }
  for (const Block& b : kBlocks)
    for (int r = b.y0; r <= b.y1; ++r)
      for (int c = b.x0; c <= b.x1; ++c) g[size_t(r)][size_t(c)] = b.material == METAL ? 'M' : 'R';

  std::vector<std::string> out(kRows, std::string(kColumns, '.'));
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      if (!Solid(g, r, c)) continue;
      char t = TileFor(g, r, c);
      // no 3 x 3 block of one fill: each block is finished by its bottom-right cell
      if (IsFill(t) && r >= 2 && c >= 2) {
        bool same = true;
        for (int rr = r - 2; rr <= r; ++rr)
          for (int cc = c - 2; cc <= c; ++cc) same = same && ((rr == r && cc == c) || out[size_t(rr)][size_t(cc)] == t);
        if (same) t = OtherFill(t);
      }
      out[size_t(r)][size_t(c)] = t;
    }
  bool placed = true;
  for (const Spawn& s : kSpawns) {
    // the cell asked for, or the nearest one (by row first, then a column or two on) from which
    // this kind stays out of the rock
    int row = -1, column = s.column;
    for (int dc : {0, 1, -1, 2, -2, 3, -3}) {
      for (int off = 0; off < kRows && row < 0; ++off)
        for (int cand : {s.row - off, s.row + off}) {
          const int c = s.column + dc;
          if (row < 0 && cand >= 0 && cand < kRows && c >= 0 && c < kColumns && out[size_t(cand)][size_t(c)] == '.' &&
              PathClear(g, cand, c, s.kind))
            row = cand, column = c;
        }
      if (row >= 0) break;
    }
    if (row < 0) {
      std::fprintf(stderr, "shooter-assets: no clear row for the enemy of kind %d at column %d\n", s.kind, s.column);
      placed = false;
      continue;
    }
    out[size_t(row)][size_t(column)] = char('0' + s.kind);
  }
  if (!placed) std::exit(1);
  return out;
}

std::string MapFile() {
  std::vector<std::string> rows = StageRows();
  std::string s = std::to_string(kColumns) + "\r\n";
  for (const std::string& row : rows) s += row + "\r\n";
  return s;
}

std::string PatternFile() {
  const std::vector<std::vector<Step>>& patterns = Patterns();
  std::string s = std::to_string(patterns.size()) + "\r\n";
  for (const auto& p : patterns) {
    s += std::to_string(p.size()) + "\r\n";
    for (const Step& st : p)
      s += std::to_string(st.frames) + "," + std::to_string(st.x) + "," + std::to_string(st.y) + "\r\n";
  }
  return s;
}
