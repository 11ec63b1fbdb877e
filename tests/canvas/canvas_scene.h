#pragma once

// The canvas test scene: every primitive, mode and kind of text once, drawn through the abstract
// canvas so that each backend (raster, vector, browser) draws the same picture. The web test
// checks pixels of it at the places named here.

#include "platform/interfaces/canvas.h"

namespace nv::canvas_scene {

inline constexpr std::int32_t Width = 640;
inline constexpr std::int32_t Height = 400;

// The face of the music font and the CP949 bytes of "한글 가사" (Korean lyrics).
inline constexpr char MusicFace[] = "ZuderurUzidA";
inline constexpr char KoreanFace[] = "\xb1\xbc\xb8\xb2"; // 굴림
inline constexpr char KoreanText[] = "\xc7\xd1\xb1\xdb \xb0\xa1\xbb\xe7";

// Probes: a point and the colour the scene leaves there.
struct Probe {
    Point at;
    Color color;
};
inline constexpr Color Red = MakeColor(220, 0, 0);
inline constexpr Color Blue = MakeColor(0, 0, 200);
inline constexpr Color Green = MakeColor(0, 160, 0);
inline constexpr Color Yellow = MakeColor(255, 220, 0);
inline constexpr Probe Probes[] = {
    { { 5, 5 }, White }, // background
    { { 40, 40 }, Red }, // inside the filled rectangle
    { { 50, 20 }, Black }, // its outline, top edge
    { { 130, 45 }, Blue }, // inside the ellipse
    { { 230, 45 }, Green }, // inside the polygon
    { { 330, 45 }, Yellow }, // flood-filled circle
    { { 430, 45 }, MakeColor(255, 255, 55) }, // white exclusive-or blue inside the rectangle
};

void Draw(Canvas& canvas);

} // namespace nv::canvas_scene
