// Chord symbols, lyrics, measure numbers, positioned texts and the page decorations.

#include "render/note_cvs.h"

namespace nv {

void TNoteCvs::DrawChordSymbols(std::int32_t, std::int32_t, std::int32_t)
{
}

void TNoteCvs::DrawLyrics(std::int32_t, std::int32_t, std::int32_t)
{
}

void TNoteCvs::DrawMeasureNumber(std::int32_t, std::int32_t, std::int32_t)
{
}

void TNoteCvs::DrawLineStartNumber(std::int32_t, std::int32_t)
{
}

void TNoteCvs::DrawPlacedText(std::int32_t, std::int32_t, std::int32_t)
{
}

void TNoteCvs::DrawPageTexts(std::int32_t)
{
}

void TNoteCvs::DrawPageImages(std::int32_t, std::int32_t)
{
}

void TNoteCvs::DrawPageShapes(std::int32_t, std::int32_t)
{
}

} // namespace nv
