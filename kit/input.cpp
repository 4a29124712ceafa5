// input.cpp - keyboard, joypad and mouse state, and waiting for any input.
#include <algorithm>
#include <cstdlib>

#include "internal.h"
#include "kit.h"

namespace {

// PC set-1 scan codes (as DirectInput numbers them) to SDL's USB-based scan codes.
struct KeyMap {
  SDL_Scancode codes[256] = {};
  constexpr KeyMap() {
    auto set = [this](int code, SDL_Scancode sc) { codes[code] = sc; };
    set(0x01, SDL_SCANCODE_ESCAPE);
    const SDL_Scancode digits[10] = {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5,
                                     SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9, SDL_SCANCODE_0};
    for (int i = 0; i < 10; ++i) set(0x02 + i, digits[i]);
    set(0x0C, SDL_SCANCODE_MINUS);
    set(0x0D, SDL_SCANCODE_EQUALS);
    set(0x0E, SDL_SCANCODE_BACKSPACE);
    set(0x0F, SDL_SCANCODE_TAB);
    const SDL_Scancode row1[10] = {SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T,
                                   SDL_SCANCODE_Y, SDL_SCANCODE_U, SDL_SCANCODE_I, SDL_SCANCODE_O, SDL_SCANCODE_P};
    for (int i = 0; i < 10; ++i) set(0x10 + i, row1[i]);
    set(0x1A, SDL_SCANCODE_LEFTBRACKET);
    set(0x1B, SDL_SCANCODE_RIGHTBRACKET);
    set(0x1C, SDL_SCANCODE_RETURN);
    set(0x1D, SDL_SCANCODE_LCTRL);
    const SDL_Scancode row2[9] = {SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F, SDL_SCANCODE_G,
                                  SDL_SCANCODE_H, SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L};
    for (int i = 0; i < 9; ++i) set(0x1E + i, row2[i]);
    set(0x27, SDL_SCANCODE_SEMICOLON);
    set(0x28, SDL_SCANCODE_APOSTROPHE);
    set(0x29, SDL_SCANCODE_GRAVE);
    set(0x2A, SDL_SCANCODE_LSHIFT);
    set(0x2B, SDL_SCANCODE_BACKSLASH);
    const SDL_Scancode row3[7] = {SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V,
                                  SDL_SCANCODE_B, SDL_SCANCODE_N, SDL_SCANCODE_M};
    for (int i = 0; i < 7; ++i) set(0x2C + i, row3[i]);
    set(0x33, SDL_SCANCODE_COMMA);
    set(0x34, SDL_SCANCODE_PERIOD);
    set(0x35, SDL_SCANCODE_SLASH);
    set(0x36, SDL_SCANCODE_RSHIFT);
    set(0x37, SDL_SCANCODE_KP_MULTIPLY);
    set(0x38, SDL_SCANCODE_LALT);
    set(0x39, SDL_SCANCODE_SPACE);
    set(0x3A, SDL_SCANCODE_CAPSLOCK);
    for (int i = 0; i < 10; ++i) set(0x3B + i, static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i));
    set(0x45, SDL_SCANCODE_NUMLOCKCLEAR);
    set(0x46, SDL_SCANCODE_SCROLLLOCK);
    set(0x47, SDL_SCANCODE_KP_7);
    set(0x48, SDL_SCANCODE_KP_8);
    set(0x49, SDL_SCANCODE_KP_9);
    set(0x4A, SDL_SCANCODE_KP_MINUS);
    set(0x4B, SDL_SCANCODE_KP_4);
    set(0x4C, SDL_SCANCODE_KP_5);
    set(0x4D, SDL_SCANCODE_KP_6);
    set(0x4E, SDL_SCANCODE_KP_PLUS);
    set(0x4F, SDL_SCANCODE_KP_1);
    set(0x50, SDL_SCANCODE_KP_2);
    set(0x51, SDL_SCANCODE_KP_3);
    set(0x52, SDL_SCANCODE_KP_0);
    set(0x53, SDL_SCANCODE_KP_PERIOD);
    set(0x57, SDL_SCANCODE_F11);
    set(0x58, SDL_SCANCODE_F12);
    set(0x9C, SDL_SCANCODE_KP_ENTER);
    set(0x9D, SDL_SCANCODE_RCTRL);
    set(0xB5, SDL_SCANCODE_KP_DIVIDE);
    set(0xB8, SDL_SCANCODE_RALT);
    set(0xC7, SDL_SCANCODE_HOME);
    set(0xC8, SDL_SCANCODE_UP);
    set(0xC9, SDL_SCANCODE_PAGEUP);
    set(0xCB, SDL_SCANCODE_LEFT);
    set(0xCD, SDL_SCANCODE_RIGHT);
    set(0xCF, SDL_SCANCODE_END);
    set(0xD0, SDL_SCANCODE_DOWN);
    set(0xD1, SDL_SCANCODE_PAGEDOWN);
    set(0xD2, SDL_SCANCODE_INSERT);
    set(0xD3, SDL_SCANCODE_DELETE);
  }
};
constexpr KeyMap keyMap;

// Game controller buttons to the pad's button numbers (button n sets KIT_PAD_BUTTON1 << (n - 1)).
// The game fires with the tenth button, so the controller's main face button (A) is the tenth.
// The d-pad, like a joystick's hat, sets no bit.
constexpr int kControllerButtonNumber[SDL_CONTROLLER_BUTTON_MAX] = {
    10,  // A
    1,   // B
    2,   // X
    3,   // Y
    6,   // BACK
    11,  // GUIDE
    7,   // START
    8,   // LEFTSTICK
    9,   // RIGHTSTICK
    4,   // LEFTSHOULDER
    5,   // RIGHTSHOULDER
    0, 0, 0, 0,  // DPAD up, down, left, right
    12,          // MISC1
    13, 14, 15, 16,  // PADDLE1..4
    17,          // TOUCHPAD
};

constexpr int kMaxButtonNumber = 27;  // 0x10 << 26 is the highest bit that fits in an int

struct PadState {
  SDL_GameController* controller = nullptr;
  SDL_Joystick* joystick = nullptr;  // set for both kinds; owned only when controller is null
  SDL_JoystickID id = -1;
};
PadState pad;

// What a test holds down; at rest outside a headless start.
const kit::ScriptedInput& HeldByTest() { return *kit::TheHost().input; }

void OpenPad(int deviceIndex) {
  if (pad.joystick || !kit::TheHost().padAllowed(deviceIndex)) return;
  if (SDL_IsGameController(deviceIndex)) {
    pad.controller = SDL_GameControllerOpen(deviceIndex);
    if (pad.controller) pad.joystick = SDL_GameControllerGetJoystick(pad.controller);
  }
  if (!pad.joystick) pad.joystick = SDL_JoystickOpen(deviceIndex);
  if (!pad.joystick) {
    kit::Log("Input: cannot open joypad %d: %s", deviceIndex, SDL_GetError());
    return;
  }
  pad.id = SDL_JoystickInstanceID(pad.joystick);
  const char* name = pad.controller ? SDL_GameControllerName(pad.controller) : SDL_JoystickName(pad.joystick);
  kit::Log("Input: joypad 1 is \"%s\" (%s)", name ? name : "?", pad.controller ? "game controller" : "joystick");
}

void ClosePad() {
  if (pad.controller)
    SDL_GameControllerClose(pad.controller);
  else if (pad.joystick)
    SDL_JoystickClose(pad.joystick);
  pad = PadState{};
}

// An axis as -1000..1000, reading 0 within a quarter of the travel from the centre.
int ScaleAxis(int raw) {
  int v = raw >= 0 ? raw * 1000 / 32767 : raw * 1000 / 32768;
  return std::abs(v) <= 250 ? 0 : v;
}

int DevicePadBits() {
  if (!pad.joystick) return 0;
  int x, y;
  int bits = 0;
  if (pad.controller) {
    x = SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_LEFTX);
    y = SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_LEFTY);
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
      const int n = kControllerButtonNumber[b];
      if (n > 0 && SDL_GameControllerGetButton(pad.controller, static_cast<SDL_GameControllerButton>(b)))
        bits |= KIT_PAD_BUTTON1 << (n - 1);
    }
  } else {
    x = SDL_JoystickNumAxes(pad.joystick) > 0 ? SDL_JoystickGetAxis(pad.joystick, 0) : 0;
    y = SDL_JoystickNumAxes(pad.joystick) > 1 ? SDL_JoystickGetAxis(pad.joystick, 1) : 0;
    const int buttons = SDL_JoystickNumButtons(pad.joystick);
    for (int b = 0; b < buttons && b < kMaxButtonNumber; ++b)
      if (SDL_JoystickGetButton(pad.joystick, b)) bits |= KIT_PAD_BUTTON1 << b;
  }
  x = ScaleAxis(x);
  y = ScaleAxis(y);
  if (y > 0) bits |= KIT_PAD_DOWN;
  if (y < 0) bits |= KIT_PAD_UP;
  if (x < 0) bits |= KIT_PAD_LEFT;
  if (x > 0) bits |= KIT_PAD_RIGHT;
  return bits;
}

// The keyboard as it is now: SDL updates its state only while it pumps events, which the first
// read after a present does for the whole frame.
const Uint8* KeyboardNow(int* count) {
  if (!kit::Started()) {
    *count = 0;
    return nullptr;
  }
  kit::PumpOncePerFrame();
  return SDL_GetKeyboardState(count);
}

bool KeyHeld(int code, const Uint8* state, int count) {
  if (code < 0 || code > 255) return false;
  if (HeldByTest().keys[code]) return true;
  const int sc = keyMap.codes[code];
  return state && sc > 0 && sc < count && state[sc];
}

// An axis beyond a quarter of its travel from where it rests: sticks rest in the middle, a
// joystick's trigger at one end.
bool BeyondDeadZone(int value, int rest) {
  const int travel = std::max(32767 - rest, rest + 32768);
  return std::abs(value - rest) * 4 > travel;
}

// Anything on joypad 1 away from rest, whether or not it makes a pad bit: every button, every hat
// and d-pad direction, every axis (the second stick and the triggers too).
bool AnyPadControl() {
  if (!pad.joystick) return false;
  SDL_Joystick* stick = pad.joystick;
  for (int b = 0; b < SDL_JoystickNumButtons(stick); ++b)
    if (SDL_JoystickGetButton(stick, b)) return true;
  for (int h = 0; h < SDL_JoystickNumHats(stick); ++h)
    if (SDL_JoystickGetHat(stick, h) != SDL_HAT_CENTERED) return true;
  if (pad.controller) {
    // The mapping knows what each control is; its triggers run from 0 at rest to 32767.
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
      if (SDL_GameControllerGetButton(pad.controller, static_cast<SDL_GameControllerButton>(b))) return true;
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
      if (BeyondDeadZone(SDL_GameControllerGetAxis(pad.controller, static_cast<SDL_GameControllerAxis>(a)), 0))
        return true;
    return false;
  }
  // A bare joystick: an axis rests where it was first read (SDL's own rule for triggers).
  for (int a = 0; a < SDL_JoystickNumAxes(stick); ++a) {
    Sint16 rest = 0;
    if (!SDL_JoystickGetAxisInitialState(stick, a, &rest)) rest = 0;
    if (BeyondDeadZone(SDL_JoystickGetAxis(stick, a), rest)) return true;
  }
  return false;
}

}  // namespace

namespace kit {

// The first pad plugged in that may be taken, if any.
void OpenFirstPad() {
  for (int i = 0; i < SDL_NumJoysticks() && !pad.joystick; ++i) OpenPad(i);
}

void InputInit() {
  pad = PadState{};
  OpenFirstPad();
  if (!pad.joystick) kit::Log("Input: no joypad");
}

void InputShutdown() { ClosePad(); }

void InputHandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_JOYDEVICEADDED:
    case SDL_CONTROLLERDEVICEADDED:
      if (!pad.joystick) OpenPad(e.jdevice.which);
      break;
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEREMOVED:
      if (pad.joystick && e.jdevice.which == pad.id) {
        kit::Log("Input: joypad 1 removed");
        ClosePad();
        // SDL has dropped it from its list already: a pad still plugged in takes its place.
        OpenFirstPad();
      }
      break;
    default:
      break;
  }
}

}  // namespace kit

int IsKeyDown(int scanCode) {
  int count = 0;
  const Uint8* state = KeyboardNow(&count);
  return KeyHeld(scanCode, state, count) ? 1 : 0;
}

int GetPadInput(int inputType) {
  int bits = 0;
  if (inputType & KIT_INPUT_KEYBOARD) {
    int count = 0;
    const Uint8* state = KeyboardNow(&count);
    auto held = [&](int a, int b) { return KeyHeld(a, state, count) || KeyHeld(b, state, count); };
    if (held(KIT_KEY_NUMPAD2, KIT_KEY_DOWN)) bits |= KIT_PAD_DOWN;
    if (held(KIT_KEY_NUMPAD4, KIT_KEY_LEFT)) bits |= KIT_PAD_LEFT;
    if (held(KIT_KEY_NUMPAD6, KIT_KEY_RIGHT)) bits |= KIT_PAD_RIGHT;
    if (held(KIT_KEY_NUMPAD8, KIT_KEY_UP)) bits |= KIT_PAD_UP;
    if (KeyHeld(KIT_KEY_SPACE, state, count)) bits |= KIT_PAD_BUTTON10;
  }
  if (inputType & KIT_INPUT_PAD1) {
    if (kit::Started() && pad.joystick) SDL_JoystickUpdate();
    bits |= HeldByTest().padBits | DevicePadBits();
  }
  return bits;
}

int CheckAnyInput() {
  const kit::ScriptedInput& scripted = HeldByTest();
  int count = 0;
  const Uint8* state = KeyboardNow(&count);
  for (int code = 0; code < 256; ++code)
    if (scripted.keys[code]) return 1;
  for (int sc = 0; state && sc < count; ++sc)
    if (state[sc]) return 1;
  if (kit::Started() && pad.joystick) SDL_JoystickUpdate();
  if (scripted.padBits != 0 || AnyPadControl()) return 1;
  if (scripted.mouse) return 1;
  if (kit::Started() && SDL_GetMouseState(nullptr, nullptr) != 0) return 1;
  return 0;
}

int WaitForAnyKey() {
  int phase = 0;  // 0: until all is up, 1: until something is down, 2: until all is up again
  for (;;) {
    if (ProcessMessage() != 0) return 0;
    const bool any = CheckAnyInput() != 0;
    if (phase == 0 && !any)
      phase = 1;
    else if (phase == 1 && any)
      phase = 2;
    else if (phase == 2 && !any)
      return 0;
    kit::TheHost().idle();
  }
}
