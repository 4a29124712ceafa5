// entity.cpp - the entity tables, hit boxes, the collision pass and the two effects.
#include "entity.h"

Entity playerRecords[1 + SHOT_SLOTS];
Entity enemies[ENEMY_SLOTS];
Entity bullets[BULLET_SLOTS];
Entity explosion;
Entity hitFlash;
Entity bigExplosion;

HitBox HitBoxOf(const Entity&) { return {0, 0, 0, 0}; }
int CollideEntities(Entity&, Entity&) { return 0; }
int CheckCollisions() { return 0; }
void StartExplosion(float, float) {}
void StartHitFlash(float, float, int, int) {}
void DrawEffects() {}
