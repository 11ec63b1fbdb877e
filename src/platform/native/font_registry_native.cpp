/*
 * Passes font questions to the canvas factory's library, turning CP949 face names into UTF-8
 * first; file paths go through unchanged.
 */
#include "platform/native/font_registry_native.h"

#include "platform/native/canvas_factory.h"
#include "platform/native/text_codec_iconv.h"

namespace nv::platform {

bool FontconfigFontRegistry::IsFontInstalled(std::string const& face)
{
    // Bytes that fail to convert are looked up as they came.
    std::string const family = IconvTextCodec {}.Cp949ToUtf8(face).value_or(face);
    return !family.empty() && m_canvases.Fonts().IsInstalled(family);
}

bool FontconfigFontRegistry::AddFontFile(std::string const& path)
{
    return m_canvases.Fonts().AddFile(path);
}

} // namespace nv::platform
