// records.cpp - the image handle tables and the one table of record shapes.
#include "records.h"

int shipFrames[3] = {-1, -1, -1};
int shotImage[1] = {-1};
int explosionFrames[4] = {-1, -1, -1, -1};
int bigExplosionFrames[4] = {-1, -1, -1, -1};
int enemyFrames[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
int bossBodyImage[1] = {-1};
int bossPartImage[1] = {-1};
int bulletFrames[2] = {-1, -1};

// One row per ShapeId, in its order. The hit box is centred in the sprite. The hit flash has no
// shape: it takes the struck record's size.
const EntityShape entityShapes[SHAPE_COUNT] = {
    // frames           count width height hitW hitH kind
    {shipFrames,          3,   64,   64,    1,   1, HIT_NEVER},      // ship: hit box one pixel, 31 in from the corner
    {shotImage,           1,   64,   32,   48,  12, HIT_NEVER},      // shot: not used up by what it hits
    {enemyFrames,         2,   64,   64,   64,  64, HIT_REMOVE},     // enemy: the spawner picks its kind's pair
    {bossBodyImage,       1,   96,   96,   48,  48, HIT_LOSE_LIFE},  // boss body
    {bossPartImage,       1,   24,   24,   18,  18, HIT_NEVER},      // boss part
    {bulletFrames,        1,   12,   12,    8,   8, HIT_REMOVE},     // enemy bullet: never tested, box unused
    {explosionFrames,     4,   32,   32,    0,   0, HIT_NONE},       // explosion: an effect, in no test
    {bigExplosionFrames,  4,   48,   48,    0,   0, HIT_NONE},       // the game-over scene's large explosion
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
