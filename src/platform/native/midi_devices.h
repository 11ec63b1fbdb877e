#pragma once

// The MIDI devices of the native build: port -1 is the built-in synthesizer (FluidSynth with a
// General MIDI soundfont, playing to the machine's audio output), ports 0 and up are the ALSA
// sequencer's writable ports in the order the sequencer lists them.

#include "platform/interfaces/platform.h"
#include "playback/midi_event_list.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nv::native {

// The devices that output ports of the native build open. The object keeps no state: devices of
// the same port opened through two objects are two connections to the same port.
class NativeMidiDevices final : public platform::MidiDevices {
public:
    std::unique_ptr<platform::TMidiDevice> Open(std::int32_t port_id) override;
    // The built-in synthesizer first (id -1), then the sequencer's writable ports.
    std::vector<platform::MidiPortInfo> Ports() override;
};

// Whether the built-in synthesizer opened last found an audio device; without one it takes
// the messages and plays silently.
bool BuiltInSynthHasAudio();

// The soundfont the synthesizer loads: $NV_SOUNDFONT when set, else Debian's General MIDI font.
std::string SoundFontPath();

// Renders a performance through the synthesizer without an audio device, faster than real time,
// as 16-bit stereo PCM at sample_rate, each message at its exact time under the tempo entries of
// the list. Raises EMidiOutputPort when the synthesizer or its soundfont cannot be loaded.
std::vector<std::int16_t> RenderPerformance(
    playback::TMidiEventList const& list, std::int32_t sample_rate, double tail_seconds = 2.0);
void WriteWave(std::string const& path, std::vector<std::int16_t> const& samples, std::int32_t sample_rate);

} // namespace nv::native
