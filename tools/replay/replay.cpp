// replay.cpp - shooter-replay: the real game run headless from an input script.
#include "kit/kit.h"
#include "kit/testing.h"

int main() { return 2; }
