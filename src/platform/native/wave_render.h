#pragma once

// The performance of a score rendered by the built-in synthesizer into a WAV file, in blocks as
// it is made, so that any length takes the same memory.

#include "playback/midi_event_list.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <span>
#include <string>

namespace nv::native {

// Renders a performance as RenderPerformance does and hands each block of interleaved samples to
// sink; PerformanceFrames says beforehand how many frames that will be. Raises EMidiOutputPort
// when the synthesizer or its soundfont cannot be loaded.
using SampleSink = std::function<void(std::span<std::int16_t const> samples)>;
void RenderPerformanceBlocks(
    playback::TMidiEventList const& list, std::int32_t sample_rate, SampleSink const& sink, double tail_seconds = 2.0);

// The frames RenderPerformanceBlocks makes of the whole performance and its tail, found without
// rendering any of it.
std::int64_t PerformanceFrames(
    playback::TMidiEventList const& list, std::int32_t sample_rate, double tail_seconds = 2.0);

// A 16-bit stereo WAV file written as its samples come; Finish puts the sizes into the header.
// Raises EError when the file cannot be written.
class WaveFileWriter {
public:
    WaveFileWriter(std::string const& path, std::int32_t sample_rate);
    void Append(std::span<std::int16_t const> samples);
    void Finish();
    std::int64_t Frames() const { return m_frames; }

private:
    void WriteHeader();

    std::string m_path;
    std::int32_t m_rate;
    std::ofstream m_out;
    std::int64_t m_frames { 0 };
};

// The most frames a WAV file can hold (its sizes are 32-bit).
std::int64_t MaxWaveFrames();

} // namespace nv::native
