// records.cpp - the image handle tables and the one table of record shapes.
#include "records.h"

int shipFrames[SHIP_FRAMES] = {-1, -1, -1};
int shotImage[1] = {-1};
int explosionFrames[EXPLOSION_FRAMES] = {-1, -1, -1, -1};
int bigExplosionFrames[BIG_EXPLOSION_FRAMES] = {-1, -1, -1, -1};
int enemyFrames[ENEMY_FRAMES] = {-1, -1, -1, -1, -1, -1, -1, -1};
int bossBodyImage[1] = {-1};
int bossPartImage[1] = {-1};
int bulletFrames[BULLET_FRAMES] = {-1, -1};

// One row per ShapeId, in its order. The hit box is centred in the sprite. The hit flash has no
// shape: it takes the struck record's size.
const EntityShape entityShapes[SHAPE_COUNT] = {
    // frames            count                 width               height              hitW hitH kind
    // ship: hit box one pixel, 31 in from the corner
    {shipFrames,         SHIP_FRAMES,          SHIP_SIZE,          SHIP_SIZE,          1,   1,   HIT_NEVER},
    // shot: not used up by what it hits
    {shotImage,          1,                    SHOT_WIDTH,         SHOT_HEIGHT,        48,  12,  HIT_NEVER},
    // enemy: the spawner picks its kind's pair
    {enemyFrames,        2,                    ENEMY_SIZE,         ENEMY_SIZE,         64,  64,  HIT_REMOVE},
    // boss body
    {bossBodyImage,      1,                    BOSS_BODY_SIZE,     BOSS_BODY_SIZE,     48,  48,  HIT_LOSE_LIFE},
    // boss part
    {bossPartImage,      1,                    BOSS_PART_SIZE,     BOSS_PART_SIZE,     18,  18,  HIT_NEVER},
    // enemy bullet: never tested, box unused
    {bulletFrames,       1,                    BULLET_SIZE,        BULLET_SIZE,        8,   8,   HIT_REMOVE},
    // explosion: an effect, in no test
    {explosionFrames,    EXPLOSION_FRAMES,     EXPLOSION_SIZE,     EXPLOSION_SIZE,     0,   0,   HIT_NONE},
    // the game-over scene's large explosion
    {bigExplosionFrames, BIG_EXPLOSION_FRAMES, BIG_EXPLOSION_SIZE, BIG_EXPLOSION_SIZE, 0,   0,   HIT_NONE},
};

void ApplyShape(Entity& e, ShapeId shape) {
  const EntityShape& s = entityShapes[shape];
  e.frames = s.frames;
  e.frameCount = s.frameCount;
  e.width = s.width;
  e.height = s.height;
  e.hitWidth = s.hitWidth;
  e.hitHeight = s.hitHeight;
  e.hitKind = s.hitKind;
}
