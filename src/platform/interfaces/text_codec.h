#pragma once

// Conversion between the code-page-949 bytes that every stored text holds and Unicode, used only
// at the edges: the canvas, the JSON views and the command line.

#include <optional>
#include <string>
#include <string_view>

namespace nv::platform {

// The UTF-8 form of CP949 bytes, or none when the bytes are not valid CP949.
std::optional<std::string> Cp949ToUtf8(std::string_view cp949);
// The CP949 bytes of a UTF-8 text, or none when it holds a character CP949 lacks.
std::optional<std::string> Utf8ToCp949(std::string_view utf8);

} // namespace nv::platform
