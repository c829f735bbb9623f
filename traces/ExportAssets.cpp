#include "traces/ExportAssets.h"

#include <cstdio>
#include <filesystem>
#include <random>

#include "assets/Assets.h"
#include "assets/Embedded.h"
#include "devices/Platform.h"
#include "traces/Json.h"

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const void* data, std::size_t size) {
  std::string error;
  if (!WriteWholeFile(Utf8Of(path), std::string_view(static_cast<const char*>(data), size), error))
    throw std::runtime_error(path.string() + ": cannot be written");
}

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
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%06x", item.TransparentColor);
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

// The files an export writes, relative to its folder, by sub-folder.
const char* const Folders[] = {"images1", "images2", "waves"};

// Refuses, before anything is moved into place, a folder whose place is taken by a
// file, or a file whose place is taken by a folder.
void CheckPlaces(const fs::path& dir, const fs::path& staged) {
  auto clash = [&](const fs::path& relative, bool folder) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(dir / relative, ec);
    if (!fs::exists(st)) return;
    if (folder && !fs::is_directory(fs::status(dir / relative, ec)))
      throw std::runtime_error((dir / relative).string() + ": is in the way of a folder of the same name");
    if (!folder && fs::is_directory(st))
      throw std::runtime_error((dir / relative).string() + ": is in the way of a file of the same name");
  };
  clash({}, true);
  for (const auto& entry : fs::recursive_directory_iterator(staged)) {
    const fs::path relative = fs::relative(entry.path(), staged);
    clash(relative, entry.is_directory());
  }
}

// The nearest folder above path that exists: the staging folder goes there,
// on the same file system, so that moving it into place is a rename.
fs::path ExistingParent(const fs::path& path) {
  fs::path p = fs::absolute(path).parent_path();
  std::error_code ec;
  while (!p.empty() && !fs::is_directory(p, ec) && p != p.root_path()) p = p.parent_path();
  return p;
}

void Write(const fs::path& dir, const TDXImageList& list1, const TDXImageList& list2, const TDXWaveList& waves) {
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

}  // namespace

void ExportAssets(const std::string& dirName, const TDXImageList& list1, const TDXImageList& list2,
                  const TDXWaveList& waves) {
  // Everything is written into a staging folder first and moved into place
  // once it is whole: a fault part way leaves nothing behind.
  const fs::path dir(dirName);
  fs::path staged;
  try {
    const fs::path parent = ExistingParent(dir);
    std::random_device random;
    for (int attempt = 0; staged.empty(); ++attempt) {
      const fs::path name = parent / (".zephra-export-" + std::to_string(random()));
      if (fs::create_directory(name)) staged = name;
      else if (attempt == 100) throw std::runtime_error(dirName + ": cannot be written");
    }
    try {
      Write(staged, list1, list2, waves);
    } catch (const std::exception&) {
      throw std::runtime_error(dirName + ": cannot be written");
    }
    CheckPlaces(dir, staged);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(dir, ec))) {
      fs::create_directories(fs::absolute(dir).parent_path());
      fs::rename(staged, dir);
    } else {
      for (const char* folder : Folders) fs::create_directories(dir / folder);
      for (const auto& entry : fs::recursive_directory_iterator(staged))
        if (!entry.is_directory()) fs::rename(entry.path(), dir / fs::relative(entry.path(), staged));
      fs::remove_all(staged);
    }
  } catch (const fs::filesystem_error& e) {
    std::error_code ec;
    if (!staged.empty()) fs::remove_all(staged, ec);
    throw std::runtime_error(dirName + ": cannot be written (" + e.code().message() + ")");
  } catch (...) {
    std::error_code ec;
    if (!staged.empty()) fs::remove_all(staged, ec);
    throw;
  }
}
