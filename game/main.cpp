// main.cpp - start-up, the frame loop and shutdown.
#include <cstdint>

#include "boss.h"
#include "enemies.h"
#include "kit/kit.h"
#include "loading.h"
#include "media.h"
#include "player.h"
#include "records.h"
#include "scenes.h"
#include "speed.h"
#include "stagemap.h"

namespace {
constexpr std::uint32_t LOAD_ERROR_SHOWN_MS = 10000;

constexpr char MAP_FILE[] = "C_MEDIA\\map.dat";
constexpr char TILE_SHEET[] = "C_MEDIA\\map01.bmp";
constexpr char PATTERN_FILE[] = "C_MEDIA\\zako01.pat";
constexpr char ENEMY_SHEET[] = "C_MEDIA\\ZAKO_ABCD.bmp";

// A data file was refused. Show why until the player answers (a fresh input: one already held must
// be released first), the window is closed or ten seconds pass; then end with 1.
int FailOnDataFile(const char* file) {
  ShowDataFileRefusal(file);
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
}  // namespace

int WinMain(void*, void*, char*, int) {
  ChangeWindowMode(1);
  if (InitKit() == -1) return -1;
  dataFileRefusal[0] = '\0';

  titleImage = LoadReportedImage("C_MEDIA\\TITLE.bmp");
  LoadPlayerImages();
  LoadBossImages();
  // A data file that loads leaves no line in the kit's log: the last one is still its sheet's.
  if (LoadStageMap(MAP_FILE, TILE_SHEET) == 0) return FailOnDataFile(MAP_FILE);  // the pattern file is not opened
  ReportIfRefused(tileImages[0], TILE_SHEET);
  if (LoadEnemyPatterns(PATTERN_FILE, ENEMY_SHEET) == 0) return FailOnDataFile(PATTERN_FILE);
  ReportIfRefused(enemyFrames[0], ENEMY_SHEET);
  backgroundImage = LoadReportedImage("C_MEDIA\\back01.jpg");
  titleMusic = LoadReportedSound("C_MEDIA\\d02.mp3");
  stageMusic = LoadReportedSound("C_MEDIA\\d06.mp3");
  gameOverSound = LoadReportedSound("C_MEDIA\\bom35.wav");
  explosionSound = LoadReportedSound("C_MEDIA\\don18_c.wav");
  shootSound = LoadReportedSound("C_MEDIA\\shoot22.wav");
  startSound = LoadReportedSound("C_MEDIA\\power33.wav");
  hitSound = LoadReportedSound("C_MEDIA\\hit_p07.wav");
  gunSound = LoadReportedSound("C_MEDIA\\gun11_r.wav");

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
