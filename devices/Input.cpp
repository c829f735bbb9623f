#include "devices/Input.h"

// Fire and start: Z, Space. Repair: X, Enter. Moves: vi keys, arrows, keypad.
const TKeyAssigns DefaultKeyAssigns = {
    {0x4B, 0x26, 0x68},  // isUp: K, Up, numeric-pad 8
    {0x4A, 0x28, 0x62},  // isDown: J, Down, numeric-pad 2
    {0x48, 0x25, 0x64},  // isLeft: H, Left, numeric-pad 4
    {0x4C, 0x27, 0x66},  // isRight: L, Right, numeric-pad 6
    {0x5A, 0x20, 0x00},  // isButton1: Z, Space
    {0x58, 0x0D, 0x00},  // isButton2: X, Enter
};

int AxisDirection(int value, int minValue, int maxValue, int deadZonePercent) {
  // Work in doubled units so that the midpoint of an even-sized range
  // (such as -32768..32767) stays a whole number.
  const long long mid2 = static_cast<long long>(minValue) + maxValue;
  const long long half2 = static_cast<long long>(maxValue) - minValue;
  const long long rel2 = 2LL * value - mid2;
  // Inside the dead zone: |rel| <= half * dz / 100.
  const long long lhs = (rel2 < 0 ? -rel2 : rel2) * 100;
  if (lhs <= half2 * deadZonePercent) return 0;
  return rel2 < 0 ? -1 : 1;
}
