// An enemy's command script from arbitrary text: each line is cut into
// fields and read for numbers, then an enemy runs the script for a few
// hundred frames beside a firing ship.
//
// The enemy's interpreter runs lines until one of them makes it wait, with
// no other bound; the game only ever runs its own twelve scripts, and those
// are checked where they are written. A script whose repeating part never
// waits is therefore not an input the game can meet: it is skipped here.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "enemies/U_Ene.h"
#include "fuzz/FuzzTarget.h"
#include "player/U_Player.h"
#include "sprites/U_Sub.h"
#include "testkit/HeadlessGame.h"

namespace {

constexpr int Frames = 300;
// A script that fires whole rings on every line can fill the playfield with
// hundreds of shots; past this many sprites the run stops, so that one
// input takes about a second at most.
constexpr int MostSprites = 300;

const char* const Pictures[] = {"敵１", "敵２", "敵３", "敵４", "ミサイル", "ボス１", "ボス２"};

class TFuzzEnemy : public TEneSprite {
 public:
  TFuzzEnemy(TSprite* AParent, const char* picture, std::vector<std::string> script) : TEneSprite(AParent) {
    Setup(picture, 3.0, 10, {});
    FComList = std::move(script);
  }
};

// A whole number as the scripts write it, read digit by digit: blanks
// first, an optional sign, then only digits, within 32 bits.
bool ReadWhole(const std::string& text, long long& out) {
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
    if (value > 2147483648LL) return false;
  }
  out = negative ? -value : value;
  return out >= -2147483648LL && out <= 2147483647LL;
}

void CheckFields(const std::string& line) {
  TLineFields f;
  SplitLine(line, f);
  std::size_t total = 0;
  for (const std::string& field : f) {
    total += field.size();
    if (field.find(',') != std::string::npos) Fail("a field holds a comma", line);
    if (!field.empty() && static_cast<unsigned char>(field.back()) <= 32) Fail("a field ends in a blank", line);
    long long want = 0;
    const bool whole = ReadWhole(field, want);
    const int a = StrToIntDef(field, 7), b = StrToIntDef(field, -7);
    if (whole ? (a != want || b != want) : (a != 7 || b != -7)) Fail("a field reads as the wrong number", field);
  }
  if (total > line.size()) Fail("the fields are longer than their line", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> script = Lines(data, size);
  for (const std::string& line : script) CheckFields(line);
  if (!script.empty() && !ScriptRepeatsWithWait(script)) return -1;

  THeadlessGame& scene = Scene();
  TSpriteEngine& root = scene.NewEngine();
  Score = 0;
  PlayerX = PlayerY = 0;
  auto* ship = new TMySprite(&root);
  ship->X = 240.0;
  ship->Y = 400.0;
  ship->SetImage(&scene.form->DXImageList1.Items[1]);
  ship->SetInput(&scene.form->DXInput1);
  auto* enemy = new TFuzzEnemy(&root, Pictures[script.size() % std::size(Pictures)], std::move(script));
  enemy->X = 200.0;
  enemy->Y = 100.0;

  for (int frame = 0; frame < Frames && root.Count() <= MostSprites; ++frame) {
    // Fire in every other frame, drift from side to side.
    TDXInputStates held;
    if (frame % 2 == 0) held.Include(isButton1);
    held.Include(frame / 60 % 2 == 0 ? isLeft : isRight);
    if (frame % 90 < 20) held.Include(isUp);
    scene.input.Current = held;
    scene.Frame(frame % 7 == 6 ? 2 : 1);
    if (!scene.form->MyEngine->find("TEneSprite") && !scene.form->MyEngine->find("TEneBulletSprite")) break;
  }
  scene.form->MyEngine.reset();
  scene.Sounds();
  return 0;
}
