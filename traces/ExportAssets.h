#pragma once

#include <string>

struct TDXImageList;
struct TDXWaveList;

// Writes every item into dir: images1/NN.png, images2/NN.png, waves/NN.wav
// and index.json. Throws std::runtime_error when a file cannot be written.
void ExportAssets(const std::string& dir, const TDXImageList& list1, const TDXImageList& list2,
                  const TDXWaveList& waves);
