/*
 * Turns a time-sorted event list into the bytes of a format 1 Standard MIDI File. One pass over
 * the list encodes each event into its track's buffer, and a second pass wraps the buffers in
 * chunks once their lengths are known. Track 0 takes the tempo changes and events whose track
 * number is out of range; score track n becomes file track n + 1.
 */
#include "playback/midi_file.h"

#include "playback/performance_clock.h"

#include <algorithm>
#include <vector>

namespace nv::playback {

namespace {

constexpr std::uint8_t NoteKindMask = 0xF0;

void put_u32(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_variable(Bytes& out, std::uint32_t value)
{
    // Seven bits go in each byte, lowest group first, and the bytes are emitted in reverse; 960
    // becomes 87 40. Five bytes hold any 32-bit value.
    std::uint8_t buffer[5];
    int n = 0;
    buffer[n++] = static_cast<std::uint8_t>(value & 0x7F);
    while ((value >>= 7) != 0)
        buffer[n++] = static_cast<std::uint8_t>(0x80 | (value & 0x7F));
    while (n > 0)
        out.push_back(buffer[--n]);
}

struct TrackWriter {
    Bytes data;
    std::int32_t last_time { 0 };

    void Delta(std::int32_t time)
    {
        // An event earlier than the previous one gets a delta of 0, since deltas cannot be
        // negative.
        time = std::max(time, 0);
        put_variable(data, static_cast<std::uint32_t>(std::max(time - last_time, 0)));
        last_time = std::max(time, last_time);
    }
};

std::uint8_t data_byte(std::uint8_t value)
{
    // Clamping keeps an excessive value loud or high: 200 becomes 127, where masking would give
    // 72.
    return std::min<std::uint8_t>(value, 127);
}

} // namespace

Bytes WriteStandardMidiFile(TMidiEventList const& list, std::int32_t track_count)
{
    std::vector<TrackWriter> tracks(static_cast<std::size_t>(std::max(track_count, 0)) + 1);
    for (auto const& e : list.entries()) {
        auto& writer
            = e.track >= 0 && e.track < track_count ? tracks[static_cast<std::size_t>(e.track) + 1] : tracks[0];
        if (e.kind == MidiEntryKind::Tempo) {
            std::int32_t const tempo = TempoOfText(e.text);
            if (tempo <= 0)
                continue;
            std::uint32_t const microseconds = FileMicrosecondsPerQuarter(tempo);
            auto& conductor = tracks[0];
            conductor.Delta(e.time);
            conductor.data.insert(conductor.data.end(),
                { 0xFF, 0x51, 0x03, static_cast<std::uint8_t>(microseconds >> 16),
                    static_cast<std::uint8_t>(microseconds >> 8), static_cast<std::uint8_t>(microseconds) });
            continue;
        }
        if (e.status == 0xFF || e.status < 0x80)
            continue;
        std::uint8_t const type = e.status & NoteKindMask;
        if (type == 0x80 || type == 0x90) {
            std::uint8_t const key = PlayedKey(e.b2);
            // Skipped before Delta is called, because a delta already written must be followed by
            // an event.
            if (key > 127)
                continue;
            writer.Delta(e.time);
            writer.data.insert(writer.data.end(), { e.status, key, data_byte(e.b3) });
        } else if (type == 0xC0 || type == 0xD0) {
            writer.Delta(e.time);
            writer.data.insert(writer.data.end(), { e.status, data_byte(e.b2) });
        } else {
            writer.Delta(e.time);
            writer.data.insert(writer.data.end(), { e.status, data_byte(e.b2), data_byte(e.b3) });
        }
    }

    Bytes out { 'M', 'T', 'h', 'd' };
    put_u32(out, 6);
    out.insert(out.end(), { 0, 1 });
    auto const count = static_cast<std::uint16_t>(std::min<std::size_t>(tracks.size(), 0xFFFF));
    out.push_back(static_cast<std::uint8_t>(count >> 8));
    out.push_back(static_cast<std::uint8_t>(count));
    // Ticks per quarter note, high byte first: 960 is 03 C0.
    out.push_back(static_cast<std::uint8_t>(Ppqn >> 8));
    out.push_back(static_cast<std::uint8_t>(Ppqn & 0xFF));
    for (std::size_t i = 0; i < count; ++i) {
        auto& writer = tracks[i];
        // The end-of-track event counts towards the chunk length, so it is appended before the
        // size is taken.
        writer.data.insert(writer.data.end(), { 0x00, 0xFF, 0x2F, 0x00 });
        out.insert(out.end(), { 'M', 'T', 'r', 'k' });
        put_u32(out, static_cast<std::uint32_t>(writer.data.size()));
        out.insert(out.end(), writer.data.begin(), writer.data.end());
    }
    return out;
}

} // namespace nv::playback
