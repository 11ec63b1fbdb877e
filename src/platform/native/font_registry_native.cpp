#include "platform/interfaces/font_registry.h"

#include "platform/interfaces/text_codec.h"
#include "platform/native/font_faces.h"

namespace nv::platform {

bool IsFontInstalled(std::string const& face)
{
    std::string const family = Cp949ToUtf8(face).value_or(face);
    return !family.empty() && FontLibrary::Instance().IsInstalled(family);
}

bool AddFontFile(std::string const& path)
{
    return FontLibrary::Instance().AddFile(path);
}

} // namespace nv::platform
