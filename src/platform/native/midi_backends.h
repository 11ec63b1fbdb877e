#pragma once

// The two back ends behind NativeMidiDevices (midi_devices.cpp): the built-in synthesizer over
// FluidSynth (midi_fluidsynth.cpp) and the ALSA sequencer's ports (midi_alsa.cpp).

#include "platform/interfaces/platform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nv::native {

// The built-in synthesizer, or null when FluidSynth or its soundfont cannot be loaded.
std::unique_ptr<platform::TMidiDevice> OpenBuiltInSynth();

// The sequencer's writable port at index port_id of AlsaWritablePortNames(), or null when there
// is no such port or no sequencer.
std::unique_ptr<platform::TMidiDevice> OpenAlsaDevice(std::int32_t port_id);
// The names of the sequencer's writable ports, in the order the sequencer lists them; empty
// without a sequencer.
std::vector<std::string> AlsaWritablePortNames();
// Keeps ALSA's own error printing off the terminal: the program reports what it cannot open.
void SilenceAlsaMessages();

} // namespace nv::native
