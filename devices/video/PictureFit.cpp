#include "devices/video/PictureFit.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

TPictureFit FitPicture(int outW, int outH, int picW, int picH, TScaling scaling) {
  TPictureFit f;
  if (outW <= 0 || outH <= 0 || picW <= 0 || picH <= 0) return f;
  const double fill = std::min(static_cast<double>(outW) / picW, static_cast<double>(outH) / picH);
  const int whole = std::min(outW / picW, outH / picH);
  if (whole >= 1 && (scaling == TScaling::Whole || whole >= 0.95 * fill)) {
    f.Prescale = whole;
    f.W = picW * whole;
    f.H = picH * whole;
  } else if (scaling == TScaling::Whole) {
    // A screen smaller than the picture: as much of it as shows, centred.
    f.W = picW;
    f.H = picH;
  } else {
    f.Smooth = true;
    // Below one, smooth scaling down is all there is.
    f.Prescale = whole >= 1 ? whole + 1 : 1;
    if (static_cast<long long>(outW) * picH <= static_cast<long long>(outH) * picW) {
      f.W = outW;
      f.H = std::min(outH, static_cast<int>((2LL * picH * outW + picW) / (2LL * picW)));
    } else {
      f.H = outH;
      f.W = std::min(outW, static_cast<int>((2LL * picW * outH + picH) / (2LL * picH)));
    }
  }
  f.X = (outW - f.W) / 2;
  f.Y = (outH - f.H) / 2;
  return f;
}

TWindowFit FitWindow(int wanted, int picW, int picH, int usableW, int usableH, TScaling scaling) {
  const int n = std::max(1, wanted);
  if (n == 1 || (picW * n <= usableW && picH * n <= usableH)) return {picW * n, picH * n, true, double(n)};
  const TPictureFit f = FitPicture(usableW, usableH, picW, picH, scaling);
  if (f.W <= picW || f.H <= picH) return {picW, picH, false, 1};
  return {f.W, f.H, false, static_cast<double>(f.W) / picW};
}

namespace {

// Four pixels as eight 16-bit lanes, two channels of a pixel each: GCC and
// Clang make these SSE2 operations (NEON on ARM), four pixels a step,
// without a line of code for each machine.
typedef std::uint16_t TLanes __attribute__((vector_size(16)));
typedef std::uint32_t TFour __attribute__((vector_size(16)));
typedef std::uint64_t TTwo __attribute__((vector_size(16)));

// a and b mixed byte by byte, weight 256ths of b (0 to 256, repeated in
// both lanes of each pixel), whatever the order of the channels: a
// channel times a weight fits a lane.
inline TLanes Mix(TLanes a, TLanes b, TLanes weight) {
  const TLanes keep = 256 - weight;
  const TLanes low = ((a & 0xFF) * keep + (b & 0xFF) * weight) >> 8;
  const TLanes high = ((a >> 8) * keep + (b >> 8) * weight) & 0xFF00;
  return low | high;
}

inline std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const TLanes mixed = Mix(TLanes(TFour{a}), TLanes(TFour{b}), TLanes(TFour{weight}));
  return TFour(mixed)[0];
}

inline TLanes Load(const std::uint32_t* p) {
  TLanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Store(std::uint32_t* p, TLanes v) { std::memcpy(p, &v, sizeof v); }

// A weight in both 16-bit lanes of a pixel.
constexpr std::uint32_t Lanes(unsigned weight) { return weight | weight << 16; }

// The first and the third byte of each pixel exchanged: red and blue, for an
// output that keeps them the other way round.
template <typename T>
inline T SwapRedBlue(T v) {
  return ((v & 0xFF) << 16) | ((v >> 16) & 0xFF) | (v & 0xFF00FF00u);
}

// Whether out holds the picture's channels with red and blue exchanged
// (a browser's canvas takes its bytes in RGBA order).
bool RedAndBlueExchanged(const SDL_PixelFormat* picture, const SDL_PixelFormat* out) {
  return picture->BytesPerPixel == 4 && out->BytesPerPixel == 4 && picture->Rmask == out->Bmask &&
         picture->Bmask == out->Rmask && picture->Gmask == out->Gmask && (picture->Rmask | picture->Bmask) == 0x00FF00FFu;
}

}  // namespace

void TSharpScaler::Sample(TTaps& taps, int from, int to, int prescale) {
  const auto n = static_cast<std::size_t>(to);
  taps.From.assign(n, 0);
  taps.Weight.assign(n, 0);
  const long long big = static_cast<long long>(from) * prescale;  // the prescaled picture's pixels
  for (std::size_t i = 0; i < n; ++i) {
    // The output pixel's centre on the prescaled picture, in 256ths of its
    // pixels, less half a pixel: the first of the two pixels that bilinear
    // filtering mixes there, and how much of the second.
    const long long at = (2LL * static_cast<long long>(i) + 1) * big * 256 / (2LL * to) - 128;
    const long long first = std::max(0LL, at) >> 8;
    const int a = static_cast<int>(first / prescale);
    const int b = static_cast<int>(std::min<long long>((first + 1) / prescale, from - 1));
    // The last pixel is all of the next after the one before, so that the
    // pair read is always inside the picture.
    const bool last = a == from - 1;
    taps.From[i] = last ? a - 1 : a;
    taps.Weight[i] = last ? Lanes(256) : at > 0 && a != b ? Lanes(static_cast<unsigned>(at & 255)) : 0;
  }
}

void TSharpScaler::Across(const std::uint32_t* src, std::uint32_t* out) const {
  const int* from = columns.From.data();
  const std::uint32_t* weight = columns.Weight.data();
  // Each output pixel's two source pixels in one read; four such pairs
  // make the four firsts and the four seconds.
  const auto pair = [src](int at) {
    std::uint64_t p;
    std::memcpy(&p, src + at, sizeof p);
    return p;
  };
  int x = 0;
  for (; x + 4 <= dw; x += 4) {
    const TFour low = TFour(TTwo{pair(from[x]), pair(from[x + 1])});
    const TFour high = TFour(TTwo{pair(from[x + 2]), pair(from[x + 3])});
    const TLanes mixed = Mix(TLanes(__builtin_shufflevector(low, high, 0, 2, 4, 6)),
                             TLanes(__builtin_shufflevector(low, high, 1, 3, 5, 7)), Load(weight + x));
    Store(out + x, swapRedBlue ? TLanes(SwapRedBlue(TFour(mixed))) : mixed);
  }
  for (; x < dw; ++x) {
    const std::uint32_t mixed = Mix(src[from[x]], src[from[x] + 1], weight[x]);
    out[x] = swapRedBlue ? SwapRedBlue(mixed) : mixed;
  }
}

const std::uint32_t* TSharpScaler::Row(const std::uint32_t* src, int srcPitch, int y) {
  int k = keptRow[0] == y ? 0 : keptRow[1] == y ? 1 : -1;
  if (k < 0) {
    k = nextKept;
    keptRow[k] = y;
    Across(src + static_cast<std::ptrdiff_t>(y) * srcPitch, kept[k].data());
  }
  // The row asked for next replaces the other: never one about to be mixed.
  nextKept = k ^ 1;
  return kept[k].data();
}

void TSharpScaler::Scale(const std::uint32_t* src, int srcPitch, int w_, int h_, std::uint32_t* dst, int dstPitch,
                         int dw_, int dh_, int prescale_, bool swap) {
  if (w_ < 2 || h_ < 2 || dw_ <= 0 || dh_ <= 0 || prescale_ < 1) return;
  if (w_ != w || h_ != h || dw_ != dw || dh_ != dh || prescale_ != prescale) {
    w = w_, h = h_, dw = dw_, dh = dh_, prescale = prescale_;
    Sample(columns, w, dw, prescale);
    Sample(rows, h, dh, prescale);
    for (auto& k : kept) k.resize(static_cast<std::size_t>(dw));
  }
  // Each frame brings a new picture.
  keptRow[0] = keptRow[1] = -1;
  swapRedBlue = swap;
  const std::size_t bytes = static_cast<std::size_t>(dw) * 4;
  for (int y = 0; y < dh; ++y) {
    std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(y) * dstPitch;
    const std::uint32_t* upper = Row(src, srcPitch, rows.From[static_cast<std::size_t>(y)]);
    const std::uint32_t weight = rows.Weight[static_cast<std::size_t>(y)];
    if (!weight) {
      std::memcpy(out, upper, bytes);
      continue;
    }
    const std::uint32_t* lower = Row(src, srcPitch, rows.From[static_cast<std::size_t>(y)] + 1);
    const TLanes lanes = TLanes(TFour{weight, weight, weight, weight});
    int x = 0;
    for (; x + 4 <= dw; x += 4) Store(out + x, Mix(Load(upper + x), Load(lower + x), lanes));
    for (; x < dw; ++x) out[x] = Mix(upper[x], lower[x], weight);
  }
}

TSharpScaler::~TSharpScaler() { SDL_FreeSurface(staging); }

void TSharpScaler::ScaleSurface(SDL_Surface* picture, SDL_Surface* out, const TPictureFit& fit) {
  SDL_Surface* onto = out;
  SDL_Rect at{fit.X, fit.Y, fit.W, fit.H};
  // The scaling takes the exchange of red and blue on its way, for nothing.
  const bool swap = RedAndBlueExchanged(picture->format, out->format);
  if (!swap && (picture->format->format != out->format->format || out->format->BytesPerPixel != 4)) {
    // A window of other pixels takes the scaled picture through SDL's
    // conversion.
    if (staging && (staging->w != fit.W || staging->h != fit.H)) {
      SDL_FreeSurface(staging);
      staging = nullptr;
    }
    if (!staging) staging = SDL_CreateRGBSurfaceWithFormat(0, fit.W, fit.H, 32, picture->format->format);
    if (!staging) return;
    onto = staging;
    at = SDL_Rect{0, 0, fit.W, fit.H};
  }
  if (SDL_LockSurface(onto) != 0) return;
  const int pitch = onto->pitch / 4;
  Scale(static_cast<const std::uint32_t*>(picture->pixels), picture->pitch / 4, picture->w, picture->h,
        static_cast<std::uint32_t*>(onto->pixels) + at.y * pitch + at.x, pitch, fit.W, fit.H, fit.Prescale,
        swap);
  SDL_UnlockSurface(onto);
  if (onto != out) {
    SDL_Rect dst{fit.X, fit.Y, fit.W, fit.H};
    SDL_BlitSurface(staging, nullptr, out, &dst);
  }
}
