// first_present.cpp - the least an SDL2 program does before its first picture: a 640 x 480
// window, a renderer and one present. It prints CLOCK_MONOTONIC in nanoseconds just after that
// present, for bench/startup_race.py to set against the game's first title frame.
#include <SDL.h>
#include <time.h>

#include <cstdio>

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("first present", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (!renderer) return 1;
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  std::printf("%lld\n", static_cast<long long>(ts.tv_sec) * 1000000000 + ts.tv_nsec);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
