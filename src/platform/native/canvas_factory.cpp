/*
 * Builds every canvas with a reference to the factory itself, which gives it the shared font
 * library and glyph cache. The first call of Fonts creates the library and later calls return that
 * same object, so a reference to it holds until the factory is destroyed.
 */
#include "platform/native/canvas_factory.h"

namespace nv::platform {

NativeCanvasFactory::NativeCanvasFactory() = default;

// The glyph masks are plain pixels keyed by face; the faces themselves close with the library.
NativeCanvasFactory::~NativeCanvasFactory() = default;

FontLibrary& NativeCanvasFactory::Fonts()
{
    if (!m_fonts)
        m_fonts = std::make_unique<FontLibrary>();
    return *m_fonts;
}

std::unique_ptr<RasterCanvas> NativeCanvasFactory::MakeRaster(std::int32_t width, std::int32_t height, Color background)
{
    return std::make_unique<RasterCanvas>(*this, width, height, background);
}

std::unique_ptr<VectorCanvas> NativeCanvasFactory::MakeVector(
    SurfaceKind kind, std::string const& path, std::int32_t width, std::int32_t height, std::int32_t dpi)
{
    return std::make_unique<VectorCanvas>(*this, kind, path, width, height, dpi);
}

std::unique_ptr<RecordingCanvas> NativeCanvasFactory::MakeRecording()
{
    return std::make_unique<RecordingCanvas>(*this);
}

} // namespace nv::platform
