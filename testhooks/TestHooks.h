// Hooks through which a soak drives the live program from outside, the way
// a player's hands and devices would. Only test builds have them
// (-DZEPHRA_TEST_HOOKS=ON); a normal build has none of this code.
//
//   ZEPHRA_TEST_SPEED=N   the live clock runs N times faster than the wall
//                         clock (a whole number, 1 to 16); every frame still
//                         goes through the window, the event pump and the
//                         mixer, there are just more of them in a second.
//   ZEPHRA_TEST_HOOKS=DIR commands are read, one a line, from the FIFO
//                         DIR/commands between two passes of the event pump;
//                         answers are appended to DIR/replies:
//     plug              attach a virtual game controller   -> "plugged N controller C"
//     unplug            pull it out                        -> "unplugged"
//     press B, release B  its button B (SDL's controller order: 0 is A)
//     axis A V          its axis A to V (-32768..32767)
//     memory            -> "memory resident_kib R allocated_kib A"
//     ping TEXT         -> "pong TEXT", once every command before it is done
#pragma once

#include <cstdint>

// How many times faster than the wall clock the live clock runs.
std::uint64_t TestHookSpeed();

// SDL's clock in milliseconds, sped up as the live clock is.
std::uint64_t TestHookClock(std::uint64_t wallMs);

// Carries out the commands that have arrived.
void TestHookPoll();
