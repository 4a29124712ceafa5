// boss.cpp - the boss: a body with four turning arms of six parts, travelling a loop of nine steps;
// and the boss and bullet images.
#include "boss.h"

#include <cmath>

#include "bullets.h"
#include "entity.h"
#include "kit/kit.h"
#include "loading.h"
#include "records.h"
#include "scenes.h"
#include "speed.h"

// One lap lasts 489 frames (each step one frame longer than its count) and ends 2 pixels lower
// than it began; nothing corrects that, so the loop sinks a little every lap.
const BossPath builtInBossPath = {{
    {50, 0, 2},    // down
    {50, -2, 2},   // down and left
    {80, -2, 0},   // left
    {50, -2, -2},  // up and left
    {60, 0, -2},   // up
    {50, 2, -2},   // up and right
    {80, 2, 0},    // right
    {50, 2, 2},    // down and right
    {10, 0, 2},    // down
}};

BossPath bossPath;
float bossCentreX;
float bossCentreY;
int bossPathIndex;
int bossPathTimer;

static constexpr int BODY_SLOT = 0;
static constexpr int FIRST_PART_SLOT = 1;
static constexpr int PARTS_PER_ARM = 6;
static constexpr int PART_SLOTS_END = FIRST_PART_SLOT + 4 * PARTS_PER_ARM;  // slots 1..24
static constexpr int LAST_VISITED_SLOT = 48;  // the part pass stops short of slot 49
static constexpr int BOSS_LIFE = 20;          // touches it takes
static constexpr float BODY_HALF = BOSS_BODY_SIZE / 2;  // from the boss centre to the body's corner
static constexpr float PART_HALF = BOSS_PART_SIZE / 2;
// GetRandomUpTo(99) has 100 outcomes, one of which fires: each arm's tip fires with a chance of 1 in
// 100 per frame, about every 1.7 seconds at 60 Hz.
static constexpr int FIRE_DRAW_LIMIT = 99;

void LoadBossImages() {
  const int sheet = LoadReportedImage("C_MEDIA\\PEN.bmp");  // the body, and the part beside it at the top
  bossBodyImage[0] = DeriveImageHandle(0, 0, BOSS_BODY_SIZE, BOSS_BODY_SIZE, sheet);
  bossPartImage[0] = DeriveImageHandle(BOSS_BODY_SIZE, 0, BOSS_PART_SIZE, BOSS_PART_SIZE, sheet);
  LoadReportedSplitImage("C_MEDIA\\tekitama.bmp", BULLET_FRAMES, BULLET_FRAMES, 1, BULLET_SIZE, BULLET_SIZE,
                         bulletFrames);
}

void SetUpBoss() {
  bossCentreX = 500.0f;
  bossCentreY = 200.0f;

  Entity& body = enemies[BODY_SLOT];
  ApplyShape(body, SHAPE_BOSS);
  body.life = BOSS_LIFE;

  for (int slot = FIRST_PART_SLOT; slot < PART_SLOTS_END; slot++) {
    Entity& part = enemies[slot];
    ApplyShape(part, SHAPE_BOSS_PART);
    part.life = 1;
    part.aux1 = 0;  // fire flag
    part.aux2 = 0;  // x offset of the part's centre from the boss centre, before rotation
    part.aux3 = 0;  // y offset
  }
  // Four arms, each from the body outward, 24 pixels apart: up, right, down, left at angle 0.
  for (int i = 0; i < PARTS_PER_ARM; i++) {
    enemies[1 + i].aux3 = -48 - 24 * i;
    enemies[7 + i].aux2 = 48 + 24 * i;
    enemies[13 + i].aux3 = 48 + 24 * i;
    enemies[19 + i].aux2 = -48 - 24 * i;
  }
  // Only the outermost part of each arm fires.
  enemies[6].aux1 = 1;
  enemies[12].aux1 = 1;
  enemies[18].aux1 = 1;
  enemies[24].aux1 = 1;

  for (int slot = PART_SLOTS_END; slot < ENEMY_SLOTS; slot++) enemies[slot].life = 0;

  ResetEnemyBullets();

  // Made afresh from the built-in steps every time, so every game of a run follows the same path.
  const bool half = IsHalfMode();
  if (half) PrintToScreen("Half Mode");
  for (int i = 0; i < BOSS_PATH_STEPS; i++) {
    const BossStep& step = builtInBossPath.steps[i];
    bossPath.steps[i] = half ? BossStep{step.stepFrames * 2, step.stepX / 2, step.stepY / 2} : step;
  }
  bossPathIndex = 0;
  bossPathTimer = bossPath.steps[0].stepFrames;
}

void UpdateBoss(int move) {
  Entity& body = enemies[BODY_SLOT];
  body.x = bossCentreX - BODY_HALF;
  body.y = bossCentreY - BODY_HALF;
  if (body.life > 0) DrawImageAt(TruncateToInt(body.x), TruncateToInt(body.y), body.frames[0], 1);

  // One degree per frame, from the frame counter alone.
  const float a = DegToRad(static_cast<float>(frameCounter % 360u));
  const double c = std::cos(static_cast<double>(a));
  const double s = std::sin(static_cast<double>(a));
  for (int slot = FIRST_PART_SLOT; slot <= LAST_VISITED_SLOT; slot++) {
    Entity& part = enemies[slot];
    if (part.life <= 0) continue;
    const double ox = part.aux2;
    const double oy = part.aux3;
    // The rotated offset is the part's centre.
    part.x = static_cast<float>(c * ox - s * oy + static_cast<double>(bossCentreX - PART_HALF));
    part.y = static_cast<float>(s * ox + c * oy + static_cast<double>(bossCentreY - PART_HALF));
    DrawImageAt(TruncateToInt(part.x), TruncateToInt(part.y), part.frames[0], 1);
    if (part.aux1 == 1 && GetRandomUpTo(FIRE_DRAW_LIMIT) == 1) FireEnemyBullet(part.x, part.y);
  }

  const BossStep& step = bossPath.steps[bossPathIndex];
  if (move == 1) {
    bossCentreX = bossCentreX + static_cast<float>(step.stepX);
    bossCentreY = bossCentreY + static_cast<float>(step.stepY);
  }
  // Tested before it is counted down, so a step of F frames moves the centre in F + 1 calls.
  if (bossPathTimer > 0) {
    bossPathTimer--;
  } else {
    bossPathIndex++;
    if (bossPathIndex == BOSS_PATH_STEPS) bossPathIndex = 0;
    bossPathTimer = bossPath.steps[bossPathIndex].stepFrames;
  }
}

int IsBossDefeated() { return enemies[BODY_SLOT].life == 0 ? 1 : 0; }

float DegToRad(float degrees) {
  const float turns = static_cast<float>(degrees * (1.0 / 180.0));
  return static_cast<float>(turns * 3.141592653589793);
}
