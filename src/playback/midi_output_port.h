#pragma once

// The port through which the player sends MIDI messages. A port opens its device through the
// MIDI devices of the platform it was given. Several ports may name the same device number of
// the same devices; they then share one open device (TPhysicalOutputPort). Each port counts the
// notes it switched on so that it can switch them off again, and the device remembers the
// controller values sent on each channel so that they can be put back to their defaults.

#include "platform/interfaces/midi_device.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>

namespace nv::platform {
class MidiDevices;
} // namespace nv::platform

namespace nv::playback {

// Shown when a device cannot be opened: another program may be using the MIDI port, or the
// interface cannot be shared by several programs.
inline constexpr char const* PortOpenMessage
    = "미디 포트를 열수 없습니다 !\r\r이미 미디 포트를 다른 프로그램에서 사용하고 있을 수 있습니다 \r\r다른 미디 "
      "프로그램을 종료한뒤에 사용해 보세요\r\r현재 사용하고 있는 미디 인터페이스가 여러프로그램을 동시에 사용할 수 "
      "없는 장치 일 수도 있습니다";

inline constexpr int MidiChannels = 16;
inline constexpr int MidiKeys = 128;

struct TEventData {
    std::uint8_t status { 0 };
    std::uint8_t data1 { 0 };
    std::uint8_t data2 { 0 };
    std::uint8_t extra1 { 0 };
    std::uint8_t extra2 { 0 };
};

// The default value of a controller, also the value of a newly opened device.
std::int32_t DefaultControllerValue(int controller);

class TPhysicalOutputPort;
class TMidiOutputPort;

using TNoteOutEvent = std::function<void(TMidiOutputPort& sender, TEventData& event)>;

enum class VstOut : std::uint8_t {
    // Messages go to the device.
    Device,
    // Messages only reach OnNoteOutEvent; the bookkeeping still runs.
    HandlerOnly,
};

class TMidiOutputPort {
public:
    // A port without devices cannot be activated until it is given some (SetDevices).
    TMidiOutputPort() = default;
    explicit TMidiOutputPort(platform::MidiDevices& devices);
    ~TMidiOutputPort();
    TMidiOutputPort(TMidiOutputPort const&) = delete;
    TMidiOutputPort& operator=(TMidiOutputPort const&) = delete;

    // The devices the port opens its device from; they must outlive the port's activity. An
    // active port moves to the new devices' device of the same number.
    void SetDevices(platform::MidiDevices* devices);
    platform::MidiDevices* Devices() const { return m_devices; }

    std::int32_t PortId() const { return m_port_id; }
    void SetPortId(std::int32_t port_id);
    bool Active() const;
    // Attaching raises EMidiOutputPort with PortOpenMessage when the device cannot be opened,
    // and when the port has no devices to open it from.
    void SetActive(bool active);
    VstOut isVstout { VstOut::Device };
    TNoteOutEvent OnNoteOutEvent;

    void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::int64_t due_ms = -1);
    // Switches off every note this port switched on and releases the sustain pedal.
    void Silence();

    std::int32_t NoteCount(int channel, int key) const;

private:
    void SendLocked(TEventData event, std::int64_t due_ms);
    void Attach();
    void Detach();
    void RestoreControllers();

    mutable std::mutex m_mutex;
    platform::MidiDevices* m_devices { nullptr };
    std::int32_t m_port_id { 0 };
    TPhysicalOutputPort* m_device { nullptr };
    std::int32_t m_slot { -1 };
    std::array<std::array<std::int32_t, MidiKeys>, MidiChannels> m_notes {};
};

// The number of devices open in the process (over every MIDI devices object), for tests and
// diagnostics.
std::int32_t OpenDeviceCount();

} // namespace nv::playback
