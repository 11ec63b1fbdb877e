#pragma once

// Annotations: everything written on or beside the notes of a track without being an event of
// its own. Each object names its owner by an event's or a voice's identifier; positions are
// offsets in the renderer's unscaled units. Fields without a known meaning are named by their
// byte offset in the original record and are kept unchanged through reading and writing.

#include "document/extended.h"
#include "document/font_text.h"
#include "document/object_list.h"

#include <string>
#include <string_view>

namespace nv {

// CP949 bytes of the face names the document uses by default.
namespace faces {
inline constexpr char const* Gungseo = "\xb1\xc3\xbc\xad"; // 궁서
inline constexpr char const* Batang = "\xb9\xd9\xc5\xc1"; // 바탕
inline constexpr char const* Gulim = "\xb1\xbc\xb8\xb2"; // 굴림
inline constexpr char const* Music = "ZuderurUzidA";
} // namespace faces

struct TCodeObject {
    std::string Text;
    std::int32_t EventId { -1 };
    std::int32_t X { 0 };
    std::int32_t Y { 0 };
};

class TCodeList : public TObjectList<TCodeObject> {
public:
    std::int32_t YOffset { -40 };
};

struct TSlurObject {
    std::int32_t StartEventId { -1 };
    Extended StartDX, StartDY, Ctrl1XPercent, Ctrl1DY, Ctrl2XPercent, Ctrl2DY, EndDX, EndDY;
    std::int32_t EndEventId { -1 };
};

using TSlurList = TObjectList<TSlurObject>;

struct TLyricObject {
    std::int32_t EventId { -1 };
    std::int32_t X { 0 };
    std::int32_t Y { 0 };
    std::string Text;
};

class TLyricList : public TObjectList<TLyricObject> {
public:
    TFontDesc Font { make_font(faces::Gungseo, 20) };
    std::int32_t LineOffset { 0 };
    std::string TrailingText;
};

struct TNoteMarkObject {
    std::string Text;
    std::int32_t VoiceId { -1 };
    std::int32_t X { 0 };
    std::int32_t Y { 0 };
    std::uint8_t MarkKind { 0 };
    std::int32_t LengthPercent { 100 };
};

class TNoteMarkList : public TOwnedObjectList<TNoteMarkObject, &TNoteMarkObject::VoiceId> {
public:
    TFontDesc Font { make_font(faces::Music, 48) };
    std::int32_t IndexOfOwnerAndKind(std::int32_t id, std::uint8_t kind) const;
};

struct TTurnObject {
    std::int32_t VoiceId { -1 };
    std::int32_t X { 0 };
    std::int32_t Y { 0 };
    std::uint8_t byte16 { 0 };
    std::uint8_t TurnKind { 1 };
    std::uint8_t byte18 { 0 };
    std::uint8_t TurnStyle { 0 };
    std::uint8_t UpperInterval { 2 };
    std::uint8_t LowerInterval { 254 };
};

class TTurnList : public TOwnedObjectList<TTurnObject, &TTurnObject::VoiceId> {
public:
    TFontDesc Font { make_font(faces::Music, 48) };
};

struct TMordentObject {
    std::int32_t VoiceId { -1 };
    std::int32_t X { 0 };
    std::int32_t Y { 0 };
    std::uint8_t byte16 { 0 };
    std::uint8_t byte17 { 1 };
    std::uint8_t byte18 { 0 };
    std::uint8_t Interval { 2 };
};

class TMordentList : public TOwnedObjectList<TMordentObject, &TMordentObject::VoiceId> {
public:
    TFontDesc Font { make_font(faces::Music, 48) };
};

struct TtrillObject {
    std::int32_t StartEventId { -1 };
    std::int32_t X { 0 };
    std::int32_t Y { 0 };
    std::int32_t SpanEvents { -1 };
    std::int32_t int20 { 0 };
    std::uint8_t byte24 { 0 };
    std::uint8_t byte25 { 1 };
    std::uint8_t Interval { 2 };
    std::uint8_t byte28 { 0 };
    std::uint8_t byte29 { 0 };
};

class TtrillList : public TOwnedObjectList<TtrillObject, &TtrillObject::StartEventId> {
public:
    TFontDesc Font { make_font(faces::Music, 48) };
};

struct TtremObject {
    std::int32_t EventId { -1 };
    std::int32_t X { 0 };
    std::int32_t Y { 0 };
    std::int32_t int16 { 0 };
    std::uint8_t byte20 { 0 };
    std::int32_t int24 { 120 };
    TFontDesc Font;
    std::string FontText;
    std::string Text;
};

using TtremList = TOwnedObjectList<TtremObject, &TtremObject::EventId>;

struct TBreathObject {
    std::string Text;
    std::int32_t EventId { -1 };
    std::int32_t X { 0 };
    std::int32_t Y { 0 };
    std::uint8_t byte24 { 0 };
};

using TBreathList = TObjectList<TBreathObject>;

struct TFermataObject {
    std::string Text;
    std::int32_t EventId { -1 };
    std::int32_t X { 0 };
    std::int32_t Y { 0 };
    std::int32_t int24 { 1 };
};

using TFermataList = TOwnedObjectList<TFermataObject, &TFermataObject::EventId>;

struct TDynamicObject {
    std::string Text;
    std::int32_t EventId { -1 };
    std::int32_t X { 0 };
    std::int32_t Y { 0 };
    std::int32_t Velocity { 64 };
};

using TDynamicList = TOwnedObjectList<TDynamicObject, &TDynamicObject::EventId>;

struct TMeasureNumberObject {
    std::int32_t EventId { -1 };
    std::int32_t int8 { 0 };
    std::int32_t int12 { 0 }; // not stored
    std::int32_t X { 0 };
    std::int32_t Y { 0 };
    std::int32_t Number { -1 };
    std::uint8_t AutoNumber { 1 };
};

class TMeasureNumberList : public TOwnedObjectList<TMeasureNumberObject, &TMeasureNumberObject::EventId> {
public:
    TFontDesc Font { make_font(faces::Batang, 18) };
    std::int32_t int20 { 0 };
    std::int32_t int24 { 0 };
    std::int32_t int28 { 0 };
    std::int32_t StartNumber { 1 };
    std::int32_t int36 { 0 };
    std::int32_t int40 { 0 };

    // Numbers the objects in list order from StartNumber; an object with AutoNumber 0 keeps its
    // number and the sequence continues after it.
    void RenumberMeasures();
};

struct TClassicNumObject {
    std::int32_t EventId { -1 };
    std::int32_t X { 0 };
    std::int32_t Y { 0 };
    std::int32_t int16 { 1 };
    TFontDesc Font;
    std::string FontText;
    std::string Text;
};

using TClassicNumList = TObjectList<TClassicNumObject>;

// Removes the first lyric syllable from the front of text and returns it: one single-byte or one
// double-byte character, with any leading blanks, line breaks and braced text in front of it; a
// group in square brackets is one syllable whatever it holds.
std::string TakeSyllable(std::string& text);
// The length of the syllable at the front of text, for walking a long text without copying it.
std::size_t SyllableLength(std::string_view text);

// The part of a syllable that is drawn: without line breaks, vertical tabs, "_", "[" and "]",
// trimmed, and without braced text.
std::string LyricDisplayText(std::string const& syllable);

} // namespace nv
