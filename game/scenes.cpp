// scenes.cpp - title, play, game over and clear: the order of each scene's calls within its frame.
#include "scenes.h"

#include <cstdint>

#include "boss.h"
#include "bullets.h"
#include "enemies.h"
#include "entity.h"
#include "kit/kit.h"
#include "media.h"
#include "player.h"
#include "stagemap.h"

int currentScene = SCENE_TITLE;
std::uint32_t frameCounter = 0;
std::uint32_t sceneSwitchTime = 0;

namespace {
// Shift-JIS (code page 932).
constexpr char TITLE_PROMPT[] = "\x83\x58\x83\x79\x81\x5b\x83\x58\x83\x4c\x81\x5b\x82\xc5\x8e\x6e\x82\xdf\x82\xc4\x82\xcb";  // "スペースキーで始めてね"
constexpr char GAME_OVER_TEXT[] = "\x82\xa0\x82\xe8\x82\xe1\x82\xf1";  // "ありゃん"
constexpr char CLEAR_TEXT[] = "\x82\xe2\x82\xc1\x82\xbd\x82\xcb";      // "やったね"
constexpr int TITLE_PROMPT_BYTES = sizeof TITLE_PROMPT - 1;  // 22
constexpr int MESSAGE_BYTES = 8;

constexpr int SCREEN_CENTRE_X = KIT_SCREEN_WIDTH / 2;
constexpr std::uint32_t RETURN_AFTER_MS = 5000;
constexpr int BIG_EXPLOSION_FRAMES_AT_A_SPOT = 16;
constexpr int BIG_EXPLOSION_SPREAD = 64;  // offsets of -32..+32 around the ship's corner
constexpr std::uint32_t CLEAR_REMOVAL_TICKS = 8;  // one boss part goes every 8 frames

// The boss fight is told by the marker in scrollX: the map loader takes no map wide enough for the
// scroll to meet it (MAP_PLAYABLE_COLUMNS).
bool InBossFight() { return scrollX == BOSS_MARKER; }
int MapEnd() { return mapColumns * CELL; }  // scrollX once the whole map has passed the left edge
bool Scrolling() { return scrollX < MapEnd(); }

// Centred on the screen by half the measured width, truncated toward zero.
void DrawCentredText(const char* text, int byteCount, int y, unsigned int colour) {
  const int width = MeasureTextWidth(text, byteCount, 0);
  DrawTextAt(SCREEN_CENTRE_X - width / 2, y, text, colour, 0);
}

void DrawMessage(const char* text, unsigned int colour) {
  SetDefaultFontSize(100);
  SetDefaultFontThickness(9);
  SetDefaultFontType(KIT_FONT_EDGE);  // stays set: later title prompts get the edge too
  DrawCentredText(text, MESSAGE_BYTES, 160, colour);
}

void EndPlay() {
  sceneSwitchTime = GetMillisecondCount(0);
  StopSoundHandle(stageMusic);
}

void ReturnToTitleWhenDue() {
  // Unsigned difference: a wrap of the counter since the switch changes nothing.
  if (GetMillisecondCount(0) - sceneSwitchTime > RETURN_AFTER_MS) {
    currentScene = SCENE_TITLE;
    PlaySoundHandle(titleMusic, KIT_PLAY_LOOP, 1);
  }
}

void DriveBigExplosion() {
  if (bigExplosion.life == 0) {
    bigExplosion.life = BIG_EXPLOSION_FRAMES_AT_A_SPOT;
    bigExplosion.x = ship.x + static_cast<float>(GetRandomUpTo(BIG_EXPLOSION_SPREAD) - BIG_EXPLOSION_SPREAD / 2);
    bigExplosion.y = ship.y + static_cast<float>(GetRandomUpTo(BIG_EXPLOSION_SPREAD) - BIG_EXPLOSION_SPREAD / 2);
  }
  DrawAnimatedEffect(bigExplosion);
}
}  // namespace

void RunScene() {
  switch (currentScene) {
    case SCENE_TITLE: RunTitleScene(); break;
    case SCENE_PLAY: RunPlayScene(); break;
    case SCENE_GAME_OVER: RunGameOverScene(); break;
    case SCENE_CLEAR: RunClearScene(); break;
    default: break;
  }
}

void RunTitleScene() {
  DrawImageAt(0, 60, titleImage, 0);
  const unsigned int magenta = MakeColorCode(255, 0, 255);
  // The font type is left as it is: plain on the first title of a run, edged after a game.
  SetDefaultFontSize(32);
  SetDefaultFontThickness(9);
  DrawCentredText(TITLE_PROMPT, TITLE_PROMPT_BYTES, 300, magenta);
  PresentScreen();  // on view while the game waits; the frame loop does not count this present
  WaitForAnyKey();

  currentScene = SCENE_PLAY;
  InitPlayer();
  InitScroll();
  InitEnemyTables();
  StopSoundHandle(titleMusic);
  PlaySoundHandle(startSound, KIT_PLAY_ONCE, 1);
  PlaySoundHandle(stageMusic, KIT_PLAY_LOOP, 1);
}

void RunPlayScene() {
  if (Scrolling()) {
    DrawStageMap();
    UpdateEnemies();
  }
  // The boss is built in the frame in which the scroll reaches the end of the map.
  if (scrollX == MapEnd()) {
    SetUpBoss();
    scrollX = BOSS_MARKER;
  }
  if (InBossFight()) {
    UpdateBoss(1);
    if (IsBossDefeated() == 1) {
      currentScene = SCENE_CLEAR;
      EndPlay();
    }
  }
  UpdatePlayer(1);
  UpdatePlayerShots();
  UpdateEnemyBullets();
  DrawEffects();
  // Tested after the clear: a touch in the same frame makes it game over instead.
  if (CheckCollisions() == 1 || HitsScenery() == 1) {
    currentScene = SCENE_GAME_OVER;
    EndPlay();
    PlaySoundHandle(gameOverSound, KIT_PLAY_ONCE, 1);
  }
}

void RunGameOverScene() {
  UpdatePlayer(0);
  // The map scrolls on over the ship until its end; what it spawns is never moved or drawn here.
  if (Scrolling()) DrawStageMap();
  if (scrollX >= BOSS_MARKER) UpdateBoss(0);  // the boss stays where it was, its arms turning
  DriveBigExplosion();
  DrawMessage(GAME_OVER_TEXT, MakeColorCode(255, 0, 0));
  ReturnToTitleWhenDue();
}

void RunClearScene() {
  UpdatePlayer(0);
  RunClearEffects();
  DrawMessage(CLEAR_TEXT, MakeColorCode(0, 255, 255));
  ReturnToTitleWhenDue();
}

void RunClearEffects() {
  if (frameCounter % CLEAR_REMOVAL_TICKS == 0) {
    for (int i = 0; i < ENEMY_SLOTS; ++i) {
      if (enemies[i].life > 0) {
        enemies[i].life = 0;
        StartExplosion(enemies[i].x, enemies[i].y);
        break;
      }
    }
  }
  UpdateBoss(0);
  DrawEffects();
}
