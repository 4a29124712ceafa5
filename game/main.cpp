// main.cpp - start-up, the frame loop and shutdown.
#include "main.h"

#include "kit/kit.h"

int currentScene = SCENE_TITLE;
std::uint32_t frameCounter = 0;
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

int WinMain(void*, void*, char*, int) { return 0; }
