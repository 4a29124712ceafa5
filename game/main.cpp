// main.cpp - start-up, the frame loop and shutdown.
#include "main.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "boss.h"
#include "enemies.h"
#include "kit/kit.h"
#include "player.h"
#include "records.h"
#include "scenes.h"
#include "speed.h"
#include "stagemap.h"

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

char dataFileRefusal[256] = "";

namespace {
constexpr int SOUND_BUFFERS = 3;
constexpr std::uint32_t LOAD_ERROR_SHOWN_MS = 10000;

bool refusalBelowGameText = false;  // the loader has already shown the game's own message

// A data file was refused. Show why until the player answers (a fresh input: one already held must
// be released first), the window is closed or ten seconds pass; then end with 1.
int FailOnDataFile(const char* file) {
  if (dataFileRefusal[0] == '\0') std::snprintf(dataFileRefusal, sizeof dataFileRefusal, "%s could not be read", file);
  if (refusalBelowGameText) PrintToScreen("\n");
  PrintToScreen(dataFileRefusal);
  ReportError(dataFileRefusal);
  SetTargetScreen(KIT_SCREEN_BACK);
  const std::uint32_t shownAt = GetMillisecondCount(0);
  bool released = false;
  while (ProcessMessage() == 0) {
    ClearTargetScreen();
    PresentScreen();
    if (GetMillisecondCount(0) - shownAt >= LOAD_ERROR_SHOWN_MS) break;
    const bool down = CheckAnyInput() != 0;
    if (down && released) break;
    if (!down) released = true;
  }
  EndKit();
  return 1;
}

int LoadImage(const char* file) { return ReportIfRefused(LoadImageHandle(file), file); }
int LoadSound(const char* file) { return ReportIfRefused(LoadSoundHandle(file, SOUND_BUFFERS), file); }

void RunScene() {
  switch (currentScene) {
    case SCENE_TITLE: RunTitleScene(); break;
    case SCENE_PLAY: RunPlayScene(); break;
    case SCENE_GAME_OVER: RunGameOverScene(); break;
    case SCENE_CLEAR: RunClearScene(); break;
    default: break;
  }
}
}  // namespace

int RefuseDataFile(const char* gameText, const char* format, ...) {
  if (gameText != nullptr) PrintToScreen(gameText);
  refusalBelowGameText = gameText != nullptr;
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(dataFileRefusal, sizeof dataFileRefusal, format, args);
  va_end(args);
  return 0;
}

int ReportIfRefused(int result, const char* file) {
  if (result != -1) return result;
  char line[640];
  std::snprintf(line, sizeof line, "%s not loaded, the game goes on without it: %s", file, GetLastErrorText());
  ReportError(line);
  return result;
}

int WinMain(void*, void*, char*, int) {
  ChangeWindowMode(1);
  if (InitKit() == -1) return -1;
  dataFileRefusal[0] = '\0';

  titleImage = LoadImage("C_MEDIA\\TITLE.bmp");
  LoadPlayerImages();
  LoadBossImages();
  // A data file that loads leaves no line in the kit's log: the last one is still its sheet's.
  if (LoadStageMap("C_MEDIA\\map.dat", "C_MEDIA\\map01.bmp") == 0) {
    return FailOnDataFile("C_MEDIA\\map.dat");  // the pattern file is not opened
  }
  ReportIfRefused(tileImages[0], "C_MEDIA\\map01.bmp");
  if (LoadEnemyPatterns("C_MEDIA\\zako01.pat", "C_MEDIA\\ZAKO_ABCD.bmp") == 0) {
    return FailOnDataFile("C_MEDIA\\zako01.pat");
  }
  ReportIfRefused(enemyFrames[0], "C_MEDIA\\ZAKO_ABCD.bmp");
  backgroundImage = LoadImage("C_MEDIA\\back01.jpg");
  titleMusic = LoadSound("C_MEDIA\\d02.mp3");
  stageMusic = LoadSound("C_MEDIA\\d06.mp3");
  gameOverSound = LoadSound("C_MEDIA\\bom35.wav");
  explosionSound = LoadSound("C_MEDIA\\don18_c.wav");
  shootSound = LoadSound("C_MEDIA\\shoot22.wav");
  startSound = LoadSound("C_MEDIA\\power33.wav");
  hitSound = LoadSound("C_MEDIA\\hit_p07.wav");
  gunSound = LoadSound("C_MEDIA\\gun11_r.wav");

  CalibrateSpeeds();  // still on the front screen: it times the display's refresh alone
  SetTargetScreen(KIT_SCREEN_BACK);
  PlaySoundHandle(titleMusic, KIT_PLAY_LOOP, 1);

  for (;;) {
    if (ProcessMessage() != 0) break;
    if (IsKeyDown(KIT_KEY_ESCAPE) != 0) break;  // held at this moment; not a press
    ClearTargetScreen();
    RunScene();
    PresentScreen();
    frameCounter = frameCounter + 1;
  }
  EndKit();
  return 0;
}
