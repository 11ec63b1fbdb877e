#pragma once

// Decorations that an author places on pages: text blocks, JPEG pictures and rectangles.
// Positions are page units (1/10000 of the paper's width or height), so decorations keep their
// place on any paper and resolution.

#include "document/bytes.h"
#include "document/extended.h"
#include "document/object_list.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nv {

// A decoded picture: 8-bit RGB, rows top to bottom.
struct RgbBitmap {
    std::int32_t width { 0 };
    std::int32_t height { 0 };
    Bytes pixels; // width * height * 3
};

// A JPEG picture. It keeps the bytes it was read from, so that a copy of the document writes the
// same stream again; the decoded bitmap is shared between copies.
struct TJpegPicture {
    Bytes jpeg;
    std::shared_ptr<RgbBitmap const> bitmap;

    bool empty() const { return jpeg.empty(); }
};

enum class PageTextAlignment : std::int32_t {
    Left = 0,
    Centred = 1,
    Right = 2,
};

struct TPageTextObject {
    std::string FontText;
    std::string Text;
    std::int32_t int20 { -1 }; // not stored
    std::int32_t Alignment { 0 };
    std::int32_t Page { 0 };
    std::int32_t X { 50 };
    std::int32_t Y { 50 };
};

struct TPageImgObject {
    std::string PageList;
    std::string Text2;
    std::int32_t int20 { -1 };
    std::int32_t int24 { 0 };
    std::int32_t Layer { 1 };
    std::int32_t DrawMode { 2 };
    std::int32_t Alpha { 0 };
    std::int32_t TransparentColor { 0xffffff };
    std::int32_t Left { 20 };
    std::int32_t Top { 20 };
    std::int32_t Right { 5000 };
    std::int32_t Bottom { 5000 };
    TJpegPicture Picture;
};

struct TPageShapeObject {
    std::int32_t int4 { 0 };
    std::int32_t Page { 0 };
    std::int32_t int12 { 0 }; // not stored
    std::int32_t Layer { 0 };
    std::int32_t ShapeKind { 0 };
    std::int32_t PenColor { 0 };
    std::int32_t FillColor { 0xffffff };
    Extended X1, Y1, X2, Y2;
    Extended CornerWidth, CornerHeight;
    Extended Real1, Real2, Real3, Real4;
};

// Shapes drawn by hand in the editor of the authoring tool; the viewer keeps an empty list.
struct TPageDohyungObject { };

using TPageTextList = TObjectList<TPageTextObject>;
using TPageImgList = TObjectList<TPageImgObject>;
using TPageShapeList = TObjectList<TPageShapeObject>;
using TPageDohyungList = TObjectList<TPageDohyungObject>;

// Whether the picture's PageList names page (counted from 1) or says "ALL".
bool ShownOnPage(TPageImgObject const& picture, std::int32_t page);

} // namespace nv
