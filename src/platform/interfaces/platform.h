#pragma once

// The services that the engine and the viewer take from the platform they run on. The engine
// never reaches a platform by itself: whoever drives it hands over the one service a call needs
// (a picture decoder to the score reader, the MIDI devices to an output port), and a viewer keeps
// them all together in one Platform. Each platform supplies its own implementations (native
// libraries on the desktop, the browser's in the web build); tests supply small fakes.

#include "document/bytes.h"
#include "document/page_decorations.h"
#include "platform/interfaces/midi_device.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nv::platform {

// Decoding of the JPEG pictures that pages carry.
class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;
    // Decodes JPEG data into an 8-bit RGB bitmap; raises EJpegError with the decoder's message for
    // data it cannot decode, and for pictures too large to hold in memory.
    virtual std::shared_ptr<RgbBitmap const> DecodeJpeg(std::span<std::uint8_t const> jpeg) const = 0;
};

// Conversion between the code-page-949 bytes that every stored text holds and Unicode, used
// wherever texts meet the outside world (file names, fonts, the command line).
class TextCodec {
public:
    virtual ~TextCodec() = default;
    // The UTF-8 form of CP949 bytes, or none when the bytes are not valid CP949.
    virtual std::optional<std::string> Cp949ToUtf8(std::string_view cp949) const = 0;
    // The CP949 bytes of a UTF-8 text, or none when it holds a character CP949 lacks.
    virtual std::optional<std::string> Utf8ToCp949(std::string_view utf8) const = 0;
};

// What one HTTP request brought back: the body when it succeeded, else a text saying why not.
struct HttpResult {
    bool ok { false };
    Bytes body;
    // Empty when ok. A transport failure gives the transport's reason; a response with a status
    // of 400 or more gives the status with its reason phrase, such as "HTTP 404 Not Found".
    std::string error;
};

// The one HTTP request the viewer makes: a GET of a score into memory.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Fetches address with one GET, giving up when no connection is made within
    // connect_timeout_ms milliseconds.
    virtual HttpResult Get(std::string const& address, std::int32_t connect_timeout_ms) const = 0;
};

// The process's table of fonts, as the viewer sees it: whether a face can be had by its name, and
// adding a font file that only this process uses (the viewer ships the music font beside itself
// and adds it when the machine does not have it).
class FontRegistry {
public:
    virtual ~FontRegistry() = default;
    // Whether a font answers to the face name (CP949 bytes), either under its own family name or
    // under another face name that the font configuration maps to it.
    virtual bool IsFontInstalled(std::string const& face) = 0;
    // Adds the fonts of a file to this process's font table; false when the file holds no font.
    virtual bool AddFontFile(std::string const& path) = 0;
};

struct MidiPortInfo {
    std::int32_t id { -1 };
    std::string name;
    bool operator==(MidiPortInfo const&) const = default;
};

// The MIDI output devices that ports can open, by port number: -1 is the built-in synthesizer,
// 0 and up the machine's output ports.
class MidiDevices {
public:
    virtual ~MidiDevices() = default;
    // Opens the device of a port; none when it cannot be opened.
    virtual std::unique_ptr<TMidiDevice> Open(std::int32_t port_id) = 0;
    // The ports that Open accepts, the built-in synthesizer first.
    virtual std::vector<MidiPortInfo> Ports() = 0;
};

// Every service of one platform. The services belong to whoever made the Platform and must
// outlive it.
struct Platform {
    ImageDecoder const& images;
    TextCodec const& text;
    HttpClient const& http;
    FontRegistry& fonts;
    MidiDevices& midi;
};

} // namespace nv::platform
