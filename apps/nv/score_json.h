#pragma once

// The JSON view of a score that `nv dump` prints and `nv encode` reads back: every value the
// score file stores, with texts decoded to Unicode where that is lossless and raw bytes as hex.

#include "document/errors.h"
#include "document/note_data.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>

namespace nv {

// JSON input that does not describe a score: a wrong value kind, a value out of range, bad hex,
// too many notes. The message starts with the path of the offending key, e.g.
// "Tracks[0].Events[3].Kind: expected an integer from 0 to 255".
class EScoreJson : public NvError {
public:
    using NvError::NvError;
};

nlohmann::ordered_json ScoreToJson(TNoteData const& document);

// Resets document and fills it from json. Keys that json lacks keep the values of a reset
// document, so the document should be a new one. Raises EScoreJson for input that does not fit,
// and EJpegError for picture data the decoder refuses.
void ScoreFromJson(nlohmann::ordered_json const& json, TNoteData& document);

// The JSON form of a stored text: a string when the CP949 bytes decode to Unicode and encode
// back to the same bytes without a zero byte, otherwise {"hex": "..."}.
nlohmann::ordered_json TextToJson(std::string const& cp949);
std::string BytesToHex(std::span<std::uint8_t const> bytes);

} // namespace nv
