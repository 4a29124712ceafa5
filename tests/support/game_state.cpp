// game_state.cpp - the program-start state of every game global, for the tests' fixtures.
#include "tests/support/game_state.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/boss.h"
#include "game/enemies.h"
#include "game/entity.h"
#include "game/media.h"
#include "game/player.h"
#include "game/records.h"
#include "game/scenes.h"
#include "game/speed.h"
#include "game/stagemap.h"

namespace test_support {

namespace {
// Sizing by the array reference clears all N elements; the void* cast lets memset take tables of
// class type.
template <typename T, std::size_t N>
void Zero(T (&table)[N]) {
  std::memset(static_cast<void*>(table), 0, sizeof table);
}
// Every slot becomes -1, the value a handle keeps when its picture or sound was never loaded.
template <std::size_t N>
void Invalid(int (&handles)[N]) {
  std::fill(std::begin(handles), std::end(handles), -1);
}
}  // namespace

void ResetGameState() {
  Zero(playerRecords);
  Zero(enemies);
  Zero(bullets);
  explosion = Entity{};
  hitFlash = Entity{};
  bigExplosion = Entity{};

  Invalid(shipFrames);
  Invalid(shotImage);
  Invalid(explosionFrames);
  Invalid(bigExplosionFrames);
  Invalid(enemyFrames);
  Invalid(bossBodyImage);
  Invalid(bossPartImage);
  Invalid(bulletFrames);
  Invalid(tileImages);
  for (int* handle : {&titleImage, &backgroundImage, &titleMusic, &stageMusic, &gameOverSound, &explosionSound,
                      &shootSound, &startSound, &hitSound, &gunSound})
    *handle = -1;

  // With every speed zero, a test must fill the table itself; StageTest's SetSpeeds(1.0f), for
  // example, makes code 10 move 10.
  Zero(speedTable);
  currentScene = SCENE_TITLE;
  frameCounter = 0;
  sceneSwitchTime = 0;
  shotCooldown = 0;

  Zero(stageMap);
  mapColumns = 0;
  scrollX = 0;
  // Two, not zero, is what InitScroll sets at full speed; Half Mode would give 1.
  scrollStep = 2;
  Zero(enemyPatterns);
  Zero(patternStepCounts);

  // The value-initialised BossPath clears whatever path an earlier test built.
  bossPath = BossPath{};
  bossCentreX = 0.0f;
  bossCentreY = 0.0f;
  bossPathIndex = 0;
  bossPathTimer = 0;
}

}  // namespace test_support
