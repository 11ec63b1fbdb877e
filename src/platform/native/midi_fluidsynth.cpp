#include "platform/native/midi_backends.h"
#include "platform/native/midi_devices.h"
#include "platform/native/wave_render.h"

#include "document/errors.h"
#include "playback/midi_output_port.h"
#include "playback/note_player.h"
#include "playback/performance_clock.h"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

namespace nv::native {

namespace {

constexpr char const* DebianSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

std::atomic<bool> g_has_audio { false };

using platform::ShortMessageKind;
using platform::TShortMessage;
using platform::UnpackShortMessage;

// Hands one short message to the call of the target that plays it; false for a message the
// synthesizer does not play. A note-on of velocity 0 is a note-off, as MIDI has it.
template<typename Target>
bool play_message(TShortMessage const& message, Target&& target)
{
    int const channel = message.Channel();
    switch (message.Kind()) {
    case ShortMessageKind::NoteOff:
        target.NoteOff(channel, message.data1);
        return true;
    case ShortMessageKind::NoteOn:
        if (message.data2 == 0)
            target.NoteOff(channel, message.data1);
        else
            target.NoteOn(channel, message.data1, message.data2);
        return true;
    case ShortMessageKind::Controller:
        target.Controller(channel, message.data1, message.data2);
        return true;
    case ShortMessageKind::ProgramChange:
        target.ProgramChange(channel, message.data1);
        return true;
    case ShortMessageKind::ChannelPressure:
        target.ChannelPressure(channel, message.data1);
        return true;
    case ShortMessageKind::PitchBend:
        target.PitchBend(channel, message.PitchBend());
        return true;
    }
    return false;
}

// Plays each message on the synthesizer at once.
struct SynthTarget {
    fluid_synth_t* synth;
    void NoteOff(int channel, int key) const { fluid_synth_noteoff(synth, channel, key); }
    void NoteOn(int channel, int key, int velocity) const { fluid_synth_noteon(synth, channel, key, velocity); }
    void Controller(int channel, int number, int value) const { fluid_synth_cc(synth, channel, number, value); }
    void ProgramChange(int channel, int program) const { fluid_synth_program_change(synth, channel, program); }
    void ChannelPressure(int channel, int value) const { fluid_synth_channel_pressure(synth, channel, value); }
    void PitchBend(int channel, int value) const { fluid_synth_pitch_bend(synth, channel, value); }
};

// Puts each message into a sequencer event, to be sent at its time.
struct EventTarget {
    fluid_event_t* event;
    void NoteOff(int channel, int key) const { fluid_event_noteoff(event, channel, static_cast<short>(key)); }
    void NoteOn(int channel, int key, int velocity) const
    {
        fluid_event_noteon(event, channel, static_cast<short>(key), static_cast<short>(velocity));
    }
    void Controller(int channel, int number, int value) const
    {
        fluid_event_control_change(event, channel, static_cast<short>(number), value);
    }
    void ProgramChange(int channel, int program) const { fluid_event_program_change(event, channel, program); }
    void ChannelPressure(int channel, int value) const { fluid_event_channel_pressure(event, channel, value); }
    void PitchBend(int channel, int value) const { fluid_event_pitch_bend(event, channel, value); }
};

// One synthesizer with its settings and soundfont; with an audio driver when it plays live.
class Synth {
public:
    enum class Output : std::uint8_t { Live, Offline };

    Synth(Output output, double sample_rate)
    {
        // The library reports a missing audio server on standard error; the port reports what
        // matters itself.
        for (int level = 0; level < LAST_LOG_LEVEL; ++level)
            fluid_set_log_function(level, nullptr, nullptr);
        SilenceAlsaMessages();
        m_settings = new_fluid_settings();
        fluid_settings_setnum(m_settings, "synth.sample-rate", sample_rate);
        if (output == Output::Offline)
            fluid_settings_setint(m_settings, "synth.cpu-cores", 1);
        m_synth = new_fluid_synth(m_settings);
        if (!m_synth || fluid_synth_sfload(m_synth, SoundFontPath().c_str(), 1) == FLUID_FAILED)
            throw EMidiOutputPort(playback::PortOpenMessage);
        if (output == Output::Live) {
            m_driver = new_fluid_audio_driver(m_settings, m_synth);
            // Without an audio device (a server without a sound card) the synthesizer still
            // takes the messages, so that playing goes on silently; the command tells the user.
        }
    }
    ~Synth()
    {
        StopAudio();
        if (m_synth)
            delete_fluid_synth(m_synth);
        if (m_settings)
            delete_fluid_settings(m_settings);
    }
    Synth(Synth const&) = delete;
    Synth& operator=(Synth const&) = delete;

    bool HasAudio() const { return m_driver != nullptr; }
    // Ends the audio thread, which also stops driving anything registered on the sample clock.
    void StopAudio()
    {
        if (m_driver)
            delete_fluid_audio_driver(m_driver);
        m_driver = nullptr;
    }
    fluid_synth_t* get() const { return m_synth; }

    void Message(std::uint32_t packed) { play_message(UnpackShortMessage(packed), SynthTarget { m_synth }); }

private:
    fluid_settings_t* m_settings { nullptr };
    fluid_synth_t* m_synth { nullptr };
    fluid_audio_driver_t* m_driver { nullptr };
};

// Sequencer ticks are milliseconds of the synthesizer's sample clock.
constexpr double TicksPerSecond = 1000.0;
// The audio thread renders in bursts of one period (a few to some twenty milliseconds), so the
// sample clock seen from another thread leads the steady clock by an amount that saw-tooths over
// one period. The mapping follows the low edge of that saw-tooth, which is when each burst is
// due. The two clocks also run apart slowly (two crystals, well under this rate), so the edge may
// creep upwards; a step beyond CatchUpMs is a stall the audio thread made up, taken at once.
constexpr double CreepPerMs = 0.001;
constexpr double CatchUpMs = 100.0;

// The built-in synthesizer. With an audio device, each message goes through a sequencer that the
// synthesizer itself advances as it renders, so a message lands on the sample block of its due
// time plus DeviceLatencyMs however late the player's timer step handed it over. The steady
// clock is mapped onto the sample clock as below. Without an
// audio device nothing advances that clock, so messages are played on arrival.
class FluidDevice : public playback::TMidiDevice {
public:
    FluidDevice()
        : m_synth(Synth::Output::Live, 44100.0)
    {
        g_has_audio = m_synth.HasAudio();
        if (!m_synth.HasAudio())
            return;
        m_sequencer = new_fluid_sequencer2(0);
        fluid_sequencer_set_time_scale(m_sequencer, TicksPerSecond);
        m_destination = fluid_sequencer_register_fluidsynth(m_sequencer, m_synth.get());
        m_event = new_fluid_event();
        fluid_event_set_source(m_event, -1);
        fluid_event_set_dest(m_event, m_destination);
    }
    ~FluidDevice() override
    {
        m_synth.StopAudio();
        if (m_event)
            delete_fluid_event(m_event);
        if (m_sequencer)
            delete_fluid_sequencer(m_sequencer);
    }
    FluidDevice(FluidDevice const&) = delete;
    FluidDevice& operator=(FluidDevice const&) = delete;

    void ShortMessage(std::uint32_t packed, std::int64_t due_ms) override
    {
        if (!m_sequencer) {
            m_synth.Message(packed);
            return;
        }
        if (!PrepareEvent(packed))
            return;
        std::int64_t const now = playback::SteadyMilliseconds();
        std::int64_t const tick = fluid_sequencer_get_tick(m_sequencer);
        auto const seen = static_cast<double>(tick - now);
        if (!m_synced || seen > m_offset_edge + CatchUpMs) {
            m_offset_edge = seen;
            m_synced = true;
        } else {
            m_offset_edge = std::min(seen, m_offset_edge + CreepPerMs * static_cast<double>(now - m_last_now));
        }
        m_last_now = now;
        auto const offset = static_cast<std::int64_t>(std::floor(m_offset_edge));
        // A message for "now" (a silence, a reset of controllers) goes after everything already
        // scheduled, so that it cannot overtake a note that is still waiting for its time.
        std::int64_t const due = due_ms < 0 ? now + 1 : due_ms;
        std::int64_t const at = std::max(due + playback::DeviceLatencyMs + offset, tick);
        fluid_sequencer_send_at(m_sequencer, m_event, static_cast<unsigned int>(at), 1);
        m_last_at = std::max(m_last_at, at);
    }
    void Reset() override
    {
        // The device closes after this, which would drop what is still scheduled: the note-offs
        // and controller values of the port's silence among them. So the sequencer is let run out
        // first (the latency, bounded in case the audio thread has stalled).
        if (m_sequencer) {
            for (int waited = 0; waited < MaxResetWaitMs && fluid_sequencer_get_tick(m_sequencer) < m_last_at;
                 waited += 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            fluid_sequencer_remove_events(m_sequencer, -1, -1, -1);
        }
        fluid_synth_system_reset(m_synth.get());
    }

private:
    // Puts the message into the sequencer event; false for messages the synthesizer ignores.
    bool PrepareEvent(std::uint32_t packed)
    {
        return play_message(UnpackShortMessage(packed), EventTarget { m_event });
    }

    Synth m_synth;
    fluid_sequencer_t* m_sequencer { nullptr };
    fluid_seq_id_t m_destination { -1 };
    fluid_event_t* m_event { nullptr };
    static constexpr int MaxResetWaitMs = 200;

    bool m_synced { false };
    double m_offset_edge { 0 };
    std::int64_t m_last_now { 0 };
    std::int64_t m_last_at { 0 };
};

void put_le(std::ostream& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

std::string SoundFontPath()
{
    if (char const* path = std::getenv("NV_SOUNDFONT"); path && *path)
        return path;
    return DebianSoundFont;
}

bool BuiltInSynthHasAudio()
{
    return g_has_audio.load();
}

std::unique_ptr<platform::TMidiDevice> OpenBuiltInSynth()
{
    try {
        return std::make_unique<FluidDevice>();
    } catch (EMidiOutputPort const&) {
        return nullptr;
    }
}

namespace {

// Walks the performance in time order and hands each entry to visit with the second it sounds at,
// following the tempo changes on the way.
template<typename Visit>
void ForEachTimedEntry(playback::TMidiEventList const& list, Visit const& visit)
{
    double anchor_seconds = 0;
    std::int32_t anchor = 0;
    std::int32_t ms_per_quarter = playback::DefaultMsPerQuarter;
    for (auto const& e : list.entries()) {
        double const seconds
            = std::max(anchor_seconds + playback::TicksToSeconds(e.time - anchor, ms_per_quarter), 0.0);
        visit(e, seconds);
        if (e.kind == playback::MidiEntryKind::Tempo) {
            anchor_seconds = seconds;
            anchor = e.time;
            std::int32_t const tempo = playback::TempoOfText(e.text);
            if (tempo > 0)
                ms_per_quarter = playback::MsPerQuarter(tempo);
        }
    }
}

std::int64_t FrameAt(double seconds, std::int32_t sample_rate)
{
    return static_cast<std::int64_t>(seconds * sample_rate + 0.5);
}

} // namespace

std::int64_t PerformanceFrames(playback::TMidiEventList const& list, std::int32_t sample_rate, double tail_seconds)
{
    std::int64_t last = 0;
    ForEachTimedEntry(list, [&](playback::TMidiEventRecord const&, double seconds) {
        last = std::max(last, FrameAt(seconds, sample_rate));
    });
    return last + static_cast<std::int64_t>(tail_seconds * sample_rate);
}

void RenderPerformanceBlocks(
    playback::TMidiEventList const& list, std::int32_t sample_rate, SampleSink const& sink, double tail_seconds)
{
    Synth synth(Synth::Output::Offline, sample_rate);
    // One block is rendered, handed on and reused, so memory stays the same for any length.
    constexpr std::int64_t BlockFrames = 4096;
    std::vector<std::int16_t> block(2 * static_cast<std::size_t>(BlockFrames));
    std::int64_t rendered = 0;
    auto render_to = [&](std::int64_t frame) {
        while (rendered < frame) {
            auto const n = static_cast<int>(std::min(BlockFrames, frame - rendered));
            fluid_synth_write_s16(synth.get(), n, block.data(), 0, 2, block.data(), 1, 2);
            sink(std::span<std::int16_t const>(block.data(), 2 * static_cast<std::size_t>(n)));
            rendered += n;
        }
    };
    ForEachTimedEntry(list, [&](playback::TMidiEventRecord const& e, double seconds) {
        render_to(FrameAt(seconds, sample_rate));
        if (e.kind == playback::MidiEntryKind::Tempo || e.status == 0xFF || e.status >= 0xF0)
            return;
        std::uint8_t const b2 = e.kind == playback::MidiEntryKind::Note ? playback::PlayedKey(e.b2) : e.b2;
        // Data bytes above 127 are not MIDI; the device drops such notes instead of wrapping them.
        if (b2 > 127)
            return;
        synth.Message(static_cast<std::uint32_t>(e.status) | (static_cast<std::uint32_t>(b2) << 8)
            | (static_cast<std::uint32_t>(std::min<std::uint8_t>(e.b3, 127)) << 16));
    });
    render_to(rendered + static_cast<std::int64_t>(tail_seconds * sample_rate));
}

std::vector<std::int16_t> RenderPerformance(
    playback::TMidiEventList const& list, std::int32_t sample_rate, double tail_seconds)
{
    std::vector<std::int16_t> samples;
    RenderPerformanceBlocks(
        list, sample_rate,
        [&](std::span<std::int16_t const> block) { samples.insert(samples.end(), block.begin(), block.end()); },
        tail_seconds);
    return samples;
}

namespace {

constexpr std::uint32_t WaveHeaderBytes = 44;
constexpr std::uint32_t BytesPerFrame = 4; // 16-bit stereo

} // namespace

std::int64_t MaxWaveFrames()
{
    // The RIFF sizes are 32-bit.
    return (std::int64_t { UINT32_MAX } - WaveHeaderBytes) / BytesPerFrame;
}

WaveFileWriter::WaveFileWriter(std::string const& path, std::int32_t sample_rate)
    : m_path(path)
    , m_rate(sample_rate)
    , m_out(path, std::ios::binary | std::ios::trunc)
{
    if (!m_out)
        throw EError("cannot write " + path);
    WriteHeader();
}

void WaveFileWriter::WriteHeader()
{
    auto const data_bytes = static_cast<std::uint32_t>(m_frames * BytesPerFrame);
    m_out.write("RIFF", 4);
    put_le(m_out, WaveHeaderBytes - 8 + data_bytes, 4);
    m_out.write("WAVEfmt ", 8);
    put_le(m_out, 16, 4);
    put_le(m_out, 1, 2);
    put_le(m_out, 2, 2);
    put_le(m_out, static_cast<std::uint32_t>(m_rate), 4);
    put_le(m_out, static_cast<std::uint32_t>(m_rate) * BytesPerFrame, 4);
    put_le(m_out, BytesPerFrame, 2);
    put_le(m_out, 16, 2);
    m_out.write("data", 4);
    put_le(m_out, data_bytes, 4);
}

void WaveFileWriter::Append(std::span<std::int16_t const> samples)
{
    // WAV samples are little-endian: on such a machine the block is written as it is; an hour of
    // audio is some 600 MB, so the bytes are not copied once more on the way.
    if constexpr (std::endian::native == std::endian::little) {
        m_out.write(reinterpret_cast<char const*>(samples.data()), static_cast<std::streamsize>(samples.size_bytes()));
    } else {
        std::string bytes;
        bytes.reserve(samples.size() * 2);
        for (std::int16_t sample : samples) {
            auto const value = static_cast<std::uint16_t>(sample);
            bytes.push_back(static_cast<char>(value & 0xFF));
            bytes.push_back(static_cast<char>(value >> 8));
        }
        m_out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    m_frames += static_cast<std::int64_t>(samples.size() / 2);
}

void WaveFileWriter::Finish()
{
    // The sizes are known only now: the header is written again over the first one.
    m_out.seekp(0);
    WriteHeader();
    m_out.flush();
    if (!m_out)
        throw EError("cannot write " + m_path);
}

void WriteWave(std::string const& path, std::vector<std::int16_t> const& samples, std::int32_t sample_rate)
{
    WaveFileWriter writer(path, sample_rate);
    writer.Append(samples);
    writer.Finish();
}

} // namespace nv::native
