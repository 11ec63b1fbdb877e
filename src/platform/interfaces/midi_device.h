#pragma once

// A MIDI device below the output port. The engine only knows this interface; each platform opens
// real devices behind it (a built-in synthesizer for port -1, sequencer ports for 0 and up), and
// tests open devices that record what they receive.

#include <cstdint>

namespace nv::platform {

// How far behind its due time a scheduling device places a message. The player sends each
// message at the first timer step after it is due, up to one 20 ms period later, and later still
// when a busy machine wakes the timer thread late; a fixed delay with room above that lets every
// message be placed at exactly due + latency, so that all notes keep their spacing. A message
// that comes later than that is played on arrival.
inline constexpr std::int64_t DeviceLatencyMs = 40;

// The kinds of short message a device plays, by the high half of the status byte.
enum class ShortMessageKind : std::uint8_t {
    NoteOff = 0x80,
    NoteOn = 0x90,
    Controller = 0xB0,
    ProgramChange = 0xC0,
    ChannelPressure = 0xD0,
    PitchBend = 0xE0,
};

// A packed short message read back into its parts: the status in the low byte, then the two
// data bytes of seven bits each (a set top bit is not MIDI data and is dropped).
struct TShortMessage {
    std::uint8_t status { 0 };
    std::uint8_t data1 { 0 };
    std::uint8_t data2 { 0 };

    ShortMessageKind Kind() const { return static_cast<ShortMessageKind>(status & 0xF0); }
    int Channel() const { return status & 0x0F; }
    // A pitch bend carries its fourteen bits low byte first.
    int PitchBend() const { return data1 | (data2 << 7); }
};

inline TShortMessage UnpackShortMessage(std::uint32_t packed)
{
    return { static_cast<std::uint8_t>(packed & 0xFF), static_cast<std::uint8_t>((packed >> 8) & 0x7F),
        static_cast<std::uint8_t>((packed >> 16) & 0x7F) };
}

class TMidiDevice {
public:
    virtual ~TMidiDevice() = default;
    // One short message: status in the low byte, then the two data bytes. due_ms is the time on
    // the player's clock at which the message was due, or -1 for "now"; a device that can
    // schedule places the message at that time (plus its fixed latency) instead of on arrival.
    virtual void ShortMessage(std::uint32_t packed, std::int64_t due_ms) = 0;
    // Switches off every sounding note and resets the controllers, before closing.
    virtual void Reset() = 0;
};

} // namespace nv::platform

namespace nv::playback {

// Playback code names the device by its own namespace, where the output port lives.
using platform::DeviceLatencyMs;
using platform::TMidiDevice;

} // namespace nv::playback
