// records.h - what each kind of record looks like: its images, sprite size, hit box and hit kind.
#pragma once

#include "entity.h"

// The sprites' sizes in pixels: the sheets are cut to them and the records take them.
constexpr int SHIP_SIZE = 64;  // each sprite is square but the shot
constexpr int SHOT_WIDTH = 64;
constexpr int SHOT_HEIGHT = 32;
constexpr int ENEMY_SIZE = 64;
constexpr int BOSS_BODY_SIZE = 96;
constexpr int BOSS_PART_SIZE = 24;
constexpr int BULLET_SIZE = 12;
constexpr int EXPLOSION_SIZE = 32;
constexpr int BIG_EXPLOSION_SIZE = 48;

// The frames of each sheet, all in one row.
constexpr int SHIP_FRAMES = 3;
constexpr int EXPLOSION_FRAMES = 4;
constexpr int BIG_EXPLOSION_FRAMES = 4;
constexpr int ENEMY_FRAMES = 8;  // four kinds, two frames each
constexpr int BULLET_FRAMES = 2;

// Image handles, loaded once at start-up and pointed at by the records' frames.
extern int shipFrames[SHIP_FRAMES];
extern int shotImage[1];
extern int explosionFrames[EXPLOSION_FRAMES];
extern int bigExplosionFrames[BIG_EXPLOSION_FRAMES];
extern int enemyFrames[ENEMY_FRAMES];
extern int bossBodyImage[1];
extern int bossPartImage[1];
extern int bulletFrames[BULLET_FRAMES];

struct EntityShape {
  int* frames;
  int frameCount;
  int width;
  int height;
  int hitWidth;
  int hitHeight;
  int hitKind;
};

enum ShapeId : int {
  SHAPE_SHIP,
  SHAPE_SHOT,
  SHAPE_ENEMY,
  SHAPE_BOSS,
  SHAPE_BOSS_PART,
  SHAPE_BULLET,
  SHAPE_EXPLOSION,
  SHAPE_BIG_EXPLOSION,
  SHAPE_COUNT,
};

extern const EntityShape entityShapes[SHAPE_COUNT];

void ApplyShape(Entity& e, ShapeId shape);  // writes the seven shape fields; position, life and aux words stay
