#pragma once

// The text codec of the native build, over iconv. Each conversion opens a converter of its own,
// so one codec serves any number of threads.

#include "platform/interfaces/platform.h"

namespace nv::platform {

class IconvTextCodec final : public TextCodec {
public:
    std::optional<std::string> Cp949ToUtf8(std::string_view cp949) const override;
    std::optional<std::string> Utf8ToCp949(std::string_view utf8) const override;
};

} // namespace nv::platform
