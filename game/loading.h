// loading.h - what the loaders share: refusing a data file, reporting a picture or sound that did not
// load, and the checks and texts they have in common.
#pragma once

// Why start-up refused a data file: its loader fills it in, WinMain shows and logs it.
extern char dataFileRefusal[256];

// "読み込みエラー" ("read error") in Shift-JIS: the game's own message follows a data file's name.
constexpr char LOAD_ERROR_TEXT[] = "\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x83\x47\x83\x89\x81\x5b";

// Fills in dataFileRefusal and returns 0, the loaders' failure. shownName, when given, names the file
// in the game's own message (shownName and LOAD_ERROR_TEXT), which goes to the on-screen text at
// once; the reason goes below it.
int RefuseDataFile(const char* shownName, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Shows and logs why a data file was refused; a default reason when its loader gave none.
void ShowDataFileRefusal(const char* file);

// A picture or sound the kit refused (result -1): the game runs on without it, but says why.
int ReportIfRefused(int result, const char* file);
// The kit's loads, each reported by ReportIfRefused.
int LoadReportedImage(const char* file);
int LoadReportedSplitImage(const char* file, int total, int perRow, int rows, int frameWidth, int frameHeight,
                           int* handles);
int LoadReportedSound(const char* file);

// Whether atol finds digits at the start of the line (after blanks and a sign).
bool StartsWithNumber(const char* line);
