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
