// media.h - the pictures and sounds that start-up loads for the scenes and effects, apart from the
// records' images.
#pragma once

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
