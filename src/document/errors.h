#pragma once

// The exception classes of the engine. Each component raises its own class so that a caller can
// tell a refused score from a missing file or a failing port; the messages are the system's own
// user-facing texts (UTF-8 in source, shown as they stand at the command-line and web edges).

#include <cstdint>
#include <stdexcept>
#include <string>

namespace nv {

class NvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A score file that cannot be read: bad section tags, bad lyric verses, a broken container.
class ENoteData : public NvError {
public:
    using NvError::NvError;
};

// A file that does not exist.
class EError : public NvError {
public:
    using NvError::NvError;
};

// Reading past the end of a stream or buffer. The message names the offset of the failed read
// so that a broken file can be located with a hex viewer.
class EReadError : public NvError {
public:
    EReadError(std::size_t offset, std::size_t wanted, std::size_t available);
    std::size_t offset() const { return m_offset; }

private:
    std::size_t m_offset;
};

// A text that should hold a number and does not (font description colours and charsets).
class EConvertError : public NvError {
public:
    using NvError::NvError;
};

// A page picture whose JPEG data the decoder refuses.
class EJpegError : public NvError {
public:
    using NvError::NvError;
};

// A fetch that failed: no connection, a refused address or an HTTP status that is not success.
class EHttpError : public NvError {
public:
    using NvError::NvError;
};

// A performance that cannot be built or played: the play-order walk that never ends.
class ENotePlayer : public NvError {
public:
    using NvError::NvError;
};

// A MIDI output device that cannot be opened or used.
class EMidiOutputPort : public NvError {
public:
    using NvError::NvError;
};

} // namespace nv
