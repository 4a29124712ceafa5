// kit.h - the game-programming kit: window, screen, images, text, sound, input, time, files.
//
// This header is the game's whole view of the platform. Every call is made from the game's one
// thread. Handles are plain ints: an image or sound load that fails gives -1, a text file that
// cannot be opened 0, and every call that receives an invalid handle quietly does nothing.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------
constexpr int KIT_SCREEN_WIDTH = 640;
constexpr int KIT_SCREEN_HEIGHT = 480;

constexpr int KIT_SCREEN_FRONT = -1;  // SetTargetScreen: the window itself
constexpr int KIT_SCREEN_BACK = -2;   // SetTargetScreen: the back buffer

// Keyboard scan codes for IsKeyDown (the classic PC set-1 / DirectInput numbering).
constexpr int KIT_KEY_ESCAPE = 0x01;
constexpr int KIT_KEY_SPACE = 0x39;
constexpr int KIT_KEY_NUMPAD8 = 0x48;
constexpr int KIT_KEY_NUMPAD4 = 0x4B;
constexpr int KIT_KEY_NUMPAD6 = 0x4D;
constexpr int KIT_KEY_NUMPAD2 = 0x50;
constexpr int KIT_KEY_UP = 0xC8;
constexpr int KIT_KEY_LEFT = 0xCB;
constexpr int KIT_KEY_RIGHT = 0xCD;
constexpr int KIT_KEY_DOWN = 0xD0;

// GetPadInput: which devices to read, and the bits of the result.
constexpr int KIT_INPUT_PAD1 = 0x0001;
constexpr int KIT_INPUT_KEYBOARD = 0x1000;
constexpr int KIT_PAD_DOWN = 0x0001;
constexpr int KIT_PAD_LEFT = 0x0002;
constexpr int KIT_PAD_RIGHT = 0x0004;
constexpr int KIT_PAD_UP = 0x0008;
constexpr int KIT_PAD_BUTTON1 = 0x0010;   // button n sets KIT_PAD_BUTTON1 << (n - 1)
constexpr int KIT_PAD_BUTTON10 = 0x2000;  // also Space on the keyboard

constexpr int KIT_PLAY_ONCE = 1;  // PlaySoundHandle: play to the end, then stop
constexpr int KIT_PLAY_LOOP = 3;  // PlaySoundHandle: loop until stopped

constexpr int KIT_BLEND_NONE = 0;
constexpr int KIT_BLEND_MULTIPLY = 4;  // each channel becomes screen * drawn / 255

constexpr int KIT_FONT_PLAIN = 0;
constexpr int KIT_FONT_EDGE = 1;  // glyphs get a black edge one pixel wide

// ---------------------------------------------------------------------------------------------
// System
// ---------------------------------------------------------------------------------------------
int ChangeWindowMode(int windowed);  // Records windowed (1) or full-screen mode; call before InitKit. Returns 0.
int InitKit();                       // Opens the 640 x 480 window and starts every service; 0, or -1 (no window, another kit window open).
int EndKit();                        // Releases every handle and closes the window. Returns 0.
int ProcessMessage();                // Pumps window events; 0 while running, -1 once the window is closed. Waits while the window is inactive.
unsigned int GetMillisecondCount(int reserved = 0);  // Milliseconds since an arbitrary origin; unsigned 32-bit, wraps.
int GetRandomUpTo(int n);            // Uniform integer in 0..n inclusive (0 when n <= 0).

// ---------------------------------------------------------------------------------------------
// Screen and drawing
// ---------------------------------------------------------------------------------------------
int SetTargetScreen(int screen);     // KIT_SCREEN_BACK makes the back buffer the target of clears, draws and presents.
int ClearTargetScreen();             // Fills the draw target with black.
int PresentScreen();                 // Draws the on-screen text, waits for vertical blank, shows the back buffer (kept). Front target: only waits.
unsigned int MakeColorCode(int r, int g, int b);  // The colour in the screen's pixel format.
int SetBlendMode(int mode, int param);            // KIT_BLEND_NONE or KIT_BLEND_MULTIPLY for later drawing; param unused.
int DrawRectangle(int left, int top, int right, int bottom, unsigned int color, int fill);  // Filled box; right and bottom excluded; clipped.

// ---------------------------------------------------------------------------------------------
// Images (BMP, PNG, JPEG; black is transparent)
// ---------------------------------------------------------------------------------------------
// A new image handle, or -1: missing, undecodable, larger than 16384 on a side or 2^25 pixels, or
// more than is left of the kit's load budget (160 MB for every file, decoder and decoded picture
// and sound held at once).
int LoadImageHandle(const char* fileName);
int LoadSplitImageHandles(const char* fileName, int total, int perRow, int rows, int frameWidth, int frameHeight,
                          int* handles);    // Cuts total frames row by row into handles[]; 0, or -1 with handles[] all -1.
int DeriveImageHandle(int x, int y, int width, int height, int source);  // A handle on a rectangle of source (shared pixels), or -1.
int DrawImageAt(int x, int y, int handle, int transparent);  // Top-left at (x, y), clipped; transparent 1 leaves out black pixels.

// ---------------------------------------------------------------------------------------------
// Text (the game's strings are Shift-JIS, code page 932)
// ---------------------------------------------------------------------------------------------
int SetDefaultFontSize(int size);            // Pixel size of the default font. Cheap when unchanged.
int SetDefaultFontThickness(int thickness);  // 0..9; larger is bolder. Cheap when unchanged.
int SetDefaultFontType(int type);            // KIT_FONT_PLAIN or KIT_FONT_EDGE. Cheap when unchanged.
int MeasureTextWidth(const char* text, int byteCount, int vertical);  // Width in pixels of up to byteCount bytes of text.
int DrawTextAt(int x, int y, const char* text, unsigned int color, unsigned int edgeColor);  // Draws text, top-left at (x, y).
int PrintToScreen(const char* text);         // Appends text to the on-screen output drawn at every later present (no format).
int ReportError(const char* text);           // Writes one line to standard error and to AppLog.txt. Returns 0.
const char* GetLastErrorText();              // The kit's last log line from this thread: after a call that failed, why ("" before any).

// ---------------------------------------------------------------------------------------------
// Sound (WAV, MP3, Ogg Vorbis)
// ---------------------------------------------------------------------------------------------
int LoadSoundHandle(const char* fileName, int bufferCount);  // A new sound with bufferCount playback buffers used in turn, or -1.
int PlaySoundHandle(int handle, int playType, int fromStart);  // Starts the next buffer (KIT_PLAY_ONCE / KIT_PLAY_LOOP); returns at once.
int StopSoundHandle(int handle);  // Stops every buffer of the sound.

// ---------------------------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------------------------
int IsKeyDown(int scanCode);     // 1 while the key is held at the moment of the call, else 0.
int GetPadInput(int inputType);  // KIT_PAD_* bits of the keyboard and/or joypad 1, or-ed together.
int CheckAnyInput();             // 1 while any key, mouse button or control of joypad 1 is away from rest, else 0.
int WaitForAnyKey();             // Waits for all input up, then any key/pad/mouse button down and up; returns at once once closed.

// ---------------------------------------------------------------------------------------------
// Text files (read line by line; paths may use '\' as the separator)
// ---------------------------------------------------------------------------------------------
int OpenReadFile(const char* path);                // A non-zero file handle, or 0 when it cannot be opened.
int ReadFileLine(char* buffer, int size, int file);  // Next line (CR LF ends it) into buffer; its length, or -1 at the end.
int CloseReadFile(int file);                       // Closes the file. Returns 0.

// ---------------------------------------------------------------------------------------------
// Entry point: the kit's main() calls the game's WinMain with no arguments that mean anything.
// ---------------------------------------------------------------------------------------------
int WinMain(void* instance, void* previousInstance, char* commandLine, int showCommand);
