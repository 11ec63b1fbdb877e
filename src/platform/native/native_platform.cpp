/*
 * Builds the services in member order: canvases before fonts, bundle last.
 */
#include "platform/native/native_platform.h"

namespace nv::platform {

NativePlatform::NativePlatform()
    : m_fonts(m_canvases)
    , m_services { m_images, m_text, m_http, m_fonts, m_midi }
{
}

} // namespace nv::platform
