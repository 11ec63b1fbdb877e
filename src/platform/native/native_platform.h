#pragma once

// Every platform service of the native build in one object: JPEG pictures through libjpeg, texts
// through iconv, web addresses through libcurl, fonts through fontconfig and MIDI through
// FluidSynth and the ALSA sequencer. A program makes one and hands its services to the engine.
// The fonts are those of the platform's canvas factory, which draws all of the program's pages.

#include "platform/interfaces/platform.h"
#include "platform/native/canvas_factory.h"
#include "platform/native/font_registry_native.h"
#include "platform/native/http_curl.h"
#include "platform/native/jpeg_libjpeg.h"
#include "platform/native/midi_devices.h"
#include "platform/native/text_codec_iconv.h"

namespace nv::platform {

class NativePlatform {
public:
    NativePlatform();
    NativePlatform(NativePlatform const&) = delete;
    NativePlatform& operator=(NativePlatform const&) = delete;

    // The services, bundled for whoever takes a whole platform.
    Platform& Services() { return m_services; }

    ImageDecoder const& Images() const { return m_images; }
    TextCodec const& Text() const { return m_text; }
    HttpClient const& Http() const { return m_http; }
    FontRegistry& Fonts() { return m_fonts; }
    MidiDevices& Midi() { return m_midi; }
    NativeCanvasFactory& Canvases() { return m_canvases; }

private:
    NativeCanvasFactory m_canvases;
    LibjpegImageDecoder m_images;
    IconvTextCodec m_text;
    CurlHttpClient m_http;
    FontconfigFontRegistry m_fonts;
    native::NativeMidiDevices m_midi;
    Platform m_services;
};

} // namespace nv::platform
