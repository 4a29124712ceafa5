// loading.cpp - the loaders' shared services: the refusal of a data file, the report of a picture or
// sound that did not load, and the number check of the data files' count lines.
#include "loading.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "kit/kit.h"

char dataFileRefusal[256] = "";

namespace {
constexpr int SOUND_BUFFERS = 3;

bool refusalBelowGameText = false;  // the loader has already shown the game's own message
}  // namespace

int RefuseDataFile(const char* shownName, const char* format, ...) {
  if (shownName != nullptr) {
    char gameText[64];
    std::snprintf(gameText, sizeof gameText, "%s%s", shownName, LOAD_ERROR_TEXT);
    PrintToScreen(gameText);
  }
  refusalBelowGameText = shownName != nullptr;
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(dataFileRefusal, sizeof dataFileRefusal, format, args);
  va_end(args);
  return 0;
}

void ShowDataFileRefusal(const char* file) {
  if (dataFileRefusal[0] == '\0') std::snprintf(dataFileRefusal, sizeof dataFileRefusal, "%s could not be read", file);
  if (refusalBelowGameText) PrintToScreen("\n");
  PrintToScreen(dataFileRefusal);
  ReportError(dataFileRefusal);
}

int ReportIfRefused(int result, const char* file) {
  if (result != -1) return result;
  char line[640];
  std::snprintf(line, sizeof line, "%s not loaded, the game goes on without it: %s", file, GetLastErrorText());
  ReportError(line);
  return result;
}

int LoadReportedImage(const char* file) { return ReportIfRefused(LoadImageHandle(file), file); }

int LoadReportedSplitImage(const char* file, int total, int perRow, int rows, int frameWidth, int frameHeight,
                           int* handles) {
  return ReportIfRefused(LoadSplitImageHandles(file, total, perRow, rows, frameWidth, frameHeight, handles), file);
}

int LoadReportedSound(const char* file) { return ReportIfRefused(LoadSoundHandle(file, SOUND_BUFFERS), file); }

bool StartsWithNumber(const char* line) {
  while (std::isspace(static_cast<unsigned char>(*line))) line++;
  if (*line == '+' || *line == '-') line++;
  return std::isdigit(static_cast<unsigned char>(*line)) != 0;
}
