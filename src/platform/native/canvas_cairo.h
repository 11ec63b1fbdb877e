#pragma once

// The native canvases over Cairo: a raster canvas on an image surface (the screen and PNG
// files) and vector canvases on PDF and SVG surfaces (export and printing). They share the
// geometry of every primitive; where a raster operation has no vector counterpart (exclusive-or,
// flood fill) the vector canvases do the nearest thing a vector file can show.

#include "platform/interfaces/canvas.h"
#include "platform/native/font_faces.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace nv::platform {

class GlyphCache;
class NativeCanvasFactory;

enum class SurfaceKind : std::uint8_t {
    Raster,
    Pdf,
    Svg,
};

class CairoCanvas : public Canvas {
public:
    ~CairoCanvas() override;
    CairoCanvas(CairoCanvas const&) = delete;
    CairoCanvas& operator=(CairoCanvas const&) = delete;

    void TextOut(std::int32_t x, std::int32_t y, std::string const& text) override;
    std::int32_t TextWidth(std::string const& text) override;
    std::int32_t TextHeight(std::string const& text) override;
    std::int32_t FontAscent() override;

    void LineTo(std::int32_t x, std::int32_t y) override;
    void Rectangle(Rect const& box) override;
    void RoundRect(Rect const& box, std::int32_t corner_width, std::int32_t corner_height) override;
    void Ellipse(Rect const& box) override;
    void Polygon(std::span<Point const> points) override;
    void PolyBezier(std::span<Point const> points) override;
    void FloodFill(std::int32_t x, std::int32_t y, Color border) override;
    void StretchPicture(
        Rect const& box, RgbBitmap const& picture, PictureMode mode, std::uint8_t alpha, Color transparent) override;

    SurfaceKind Kind() const { return m_kind; }

protected:
    // Takes over the surface; scale maps device pixels to the surface's units. Text is measured
    // and drawn with the fonts of the factory, which must outlive the canvas.
    CairoCanvas(NativeCanvasFactory& factory, cairo_surface_t* surface, SurfaceKind kind, double scale);

    cairo_surface_t* Surface() const { return m_surface; }
    GlyphCache& Glyphs() const { return m_glyphs; }
    cairo_t* Context() const { return m_cr; }
    // Ends drawing: the vector surfaces write their file now.
    void FinishSurface();

private:
    using PathBuilder = std::function<void(cairo_t*)>;
    enum class Paint : std::uint8_t {
        Fill,
        Outline,
    };

    void Draw(PathBuilder const& path, Paint paint);
    void ApplyPen(cairo_t* cr) const;
    void DrawFigure(PathBuilder const& path);
    void XorThroughMask(PathBuilder const& path, Paint paint, Color color);
    void FillCell(double left, double top, double right, double bottom, Color color);
    void DrawGlyphsRaster(SizedFont const& font, ShapedText const& shaped, std::int32_t x, double baseline);
    void DrawGlyphsVector(SizedFont const& font, ShapedText const& shaped, std::int32_t x, double baseline);
    void FloodFillRaster(std::int32_t x, std::int32_t y, Color border);
    cairo_font_face_t* CairoFace(FontFile const& file, Synthesis synthesis);

    // The outline drawn since the last closed figure or fill, which a vector canvas fills when
    // asked to flood an area: a file has no pixels to flood.
    struct OutlineStep {
        enum class Kind : std::uint8_t { Move, Line, Curve, Figure } kind;
        double x[3] {};
        double y[3] {};
        PathBuilder figure;
    };
    void OutlineMoveTo(double x, double y);
    void OutlineFigure(PathBuilder figure);

    FontLibrary& m_fonts;
    GlyphCache& m_glyphs;
    cairo_surface_t* m_surface { nullptr };
    cairo_t* m_cr { nullptr };
    SurfaceKind m_kind;
    double m_scale { 1 };
    cairo_surface_t* m_mask { nullptr };
    cairo_t* m_mask_cr { nullptr };
    std::unordered_map<std::uint64_t, cairo_font_face_t*> m_faces;
    std::vector<OutlineStep> m_outline;
    double m_outline_x { 0 };
    double m_outline_y { 0 };
};

// A canvas on an image in memory: 24-bit colour, figures without anti-aliasing (which
// exclusive-or and flood fill rely on), text anti-aliased.
class RasterCanvas : public CairoCanvas {
public:
    RasterCanvas(NativeCanvasFactory& factory, std::int32_t width, std::int32_t height, Color background = White);

    std::int32_t Width() const;
    std::int32_t Height() const;
    Color Pixel(std::int32_t x, std::int32_t y) const;
    void Clear(Color color);
    bool WritePng(std::string const& path);
};

// A canvas writing pages of width × height device pixels, at dpi pixels per inch, to a PDF or
// SVG file. An SVG file holds one page.
class VectorCanvas : public CairoCanvas {
public:
    VectorCanvas(NativeCanvasFactory& factory, SurfaceKind kind, std::string const& path, std::int32_t width,
        std::int32_t height, std::int32_t dpi);

    void NewPage();
    // Writes the file; false when it could not be written. Called by the destructor otherwise.
    bool Finish();
    ~VectorCanvas() override;

private:
    bool m_finished { false };
};

} // namespace nv::platform
