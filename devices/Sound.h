// The sound device. The game asks it to start a wave item; it plays the
// item on a free voice of that item, or a new one, so that repeated plays
// overlap. It also notes which sounds were started, for traces.
#pragma once

#include <string>
#include <utility>
#include <vector>

class TWaveCollectionItem;

class TDXSound {
 public:
  virtual ~TDXSound() = default;

  // True when the device opened; the game plays nothing otherwise.
  bool Initialized = false;

  void Play(TWaveCollectionItem& item);

  // Names of the sounds started since the last call.
  std::vector<std::string> TakeStarted() { return std::exchange(started, {}); }

 protected:
  // Starts one voice of the item; the recorder plays nothing.
  virtual void StartVoice(TWaveCollectionItem&) {}

 private:
  std::vector<std::string> started;
};
