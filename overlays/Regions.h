// Where each thing drawn over the window goes, in the picture's own pixels
// (650 x 490): one region for each, declared here and nowhere else. A piece
// draws inside its region only (overlays/Layer.h clips it there and counts
// what would have left it), so that a new piece finds its room by name and
// no two pieces shown together cover each other.
//
//   the title (its box is 40..600 x 40..440, in navy):
//     TitleTop     the black border above the box: a game's end, a word
//     TitleNotice  the box's top, above its first line: the settings' problems
//     TitleHints   left of the box's middle, around its start line: the keys
//     TitlePrompt  over the start line: the same, by touch
//     TitleTouchHint  under it, left of the board's place: what a finger does
//     TitleTable   right of the box's middle: the best scores
//     TitleBoard   under it, right of the start line: the place on the board
//     TitleBand    the black band under the box: the practice choice
//   play (the playfield is 0..480 x 0..480, the side panel right of it):
//     Playfield    the pause word, in its middle
//     PanelRepair  under the panel's life gauge: the repair's sign
//     PanelKeys    the panel's free space: the viewer's keys
//     PanelFoot    the panel's foot: the last game's score
//   over the title or the pause, while the game stands still:
//     Options      the options screen, over the title's box
//     Fingers      the same for fingers, in rows they can touch: the whole picture
//     NameEntry    a best score's name, over the middle of the title's box
//     TitleNotice  after a game over: the continue's offer
//   a replay watched:
//     BottomLine   along the picture's bottom: time, frame, speed, score
//     TopLine      along its top, while the practice choice is in the band
#pragma once

#include "devices/Types.h"

namespace Regions {

constexpr TRect TitleTop{0, 0, 650, 40};
constexpr TRect TitleNotice{44, 44, 596, 98};
constexpr TRect TitleHints{44, 318, 420, 440};
// By touch, never with TitleHints.
constexpr TRect TitlePrompt{176, 358, 478, 390};
constexpr TRect TitleTouchHint{44, 392, 420, 430};
constexpr TRect TitleTable{424, 146, 598, 354};
constexpr TRect TitleBoard{424, 396, 598, 432};
constexpr TRect TitleBand{40, 440, 600, 490};

constexpr TRect Playfield{0, 0, 480, 480};
constexpr TRect PanelRepair{482, 252, 632, 302};
constexpr TRect PanelKeys{482, 312, 640, 440};
constexpr TRect PanelFoot{482, 440, 640, 480};

constexpr TRect Options{40, 40, 600, 440};
constexpr TRect Fingers{0, 0, 650, 490};
constexpr TRect NameEntry{90, 100, 560, 396};

// 18 pixels tall; the rest for texts grown large (overlays/Layer.h).
constexpr TRect BottomLine{0, 464, 650, 490};
constexpr TRect TopLine{0, 0, 650, 26};

}  // namespace Regions
