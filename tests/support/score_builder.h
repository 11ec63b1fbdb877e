#pragma once

// Small helpers that build documents and files for the tests.

#include "document/note_data.h"
#include "document/note_work.h"
#include "platform/interfaces/platform.h"
#include "support/any_kind.h"

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace nv::test {

// An identifier field left at NextId takes the next identifier of the builder's counter.
inline constexpr std::int32_t NextId = -1;

struct NoteWanted {
    std::uint8_t step { 34 };
    std::uint8_t accidental { 0 };
    std::uint8_t tie { 0 };
    // The sounding key as the analysis would leave it; 0 leaves the key to the analysis.
    std::uint8_t key { 0 };
    // The note head's kind; from 50 on, a fret number on a tablature staff.
    std::uint8_t head { 0 };
    std::int32_t id { NextId };
};

struct VoiceWanted {
    std::uint16_t duration { 960 };
    std::vector<NoteWanted> notes {};
    std::uint8_t dots { 0 };
    std::uint8_t grace_style { 0 };
    std::uint8_t strokes { 0 };
    // Unset, a voice sounds when it has notes; a rest that is to count as sounding says so.
    std::optional<bool> sounding {};
    std::int32_t id { NextId };
};

// A chord payload with the given voices in voice slots 0, 1, ...; identifiers are taken from
// next_id upwards, each voice's before its notes'.
Bytes chord_payload(std::vector<VoiceWanted> const& voices, std::int32_t& next_id);

TNoteEvent make_event(test::AnyKind kind, std::int32_t id, Bytes payload = {}, std::int16_t width = 0);

// Builds the events of one track, in order, with identifiers from a counter of its own: the one
// way the tests write scores. Width holds for every event after it; kan, start, id and at hold
// for the next event only. The methods that add an event return the builder, so that a measure
// reads as one line: `TrackBuilder { track }.barline().chord(960).rest(960).barline()`.
class TrackBuilder {
public:
    explicit TrackBuilder(TNoteTrack& track, std::int32_t first_id = 1)
        : m_track(track)
        , m_next_id(first_id)
    {
    }

    TrackBuilder& width(std::int16_t width);
    TrackBuilder& kan(std::int16_t kan);
    TrackBuilder& start(std::int32_t start_time);
    // The next event's identifier, instead of the counter's.
    TrackBuilder& id(std::int32_t id);
    // Where the next event goes, instead of the end of the track.
    TrackBuilder& at(std::int32_t index);
    // Identifiers go on from next.
    TrackBuilder& ids_from(std::int32_t next);

    // An event of any kind with its payload as given (none when empty).
    TrackBuilder& add(test::AnyKind kind, Bytes payload = {});
    // A chord or grace event; the event takes its identifier before its voices and notes.
    TrackBuilder& voices(test::AnyKind kind, std::vector<VoiceWanted> const& wanted_voices);
    // A chord or grace event of voices given field by field, encoded as they are.
    TrackBuilder& voices_of(test::AnyKind kind, std::vector<TVoice> const& voices);
    TrackBuilder& chord(std::uint16_t duration, std::vector<NoteWanted> notes = { { 34 } });
    TrackBuilder& rest(std::uint16_t duration);
    TrackBuilder& grace(std::uint16_t duration, std::uint8_t style);
    TrackBuilder& barline(test::AnyKind kind = EventKind::SingleBarline);
    TrackBuilder& time(std::int32_t numerator, std::int32_t denominator);
    TrackBuilder& key(std::int32_t key);
    TrackBuilder& multirest(std::int32_t count);
    TrackBuilder& measure_repeat(std::uint8_t style);
    // A repeat end played count times.
    TrackBuilder& repeat_end(std::int32_t count, test::AnyKind kind = EventKind::RepeatEnd);
    // An ending taken on the given passes.
    TrackBuilder& ending(std::initializer_list<int> passes);

    // A chord payload with identifiers from this builder's counter.
    Bytes payload(std::vector<VoiceWanted> const& wanted_voices) { return chord_payload(wanted_voices, m_next_id); }

    // The index of the event added last.
    std::int32_t last() const { return m_last; }
    std::int32_t next_id() const { return m_next_id; }
    TNoteTrack& track() { return m_track; }

private:
    TNoteTrack& m_track;
    std::int32_t m_next_id;
    std::int16_t m_width { 0 };
    std::int16_t m_kan { -1 };
    std::int32_t m_start { 0 };
    std::int32_t m_id { NextId };
    std::int32_t m_at { -1 };
    std::int32_t m_last { -1 };
};

// A document that holds at least one non-default object of every kind the file format stores:
// header and settings values, two tracks with events of many kinds and every annotation list,
// lines, page texts, a picture and shapes.
void build_rich_document(TNoteData& document);

// The section stream of a document in the current layout.
Bytes sections_of(TNoteData const& document);

// A fresh empty folder for one test's files.
std::filesystem::path temp_dir();
std::filesystem::path write_file(std::filesystem::path const& path, Bytes const& bytes);

// A small valid JPEG (8x8 pixels).
Bytes tiny_jpeg();

// The native JPEG decoder, for the tests that read real pictures.
platform::ImageDecoder const& jpeg_decoder();

// A decoder that decodes nothing: it keeps the JPEG data it was asked about and answers each with
// a new 1 x 1 bitmap, so that a test sees which decoder a reader used and how often.
class CountingDecoder : public platform::ImageDecoder {
public:
    std::shared_ptr<RgbBitmap const> DecodeJpeg(std::span<std::uint8_t const> jpeg) const override
    {
        asked.emplace_back(jpeg.begin(), jpeg.end());
        auto bitmap = std::make_shared<RgbBitmap>();
        bitmap->width = 1;
        bitmap->height = 1;
        bitmap->pixels = { 1, 2, 3 };
        return bitmap;
    }
    mutable std::vector<Bytes> asked;
};

} // namespace nv::test
