// media.cpp - the handles of the scenes' and effects' pictures and sounds; -1 until start-up loads them.
#include "media.h"

int titleImage = -1;
int backgroundImage = -1;
int titleMusic = -1;
int stageMusic = -1;
int gameOverSound = -1;
int explosionSound = -1;
int shootSound = -1;
int startSound = -1;
int hitSound = -1;
int gunSound = -1;
