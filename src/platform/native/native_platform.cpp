#include "platform/native/native_platform.h"

#include "platform/native/font_faces.h"

namespace nv::platform {

NativePlatform::NativePlatform()
    : m_fonts(FontLibrary::Instance())
    , m_services { m_images, m_text, m_http, m_fonts, m_midi }
{
}

} // namespace nv::platform
