// testing.cpp - the test hooks of testing.h.
#include "testing.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "internal.h"
#include "kit.h"

namespace kit {
TestState& Testing() {
  static TestState state;
  return state;
}

ScriptedInput& Scripted() {
  static ScriptedInput input;
  return input;
}
}  // namespace kit

namespace kit_testing {

using kit::Testing;

void Configure(const Options& options) {
  Testing().configured = true;
  Testing().options = options;
}

void Reset() {
  Testing() = kit::TestState{};
  ReleaseAllInput();
}

void SetKeyDown(int scanCode, bool down) {
  if (scanCode >= 0 && scanCode < 256) kit::Scripted().keys[scanCode] = down;
}

void ReleaseAllInput() { kit::Scripted() = kit::ScriptedInput{}; }
void SetPadBits(int bits) { kit::Scripted().padBits = bits; }
void SetMouseButton(bool down) { kit::Scripted().mouse = down; }
void RequestClose() {
  if (kit::Started())
    kit::CloseWindow();
  else
    Testing().closePending = true;
}

void SetClockHook(std::function<void(std::uint32_t ms)> hook) { Testing().clockHook = std::move(hook); }
void SetPresentHook(std::function<void()> hook) { Testing().presentHook = std::move(hook); }
void SetSoundHook(std::function<void(const SoundCall&)> hook) { Testing().soundHook = std::move(hook); }

void SetMillisecondCount(std::uint32_t ms) { kit::SetVirtualClock(ms); }
std::uint32_t PeekMillisecondCount() { return GetMillisecondCount(0); }

std::uint32_t BackBufferPixel(int x, int y) {
  SDL_Surface* s = kit::BackBuffer();
  if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
  return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch)[x];
}

const std::uint32_t* BackBufferPixels() {
  SDL_Surface* s = kit::BackBuffer();
  return s ? static_cast<const std::uint32_t*>(s->pixels) : nullptr;
}

// The picture as last shown (the back buffer with the on-screen text over it); before the first
// present, the back buffer itself.
bool WriteBackBufferPng(const char* path) {
  SDL_Surface* s = PresentCount() > 0 ? kit::LastPresented() : kit::BackBuffer();
  if (!s || !path) return false;
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row(static_cast<std::size_t>(s->w) * 3);  // outlives the longjmp below
  volatile bool ok = false;
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, s->w, s->h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < s->h; ++y) {
      const auto* src = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x) {
        row[x * 3 + 0] = static_cast<png_byte>(src[x] >> 16);
        row[x * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
        row[x * 3 + 2] = static_cast<png_byte>(src[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

std::string OnScreenTextUtf8() { return kit::SjisToUtf8(kit::OnScreenText()); }
int PresentCount() { return kit::BackPresentCount(); }
int LiveImageHandles() { return kit::LiveImageCount(); }
int LiveSoundHandles() { return kit::LiveSoundCount(); }

}  // namespace kit_testing
