#include "overlays/Layer.h"

#include <algorithm>

#include "shell/UnitForm.h"

namespace {

bool Inside(const TRect& r, const TRect& region) {
  return r.Left >= region.Left && r.Top >= region.Top && r.Right <= region.Right && r.Bottom <= region.Bottom;
}

// The length of the UTF-8 character that starts at text[i].
std::size_t CharLength(const std::string& text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  return std::min(n, text.size() - i);
}

constexpr const char* Ellipsis = "…";

}  // namespace

TRegionCanvas::TRegionCanvas(TOverlayCanvas& canvas, const TRect& region, const std::string& face, int& overflows,
                             int& smallest)
    : canvas(canvas), region(region), face(face), overflows(overflows), smallest(smallest) {
  canvas.SetClip(&region);
}

TOverlayFont TRegionCanvas::Font(int points, TColor color, TColor back) const {
  return {face, std::max(points, std::min(canvas.SmallestPoints(), MostReadablePoints)), color, back};
}

TRegionCanvas::~TRegionCanvas() { canvas.SetClip(nullptr); }

void TRegionCanvas::FillRect(const TRect& r, TColor c) {
  if (!Inside(r, region)) ++overflows;
  canvas.FillRect(r, c);
}

void TRegionCanvas::TextSize(const std::string& text, const TOverlayFont& font, int& w, int& h) {
  canvas.TextSize(text, font, w, h);
}

int TRegionCanvas::TextWidth(const std::string& text, const TOverlayFont& font) {
  int w = 0, h = 0;
  canvas.TextSize(text, font, w, h);
  return w;
}

void TRegionCanvas::TextOut(int x, int y, const std::string& text, const TOverlayFont& font) {
  if (text.empty()) return;
  int w = 0, h = 0;
  canvas.TextSize(text, font, w, h);
  if (!Inside({x, y, x + w, y + h}, region)) ++overflows;
  if (!smallest || font.Points < smallest) smallest = font.Points;
  canvas.TextOut(x, y, text, font);
}

std::string TRegionCanvas::Fit(const std::string& text, const TOverlayFont& font, int width) {
  if (TextWidth(text, font) <= width) return text;
  // The longest head that fits with the ellipsis after it.
  std::string best;
  for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
    const std::string head = text.substr(0, i + CharLength(text, i));
    if (TextWidth(head + Ellipsis, font) > width) break;
    best = head;
  }
  while (!best.empty() && best.back() == ' ') best.pop_back();
  return best + Ellipsis;
}

std::vector<std::string> TRegionCanvas::Wrap(const std::string& text, const TOverlayFont& font, int width) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t from = 0; from <= text.size();) {
    const std::size_t space = std::min(text.find(' ', from), text.size());
    const std::string word = text.substr(from, space - from);
    from = space + 1;
    if (word.empty()) continue;
    const std::string longer = line.empty() ? word : line + ' ' + word;
    if (line.empty() || TextWidth(longer, font) <= width) {
      line = longer;
      continue;
    }
    lines.push_back(Fit(line, font, width));
    line = word;
  }
  if (!line.empty()) lines.push_back(Fit(line, font, width));
  return lines;
}

TOverlayPiece::TOverlayPiece(TOverlayLayer& layer) : layer(layer) { layer.Add(*this); }

TOverlayPiece::~TOverlayPiece() { layer.Remove(*this); }

TOverlayLayer::TOverlayLayer(TWindow& window, std::string face) : window(window), face(std::move(face)) {
  window.AddOverlay(*this);
}

TOverlayLayer::~TOverlayLayer() { window.RemoveOverlay(*this); }

void TOverlayLayer::Add(TOverlayPiece& piece) {
  if (std::find(pieces.begin(), pieces.end(), &piece) == pieces.end()) pieces.push_back(&piece);
}

void TOverlayLayer::Remove(TOverlayPiece& piece) { std::erase(pieces, &piece); }

void TOverlayLayer::Show(TForm1* shown) {
  form = shown;
  Follow(shown ? &shown->Lifecycle : nullptr);
}

TOverlayState TOverlayLayer::State() const {
  if (!Followed()) return {TGamePhase::Between, nullptr, touch};
  return {Phase(), form, touch};
}

void TOverlayLayer::Draw(TOverlayCanvas& canvas) {
  smallestDrawn = 0;
  if (face.empty()) return;
  const TOverlayState now = State();
  for (const bool onTop : {false, true})
    for (TOverlayPiece* piece : std::vector<TOverlayPiece*>(pieces)) {
      TRect region;
      if (piece->OnTop() != onTop || !piece->Shown(now, region)) continue;
      TRegionCanvas held(canvas, region, face, overflows, smallestDrawn);
      piece->Draw(held, now);
    }
}
