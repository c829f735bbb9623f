#include "automation/ExportAssets.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "assets/Assets.h"
#include "assets/Embedded.h"
#include "automation/Json.h"

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const void* data, std::size_t size) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  f.close();
  if (!f) throw std::runtime_error(path.string() + ": cannot be written");
}

// Has to give the same names as the asset loaders use, since ExportPictures looks up the embedded
// file by it: index 7 with png gives 07.png.
std::string FileName(int index, const char* ext) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d.%s", index, ext);
  return buf;
}

// The pictures are carried as PNG files already; they are written as carried.
void ExportPictures(const fs::path& dir, const char* folder, const TPictureCollection& items, std::string& json) {
  fs::create_directories(dir / folder);
  json += '"';
  json += folder;
  json += "\":[";
  for (int i = 0; i < items.Count(); ++i) {
    const TPictureCollectionItem& item = items[i];
    const std::string name = FileName(i, "png");
    const auto bytes = EmbeddedFile((std::string(folder) + "/" + name).c_str());
    WriteFile(dir / folder / name, bytes.data(), bytes.size());
    if (i) json += ',';
    json += "{\"index\":" + std::to_string(i) + ",\"name\":";
    AppendJsonString(json, item.Name);
    // The # sign, six hex digits and the terminator fill the eight bytes exactly.
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%06x", item.TransparentColor);
    // The pattern size comes from Width() and Height(), not from the fields PatternWidth and
    // PatternHeight, which are 0 when the pattern is the whole picture.
    json += ",\"file\":\"" + std::string(folder) + "/" + name + "\",\"width\":" +
            std::to_string(item.PictureWidth()) + ",\"height\":" + std::to_string(item.PictureHeight()) +
            ",\"pattern_width\":" + std::to_string(item.Width()) + ",\"pattern_height\":" +
            std::to_string(item.Height()) + ",\"patterns\":" + std::to_string(item.PatternCount()) +
            ",\"transparent\":" + (item.Transparent ? "true" : "false") + ",\"transparent_color\":";
    if (item.Transparent) AppendJsonString(json, colour);
    else json += "null";
    json += '}';
  }
  json += ']';
}

}  // namespace

void ExportAssets(const std::string& dirName, const TDXImageList& list1, const TDXImageList& list2,
                  const TDXWaveList& waves) {
  const fs::path dir(dirName);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw std::runtime_error(dirName + ": " + ec.message());
  std::string json = "{";
  ExportPictures(dir, "images1", list1.Items, json);
  json += ',';
  ExportPictures(dir, "images2", list2.Items, json);
  json += ",\"waves\":[";
  fs::create_directories(dir / "waves");
  for (int i = 0; i < waves.Items.Count(); ++i) {
    const TWaveCollectionItem& item = waves.Items[i];
    const std::string name = FileName(i, "wav");
    WriteFile(dir / "waves" / name, item.File.data(), item.File.size());
    if (i) json += ',';
    json += "{\"index\":" + std::to_string(i) + ",\"name\":";
    AppendJsonString(json, item.Name);
    json += ",\"file\":\"waves/" + name + "\",\"rate\":" + std::to_string(item.SampleRate) +
            ",\"bits\":8,\"channels\":1,\"samples\":" + std::to_string(item.Samples.size()) + "}";
  }
  json += "]}\n";
  WriteFile(dir / "index.json", json.data(), json.size());
}
