// records.h - what each kind of record looks like: its images, sprite size, hit box and hit kind.
#pragma once

#include "entity.h"

// Image handles, loaded once at start-up and pointed at by the records' frames.
extern int shipFrames[3];
extern int shotImage[1];
extern int explosionFrames[4];
extern int bigExplosionFrames[4];
extern int enemyFrames[8];  // four kinds, two frames each
extern int bossBodyImage[1];
extern int bossPartImage[1];
extern int bulletFrames[2];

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
