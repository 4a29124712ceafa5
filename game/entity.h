// entity.h - the one record shared by every object of play, its tables, collision and effects.
#pragma once

#include <climits>

struct Entity {
  float x;          // left edge of the sprite, screen pixels
  float y;          // top edge of the sprite
  int* frames;      // the record's image handles (not owned)
  int frameCount;   // number of handles in frames, for animated records
  int life;         // 0: slot free / effect idle; above 0: in use
  int width;        // sprite size
  int height;
  int hitWidth;     // hit box, centred in the sprite
  int hitHeight;
  int hitKind;      // HIT_*
  int aux1;         // meaning depends on the table; named where it is read
  int aux2;
  int aux3;
};

enum HitKind : int {
  HIT_NONE = 0,        // takes part in no test
  HIT_REMOVE = 1,      // a touch sets life to 0
  HIT_LOSE_LIFE = 2,   // a touch takes one life point
  HIT_NEVER = 3,       // a touch changes nothing
};

constexpr int SHOT_SLOTS = 3;
constexpr int ENEMY_SLOTS = 50;
constexpr int BULLET_SLOTS = 50;

extern Entity playerRecords[1 + SHOT_SLOTS];  // the ship directly followed by its shots
inline Entity& ship = playerRecords[0];
inline Entity* const shots = playerRecords + 1;
extern Entity enemies[ENEMY_SLOTS];  // during the boss fight: 0 the boss, 1..24 its parts
extern Entity bullets[BULLET_SLOTS];
extern Entity explosion;
extern Entity hitFlash;
extern Entity bigExplosion;

// A float position as a whole pixel: truncated toward zero. Values beyond the int range (a record
// flown far off the screen) are pinned to its ends instead of overflowing.
inline int TruncateToInt(double value) {
  if (value != value) return 0;  // NaN
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(value);
}

// The first slot of the table whose life is 0, or slots when every one is in use.
inline int FindFreeSlot(const Entity* table, int slots) {
  int slot = 0;
  while (slot < slots && table[slot].life != 0) slot++;
  return slot;
}

struct HitBox {
  int left, top, right, bottom;  // right and bottom exclusive
};
HitBox HitBoxOf(const Entity& e);

int CollideEntities(Entity& first, Entity& second);  // 1 when the hit boxes touch (kinds applied, effects started)
int CheckCollisions();                               // 1 when the ship touched a live enemy
void StartExplosion(float x, float y);
void StartHitFlash(float x, float y, int width, int height);
void DrawEffects();                                  // the explosion and the hit flash, one frame each
void DrawAnimatedEffect(Entity& effect);             // while it shows: its current image, one frame less
