// events.cpp - the message pump: the window's close, focus and minimising, and the joypad's events.
#include "internal.h"
#include "kit.h"

namespace {

bool closed = false;
bool focused = true;    // active from the start: a first focus event may never come
bool minimised = false;
bool pumpedThisFrame = false;  // since the last present: one pump serves every read of a frame

void HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      closed = true;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closed = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: focused = false; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: focused = true; break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: minimised = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN: minimised = false; break;
        default: break;
      }
      break;
    default:
      break;
  }
  kit::InputHandleEvent(e);
}

void PumpEvents() {
  SDL_Event e;
  // Everything queued, also what arrived after SDL_PollEvent's end-of-cycle marker.
  SDL_PumpEvents();
  while (!closed && SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) HandleEvent(e);
  pumpedThisFrame = true;
}

// Inactive: the game pauses here until the window comes back or is closed.
void WaitWhileInactive() {
  SDL_Event e;
  while (!closed && (!focused || minimised)) {
    if (SDL_WaitEventTimeout(&e, 100)) HandleEvent(e);
  }
}

}  // namespace

namespace kit {

void EventsStart(bool closedAtStart) {
  closed = closedAtStart;
  focused = true;
  minimised = false;
}

bool WindowClosed() { return closed; }
void CloseWindow() { closed = true; }
void ReopenWindow() { closed = false; }

void PumpOncePerFrame() {
  if (Started() && !pumpedThisFrame) PumpEvents();
}

void PumpForFrame() {
  PumpOncePerFrame();
  WaitWhileInactive();
}

void FramePresented() { pumpedThisFrame = false; }

}  // namespace kit

int ProcessMessage() {
  if (!kit::Started()) return -1;
  PumpEvents();
  WaitWhileInactive();
  return closed ? -1 : 0;
}
