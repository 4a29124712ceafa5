// system.cpp - start and end of the kit, the message pump, time, random numbers, the log.
#include "kit.h"
#include "internal.h"

namespace kit {
void Log(const char*, ...) {}
bool IsHeadless() { return true; }
}  // namespace kit

int ChangeWindowMode(int) { return 0; }
int InitKit() { return -1; }
int EndKit() { return 0; }
int ProcessMessage() { return -1; }
unsigned int GetMillisecondCount(int) { return 0; }
int GetRandomUpTo(int) { return 0; }
int ReportError(const char*) { return 0; }
