// main.h - the game's entry point, its scene code, frame counter and the start-up asset handles.
#pragma once

#include <cstdint>

enum Scene : int {
  SCENE_TITLE = 1,
  SCENE_PLAY = 2,
  SCENE_GAME_OVER = 3,
  SCENE_CLEAR = 4,
};

extern int currentScene;             // a Scene code; written only by the scene handlers
extern std::uint32_t frameCounter;   // +1 after each present of the frame loop; wraps; never reset

extern int titleImage;
extern int backgroundImage;  // loaded, never drawn
extern int titleMusic;
extern int stageMusic;
extern int gameOverSound;
extern int explosionSound;
extern int shootSound;       // loaded, never played
extern int startSound;
extern int hitSound;
extern int gunSound;         // loaded, never played

// Why start-up refused a data file: its loader fills it in, WinMain shows and logs it.
extern char dataFileRefusal[256];
// Fills in dataFileRefusal and returns 0, the loaders' failure. gameText, when given, is the game's
// own message for the failure; it goes to the on-screen text at once, and the reason below it.
int RefuseDataFile(const char* gameText, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A picture or sound the kit refused (result -1): the game runs on without it, but says why.
int ReportIfRefused(int result, const char* file);
