// game_state.h - puts every global of the game back to its program-start state.
#pragma once

namespace test_support {

// Tables and records zeroed, image and sound handles -1, scene 1, counters 0, scroll step 2: what the
// program holds before WinMain runs. The speed table is zero too; a test sets the speeds it needs.
void ResetGameState();

}  // namespace test_support
