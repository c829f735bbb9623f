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

// The program's entry hands its arguments here first. Where this run is the
// probe, it answers and returns true, and the program ends. Otherwise it
// notes that this program answers the probe argument, so that it may be run
// again as the probe. A program that never calls it (the tests, whose entry
// would run every test again, and again in that run) is never run again.
bool RunAsGlProbe(int argc, char** argv);

// Runs the program again as the probe; the renderer's name, or an empty
// string where there is no GL, the probe could not run, or the program is
// not one that answers it.
std::string ProbeGlRenderer();
