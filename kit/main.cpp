// main.cpp - the process entry point: hands over to the game's WinMain.
#include "kit.h"

int main() { return WinMain(nullptr, nullptr, nullptr, 0); }
