// The input reader: keyboard and joystick states, polled once per game frame.
#pragma once

#include <cstdint>

enum TDXInputState : int {
  isUp, isDown, isLeft, isRight,
  isButton1, isButton2, isButton3, isButton4, isButton5, isButton6, isButton7, isButton8,
  isButton9, isButton10, isButton11, isButton12, isButton13, isButton14, isButton15, isButton16,
  isButton17, isButton18, isButton19, isButton20, isButton21, isButton22, isButton23, isButton24,
  isButton25, isButton26, isButton27, isButton28, isButton29, isButton30, isButton31, isButton32,
};
constexpr int InputStateCount = 36;

// A set of input states.
class TDXInputStates {
 public:
  constexpr TDXInputStates() = default;
  bool Contains(TDXInputState s) const { return (bits >> s) & 1u; }
  void Include(TDXInputState s) { bits |= std::uint64_t(1) << s; }
  void Exclude(TDXInputState s) { bits &= ~(std::uint64_t(1) << s); }
  bool Empty() const { return bits == 0; }
  std::uint64_t Bits() const { return bits; }
  static TDXInputStates FromBits(std::uint64_t b) { TDXInputStates s; s.bits = b; return s; }
  friend bool operator==(const TDXInputStates&, const TDXInputStates&) = default;
  TDXInputStates& operator|=(const TDXInputStates& o) { bits |= o.bits; return *this; }

 private:
  std::uint64_t bits = 0;
};

// Where the held states come from: the keyboard and joystick while playing,
// a replay file otherwise. Poll answers what is held right now.
class TInputSource {
 public:
  virtual ~TInputSource() = default;
  virtual TDXInputStates Poll() = 0;
};

class TDXInput {
 public:
  TDXInputStates States;
  TInputSource* Source = nullptr;

  // Reads the devices once; nothing is read between two calls.
  void Update() { States = Source ? Source->Poll() : TDXInputStates(); }
};

// Keyboard bindings by Windows virtual-key code: up to three keys for each
// state, 0 meaning no key.
using TKeyAssigns = std::uint8_t[InputStateCount][3];
extern const TKeyAssigns DefaultKeyAssigns;

// A joystick axis reading: -1, 0 or +1 once the dead zone (a percentage of
// the half-range around the range's midpoint) is taken off.
int AxisDirection(int value, int minValue, int maxValue, int deadZonePercent);
