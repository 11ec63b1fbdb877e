/*
 * Sends port -1 to the synthesizer and every other id to ALSA, and lists both under matching ids.
 */
#include "platform/native/midi_devices.h"

#include "platform/native/midi_backends.h"

namespace nv::native {

std::unique_ptr<platform::TMidiDevice> NativeMidiDevices::Open(std::int32_t port_id)
{
    if (port_id == -1)
        return OpenBuiltInSynth();
    return OpenAlsaDevice(port_id);
}

std::vector<platform::MidiPortInfo> NativeMidiDevices::Ports()
{
    std::vector<platform::MidiPortInfo> list { { -1, "built-in synthesizer (FluidSynth, " + SoundFontPath() + ")" } };
    auto const names = AlsaWritablePortNames();
    // A name's index is the id Open passes on, so sorting or skipping names would mismatch ports.
    for (std::size_t i = 0; i < names.size(); ++i)
        list.push_back({ static_cast<std::int32_t>(i), names[i] });
    return list;
}

} // namespace nv::native
