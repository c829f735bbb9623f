// Asking GL which renderer draws, in a process of its own: loading a GL
// driver maps tens of MiB (Mesa's software rasteriser and LLVM among them)
// that stay mapped after the library is let go, so the program that only
// wants the answer never loads it itself. Used only where the X server
// cannot tell (devices/xprobe/XServer.h).
#pragma once

#include <string>

// The argument that makes the program the probe: it prints GL's renderer
// name on its standard output (nothing without GL) and ends.
inline constexpr const char* GlProbeArgument = "--gl-renderer-probe";
int GlProbeMain();

// Runs the program again as the probe; the renderer's name, or an empty
// string where there is no GL (or the probe could not run).
std::string ProbeGlRenderer();
