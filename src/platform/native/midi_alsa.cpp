#include "platform/native/midi_backends.h"

#include "playback/note_player.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <memory>

namespace nv::native {

namespace {

struct SequencerPort {
    int client { 0 };
    int port { 0 };
    std::string name;
};

// A port takes MIDI from others when it can be written to and subscribed for writing.
bool is_writable(snd_seq_port_info_t* info)
{
    unsigned const needed = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    return (snd_seq_port_info_get_capability(info) & needed) == needed
        && (snd_seq_port_info_get_capability(info) & SND_SEQ_PORT_CAP_NO_EXPORT) == 0;
}

std::vector<SequencerPort> writable_ports(snd_seq_t* seq)
{
    std::vector<SequencerPort> ports;
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    int const self = snd_seq_client_id(seq);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        int const id = snd_seq_client_info_get_client(client);
        if (id == self || id == SND_SEQ_CLIENT_SYSTEM)
            continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            if (!is_writable(port))
                continue;
            ports.push_back({ id, snd_seq_port_info_get_port(port),
                std::string(snd_seq_client_info_get_name(client)) + ": " + snd_seq_port_info_get_name(port) });
        }
    }
    return ports;
}

// The library prints its own complaints (no sequencer device, no sound card) on standard error;
// the ports report failures themselves.
extern "C" void quiet_alsa(char const*, int, char const*, int, char const*, ...)
{
}

snd_seq_t* open_sequencer()
{
    SilenceAlsaMessages();
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0)
        return nullptr;
    snd_seq_set_client_name(seq, "nv");
    return seq;
}

// A sequencer port. Messages are scheduled on a queue of our own, started when the device opens,
// at their due time plus DeviceLatencyMs, so that the sequencer delivers them evenly however late
// the player's timer step handed them over. Each is scheduled relative to the queue's present,
// by what remains until due + latency on the player's clock, so the queue's own zero and any
// drift of its timer do not matter. Without a queue the messages go out directly.
class AlsaDevice : public playback::TMidiDevice {
public:
    AlsaDevice(snd_seq_t* seq, int own_port, SequencerPort target)
        : m_seq(seq)
        , m_port(own_port)
        , m_target(std::move(target))
    {
        m_queue = snd_seq_alloc_named_queue(m_seq, "nv");
        if (m_queue < 0)
            return;
        if (snd_seq_start_queue(m_seq, m_queue, nullptr) < 0 || snd_seq_drain_output(m_seq) < 0) {
            snd_seq_free_queue(m_seq, m_queue);
            m_queue = -1;
        }
    }
    ~AlsaDevice() override
    {
        if (m_queue >= 0)
            snd_seq_free_queue(m_seq, m_queue);
        snd_seq_close(m_seq);
    }
    AlsaDevice(AlsaDevice const&) = delete;
    AlsaDevice& operator=(AlsaDevice const&) = delete;

    void ShortMessage(std::uint32_t packed, std::int64_t due_ms) override
    {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        snd_seq_ev_set_source(&ev, m_port);
        snd_seq_ev_set_subs(&ev);
        platform::TShortMessage const message = platform::UnpackShortMessage(packed);
        int const channel = message.Channel();
        switch (message.Kind()) {
        case platform::ShortMessageKind::NoteOff:
            snd_seq_ev_set_noteoff(&ev, channel, message.data1, message.data2);
            break;
        case platform::ShortMessageKind::NoteOn:
            snd_seq_ev_set_noteon(&ev, channel, message.data1, message.data2);
            break;
        case platform::ShortMessageKind::Controller:
            snd_seq_ev_set_controller(&ev, channel, message.data1, message.data2);
            break;
        case platform::ShortMessageKind::ProgramChange:
            snd_seq_ev_set_pgmchange(&ev, channel, message.data1);
            break;
        case platform::ShortMessageKind::ChannelPressure:
            snd_seq_ev_set_chanpress(&ev, channel, message.data1);
            break;
        case platform::ShortMessageKind::PitchBend:
            // The sequencer takes the bend centred on zero.
            snd_seq_ev_set_pitchbend(&ev, channel, message.PitchBend() - 8192);
            break;
        default:
            return;
        }
        if (m_queue < 0 || due_ms == Immediately) {
            snd_seq_ev_set_direct(&ev);
            snd_seq_event_output_direct(m_seq, &ev);
            return;
        }
        // A message for "now" goes after everything already scheduled, so that a silence cannot
        // overtake a note that is still waiting for its time.
        std::int64_t const now = playback::SteadyMilliseconds();
        std::int64_t const due = due_ms < 0 ? now + 1 : due_ms;
        std::int64_t const wait = std::max<std::int64_t>(due + playback::DeviceLatencyMs - now, 0);
        snd_seq_real_time_t time { static_cast<unsigned int>(wait / 1000),
            static_cast<unsigned int>((wait % 1000) * 1'000'000) };
        snd_seq_ev_schedule_real(&ev, m_queue, 1, &time);
        snd_seq_event_output(m_seq, &ev);
        snd_seq_drain_output(m_seq);
    }

    void Reset() override
    {
        // The device closes after this, which would drop what still waits on the queue: the
        // note-offs and controller values of the port's silence among them. So the queue is let
        // run out first (at most the latency), then the reset goes out directly.
        if (m_queue >= 0) {
            snd_seq_drain_output(m_seq);
            snd_seq_sync_output_queue(m_seq);
        }
        for (int channel = 0; channel < 16; ++channel) {
            ShortMessage(static_cast<std::uint32_t>(0xB0 | channel) | (123u << 8), Immediately);
            ShortMessage(static_cast<std::uint32_t>(0xB0 | channel) | (121u << 8), Immediately);
        }
    }

private:
    // Below every time the player gives: marks the reset's own messages, which bypass the queue.
    static constexpr std::int64_t Immediately = -2;

    snd_seq_t* m_seq;
    int m_port;
    SequencerPort m_target;
    int m_queue { -1 };
};

} // namespace

void SilenceAlsaMessages()
{
    snd_lib_error_set_handler(quiet_alsa);
}

std::unique_ptr<platform::TMidiDevice> OpenAlsaDevice(std::int32_t port_id)
{
    snd_seq_t* seq = open_sequencer();
    if (!seq)
        return nullptr;
    auto const ports = writable_ports(seq);
    if (port_id < 0 || static_cast<std::size_t>(port_id) >= ports.size()) {
        snd_seq_close(seq);
        return nullptr;
    }
    auto const& target = ports[static_cast<std::size_t>(port_id)];
    int const own = snd_seq_create_simple_port(seq, "nv output", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (own < 0 || snd_seq_connect_to(seq, own, target.client, target.port) < 0) {
        snd_seq_close(seq);
        return nullptr;
    }
    return std::make_unique<AlsaDevice>(seq, own, target);
}

std::vector<std::string> AlsaWritablePortNames()
{
    std::vector<std::string> names;
    snd_seq_t* seq = open_sequencer();
    if (!seq)
        return names;
    for (auto const& port : writable_ports(seq))
        names.push_back(port.name);
    snd_seq_close(seq);
    return names;
}

} // namespace nv::native
