#include "platform/native/font_registry_native.h"

#include "platform/native/font_faces.h"
#include "platform/native/text_codec_iconv.h"

namespace nv::platform {

bool FontconfigFontRegistry::IsFontInstalled(std::string const& face)
{
    std::string const family = IconvTextCodec {}.Cp949ToUtf8(face).value_or(face);
    return !family.empty() && m_library.IsInstalled(family);
}

bool FontconfigFontRegistry::AddFontFile(std::string const& path)
{
    return m_library.AddFile(path);
}

} // namespace nv::platform
