/*
 * Passes MIDI messages from a port to a device that several ports may share, and counts the notes
 * each port has left sounding. Switching a port on attaches it to a device already open for the
 * same source and number, or opens one; the last port to leave resets and destroys it. SendLocked
 * keeps the note counts and the device's controller memory up to date, and Silence and
 * RestoreControllers work from these when a port is switched off. Locks are taken in the order
 * list, port, device.
 */
#include "playback/midi_output_port.h"

#include "document/errors.h"
#include "platform/interfaces/platform.h"

#include <memory>
#include <vector>

namespace nv::playback {

namespace {

constexpr std::uint8_t SustainController = 64;
constexpr int BankSelectLow = 32;

} // namespace

// One open device, shared by every port that names its number in the same MIDI devices. Ports on
// different threads may send to it at once, so the device and its controller memory have a lock
// of their own, taken after the port's.
class TPhysicalOutputPort {
public:
    std::mutex mutex;
    std::unique_ptr<TMidiDevice> device;
    platform::MidiDevices* source { nullptr };
    std::int32_t port_id { 0 };
    std::int32_t index { 0 };
    // A port that leaves sets its entry to null instead of erasing it, so the slot numbers held by
    // the other ports stay valid.
    std::vector<TMidiOutputPort*> users;
    std::array<std::int16_t, MidiChannels> word_values {};
    std::array<std::uint8_t, MidiChannels> byte_values {};
    // The last value passed on for each channel and controller, by whichever port sent it.
    std::array<std::array<std::int32_t, MidiKeys>, MidiChannels> controllers {};
};

namespace {

// The process-wide list of open devices, keyed by the MIDI devices that opened them and the port
// number, so that ports of one viewer share a device while fake devices of a test never meet
// real ones. Ports may be switched on and off from different threads, so the list has its own
// lock. Whoever needs both takes the list's lock first and then the port's.
struct DeviceRegistry {
    std::mutex mutex;
    std::vector<std::unique_ptr<TPhysicalOutputPort>> devices;
};

DeviceRegistry& registry()
{
    static DeviceRegistry instance;
    return instance;
}

} // namespace

std::int32_t OpenDeviceCount()
{
    // A closed device can leave an empty entry, so the size of the list may be larger than the
    // number of open devices.
    std::lock_guard lock(registry().mutex);
    std::int32_t count = 0;
    for (auto const& device : registry().devices)
        count += device ? 1 : 0;
    return count;
}

std::int32_t DefaultControllerValue(int controller)
{
    switch (controller) {
    case 7:
        return 100;
    case 10:
        return 64;
    case 11:
        return 127;
    case 91:
        return 40;
    default:
        return 0;
    }
}

TMidiOutputPort::TMidiOutputPort(platform::MidiDevices& devices)
    : m_devices(&devices)
{
}

TMidiOutputPort::~TMidiOutputPort()
{
    // Releases held notes and takes this port's pointer out of the device's user list, which the
    // other ports still go through.
    SetActive(false);
}

void TMidiOutputPort::SetDevices(platform::MidiDevices* devices)
{
    if (devices == m_devices)
        return;
    // The port leaves its old device before the source changes and returns only if it was active.
    // If opening then fails, the exception leaves it inactive with the new source stored.
    bool const was_active = Active();
    SetActive(false);
    m_devices = devices;
    SetActive(was_active);
}

bool TMidiOutputPort::Active() const
{
    std::lock_guard lock(m_mutex);
    return m_device != nullptr;
}

void TMidiOutputPort::SetPortId(std::int32_t port_id)
{
    if (port_id == m_port_id)
        return;
    bool const was_active = Active();
    SetActive(false);
    m_port_id = port_id;
    SetActive(was_active);
}

void TMidiOutputPort::SetActive(bool active)
{
    if (active == Active())
        return;
    if (active) {
        Attach();
        return;
    }
    // Silence takes the port's lock itself, so it has to finish before the list's lock is taken
    // here.
    Silence();
    std::lock_guard registry_lock(registry().mutex);
    std::lock_guard lock(m_mutex);
    // Has to come before Detach, which clears m_device.
    RestoreControllers();
    Detach();
}

void TMidiOutputPort::Attach()
{
    auto& reg = registry();
    std::lock_guard registry_lock(reg.mutex);
    std::lock_guard lock(m_mutex);
    for (auto& device : reg.devices) {
        if (!device || device->source != m_devices || device->port_id != m_port_id)
            continue;
        // A freed slot is used first, so switching ports off and on does not make the list grow.
        for (std::size_t slot = 0; slot < device->users.size(); ++slot) {
            if (!device->users[slot]) {
                device->users[slot] = this;
                m_slot = static_cast<std::int32_t>(slot);
                m_device = device.get();
                return;
            }
        }
        device->users.push_back(this);
        m_slot = static_cast<std::int32_t>(device->users.size()) - 1;
        m_device = device.get();
        return;
    }

    std::unique_ptr<TMidiDevice> opened = m_devices ? m_devices->Open(m_port_id) : nullptr;
    // Nothing has been changed up to here, so a failed open leaves the port detached and the list
    // as it was.
    if (!opened)
        throw EMidiOutputPort(PortOpenMessage);
    auto physical = std::make_unique<TPhysicalOutputPort>();
    physical->device = std::move(opened);
    physical->source = m_devices;
    physical->port_id = m_port_id;
    physical->users.push_back(this);
    physical->word_values.fill(127);
    for (auto& channel : physical->controllers) {
        for (int c = 0; c < MidiKeys; ++c)
            channel[static_cast<std::size_t>(c)] = DefaultControllerValue(c);
    }
    // A closed device leaves an empty entry that a new one takes.
    std::size_t index = 0;
    while (index < reg.devices.size() && reg.devices[index])
        ++index;
    physical->index = static_cast<std::int32_t>(index);
    m_slot = 0;
    // The pointer is taken before ownership moves into the list; moving a unique_ptr leaves the
    // object itself where it is.
    m_device = physical.get();
    if (index == reg.devices.size())
        reg.devices.push_back(std::move(physical));
    else
        reg.devices[index] = std::move(physical);
}

// Expects the caller to hold the list's lock and the port's, as SetActive does.
void TMidiOutputPort::Detach()
{
    if (!m_device)
        return;
    auto& reg = registry();
    auto* device = m_device;
    device->users[static_cast<std::size_t>(m_slot)] = nullptr;
    m_device = nullptr;
    m_slot = -1;
    for (auto* user : device->users) {
        if (user)
            return;
    }
    {
        // The inner block gives the lock back before the entry is destroyed, because the mutex is
        // part of the object that goes away.
        std::lock_guard device_lock(device->mutex);
        device->device->Reset();
    }
    std::size_t const index = static_cast<std::size_t>(device->index);
    reg.devices[index].reset();
    bool any = false;
    for (auto const& entry : reg.devices)
        any = any || entry;
    // The list is emptied only when no device is left; until then the stored indices have to keep
    // their meaning.
    if (!any)
        reg.devices.clear();
}

void TMidiOutputPort::RestoreControllers()
{
    if (!m_device)
        return;
    std::lock_guard device_lock(m_device->mutex);
    for (int channel = 0; channel < MidiChannels; ++channel) {
        auto& values = m_device->controllers[static_cast<std::size_t>(channel)];
        // Controllers 0 and 32 select the sound bank in MIDI and are left as they are. Of the
        // others, only values away from their default are sent.
        for (int c = 1; c < MidiKeys; ++c) {
            if (c == BankSelectLow)
                continue;
            std::int32_t const wanted = DefaultControllerValue(c);
            if (values[static_cast<std::size_t>(c)] == wanted)
                continue;
            // The status is the lowest byte, followed by the controller and its value: volume back
            // to 100 on channel 2 is 0x6407B2.
            std::uint32_t const packed = static_cast<std::uint32_t>(0xB0 | channel)
                | (static_cast<std::uint32_t>(c) << 8) | (static_cast<std::uint32_t>(wanted & 0xFF) << 16);
            m_device->device->ShortMessage(packed, -1);
            values[static_cast<std::size_t>(c)] = wanted;
        }
    }
}

void TMidiOutputPort::Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::int64_t due_ms)
{
    std::lock_guard lock(m_mutex);
    SendLocked({ status, data1, data2, 0, 0 }, due_ms);
}

// The caller holds the port's lock, and OnNoteOutEvent runs under it. Status bytes from 0xF0 up
// carry no channel and are dropped, among them the 0xFF given to tracks without one.
void TMidiOutputPort::SendLocked(TEventData event, std::int64_t due_ms)
{
    if (!m_device || event.status >= 0xF0)
        return;
    if (OnNoteOutEvent)
        OnNoteOutEvent(*this, event);
    std::lock_guard device_lock(m_device->mutex);
    if (isVstout == VstOut::Device) {
        std::uint32_t const packed = event.status | (static_cast<std::uint32_t>(event.data1) << 8)
            | (static_cast<std::uint32_t>(event.data2) << 16) | (static_cast<std::uint32_t>(event.extra1) << 24);
        m_device->device->ShortMessage(packed, due_ms);
    }
    auto const channel = static_cast<std::size_t>(event.status & 0x0F);
    auto const type = event.status & 0xF0;
    auto const key = static_cast<std::size_t>(event.data1 & 0x7F);
    // A note-on with velocity 0 means note-off in MIDI. Notes are counted because a key may be
    // struck again before it is released: two note-ons need two note-offs. A surplus note-off
    // leaves the count at 0.
    if (type == 0x90 && event.data2 != 0) {
        m_notes[channel][key] += 1;
    } else if (type == 0x80 || type == 0x90) {
        if (m_notes[channel][key] > 0)
            m_notes[channel][key] -= 1;
    } else if (type == 0xB0) {
        m_device->controllers[channel][key] = event.data2;
    }
}

void TMidiOutputPort::Silence()
{
    std::lock_guard lock(m_mutex);
    for (int channel = 0; channel < MidiChannels; ++channel) {
        for (int key = 0; key < MidiKeys; ++key) {
            auto& count = m_notes[static_cast<std::size_t>(channel)][static_cast<std::size_t>(key)];
            // SendLocked lowers this same counter, so the loop sends one note-off for each note-on
            // still open.
            while (count > 0) {
                std::int32_t const before = count;
                SendLocked({ static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key), 0, 0, 0 }, -1);
                // A detached port sends nothing; its counters stay for a later attach.
                if (count == before)
                    break;
            }
        }
    }
    if (!m_device)
        return;
    for (int channel = 0; channel < MidiChannels; ++channel) {
        std::unique_lock device_lock(m_device->mutex);
        bool const pedal_down = m_device->controllers[static_cast<std::size_t>(channel)][SustainController]
            != DefaultControllerValue(SustainController);
        // SendLocked locks the device's mutex itself, and one thread may not lock a std::mutex
        // twice.
        device_lock.unlock();
        if (pedal_down)
            SendLocked({ static_cast<std::uint8_t>(0xB0 | channel), SustainController,
                           static_cast<std::uint8_t>(DefaultControllerValue(SustainController)), 0, 0 },
                -1);
    }
}

std::int32_t TMidiOutputPort::NoteCount(int channel, int key) const
{
    std::lock_guard lock(m_mutex);
    // at throws std::out_of_range for a bad channel or key; a negative one turns into a huge index
    // and is caught as well.
    return m_notes.at(static_cast<std::size_t>(channel)).at(static_cast<std::size_t>(key));
}

} // namespace nv::playback
