#pragma once

#include <future>
#include <string>

// The file of a face that can write Japanese, preferring the named face: the
// title is in katakana and full-width letters. Throws std::runtime_error when
// there is none.
//
// Built with fontconfig, the face is looked up among the system's fonts.
// Without it (Windows, the browser), the game carries its own font: the file
// named by ZEPHRA_FONT_FILE beside the program.
std::string JapaneseFontFile(const std::string& face);

// The same, looked up on a thread of its own where that is fontconfig's
// work (its start reads the system's whole font configuration), so that it
// is done while SDL opens the display; elsewhere when asked for.
std::future<std::string> JapaneseFontFileSoon(const std::string& face);
