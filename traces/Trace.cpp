#include "traces/Trace.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <stdexcept>

#include "background/U_Back.h"
#include "enemies/U_Ene.h"
#include "player/U_Player.h"
#include "shell/UnitForm.h"
#include "traces/Json.h"

namespace {

void Key(std::string& out, const char* name) {
  out += '"';
  out += name;
  out += "\":";
}

template <class T>
void Field(std::string& out, const char* name, T value) {
  out += ',';
  Key(out, name);
  AppendJsonNumber(out, value);
}

void BoolField(std::string& out, const char* name, bool value) {
  out += ',';
  Key(out, name);
  out += value ? "true" : "false";
}

// What each class adds to its node.
void ClassFields(std::string& out, const TSprite& s) {
  if (auto* e = dynamic_cast<const TEneSprite*>(&s)) {
    Field(out, "life", e->FLife);
    Field(out, "mx", e->Fmx);
    Field(out, "my", e->Fmy);
    Field(out, "counter", e->FCounter);
    Field(out, "time", e->FTime);
    Field(out, "main", e->FMain);
    Field(out, "sc", e->sc);
  } else if (auto* b = dynamic_cast<const TBulletSprite*>(&s)) {
    Field(out, "life", b->FLife);
    Field(out, "mx", b->fmx);
    Field(out, "my", b->fmy);
    Field(out, "main", b->Fmain);
  } else if (auto* m = dynamic_cast<const TMySprite*>(&s)) {
    Field(out, "life", m->FLife);
    Field(out, "shot", m->FShot);
    Field(out, "repair", m->FRepair);
    Field(out, "main", m->Fmain);
  } else if (auto* p = dynamic_cast<const TMyPower*>(&s)) {
    Field(out, "mx", p->fmx);
    Field(out, "my", p->fmy);
  } else if (auto* k = dynamic_cast<const TBackSprite*>(&s)) {
    Field(out, "mx", k->mx);
    Field(out, "my", k->my);
  } else if (auto* t = dynamic_cast<const TBackImg*>(&s)) {
    Field(out, "my", t->my);
  }
}

void SpriteNode(std::string& out, const TSprite& s) {
  out += "{\"class\":";
  AppendJsonString(out, s.ClassName());
  Field(out, "x", s.X);
  Field(out, "y", s.Y);
  Field(out, "z", s.Z());
  Field(out, "w", s.Width);
  Field(out, "h", s.Height);
  out += ",\"anim\":[";
  if (auto* i = dynamic_cast<const TImageSprite*>(&s)) {
    AppendJsonNumber(out, i->AnimStart);
    out += ',';
    AppendJsonNumber(out, i->AnimCount);
    out += ',';
    AppendJsonNumber(out, i->AnimPos);
    out += ',';
    AppendJsonNumber(out, i->AnimSpeed);
    out += i->AnimLooped ? ",true" : ",false";
  }
  out += ']';
  BoolField(out, "coll", s.Collisioned);
  BoolField(out, "vis", s.Visible);
  BoolField(out, "moved", s.Moved);
  BoolField(out, "dead", s.Deaded);
  ClassFields(out, s);
  out += ",\"children\":[";
  bool first = true;
  for (const TSprite* c : s.ChildList()) {
    if (!first) out += ',';
    first = false;
    SpriteNode(out, *c);
  }
  out += "]}";
}

void CountClasses(const TSprite& s, std::map<std::string, int>& counts) {
  for (const TSprite* c : s.ChildList()) {
    ++counts[c->ClassName()];
    CountClasses(*c, counts);
  }
}

}  // namespace

std::string TraceLine(const TForm1& form, std::uint64_t frame, const std::vector<std::string>& sounds,
                      bool withSprites) {
  std::string out = "{";
  Key(out, "frame");
  AppendJsonNumber(out, static_cast<long long>(frame));
  Field(out, "state", static_cast<int>(GameState));
  Field(out, "move", form.MoveCount);
  Field(out, "ftimer", form.PacedFTimer);
  Field(out, "fps", form.DXTimer1.FrameRate);
  Field(out, "score", Score);
  Field(out, "px", PlayerX);
  Field(out, "py", PlayerY);
  out += ",\"stage\":{\"counter\":" + std::to_string(form.FCounter) + ",\"time\":" + std::to_string(form.FTime) +
         ",\"wait\":" + (form.wait ? "true" : "false") + ",\"wait_n\":";
  AppendJsonString(out, form.wait_n);
  out += '}';
  Field(out, "hai", form.hai);
  Field(out, "haicount", form.haicount);
  out += ",\"player\":";
  if (form.MyEngine && form.Player) {
    const TMySprite& p = *form.Player;
    out += "{\"x\":";
    AppendJsonNumber(out, p.X);
    Field(out, "y", p.Y);
    Field(out, "life", p.FLife);
    Field(out, "shot", p.FShot);
    Field(out, "repair", p.FRepair);
    Field(out, "main", p.Fmain);
    Field(out, "time", p.FTime);
    BoolField(out, "keydown", p.FKeyDown);
    out += '}';
  } else {
    out += "null";
  }
  out += ",\"counts\":";
  if (form.MyEngine) {
    std::map<std::string, int> counts;
    CountClasses(*form.MyEngine->Engine, counts);
    out += '{';
    bool first = true;
    for (const auto& [name, n] : counts) {
      if (!first) out += ',';
      first = false;
      AppendJsonString(out, name);
      out += ':' + std::to_string(n);
    }
    out += '}';
  } else {
    out += "null";
  }
  out += ",\"sounds\":[";
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    if (i) out += ',';
    AppendJsonString(out, sounds[i]);
  }
  out += ']';
  if (withSprites) {
    out += ",\"sprites\":";
    if (form.MyEngine) {
      out += '[';
      bool first = true;
      for (const TSprite* c : form.MyEngine->Engine->ChildList()) {
        if (!first) out += ',';
        first = false;
        SpriteNode(out, *c);
      }
      out += ']';
    } else {
      out += "null";
    }
  }
  out += '}';
  return out;
}

TTraceFile::TTraceFile(const std::string& path) : path(path == "-" ? "standard output" : path) {
  if (path.empty()) return;
  if (path == "-") {
    f = stdout;
    return;
  }
  f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error(path + ": cannot be written");
  own = true;
}

TTraceFile::~TTraceFile() {
  if (own) std::fclose(f);
  else if (f) std::fflush(f);
}

void TTraceWriter::WriteFrame(const TForm1& form, std::uint64_t frame, const std::vector<std::string>& sounds) {
  if (!out || Failed()) return;
  line = TraceLine(form, frame, sounds, withSprites);
  line += '\n';
  if (std::fwrite(line.data(), 1, line.size(), out) != line.size() || (FlushEachFrame && std::fflush(out) != 0))
    Fault();
}

void TTraceWriter::Fault() {
  error = std::strerror(errno);
  if (error.empty()) error = "the write failed";
}

bool TTraceWriter::Close(std::string& why) {
  if (out && !Failed() && std::fflush(out) != 0) Fault();
  if (Failed()) why = name + ": cannot be written: " + error;
  return !Failed();
}
