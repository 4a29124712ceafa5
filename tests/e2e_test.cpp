// e2e_test.cpp - whole games through shooter-replay, judged on its JSON-lines trace: the way through
// title, play, boss, clear and back; the three ways to lose; Escape and a closed window; Half Mode.
// Most runs use a small stage written here, so that every position can be worked out exactly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/replay_runner.h"
#include "tests/support/scratch.h"
#include "tests/support/stage_files.h"
#include "tests/support/trace.h"

namespace {

namespace fs = std::filesystem;

using test_support::Entry;
using test_support::Frame;
using test_support::ReadTrace;

// ---- the game's sounds, as the trace lists them -------------------------------------------------

using Sounds = std::vector<std::string>;
const std::string kTitleMusic = "C_MEDIA\\d02.mp3", kStageMusic = "C_MEDIA\\d06.mp3",
                  kStartSound = "C_MEDIA\\power33.wav", kExplosionSound = "C_MEDIA\\don18_c.wav",
                  kHitSound = "C_MEDIA\\hit_p07.wav", kGameOverSound = "C_MEDIA\\bom35.wav";
std::string Loop(const std::string& file) { return "play " + file + " loop"; }
std::string Once(const std::string& file) { return "play " + file + " once"; }
std::string Stop(const std::string& file) { return "stop " + file; }
// What a game start does to the sound: the title music stops, the start sound and the stage music play.
const Sounds kGameStarts = {Stop(kTitleMusic), Once(kStartSound), Loop(kStageMusic)};

// The row's "sounds": the calls since the previous row, each as "play FILE TYPE" or "stop FILE".
Sounds SoundsOf(const Frame& f) {
  Sounds out;
  for (const auto& call : f.row["sounds"].items) {
    std::string words;
    for (const auto& word : call.items) words += (words.empty() ? "" : " ") + word.text;
    out.push_back(words);
  }
  return out;
}
// The same without the effects' sounds (the explosion and the hit flash).
Sounds Music(const Frame& f) {
  Sounds out;
  for (const std::string& call : SoundsOf(f))
    if (call != Once(kExplosionSound) && call != Once(kHitSound)) out.push_back(call);
  return out;
}
int Count(const Frame& f, const std::string& call) {
  const Sounds all = SoundsOf(f);
  return static_cast<int>(std::count(all.begin(), all.end(), call));
}

// ---- stages and runs -----------------------------------------------------------------------------

constexpr int kRows = 15;
constexpr int kBossMarker = 10000;
constexpr int kFramesPerMs60 = 17;  // one frame at 60 Hz lasts 16 or 17 virtual ms

struct Stage {
  int columns = 0;
  std::vector<std::string> rows;  // 15 rows of `columns` cells

  // An empty stage with the given cells set: {row, column, byte}.
  static Stage Small(int columns, std::vector<std::tuple<int, int, char>> cells = {}) {
    Stage s;
    s.columns = columns;
    s.rows.assign(kRows, std::string(columns, '0'));
    for (auto [r, c, ch] : cells) s.rows[r][c] = ch;
    return s;
  }
  // A map file as the game reads it: lines ending CR LF.
  static Stage Read(const fs::path& file) {
    const std::string text = test_support::ReadFile(file);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    Stage s;
    s.columns = lines.empty() ? 0 : std::atoi(lines[0].c_str());
    for (int r = 0; r < kRows && r + 1 < static_cast<int>(lines.size()); ++r) s.rows.push_back(lines[r + 1]);
    return s;
  }
  std::string File() const {
    std::string out = std::to_string(columns) + "\r\n";
    for (const std::string& row : rows) out += row + "\r\n";
    return out;
  }
  bool Solid(int column, int row) const {
    if (column < 0 || column >= columns || row < 0 || row >= kRows) return false;
    const char c = rows[row][column];
    return c >= 'A' && c <= 'Z';
  }
};

using test_support::kStillPattern;
// Pattern 0 flies left at the speed of code 2.
const char kLeftPattern[] = "1\r\n1\r\n0,-2,0\r\n";

// Space pressed and released on the title: play starts at 620 ms.
const char kStartGame[] = "0 -\n600 space\n620 -\n";

// A working directory with a C_MEDIA folder, removed afterwards.
class ReplayDir {
 public:
  ReplayDir() {
    scratch_.keepOnFailure = true;  // to look at when a test failed
    fs::create_directory(dir_ / "C_MEDIA");
  }

  // The stage and patterns given; the real pictures and sounds beside them when the checkout has them
  // (without them the game runs on with invalid handles: the positions are the same, but the trace
  // lists no sound calls).
  void UseStage(const Stage& stage, const std::string& patterns) {
    test_support::WriteFile(dir_ / "C_MEDIA" / "map.dat", stage.File());
    test_support::WriteFile(dir_ / "C_MEDIA" / "zako01.pat", patterns);
    LinkRealMedia(false);
  }
  // Everything of the real C_MEDIA, stage and patterns included. False when there is none.
  bool UseRealMedia() { return LinkRealMedia(true); }

  // Runs shooter-replay with the script; returns its exit status and reads the trace.
  int Run(const std::string& script, std::vector<std::string> options = {}) {
    test_support::WriteFile(dir_ / "script.txt", script);
    options.insert(options.begin(), {"--input", "script.txt"});
    test_support::ReplayRun run = test_support::RunReplay(dir_, options, "trace.jsonl");
    trace = std::move(run.trace);
    return run.status;
  }

  const fs::path& Path() const { return dir_; }
  std::vector<Frame> trace;

 private:
  bool LinkRealMedia(bool stageToo) {
    const fs::path real = test_support::SourceMedia();
    if (!fs::is_directory(real) || !fs::exists(real / "map.dat")) return false;
    for (const auto& file : fs::directory_iterator(real)) {
      const std::string name = file.path().filename().string();
      if (!stageToo && (name == "map.dat" || name == "zako01.pat")) continue;
      fs::create_symlink(file.path(), dir_ / "C_MEDIA" / name);
    }
    return true;
  }
  test_support::ScratchDir scratch_{"e2e"};
  const fs::path& dir_ = scratch_.Path();
};

// The speed of code n after a calibration that measured totalMs over 30 presents.
double SpeedOfCode(int n, float totalMs) {
  const float average = totalMs / 30.0f;
  return static_cast<float>(n / static_cast<double>(average) * 16.67);
}

// Index of the first frame from `from` on that satisfies pred, or trace.size().
template <typename Pred>
std::size_t Find(const std::vector<Frame>& trace, Pred pred, std::size_t from = 0) {
  for (std::size_t i = from; i < trace.size(); ++i)
    if (pred(trace[i])) return i;
  return trace.size();
}
std::size_t FindScene(const std::vector<Frame>& trace, int scene, std::size_t from = 0) {
  return Find(trace, [scene](const Frame& f) { return f.scene == scene; }, from);
}

struct Box {
  int left, top, right, bottom;
  bool Contains(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
  bool Overlaps(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};
// The hit box of a sprite at (x, y): size w x h, box bw x bh centred, bounds truncated toward zero.
Box HitBox(double x, double y, int w, int h, int bw, int bh) {
  return {static_cast<int>(x + (w - bw) / 2), static_cast<int>(y + (h - bh) / 2), static_cast<int>(x + (w + bw) / 2),
          static_cast<int>(y + (h + bh) / 2)};
}
Box ShotBox(const Entry& s) { return HitBox(s.x, s.y, 64, 32, 48, 12); }
Box BodyBox(const Entry& b) { return HitBox(b.x, b.y, 96, 96, 48, 48); }
Box PartBox(const Entry& p) { return HitBox(p.x, p.y, 24, 24, 18, 18); }
Box EnemyBox(double x, double y) { return HitBox(x, y, 64, 64, 64, 64); }

// Why the play scene ended in `now`, told from the trace and the stage: "tile", "part", "boss",
// "enemy", or "" when nothing in reach explains it.
std::string GameOverCause(const Frame& before, const Frame& now, const Stage& stage) {
  const int px = static_cast<int>(now.shipX + 31), py = static_cast<int>(now.shipY + 31);
  if (now.scrollX == kBossMarker) {
    if (const Entry* body = now.Enemy(0); body && BodyBox(*body).Contains(px, py)) return "boss";
    for (const Entry& e : now.enemies)
      if (e.slot >= 1 && e.slot <= 24 && PartBox(e).Contains(px, py)) return "part";
  } else {
    // A touched enemy is gone from the table, exploding unseen; it moved by at most 19 pixels.
    for (const Entry& e : before.enemies) {
      if (now.Enemy(e.slot) != nullptr || now.explosion != 16) continue;
      const Box b = EnemyBox(e.x, e.y);
      if (Box{b.left - 20, b.top - 20, b.right + 20, b.bottom + 20}.Contains(px, py)) return "enemy";
    }
  }
  for (int d : {31, 32}) {
    const int column = static_cast<int>((now.scrollX + now.shipX + d) * 0.03125);
    const int row = static_cast<int>((now.shipY + d) * 0.03125);
    if (stage.Solid(column, row)) return "tile";
  }
  return "";
}

// ---- the way through --------------------------------------------------------------------------

// Flies down to y 368 before the boss comes, then fires all the way: the shots meet the body while it
// crosses the bottom of the screen leftwards, out of the arms' reach of the ship at x 0.
const std::string kWinScript = std::string(kStartGame) + "700 down\n1400 space\n";

TEST(EndToEnd, TitlePlayBossClearAndBackToTheTitle) {
  ReplayDir run;
  run.UseStage(Stage::Small(1), kStillPattern);  // the boss comes as soon as column 0 has scrolled in
  ASSERT_EQ(0, run.Run(kWinScript + "40000 -\n60000 close\n"));
  const std::vector<Frame>& t = run.trace;
  ASSERT_GT(t.size(), 700u);

  // The title first (its own present), then play from a fresh ship with the map beyond the right edge.
  EXPECT_EQ(1, t[0].scene);
  const std::size_t play = FindScene(t, 2);
  ASSERT_LT(play, t.size());
  EXPECT_EQ(-640, t[play].scrollX);
  EXPECT_EQ(0.0, t[play].shipX);
  EXPECT_EQ(200.0, t[play].shipY);

  // The scroll moves 2 a frame up to the end of the map; the boss is built in that frame.
  const std::size_t boss = Find(t, [](const Frame& f) { return f.scrollX == kBossMarker; }, play);
  ASSERT_LT(boss, t.size());
  for (std::size_t i = play + 1; i < boss; ++i) ASSERT_EQ(t[i - 1].scrollX + 2, t[i].scrollX) << "frame " << t[i].frame;
  EXPECT_EQ(30, t[boss - 1].scrollX);
  EXPECT_EQ(336u, t[boss].frame - t[play].frame);
  EXPECT_EQ(20, t[boss].bossLife);
  ASSERT_EQ(25u, t[boss].enemies.size());
  for (int slot = 0; slot < 25; ++slot) EXPECT_NE(nullptr, t[boss].Enemy(slot)) << slot;

  // The body's path: down 2 a frame for 51 frames, then down and left.
  const std::size_t clear = FindScene(t, 4, boss);
  ASSERT_LT(clear, t.size()) << "the boss was not defeated";
  ASSERT_GT(clear - boss, 53u);
  for (std::size_t i = 0; i <= 51; ++i) {
    const Entry* body = t[boss + i].Enemy(0);
    ASSERT_NE(nullptr, body);
    EXPECT_EQ(452.0, body->x) << i;
    EXPECT_EQ(152.0 + 2 * i, body->y) << i;
  }
  EXPECT_EQ(450.0, t[boss + 52].Enemy(0)->x);
  EXPECT_EQ(256.0, t[boss + 52].Enemy(0)->y);

  // Every life point lost goes to a shot overlapping the body in that frame; each hit that leaves
  // life flashes, the last one explodes.
  for (std::size_t i = boss + 1; i < clear; ++i) {
    const Frame& f = t[i];
    const int lost = t[i - 1].bossLife - f.bossLife;
    ASSERT_GE(lost, 0);
    if (lost == 0 || f.bossLife == 0) continue;
    const Entry* body = f.Enemy(0);
    ASSERT_NE(nullptr, body);
    int overlapping = 0;
    for (const Entry& s : f.shots) overlapping += ShotBox(s).Overlaps(BodyBox(*body));
    EXPECT_GE(overlapping, lost) << "frame " << f.frame;
    EXPECT_EQ(4, f.hitFlash) << "frame " << f.frame;
  }
  const Frame& kill = t[clear - 1];
  EXPECT_EQ(2, kill.scene);
  EXPECT_EQ(0, kill.bossLife);
  EXPECT_EQ(16, kill.explosion);
  EXPECT_EQ(nullptr, kill.Enemy(0));
  EXPECT_EQ(24, kill.Parts());

  // Clear: one part goes with an explosion in every frame whose counter is a multiple of 8.
  const std::size_t title = FindScene(t, 1, clear);
  ASSERT_LT(title, t.size()) << "no way back to the title";
  int parts = kill.Parts();
  // The frame that found the defeat still ran the play scene; the clear scene's own frames follow.
  for (std::size_t i = clear + 1; i <= title; ++i) {
    const Frame& f = t[i];
    if (f.frame % 8 == 0 && parts > 0) {
      --parts;
      EXPECT_EQ(15, f.explosion) << "started and drawn once, frame " << f.frame;
    }
    EXPECT_EQ(parts, f.Parts()) << "frame " << f.frame;
    EXPECT_EQ(kill.shipX, f.shipX);
    EXPECT_EQ(kill.shipY, f.shipY);
  }
  EXPECT_EQ(0, parts) << "301 frames remove all 24 parts";

  // Back to the title in the first frame that reads more than 5000 ms since the switch. A frame reads
  // the clock as the previous present left it.
  const std::uint32_t switchedAt = t[clear - 1].ms;
  EXPECT_GT(t[title - 1].ms - switchedAt, 5000u);
  EXPECT_LE(t[title - 2].ms - switchedAt, 5000u);
  // The title waits; the close ends the wait, a game is set up and presented, and the program ends.
  ASSERT_EQ(title + 3, t.size());
  EXPECT_EQ(1, t[title + 1].scene);
  EXPECT_EQ(2, t.back().scene);
  EXPECT_GE(t.back().ms, 60000u);
  EXPECT_EQ(-640, t.back().scrollX);
  EXPECT_EQ(200.0, t.back().shipY);

  // The sounds: the title music from start-up, each game start, the stop of the stage music at the
  // clear and the title music again; a hit sound with each hit that leaves the boss life, the
  // explosion sound when it falls and with each part blown up after.
  for (std::size_t i = 0; i < t.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i) + ", frame " + std::to_string(t[i].frame));
    Sounds music;
    if (i == 0 || i == title) music = {Loop(kTitleMusic)};
    if (i == play || i == t.size() - 1) music = kGameStarts;
    if (i == clear) music = {Stop(kStageMusic)};
    EXPECT_EQ(music, Music(t[i]));
    const bool inPlay = i > play && i < clear;
    EXPECT_EQ(inPlay && t[i].bossLife < t[i - 1].bossLife && t[i].bossLife > 0, Count(t[i], Once(kHitSound)));
    const bool falls = inPlay && t[i].bossLife == 0 && t[i - 1].bossLife > 0;
    const bool partGoes = i > clear && i <= title && t[i].Parts() < t[i - 1].Parts();
    EXPECT_EQ(falls || partGoes, Count(t[i], Once(kExplosionSound)));
  }
}

// ---- the three ways to lose -------------------------------------------------------------------

struct LossCase {
  const char* name;
  Stage stage;
  const char* patterns;
  std::string script;
  const char* cause;
};

TEST(EndToEnd, GameOverByAnEnemyASolidTileAndABossPart) {
  const LossCase cases[] = {
      // An enemy flying left along row 6 (y 192..256) meets the ship's pixel (31, 231).
      {"enemy", Stage::Small(30, {{6, 0, '1'}}), kLeftPattern, kStartGame, "enemy"},
      // A tile at row 7, column 25 (map x 800..831): the lower test point (32 + scrollX, 232) reaches it
      // at scrollX 768.
      {"tile", Stage::Small(40, {{7, 25, 'A'}}), kStillPattern, kStartGame, "tile"},
      // The ship waits at the right edge; a turning arm sweeps over it.
      {"part", Stage::Small(1), kStillPattern, std::string(kStartGame) + "700 right\n", "part"},
  };
  const double enemyStep = SpeedOfCode(2, 500.0f);
  for (const LossCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReplayDir run;
    run.UseStage(c.stage, c.patterns);
    ASSERT_EQ(0, run.Run(c.script + "30000 close\n"));
    const std::vector<Frame>& t = run.trace;
    const std::size_t play = FindScene(t, 2);
    const std::size_t over = FindScene(t, 3, play);
    ASSERT_LT(over, t.size());
    const Frame& end = t[over];
    EXPECT_EQ(c.cause, GameOverCause(t[over - 1], end, c.stage));
    for (std::size_t i = play; i < over; ++i) EXPECT_EQ(2, t[i].scene);
    // The frame of the loss stops the stage music and plays the game-over sound, after the explosion
    // of an enemy that touched the ship; nothing else sounds between the start and the title.
    Sounds lost = {Stop(kStageMusic), Once(kGameOverSound)};
    if (std::string(c.name) == "enemy") lost.insert(lost.begin(), Once(kExplosionSound));
    EXPECT_EQ(kGameStarts, SoundsOf(t[play]));
    EXPECT_EQ(lost, SoundsOf(end));
    const std::size_t back = FindScene(t, 1, over);
    for (std::size_t i = play + 1; i < back; ++i) {
      if (i == over) continue;
      EXPECT_EQ(Sounds{}, SoundsOf(t[i])) << "frame " << t[i].frame;
    }
    if (back < t.size()) {
      EXPECT_EQ(Sounds{Loop(kTitleMusic)}, SoundsOf(t[back]));
    }

    if (std::string(c.name) == "enemy") {
      // Touched in the first frame its box holds the pixel: its move in that frame took it there.
      const Entry* before = t[over - 1].Enemy(0);
      ASSERT_NE(nullptr, before);
      EXPECT_GT(static_cast<int>(before->x), 31);
      EXPECT_LE(static_cast<int>(static_cast<float>(before->x - enemyStep)), 31);
      EXPECT_EQ(nullptr, end.Enemy(0));
      EXPECT_EQ(16, end.explosion);
    }
    if (std::string(c.name) == "tile") {
      EXPECT_EQ(768, end.scrollX);
      EXPECT_EQ(704u, end.frame - t[play].frame);
      // The map scrolls on behind the message until its end, then stops.
      const std::size_t title = FindScene(t, 1, over);
      ASSERT_LT(title, t.size());
      for (std::size_t i = over + 1; i < title; ++i)
        EXPECT_EQ(std::min(t[i - 1].scrollX + 2, 40 * 32), t[i].scrollX) << "frame " << t[i].frame;
      EXPECT_GT(t[title - 1].ms - t[over - 1].ms, 5000u);
      EXPECT_LE(t[title - 2].ms - t[over - 1].ms, 5000u);
    }
    if (std::string(c.name) == "part") {
      EXPECT_EQ(20, end.bossLife) << "a part takes no life";
      EXPECT_EQ(608.0, end.shipX);
      // After the loss the boss stays put (where the last play frame's move left its centre) while its
      // arms keep turning.
      const Frame& first = t[over + 1];
      const Frame& later = t[over + 60];
      ASSERT_EQ(3, later.scene);
      EXPECT_EQ(end.Enemy(0)->y + 2, first.Enemy(0)->y);
      EXPECT_EQ(first.Enemy(0)->x, later.Enemy(0)->x);
      EXPECT_EQ(first.Enemy(0)->y, later.Enemy(0)->y);
      EXPECT_NE(first.Enemy(6)->x, later.Enemy(6)->x);
    }
  }
}

// A sound that did not load keeps the handle -1: the game's calls on it are not listed.
TEST(EndToEnd, CallsOnASoundThatDidNotLoadAreNotListed) {
  ReplayDir run;
  run.UseStage(Stage::Small(1), kStillPattern);
  fs::remove(run.Path() / "C_MEDIA" / "d02.mp3");
  fs::remove(run.Path() / "C_MEDIA" / "d06.mp3");
  ASSERT_EQ(0, run.Run(std::string(kStartGame) + "1000 close\n"));
  const std::size_t play = FindScene(run.trace, 2);
  ASSERT_LT(play, run.trace.size());
  EXPECT_EQ(Sounds{}, SoundsOf(run.trace[0]));
  EXPECT_EQ(Sounds{Once(kStartSound)}, SoundsOf(run.trace[play]));
}

// ---- leaving -----------------------------------------------------------------------------------

TEST(EndToEnd, EscapeEndsTheProgramInPlayGameOverAndClear) {
  struct Case {
    const char* name;
    Stage stage;
    const char* patterns;
    std::string script;  // up to Escape, which is held from escapeMs
    std::uint32_t escapeMs;
    int scene;
  };
  const Case cases[] = {
      {"play", Stage::Small(1), kStillPattern, kStartGame, 3000, 2},
      {"game over", Stage::Small(30, {{6, 0, '1'}}), kLeftPattern, kStartGame, 8000, 3},  // lost at 5.7 s
      {"clear", Stage::Small(1), kStillPattern, kWinScript, 10000, 4},                   // cleared at 8.3 s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReplayDir run;
    run.UseStage(c.stage, c.patterns);
    ASSERT_EQ(0, run.Run(c.script + std::to_string(c.escapeMs) + " escape\n"));
    ASSERT_FALSE(run.trace.empty());
    const Frame& last = run.trace.back();
    EXPECT_EQ(c.scene, last.scene);
    // The frame during which Escape went down is the last one.
    EXPECT_GE(last.ms, c.escapeMs);
    EXPECT_LT(last.ms, c.escapeMs + kFramesPerMs60);
  }
}

TEST(EndToEnd, WindowClosedWhileTheTitleWaits) {
  ReplayDir run;
  run.UseStage(Stage::Small(1), kStillPattern);
  ASSERT_EQ(0, run.Run("0 -\n1000 close\n"));
  // The title's own present, then the frame it finishes after the wait: a game set up, presented and
  // counted; the next test between frames ends the program.
  const std::vector<Frame>& t = run.trace;
  ASSERT_EQ(2u, t.size());
  EXPECT_EQ(1, t[0].scene);
  EXPECT_EQ(0u, t[0].frame);
  EXPECT_LT(t[0].ms, 1000u);
  EXPECT_EQ(2, t[1].scene);
  EXPECT_EQ(0u, t[1].frame);
  EXPECT_GE(t[1].ms, 1000u);
  EXPECT_EQ(-640, t[1].scrollX);
  EXPECT_EQ(200.0, t[1].shipY);
}

// ---- a slow display ----------------------------------------------------------------------------

TEST(EndToEnd, HalfModeAtThirtyHertz) {
  ReplayDir run;
  run.UseStage(Stage::Small(1), kStillPattern);
  // Space after the calibration (a whole second at 30 Hz); the ship then waits in the bottom-left
  // corner, out of the arms' reach along the whole path.
  ASSERT_EQ(0, run.Run("0 -\n1500 space\n1520 -\n1600 down\n40000 close\n", {"--hz", "30"}));
  const std::vector<Frame>& t = run.trace;
  const std::size_t play = FindScene(t, 2);
  ASSERT_LT(play, t.size());
  EXPECT_EQ("", t[0].text);
  EXPECT_EQ("Half Mode", t[play].text) << "printed when the scroll is set up";

  // Scroll step 1; the ship moves at the speed of code 4 after a 1000 ms calibration.
  const std::size_t boss = Find(t, [](const Frame& f) { return f.scrollX == kBossMarker; }, play);
  ASSERT_LT(boss, t.size());
  EXPECT_EQ(672u, t[boss].frame - t[play].frame);
  for (std::size_t i = play + 1; i < boss; ++i) ASSERT_EQ(t[i - 1].scrollX + 1, t[i].scrollX);
  const double shipStep = SpeedOfCode(4, 1000.0f);
  EXPECT_NEAR(2.0004, shipStep, 1e-4);
  const std::size_t moving = Find(t, [](const Frame& f) { return f.shipY > 200.0; }, play);
  ASSERT_LT(moving + 1, boss);
  EXPECT_NEAR(shipStep, t[moving + 1].shipY - t[moving].shipY, 1e-3);
  EXPECT_EQ(448.0, t[boss].shipY);

  // The boss build prints once more; the halved path moves 1 a frame, each step twice as long.
  EXPECT_EQ("Half ModeHalf Mode", t[boss].text);
  ASSERT_GT(t.size(), boss + 400);
  for (std::size_t i = 0; i <= 101; ++i) {
    const Entry* body = t[boss + i].Enemy(0);
    ASSERT_NE(nullptr, body);
    EXPECT_EQ(452.0, body->x) << i;
    EXPECT_EQ(152.0 + i, body->y) << i;
  }
  // Step 1 (down and left) for 101 frames, to the centre (399, 402); then step 2 (left).
  for (std::size_t i = 102; i <= 202; ++i) {
    const Entry* body = t[boss + i].Enemy(0);
    EXPECT_EQ(452.0 - (i - 101), body->x) << i;
    EXPECT_EQ(253.0 + (i - 101), body->y) << i;
  }
  EXPECT_EQ(350.0, t[boss + 203].Enemy(0)->x);
  EXPECT_EQ(354.0, t[boss + 203].Enemy(0)->y);
  EXPECT_EQ(349.0, t[boss + 204].Enemy(0)->x);
  EXPECT_EQ(354.0, t[boss + 204].Enemy(0)->y);
  for (std::size_t i = boss; i < t.size(); ++i) ASSERT_EQ(2, t[i].scene) << "the corner is safe";
}

// ---- the real stage ----------------------------------------------------------------------------

TEST(EndToEnd, RealStageScrollsSpawnsAndEndsForAReason) {
  ReplayDir run;
  if (!run.UseRealMedia()) GTEST_SKIP() << "no C_MEDIA in the checkout";
  const Stage stage = Stage::Read(test_support::SourceMedia() / "map.dat");
  ASSERT_EQ(kRows, static_cast<int>(stage.rows.size()));
  // Firing straight ahead from the start position until the game ends one way or the other.
  ASSERT_EQ(0, run.Run(std::string(kStartGame) + "700 space\n300000 close\n"));
  const std::vector<Frame>& t = run.trace;
  const std::size_t play = FindScene(t, 2);
  const std::size_t end = Find(t, [](const Frame& f) { return f.scene == 3 || f.scene == 4; }, play);
  ASSERT_LT(end, t.size()) << "the game never ended";
  int mostEnemies = 0, explosions = 0;
  for (std::size_t i = play + 1; i < end; ++i) {
    if (t[i].scrollX != kBossMarker) {
      EXPECT_EQ(t[i - 1].scrollX + 2, t[i].scrollX);
      mostEnemies = std::max(mostEnemies, static_cast<int>(t[i].enemies.size()));
    }
    explosions += t[i].explosion == 16;
  }
  EXPECT_GT(mostEnemies, 0) << "the stage sends in enemies";
  EXPECT_GT(explosions, 0) << "the shots bring some down";
  if (t[end].scene == 3) {
    EXPECT_NE("", GameOverCause(t[end - 1], t[end], stage))
        << "game over at frame " << t[end].frame << " with nothing in reach of the ship";
  }
}

}  // namespace
