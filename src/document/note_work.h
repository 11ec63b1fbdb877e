#pragma once

// The chord payload of chords and grace chords: four voice blocks, each absent (one zero byte) or
// a 52-byte voice header followed by its 32-byte note entries. TNoteWork decodes a payload into
// four voices, answers questions about them and encodes them back.

#include "document/bytes.h"

#include <array>
#include <cstdint>
#include <span>

namespace nv {

inline constexpr std::size_t VoiceHeaderSize = 52;
inline constexpr std::size_t NoteEntrySize = 32;
inline constexpr std::size_t SoundingKeyOffset = 8;
inline constexpr std::size_t TieInOffset = 10;
inline constexpr std::size_t MaxNotesPerVoice = 12;
inline constexpr int VoiceCount = 4;

struct TNote {
    std::int32_t NoteId { 0 };
    std::uint8_t StaffStep { 0 };
    std::uint8_t Accidental { 0 };
    std::uint8_t Tie { 0 };
    std::uint8_t HeadKind { 0 };
    std::uint8_t SoundingKey { 0 };
    std::uint8_t byte9 { 0 };
    std::uint8_t TieIn { 0 };
    // Bytes 11 to 31 of the entry: three bytes, five words and two floats, kept as they are.
    std::array<std::uint8_t, 21> kept {};

    bool operator==(TNote const&) const = default;
};

struct TVoice {
    bool Present { false };
    std::int32_t VoiceId { 0 };
    std::uint8_t byte5 { 1 };
    std::uint8_t Sounding { 1 };
    std::uint8_t TupletPosition { 0 };
    std::uint8_t TupletKind { 0 };
    std::uint16_t TupletBase { 0 };
    // 1: the tuplet bracket stands above the notes; any other value: below.
    std::uint8_t TupletSide { 1 };
    // The stem's length in points.
    std::uint16_t StemLength { 50 };
    // 0 not beamed; 1 the last note of a beam group, 2 its first, 3 one inside it.
    std::uint8_t BeamState { 0 };
    std::uint8_t StemDirection { 2 };
    std::uint16_t Duration { 0 };
    std::uint8_t Dots { 0 };
    std::uint8_t LengthStyle { 0 };
    std::uint8_t Velocity { 100 };
    std::uint8_t GraceStyle { 0 };
    std::uint8_t TremoloStrokes { 0 };
    std::uint8_t TremoloTuplet { 0 };
    // The voice's size in percent of the normal size (0, as new voices are written, counts as
    // 100); files older than 1.07 get 100 when they are read.
    std::uint8_t SizePercent { 0 };
    // Bytes 25 to 50 of the header: four bytes, five words and three integers, kept as they are.
    std::array<std::uint8_t, 26> kept {};
    std::uint8_t NoteCount { 0 };
    std::array<TNote, MaxNotesPerVoice> Notes {};

    std::span<TNote> notes() { return { Notes.data(), NoteCount }; }
    std::span<TNote const> notes() const { return { Notes.data(), NoteCount }; }
};

// The 52-byte header and 32-byte note entry of a voice, as encoded now.
std::array<std::uint8_t, VoiceHeaderSize> EncodeVoiceHeader(TVoice const& voice);
std::array<std::uint8_t, NoteEntrySize> EncodeNoteEntry(TNote const& note);
// Fills the voice's header fields from 52 header bytes (the note count is not taken from them).
void DecodeVoiceHeader(std::span<std::uint8_t const> header, TVoice& voice);
TNote DecodeNoteEntry(std::span<std::uint8_t const> entry);

// The written duration of a voice as it sounds: whole rests fill the measure, dots, tuplets.
std::int32_t SoundingDuration(TVoice const& voice, std::int32_t measure_length);

enum class NoteEntries : std::uint8_t {
    Read,
    // Only the voice headers and note counts are read; the note slots keep whatever they held.
    // For queries about durations and voices, which run over every chord of a score.
    Skip,
};

class TNoteWork {
public:
    // Decodes a chord payload; an empty payload gives four absent voices. Bytes that the payload
    // lacks read as zero. A voice with more than twelve notes raises ENoteData.
    void Decode(std::span<std::uint8_t const> payload, NoteEntries entries = NoteEntries::Read);
    Bytes Encode() const;
    std::int32_t EncodedSize() const;

    TVoice& Voice(int v) { return m_voices.at(static_cast<std::size_t>(v)); }
    TVoice const& Voice(int v) const { return m_voices.at(static_cast<std::size_t>(v)); }

    std::int32_t ChordDuration(std::int32_t measure_length) const;
    std::array<std::int32_t, VoiceCount> VoiceDurations(std::int32_t measure_length) const;
    bool HasAdjacentSteps(int v) const;
    bool HasAdjacentSteps() const;
    bool SharesStepWithPrevious(int v) const;
    std::uint8_t FirstGraceStyle() const;

    // Where note n of voice v starts in the payload last decoded, so that a pass can change one
    // computed byte of a note without encoding the payload again.
    std::size_t NoteOffset(int v, int n) const
    {
        return m_note_offsets.at(static_cast<std::size_t>(v)).at(static_cast<std::size_t>(n));
    }

private:
    std::array<TVoice, VoiceCount> m_voices {};
    std::array<std::array<std::size_t, MaxNotesPerVoice>, VoiceCount> m_note_offsets {};
};

} // namespace nv
