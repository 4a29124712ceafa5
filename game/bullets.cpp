// bullets.cpp - enemy bullets.
#include "bullets.h"

void FireEnemyBullet(float, float) {}
void UpdateEnemyBullets() {}
