// frame.cpp - the CPU cost of one frame of play: the heaviest (boss fight with all 24 parts, 50
// bullets in flight, three shots, explosion, hit flash and on-screen text) and a scrolling frame (a
// screen full of tiles and 20 enemies). Each is the frame loop's work: clear, the play scene, and
// (in the *Presented variants) the present under the virtual clock, which never sleeps.
// Run where C_MEDIA is, or from anywhere: it changes to the source directory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>

#include "game/boss.h"
#include "game/bullets.h"
#include "game/enemies.h"
#include "game/entity.h"
#include "game/media.h"
#include "game/player.h"
#include "game/records.h"
#include "game/scenes.h"
#include "game/speed.h"
#include "game/stagemap.h"
#include "kit/kit.h"
#include "kit/testing.h"

namespace {

// The kit and every asset, as WinMain starts them.
void StartGame() {
  static bool started = false;
  if (started) return;
  started = true;
  if (chdir(SHOOTER_SOURCE_DIR) != 0) std::perror("chdir");
  kit_testing::Configure(kit_testing::Options{});
  if (InitKit() != 0) std::abort();
  titleImage = LoadImageHandle("C_MEDIA\\TITLE.bmp");
  LoadPlayerImages();
  LoadBossImages();
  if (LoadStageMap("C_MEDIA\\map.dat", "C_MEDIA\\map01.bmp") == 0) std::abort();
  if (LoadEnemyPatterns("C_MEDIA\\zako01.pat", "C_MEDIA\\ZAKO_ABCD.bmp") == 0) std::abort();
  explosionSound = LoadSoundHandle("C_MEDIA\\don18_c.wav", 3);
  hitSound = LoadSoundHandle("C_MEDIA\\hit_p07.wav", 3);
  gameOverSound = LoadSoundHandle("C_MEDIA\\bom35.wav", 3);
  CalibrateSpeeds();
  SetTargetScreen(KIT_SCREEN_BACK);
  PrintToScreen("Half Mode");  // some on-screen text over every frame
  currentScene = SCENE_PLAY;
  InitPlayer();
  InitScroll();
  InitEnemyTables();
}

// The boss fight at its fullest; what a frame uses up is put back before the next.
void SetUpBossFrame() {
  StartGame();
  InitPlayer();
  InitEnemyTables();
  SetUpBoss();
  scrollX = 10000;
  for (int i = 0; i < BULLET_SLOTS; ++i) {  // standing still, so none leaves; with all 50 out none is fired
    bullets[i].life = 1;
    bullets[i].x = static_cast<float>(20 + (i % 10) * 60);
    bullets[i].y = static_cast<float>(20 + (i / 10) * 90);
    bullets[i].aux1 = 0;
    bullets[i].aux2 = 0;
  }
  ship.x = 0;
  ship.y = 440;
}

void RefillBossFrame(int i) {
  enemies[0].life = 20;
  for (int s = 0; s < SHOT_SLOTS; ++s) {
    shots[s].life = 1;
    shots[s].x = static_cast<float>(100 + 150 * s + (i % 10));
    shots[s].y = 150;
  }
  explosion.life = 16;
  explosion.x = 300;
  explosion.y = 200;
  hitFlash.life = 4;
  hitFlash.x = 452;
  hitFlash.y = 152;
  hitFlash.width = entityShapes[SHAPE_BOSS].width;  // over the boss's sprite
  hitFlash.height = entityShapes[SHAPE_BOSS].height;
  currentScene = SCENE_PLAY;
  if (i % 400 == 0) {  // back to the start of the path, on the screen
    bossCentreX = 400;
    bossCentreY = 240;
  }
}

// Every cell a tile but the ship's row; 20 enemies on the screen, clear of the ship.
void SetUpScrollFrame() {
  StartGame();
  InitPlayer();
  InitEnemyTables();
  mapColumns = 300;
  for (int r = 0; r < MAP_ROWS; ++r)
    for (int c = 0; c < mapColumns; ++c) stageMap[r][c] = r == 7 ? '0' : static_cast<char>('A' + (r + c) % 26);
  ship.x = 0;
  ship.y = 200;
}

void RefillScrollFrame(int i) {
  scrollX = 1001 + 2 * (i % 8);  // never a multiple of 32: no column is spawned
  for (int e = 0; e < 20; ++e) {
    Entity& n = enemies[e];
    n.life = 1;
    n.x = static_cast<float>(150 + (e % 5) * 100);
    n.y = static_cast<float>(20 + (e / 5) * 110);
    n.frames = &enemyFrames[2 * (e % 4)];
    n.aux1 = e % (patternStepCounts[1] > 0 ? 8 : 1);
    n.aux2 = 0;
    n.aux3 = 5;
  }
  currentScene = SCENE_PLAY;
}

template <bool kPresent>
void Frame(benchmark::State& state, void (*setUp)(), void (*refill)(int)) {
  setUp();
  int i = 0;
  for (auto _ : state) {
    refill(i++);  // a few hundred stores: next to nothing beside the frame
    ClearTargetScreen();
    RunPlayScene();
    if (kPresent) PresentScreen();
    ++frameCounter;
  }
}

void BossFight(benchmark::State& s) { Frame<false>(s, SetUpBossFrame, RefillBossFrame); }
void BossFightPresented(benchmark::State& s) { Frame<true>(s, SetUpBossFrame, RefillBossFrame); }
void Scrolling(benchmark::State& s) { Frame<false>(s, SetUpScrollFrame, RefillScrollFrame); }
void ScrollingPresented(benchmark::State& s) { Frame<true>(s, SetUpScrollFrame, RefillScrollFrame); }

BENCHMARK(BossFight)->Unit(benchmark::kMicrosecond);
BENCHMARK(BossFightPresented)->Unit(benchmark::kMicrosecond);
BENCHMARK(Scrolling)->Unit(benchmark::kMicrosecond);
BENCHMARK(ScrollingPresented)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
