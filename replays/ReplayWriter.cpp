#include "replays/ReplayWriter.h"

#include <stdexcept>

TReplayWriter::TReplayWriter(const std::string& path, const TReplay& head, bool exclusive, TNow now)
    : path(path), batch(std::move(now)) {
  if (!file.Open(path, exclusive, error)) throw std::runtime_error(path + ": " + error);
  Write(FormatReplay(head));
  if (Failed()) throw std::runtime_error(Error());
}

TReplayWriter::~TReplayWriter() {
  try {
    Close();
  } catch (const std::exception&) {
    // Whoever wanted to hear of it has called Close.
  }
}

void TReplayWriter::Add(int lag, TDXInputStates states) {
  if (Failed() || !file.IsOpen()) return;
  batch.Add(lag, states);
  Idle();
}

void TReplayWriter::Idle() {
  if (Failed() || !file.IsOpen() || !batch.Due()) return;
  Write(batch.Take());
}

void TReplayWriter::Write(const std::string& lines) {
  if (lines.empty() || !file.Append(lines, error)) return;
  file.SyncSoon();
}

void TReplayWriter::Close() {
  if (!file.IsOpen()) {
    if (Failed()) throw std::runtime_error(Error());
    return;
  }
  if (!Failed()) Write(batch.Take());
  std::string closeError;
  const bool closed = file.Close(closeError);
  if (!Failed() && !closed) error = closeError;
  if (Failed()) throw std::runtime_error(Error());
}
