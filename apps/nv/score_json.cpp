/*
 * Writes a whole score as ordered JSON and reads it back. Field tables drive both directions:
 * write_fields and read_fields visit the same member pointers, while nested lists, fonts, pictures
 * and voices are handled by the to_json and from_json functions around them. ScoreToJson walks the
 * document from header to pages; ScoreFromJson resets the document and walks the input through
 * Node, which carries the path of each value for error messages. A key named in a field table may
 * be absent and then leaves the member alone. Order matters where one value depends on another,
 * such as an event's kind before its voices.
 */
#include "score_json.h"

#include "document/note_work.h"
#include "native_services.h"

#include <limits>
#include <type_traits>
#include <variant>
#include <vector>

namespace nv {

namespace {

using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------
// Reading with a path: every value the reader looks at knows where it sits in the input, so that
// a refusal can name the key instead of leaving the user to hunt for it.

class Node {
public:
    Node(Json const& value, std::string path)
        : m_value(value)
        , m_path(std::move(path))
    {
    }

    Json const& value() const { return m_value; }
    std::string const& path() const { return m_path; }

    [[noreturn]] void fail(std::string const& what) const
    {
        // The path comes first in the message, as in "Tracks[2].Events[0].Kind: expected an
        // integer from 0 to 255"; the root has an empty path and is called top level.
        throw EScoreJson((m_path.empty() ? std::string("top level") : m_path) + ": " + what);
    }

    // Callers use this as a check before looking at keys; it hands back the same node and throws
    // when the type is wrong.
    Node const& object() const
    {
        if (!m_value.is_object())
            fail("expected an object");
        return *this;
    }

    // Has to come before size and item, because size alone would also count the keys of an object.
    Node const& array() const
    {
        if (!m_value.is_array())
            fail("expected an array");
        return *this;
    }

    // True for a key whose value is null as well, so a null field is read and refused rather than
    // treated as absent. On a value that is not an object it is false.
    bool has(char const* key) const { return m_value.contains(key); }

    Node operator[](std::string const& key) const
    {
        auto const found = m_value.find(key);
        // The node for the absent key exists just to give the message its path; fail throws, so
        // found is not dereferenced at the end position.
        if (found == m_value.end())
            Node(m_value, join(key)).fail("missing");
        return { *found, join(key) };
    }

    std::size_t size() const { return m_value.size(); }
    Node item(std::size_t index) const { return { m_value[index], m_path + "[" + std::to_string(index) + "]" }; }

private:
    // The root has an empty path, so its keys carry no leading dot: Pages, then Pages.zoom.
    std::string join(std::string const& key) const { return m_path.empty() ? key : m_path + "." + key; }

    // Only a reference, so the JSON being read must outlive the Nodes made from it.
    Json const& m_value;
    std::string m_path;
};

// ---------------------------------------------------------------------------------------------
// Values.

char const HexDigits[] = "0123456789abcdef";

// Takes both letter cases although BytesToHex writes lower case, and marks other characters with
// -1, which no digit value can equal.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

Bytes read_hex(Node const& node)
{
    if (!node.value().is_string())
        node.fail("expected a hex string");
    auto const& text = node.value().get_ref<std::string const&>();
    // An odd length is refused here because the halved size below would drop the last digit
    // unseen.
    if (text.size() % 2 != 0)
        node.fail("hex string of odd length");
    Bytes bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        int const high = hex_value(text[2 * i]);
        int const low = hex_value(text[2 * i + 1]);
        // The position counts characters from 0 and names the first bad one of the pair: "004g"
        // fails at 3.
        if (high < 0 || low < 0)
            node.fail("not a hex digit at position " + std::to_string(high < 0 ? 2 * i : 2 * i + 1));
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return bytes;
}

// Accepts whole numbers that fit the target type. Parsed JSON keeps non-negative numbers as
// unsigned and negative ones as signed, while write_value produces signed ones, so both branches
// are needed. Fractions, 3.0 included, booleans and strings match neither branch and leave
// in_range false. For an 8-bit unsigned field 255 passes, while 256 and -1 are refused with the
// range in the message.
template<typename T>
void read_value(Node const& node, T& out) requires std::is_integral_v<T>
{
    auto const& v = node.value();
    constexpr auto low = static_cast<std::int64_t>(std::numeric_limits<T>::min());
    constexpr auto high = static_cast<std::int64_t>(std::numeric_limits<T>::max());
    bool in_range = false;
    std::int64_t value = 0;
    if (v.is_number_unsigned()) {
        // Compared while still unsigned: a value above the signed 64-bit range would turn negative
        // in the cast below, and the result of that cast is used only when the range test held.
        auto const u = v.get<std::uint64_t>();
        in_range = u <= static_cast<std::uint64_t>(high);
        value = static_cast<std::int64_t>(u);
    } else if (v.is_number_integer()) {
        value = v.get<std::int64_t>();
        in_range = value >= low && value <= high;
    }
    if (!in_range)
        node.fail("expected an integer from " + std::to_string(low) + " to " + std::to_string(high));
    out = static_cast<T>(value);
}

// An event kind is its stored byte, any of 0 to 255.
void read_value(Node const& node, EventKind& out)
{
    // Reading through a byte borrows the 0 to 255 check of the integer reader.
    std::uint8_t byte = 0;
    read_value(node, byte);
    out = static_cast<EventKind>(byte);
}

void read_value(Node const& node, Extended& out)
{
    if (!node.value().is_number())
        node.fail("expected a number");
    out = Extended::from_double(node.value().get<double>());
}

// A text is either a Unicode string, stored as its CP949 bytes, or {"hex": ...} with the bytes.
void read_value(Node const& node, std::string& out)
{
    auto const& v = node.value();
    if (v.is_string()) {
        // An empty result means the conversion failed, which is different from an empty text.
        auto converted = cli::Native().Text().Utf8ToCp949(v.get_ref<std::string const&>());
        if (!converted)
            node.fail("text holds a character that code page 949 lacks");
        out = std::move(*converted);
        return;
    }
    // Exactly one key is demanded, so an object with further keys falls through to the refusal.
    // Taking node["hex"] keeps the path in messages about bad digits.
    if (v.is_object() && v.size() == 1 && v.contains("hex")) {
        Bytes const bytes = read_hex(node["hex"]);
        out.assign(bytes.begin(), bytes.end());
        return;
    }
    node.fail("expected a text (a string or {\"hex\": ...})");
}

// An absent key leaves out as it was, which is how a new object's defaults survive partial input.
template<typename T>
void read_optional(Node const& object, char const* key, T& out)
{
    if (object.has(key))
        read_value(object[key], out);
}

// Widens the integer to signed 64 bits, which is enough for the integer field types in Member.
template<typename T>
Json write_value(T value) requires std::is_integral_v<T>
{
    return static_cast<std::int64_t>(value);
}

Json write_value(EventKind kind)
{
    return write_value(KindByte(kind));
}

Json write_value(Extended const& value)
{
    return value.to_double();
}

Json write_value(std::string const& text)
{
    return TextToJson(text);
}

// ---------------------------------------------------------------------------------------------
// Field tables: the named fields of one record kind in the order the JSON lists them, used both
// to write and to read, so that the two directions cannot drift apart.

template<typename T>
using Member = std::variant<std::int32_t T::*, std::int16_t T::*, std::uint16_t T::*, std::uint8_t T::*, EventKind T::*,
    std::string T::*, Extended T::*>;

// One JSON key with the member it stands for. Member is a variant of member pointers, so a table
// can mix field types; a new type needs an alternative there and both a read_value and a
// write_value for it.
template<typename T>
struct Field {
    char const* name;
    Member<T> member;
};

template<typename T>
using Fields = std::vector<Field<T>>;

// The visitor receives the pointer with its real type, so the write_value overload is chosen at
// compile time for each alternative. Keys already in out keep their place and new ones are
// appended, which lets callers build an object in several steps.
template<typename T>
void write_fields(Json& out, T const& object, Fields<T> const& fields)
{
    for (auto const& field : fields)
        std::visit([&](auto member) { out[field.name] = write_value(object.*member); }, field.member);
}

// Keys that no table asks for are passed over without a message, so a misspelt key leaves the
// default in place.
template<typename T>
void read_fields(Node const& node, T& object, Fields<T> const& fields)
{
    for (auto const& field : fields)
        std::visit([&](auto member) { read_optional(node, field.name, object.*member); }, field.member);
}

template<typename T>
Json fields_object(T const& object, Fields<T> const& fields)
{
    Json out = Json::object();
    write_fields(out, object, fields);
    return out;
}

template<typename List>
Json write_items(List const& list, Fields<typename List::value_type> const& fields)
{
    Json items = Json::array();
    for (auto const& object : list)
        items.push_back(fields_object(object, fields));
    return items;
}

struct NoHook {
    template<typename T>
    void operator()(T&) const
    {
    }
};

// Appends one object per array entry, each starting from the defaults of a new object.
template<typename List, typename Hook = NoHook>
void read_items(Node const& parent, char const* key, List& list, Fields<typename List::value_type> const& fields,
    Hook after_read = {})
{
    // No key means no entries to add; the list keeps what it holds.
    if (!parent.has(key))
        return;
    Node const items = parent[key];
    items.array();
    for (std::size_t i = 0; i < items.size(); ++i) {
        Node const item = items.item(i);
        item.object();
        // The new object joins the list before its fields are read, and the reference is used
        // within this pass only, ahead of the next AddNew.
        auto& object = list.Item(list.AddNew());
        read_fields(item, object, fields);
        // Gives an error raised by the hook the path of its item. read_fields stays outside, as
        // its refusals already name their path.
        try {
            after_read(object);
        } catch (NvError const& error) {
            item.fail(error.what());
        }
    }
}

Fields<TCodeObject> const CodeFields {
    { "Text", &TCodeObject::Text },
    { "EventId", &TCodeObject::EventId },
    { "X", &TCodeObject::X },
    { "Y", &TCodeObject::Y },
};

Fields<TSlurObject> const SlurFields {
    { "StartEventId", &TSlurObject::StartEventId },
    { "StartDX", &TSlurObject::StartDX },
    { "StartDY", &TSlurObject::StartDY },
    { "Ctrl1XPercent", &TSlurObject::Ctrl1XPercent },
    { "Ctrl1DY", &TSlurObject::Ctrl1DY },
    { "Ctrl2XPercent", &TSlurObject::Ctrl2XPercent },
    { "Ctrl2DY", &TSlurObject::Ctrl2DY },
    { "EndDX", &TSlurObject::EndDX },
    { "EndDY", &TSlurObject::EndDY },
    { "EndEventId", &TSlurObject::EndEventId },
};

Fields<TNoteMarkObject> const NoteMarkFields {
    { "Text", &TNoteMarkObject::Text },
    { "VoiceId", &TNoteMarkObject::VoiceId },
    { "X", &TNoteMarkObject::X },
    { "Y", &TNoteMarkObject::Y },
    { "MarkKind", &TNoteMarkObject::MarkKind },
    { "LengthPercent", &TNoteMarkObject::LengthPercent },
};

// The names here are the JSON keys themselves. Renaming one changes the written form, and input
// with the former key would then be read without that field.
Fields<TTurnObject> const TurnFields {
    { "VoiceId", &TTurnObject::VoiceId },
    { "X", &TTurnObject::X },
    { "Y", &TTurnObject::Y },
    { "byte16", &TTurnObject::byte16 },
    { "TurnKind", &TTurnObject::TurnKind },
    { "byte18", &TTurnObject::byte18 },
    { "TurnStyle", &TTurnObject::TurnStyle },
    { "UpperInterval", &TTurnObject::UpperInterval },
    { "LowerInterval", &TTurnObject::LowerInterval },
};

Fields<TMordentObject> const MordentFields {
    { "VoiceId", &TMordentObject::VoiceId },
    { "X", &TMordentObject::X },
    { "Y", &TMordentObject::Y },
    { "byte16", &TMordentObject::byte16 },
    { "byte17", &TMordentObject::byte17 },
    { "byte18", &TMordentObject::byte18 },
    { "Interval", &TMordentObject::Interval },
};

Fields<TtrillObject> const TrillFields {
    { "StartEventId", &TtrillObject::StartEventId },
    { "X", &TtrillObject::X },
    { "Y", &TtrillObject::Y },
    { "SpanEvents", &TtrillObject::SpanEvents },
    { "int20", &TtrillObject::int20 },
    { "byte24", &TtrillObject::byte24 },
    { "byte25", &TtrillObject::byte25 },
    { "Interval", &TtrillObject::Interval },
    { "byte28", &TtrillObject::byte28 },
    { "byte29", &TtrillObject::byte29 },
};

// FontText is the stored form; the Font member is not listed and is filled from this text by the
// hook in track_from_json.
Fields<TtremObject> const TremoloFields {
    { "EventId", &TtremObject::EventId },
    { "X", &TtremObject::X },
    { "Y", &TtremObject::Y },
    { "int16", &TtremObject::int16 },
    { "byte20", &TtremObject::byte20 },
    { "int24", &TtremObject::int24 },
    { "FontText", &TtremObject::FontText },
    { "Text", &TtremObject::Text },
};

Fields<TClassicNumObject> const ClassicNumFields {
    { "EventId", &TClassicNumObject::EventId },
    { "X", &TClassicNumObject::X },
    { "Y", &TClassicNumObject::Y },
    { "int16", &TClassicNumObject::int16 },
    { "FontText", &TClassicNumObject::FontText },
    { "Text", &TClassicNumObject::Text },
};

Fields<TBreathObject> const BreathFields {
    { "Text", &TBreathObject::Text },
    { "EventId", &TBreathObject::EventId },
    { "X", &TBreathObject::X },
    { "Y", &TBreathObject::Y },
    { "byte24", &TBreathObject::byte24 },
};

Fields<TFermataObject> const FermataFields {
    { "Text", &TFermataObject::Text },
    { "EventId", &TFermataObject::EventId },
    { "X", &TFermataObject::X },
    { "Y", &TFermataObject::Y },
    { "int24", &TFermataObject::int24 },
};

Fields<TDynamicObject> const DynamicFields {
    { "Text", &TDynamicObject::Text },
    { "EventId", &TDynamicObject::EventId },
    { "X", &TDynamicObject::X },
    { "Y", &TDynamicObject::Y },
    { "Velocity", &TDynamicObject::Velocity },
};

Fields<TLyricObject> const LyricFields {
    { "EventId", &TLyricObject::EventId },
    { "X", &TLyricObject::X },
    { "Y", &TLyricObject::Y },
    { "Text", &TLyricObject::Text },
};

// These belong to the verse list itself; its entries go under Items with LyricFields.
Fields<TLyricList> const VerseFields {
    { "LineOffset", &TLyricList::LineOffset },
    { "TrailingText", &TLyricList::TrailingText },
};

// Fields of the list as a whole. Its font is missing here because it is held as a Font and
// converted to and from text by hand.
Fields<TMeasureNumberList> const MeasureNumberListFields {
    { "int20", &TMeasureNumberList::int20 },
    { "int24", &TMeasureNumberList::int24 },
    { "int28", &TMeasureNumberList::int28 },
    { "StartNumber", &TMeasureNumberList::StartNumber },
    { "int36", &TMeasureNumberList::int36 },
    { "int40", &TMeasureNumberList::int40 },
};

Fields<TMeasureNumberObject> const MeasureNumberFields {
    { "EventId", &TMeasureNumberObject::EventId },
    { "int8", &TMeasureNumberObject::int8 },
    { "X", &TMeasureNumberObject::X },
    { "Y", &TMeasureNumberObject::Y },
    { "Number", &TMeasureNumberObject::Number },
    { "AutoNumber", &TMeasureNumberObject::AutoNumber },
};

// Holds the single-valued members; the annotation lists and events are added in track_to_json and
// track_from_json, where a new list has to be entered in both.
Fields<TNoteTrack> const TrackFields {
    { "StaffLines", &TNoteTrack::StaffLines },
    { "TrackName", &TNoteTrack::TrackName },
    { "Visible", &TNoteTrack::Visible },
    { "PlayEnabled", &TNoteTrack::PlayEnabled },
    { "OnPreviousStaff", &TNoteTrack::OnPreviousStaff },
    { "SpaceAbove", &TNoteTrack::SpaceAbove },
    { "SpaceBelow", &TNoteTrack::SpaceBelow },
    { "GroupKind", &TNoteTrack::GroupKind },
    { "GroupNumber", &TNoteTrack::GroupNumber },
    { "SeparateBarlines", &TNoteTrack::SeparateBarlines },
    { "SharedName", &TNoteTrack::SharedName },
    { "Channel", &TNoteTrack::Channel },
    { "Program", &TNoteTrack::Program },
    { "byte3020", &TNoteTrack::byte3020 },
    { "int3021", &TNoteTrack::int3021 },
    { "int3022", &TNoteTrack::int3022 },
    { "Volume", &TNoteTrack::Volume },
    { "PlayTranspose", &TNoteTrack::PlayTranspose },
    { "int3119", &TNoteTrack::int3119 },
    { "Percussion", &TNoteTrack::Percussion },
};

// DataSize is read like the others, but event_from_json sets a positive value to 0 when no bytes
// come with it.
Fields<TNoteEvent> const EventFields {
    { "Kind", &TNoteEvent::Kind },
    { "Width", &TNoteEvent::Width },
    { "EventId", &TNoteEvent::EventId },
    { "DataSize", &TNoteEvent::DataSize },
};

// Present and NoteCount have no key: a null in place of the voice stands for absence, and the
// length of Notes gives the count.
Fields<TVoice> const VoiceFields {
    { "VoiceId", &TVoice::VoiceId },
    { "Sounding", &TVoice::Sounding },
    { "TupletPosition", &TVoice::TupletPosition },
    { "TupletKind", &TVoice::TupletKind },
    { "TupletBase", &TVoice::TupletBase },
    { "StemDirection", &TVoice::StemDirection },
    { "Duration", &TVoice::Duration },
    { "Dots", &TVoice::Dots },
    { "LengthStyle", &TVoice::LengthStyle },
    { "Velocity", &TVoice::Velocity },
    { "GraceStyle", &TVoice::GraceStyle },
    { "TremoloStrokes", &TVoice::TremoloStrokes },
    { "TremoloTuplet", &TVoice::TremoloTuplet },
};

Fields<TNote> const NoteFields {
    { "NoteId", &TNote::NoteId },
    { "StaffStep", &TNote::StaffStep },
    { "Accidental", &TNote::Accidental },
    { "Tie", &TNote::Tie },
    { "HeadKind", &TNote::HeadKind },
    { "SoundingKey", &TNote::SoundingKey },
    { "TieIn", &TNote::TieIn },
};

// The pixel size of the paper has no key; the name and orientation read here are what SetPaper
// needs afterwards.
Fields<TPG_pageOBJ_List> const PageFields {
    { "paperName", &TPG_pageOBJ_List::paperName },
    { "orientation", &TPG_pageOBJ_List::orientation },
    { "guideTop", &TPG_pageOBJ_List::guideTop },
    { "guideBottom", &TPG_pageOBJ_List::guideBottom },
    { "guideLeft", &TPG_pageOBJ_List::guideLeft },
    { "guideRight", &TPG_pageOBJ_List::guideRight },
    { "marginTop", &TPG_pageOBJ_List::marginTop },
    { "marginBottom", &TPG_pageOBJ_List::marginBottom },
    { "marginLeft", &TPG_pageOBJ_List::marginLeft },
    { "marginRight", &TPG_pageOBJ_List::marginRight },
    { "resolution", &TPG_pageOBJ_List::resolution },
    { "zoom", &TPG_pageOBJ_List::zoom },
    { "pageOption", &TPG_pageOBJ_List::pageOption },
};

Fields<TPG_lineOBJ> const LinePlacementFields {
    { "page", &TPG_lineOBJ::page },
    { "measureCount", &TPG_lineOBJ::measureCount },
    { "firstMeasure", &TPG_lineOBJ::firstMeasure },
    { "spaceAbove", &TPG_lineOBJ::spaceAbove },
    { "indentLeft", &TPG_lineOBJ::indentLeft },
    { "indentRight", &TPG_lineOBJ::indentRight },
};

// Kept apart from LinePlacementFields because hiddenTracks and trackSpacing, which are lists of
// texts and fit no Member alternative, come between the two groups in the JSON.
Fields<TPG_lineOBJ> const LineFlagFields {
    { "showClef", &TPG_lineOBJ::showClef },
    { "showKey", &TPG_lineOBJ::showKey },
    { "showTime", &TPG_lineOBJ::showTime },
};

Fields<TPageTextObject> const PageTextFields {
    { "Alignment", &TPageTextObject::Alignment },
    { "Page", &TPageTextObject::Page },
    { "X", &TPageTextObject::X },
    { "Y", &TPageTextObject::Y },
    { "FontText", &TPageTextObject::FontText },
    { "Text", &TPageTextObject::Text },
};

// The picture itself is not in the table: its JPEG bytes go under Jpeg as hex, and the bitmap is
// decoded again on reading.
Fields<TPageImgObject> const PageImageFields {
    { "int20", &TPageImgObject::int20 },
    { "int24", &TPageImgObject::int24 },
    { "Layer", &TPageImgObject::Layer },
    { "DrawMode", &TPageImgObject::DrawMode },
    { "Alpha", &TPageImgObject::Alpha },
    { "TransparentColor", &TPageImgObject::TransparentColor },
    { "Left", &TPageImgObject::Left },
    { "Top", &TPageImgObject::Top },
    { "Right", &TPageImgObject::Right },
    { "Bottom", &TPageImgObject::Bottom },
    { "PageList", &TPageImgObject::PageList },
    { "Text2", &TPageImgObject::Text2 },
};

Fields<TPageShapeObject> const PageShapeFields {
    { "int4", &TPageShapeObject::int4 },
    { "Page", &TPageShapeObject::Page },
    { "Layer", &TPageShapeObject::Layer },
    { "ShapeKind", &TPageShapeObject::ShapeKind },
    { "PenColor", &TPageShapeObject::PenColor },
    { "FillColor", &TPageShapeObject::FillColor },
    { "X1", &TPageShapeObject::X1 },
    { "Y1", &TPageShapeObject::Y1 },
    { "X2", &TPageShapeObject::X2 },
    { "Y2", &TPageShapeObject::Y2 },
    { "CornerWidth", &TPageShapeObject::CornerWidth },
    { "CornerHeight", &TPageShapeObject::CornerHeight },
    { "Real1", &TPageShapeObject::Real1 },
    { "Real2", &TPageShapeObject::Real2 },
    { "Real3", &TPageShapeObject::Real3 },
    { "Real4", &TPageShapeObject::Real4 },
};

// Settings that live in plain members of the document; the four voice colours are an array and
// are handled beside the table.
Fields<TNoteData> const SettingsHeadFields {
    { "int1011", &TNoteData::int1011 },
};

// Comes after the voice colours, so the written order is int1011, the four colour keys, then
// SymbolFontText and the rest.
Fields<TNoteData> const SettingsTailFields {
    { "SymbolFontText", &TNoteData::SymbolFontText },
    { "ChordFontText", &TNoteData::ChordFontText },
    { "LyricFontText", &TNoteData::LyricFontText },
    { "GionBarH", &TNoteData::GionBarH },
    { "GionBarHSpace", &TNoteData::GionBarHSpace },
    { "GiOnShortBarW", &TNoteData::GiOnShortBarW },
    { "LyricY", &TNoteData::LyricY },
    { "giDefaultH", &TNoteData::giDefaultH },
    { "TempoUnit", &TNoteData::TempoUnit },
    { "Tempo", &TNoteData::Tempo },
    { "text1026", &TNoteData::text1026 },
    { "VoiceTiming", &TNoteData::VoiceTiming },
};

// The position in this array is the index into VoiceColors; the loops that write and read the
// colours both run to 4.
char const* const VoiceColorKeys[4] = { "int1012", "int1013", "int1014", "int1015" };

// ---------------------------------------------------------------------------------------------
// Writing.

Json header_to_json(THeaderSlots const& header)
{
    Json out = Json::object();
    // Each slot is keyed by its tag in decimal, so tag 12 becomes "12". String slots use text;
    // byte and integer slots share value.
    for (auto const& slot : header.slots()) {
        auto const key = std::to_string(slot.tag);
        if (slot.type == HeaderSlotType::String)
            out[key] = TextToJson(slot.text);
        else
            out[key] = slot.value;
    }
    return out;
}

Json settings_to_json(TNoteData const& document)
{
    Json out = Json::object();
    write_fields(out, document, SettingsHeadFields);
    for (std::size_t i = 0; i < 4; ++i)
        out[VoiceColorKeys[i]] = document.VoiceColors[i];
    write_fields(out, document, SettingsTailFields);
    return out;
}

// Decodes the event's payload into voices. The array has VoiceCount entries, with null for a voice
// that is not present, because chord_payload_from_json takes the position as the voice number.
Json voices_to_json(TNoteEvent const& event)
{
    TNoteWork work;
    work.Decode(event.payload());
    Json voices = Json::array();
    for (int v = 0; v < VoiceCount; ++v) {
        auto const& voice = work.Voice(v);
        if (!voice.Present) {
            voices.push_back(nullptr);
            continue;
        }
        Json out = fields_object(voice, VoiceFields);
        // The complete encoded header goes beside the named fields. On reading it is decoded first
        // and the fields are laid over it, so an edited field wins over the hex.
        out["HeaderHex"] = BytesToHex(EncodeVoiceHeader(voice));
        Json notes = Json::array();
        for (auto const& note : voice.notes()) {
            Json n = fields_object(note, NoteFields);
            n["EntryHex"] = BytesToHex(EncodeNoteEntry(note));
            notes.push_back(std::move(n));
        }
        out["Notes"] = std::move(notes);
        voices.push_back(std::move(out));
    }
    return voices;
}

Json event_to_json(TNoteEvent const& event)
{
    Json out = fields_object(event, EventFields);
    // Both Data and Voices are written for a chord, but event_from_json takes Data when it is
    // there. To change a chord through Voices, the Data key has to be removed from the JSON.
    out["Data"] = BytesToHex(event.Data);
    out["StartTime"] = event.StartTime;
    out["Kan"] = event.Kan;
    if (IsChordKind(event.Kind))
        out["Voices"] = voices_to_json(event);
    return out;
}

Json track_to_json(TNoteTrack const& track)
{
    Json out = fields_object(track, TrackFields);
    // An object and not a bare array, because the chord list has a YOffset of its own.
    out["Chords"] = Json { { "YOffset", track.Chords.YOffset }, { "Items", write_items(track.Chords, CodeFields) } };
    out["Slurs"] = write_items(track.Slurs, SlurFields);
    out["NoteMarks"] = write_items(track.NoteMarks, NoteMarkFields);
    out["Turns"] = write_items(track.Turns, TurnFields);
    out["Mordents"] = write_items(track.Mordents, MordentFields);
    out["Trills"] = write_items(track.Trills, TrillFields);
    out["Tremolos"] = write_items(track.Tremolos, TremoloFields);
    out["ClassicNums"] = write_items(track.ClassicNums, ClassicNumFields);
    out["Breaths"] = write_items(track.Breaths, BreathFields);
    out["Fermatas"] = write_items(track.Fermatas, FermataFields);
    out["Dynamics"] = write_items(track.Dynamics, DynamicFields);

    Json lyrics = Json::array();
    for (auto const& verse : track.Lyrics) {
        // Verses are written in storage order without names; the position in the array is the
        // verse.
        Json v = fields_object(verse, VerseFields);
        v["Items"] = write_items(verse, LyricFields);
        lyrics.push_back(std::move(v));
    }
    out["Lyrics"] = std::move(lyrics);

    // The list's font is stored as its text, so the text is what the JSON carries.
    Json numbers = fields_object(track.MeasureNumbers, MeasureNumberListFields);
    numbers["FontText"] = TextToJson(FontToText(track.MeasureNumbers.Font));
    numbers["Items"] = write_items(track.MeasureNumbers, MeasureNumberFields);
    out["MeasureNumbers"] = std::move(numbers);

    Json events = Json::array();
    for (auto const& event : track.events())
        events.push_back(event_to_json(event));
    out["Events"] = std::move(events);
    return out;
}

Json texts_to_json(std::vector<std::string> const& texts)
{
    Json out = Json::array();
    for (auto const& text : texts)
        out.push_back(TextToJson(text));
    return out;
}

Json pages_to_json(TPG_pageOBJ_List const& pages)
{
    Json out = fields_object(pages, PageFields);
    Json lines = Json::array();
    for (auto const& line : pages.lines) {
        Json l = fields_object(line, LinePlacementFields);
        l["hiddenTracks"] = texts_to_json(line.hiddenTracks);
        l["trackSpacing"] = texts_to_json(line.trackSpacing);
        write_fields(l, line, LineFlagFields);
        lines.push_back(std::move(l));
    }
    out["Lines"] = std::move(lines);
    out["Texts"] = write_items(pages.pageTexts, PageTextFields);
    Json images = Json::array();
    for (auto const& image : pages.pageImages) {
        Json i = fields_object(image, PageImageFields);
        i["Jpeg"] = BytesToHex(image.Picture.jpeg);
        images.push_back(std::move(i));
    }
    out["Images"] = std::move(images);
    out["Shapes"] = write_items(pages.pageShapes, PageShapeFields);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Reading.

void header_from_json(Node const& node, THeaderSlots& header)
{
    node.object();
    // Unlike the field tables, the header refuses keys it does not know. Each key must parse as a
    // number for which header.Find returns a slot, and the slot's type decides how the value is
    // read.
    for (auto const& [key, value] : node.value().items()) {
        // Fetched through node so that the path includes the tag.
        Node const item = node[key];
        std::int32_t tag = 0;
        THeaderSlots::Slot* slot = nullptr;
        // The range test comes before the narrowing cast; without it 65537 would wrap to tag 1.
        if (TryParseInt(key, tag) && tag > 0 && tag <= 0xffff)
            slot = header.Find(static_cast<std::uint16_t>(tag));
        if (!slot)
            item.fail("not a header tag");
        switch (slot->type) {
        case HeaderSlotType::String:
            read_value(item, slot->text);
            break;
        case HeaderSlotType::Byte: {
            // Reading straight into value would check against that member's own range; the byte
            // limits it to 0 to 255.
            std::uint8_t byte = 0;
            read_value(item, byte);
            slot->value = byte;
            break;
        }
        case HeaderSlotType::Integer:
            read_value(item, slot->value);
            break;
        }
    }
}

void settings_from_json(Node const& node, TNoteData& document)
{
    node.object();
    read_fields(node, document, SettingsHeadFields);
    // A single colour can be given alone; the other entries keep what the document had.
    for (std::size_t i = 0; i < 4; ++i)
        read_optional(node, VoiceColorKeys[i], document.VoiceColors[i]);
    read_fields(node, document, SettingsTailFields);
}

TVoice voice_from_json(Node const& node)
{
    node.object();
    TVoice voice;
    // A voice object in the input counts as present even with no keys in it.
    voice.Present = true;
    if (node.has("HeaderHex")) {
        Node const hex = node["HeaderHex"];
        Bytes const header = read_hex(hex);
        // Reported on hex, not node, so the path ends in HeaderHex; DecodeVoiceHeader is given
        // exactly VoiceHeaderSize bytes.
        if (header.size() != VoiceHeaderSize)
            hex.fail("expected " + std::to_string(VoiceHeaderSize) + " bytes");
        DecodeVoiceHeader(header, voice);
    }
    // Must follow the header decoding, so that the named fields have the last word.
    read_fields(node, voice, VoiceFields);
    if (!node.has("Notes"))
        return voice;
    Node const notes = node["Notes"];
    notes.array();
    // Guards the indexing of voice.Notes below and runs before the count is narrowed to a byte.
    if (notes.size() > MaxNotesPerVoice)
        notes.fail("a voice holds at most " + std::to_string(MaxNotesPerVoice) + " notes");
    voice.NoteCount = static_cast<std::uint8_t>(notes.size());
    for (std::size_t n = 0; n < notes.size(); ++n) {
        Node const item = notes.item(n);
        item.object();
        TNote note;
        if (item.has("EntryHex")) {
            Node const hex = item["EntryHex"];
            Bytes const entry = read_hex(hex);
            if (entry.size() != NoteEntrySize)
                hex.fail("expected " + std::to_string(NoteEntrySize) + " bytes");
            // Replaces the whole note, so it has to come before read_fields; without EntryHex the
            // note starts from its defaults.
            note = DecodeNoteEntry(entry);
        }
        read_fields(item, note, NoteFields);
        voice.Notes[n] = note;
    }
    return voice;
}

Bytes chord_payload_from_json(Node const& node)
{
    node.array();
    if (node.size() > static_cast<std::size_t>(VoiceCount))
        node.fail("a chord has " + std::to_string(VoiceCount) + " voices");
    TNoteWork work;
    // A shorter array is accepted: voices past its end, like those given as null, keep the state
    // of a fresh TNoteWork.
    for (std::size_t v = 0; v < node.size(); ++v) {
        Node const item = node.item(v);
        if (!item.value().is_null())
            work.Voice(static_cast<int>(v)) = voice_from_json(item);
    }
    return work.Encode();
}

void event_from_json(Node const& node, TNoteEvent& event)
{
    node.object();
    // Kind has to be read first, since the choice between Data and Voices below depends on it.
    read_fields(node, event, EventFields);
    read_optional(node, "StartTime", event.StartTime);
    read_optional(node, "Kan", event.Kan);

    Bytes data;
    // Data wins, and even an empty Data string keeps Voices from being looked at. Voices on an
    // event that is not a chord are passed over.
    if (node.has("Data"))
        data = read_hex(node["Data"]);
    else if (IsChordKind(event.Kind) && node.has("Voices"))
        data = chord_payload_from_json(node["Voices"]);

    if (!data.empty()) {
        event.SetData(std::move(data));
    } else {
        // Without bytes the event has no payload; a stored size below 1 is kept as it was read,
        // anything else would promise bytes that are not there.
        event.Data.clear();
        if (event.DataSize > 0)
            event.DataSize = 0;
    }
}

void track_from_json(Node const& node, TNoteTrack& track)
{
    node.object();
    read_fields(node, track, TrackFields);

    if (node.has("Chords")) {
        Node const chords = node["Chords"];
        chords.object();
        read_optional(chords, "YOffset", track.Chords.YOffset);
        read_items(chords, "Items", track.Chords, CodeFields);
    }
    read_items(node, "Slurs", track.Slurs, SlurFields);
    read_items(node, "NoteMarks", track.NoteMarks, NoteMarkFields);
    read_items(node, "Turns", track.Turns, TurnFields);
    read_items(node, "Mordents", track.Mordents, MordentFields);
    read_items(node, "Trills", track.Trills, TrillFields);
    // Runs after an item's fields, when FontText holds the input's text or the default, and
    // derives Font from it; read_items adds the item's path to an NvError raised here.
    auto const font_from_text = [](auto& object) { TextToFont(object.FontText, object.Font); };
    read_items(node, "Tremolos", track.Tremolos, TremoloFields, font_from_text);
    read_items(node, "ClassicNums", track.ClassicNums, ClassicNumFields, font_from_text);
    read_items(node, "Breaths", track.Breaths, BreathFields);
    read_items(node, "Fermatas", track.Fermatas, FermataFields);
    read_items(node, "Dynamics", track.Dynamics, DynamicFields);

    if (node.has("Lyrics")) {
        Node const lyrics = node["Lyrics"];
        lyrics.array();
        // track.Lyrics has a fixed number of verses, so the limit protects the indexing below;
        // fewer verses leave the others untouched.
        if (lyrics.size() > static_cast<std::size_t>(LyricVerseCount))
            lyrics.fail("a track has " + std::to_string(LyricVerseCount) + " lyric verses");
        for (std::size_t v = 0; v < lyrics.size(); ++v) {
            Node const verse = lyrics.item(v);
            verse.object();
            read_fields(verse, track.Lyrics[v], VerseFields);
            read_items(verse, "Items", track.Lyrics[v], LyricFields);
        }
    }

    if (node.has("MeasureNumbers")) {
        Node const numbers = node["MeasureNumbers"];
        numbers.object();
        read_fields(numbers, track.MeasureNumbers, MeasureNumberListFields);
        if (numbers.has("FontText")) {
            std::string font_text;
            read_value(numbers["FontText"], font_text);
            TextToFont(font_text, track.MeasureNumbers.Font);
        }
        read_items(numbers, "Items", track.MeasureNumbers, MeasureNumberFields);
    }

    if (node.has("Events")) {
        Node const events = node["Events"];
        events.array();
        // The count is known, so room is made once before the events are appended one by one.
        track.ReserveEvents(events.size());
        for (std::size_t i = 0; i < events.size(); ++i)
            event_from_json(events.item(i), *track.Event(track.AppendEvent()));
    }
}

std::vector<std::string> texts_from_json(Node const& node)
{
    node.array();
    std::vector<std::string> texts(node.size());
    for (std::size_t i = 0; i < node.size(); ++i)
        read_value(node.item(i), texts[i]);
    return texts;
}

void pages_from_json(Node const& node, TPG_pageOBJ_List& pages)
{
    node.object();
    // Paper name and orientation must be in place before SetPaper uses them.
    read_fields(node, pages, PageFields);
    // As when a file is read: the paper text sets the paper size for the orientation.
    pages.SetPaper(pages.paperName);

    if (node.has("Lines")) {
        Node const lines = node["Lines"];
        lines.array();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Node const item = lines.item(i);
            item.object();
            auto& line = pages.lines.Item(pages.lines.AddLine());
            read_fields(item, line, LinePlacementFields);
            // Replaces the list as a whole when the key is present; otherwise the new line keeps
            // its own.
            if (item.has("hiddenTracks"))
                line.hiddenTracks = texts_from_json(item["hiddenTracks"]);
            if (item.has("trackSpacing"))
                line.trackSpacing = texts_from_json(item["trackSpacing"]);
            read_fields(item, line, LineFlagFields);
        }
    }
    read_items(node, "Texts", pages.pageTexts, PageTextFields);

    if (node.has("Images")) {
        Node const images = node["Images"];
        images.array();
        for (std::size_t i = 0; i < images.size(); ++i) {
            Node const item = images.item(i);
            item.object();
            auto& image = pages.pageImages.Item(pages.pageImages.AddNew());
            read_fields(item, image, PageImageFields);
            if (item.has("Jpeg")) {
                image.Picture.jpeg = read_hex(item["Jpeg"]);
                // Decoded now, as a file load does, so that a picture the decoder refuses
                // refuses the input instead of turning up later as a blank page.
                if (!image.Picture.jpeg.empty())
                    image.Picture.bitmap = cli::Native().Images().DecodeJpeg(image.Picture.jpeg);
            }
        }
    }
    read_items(node, "Shapes", pages.pageShapes, PageShapeFields);
}

} // namespace

// Two lower-case digits per byte, high half first: 63 gives "3f". Room is reserved once for the
// doubled length.
std::string BytesToHex(std::span<std::uint8_t const> bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(HexDigits[b >> 4]);
        out.push_back(HexDigits[b & 0x0f]);
    }
    return out;
}

Json TextToJson(std::string const& cp949)
{
    // A text becomes a JSON string only when that string gives back exactly the same bytes;
    // anything else (zero bytes, bytes outside code page 949, sequences that do not survive the
    // trip) is carried as hex so that no byte of a score is lost.
    if (cp949.find('\0') == std::string::npos) {
        auto const utf8 = cli::Native().Text().Cp949ToUtf8(cp949);
        if (utf8) {
            auto const back = cli::Native().Text().Utf8ToCp949(*utf8);
            if (back && *back == cp949)
                return *utf8;
        }
    }
    // Pointer and length are passed together, so zero bytes inside the text are included.
    auto const* data = reinterpret_cast<std::uint8_t const*>(cp949.data());
    return Json { { "hex", BytesToHex({ data, cp949.size() }) } };
}

// Writes the version both at the top level and inside Header; changing only the header copy has no
// effect on reading, where the top level is applied last.
Json ScoreToJson(TNoteData const& document)
{
    Json out = Json::object();
    out["FileName"] = TextToJson(document.FileName);
    out["FormatVersion"] = TextToJson(document.FormatVersion());
    out["KanCount"] = document.KanCount;
    out["Header"] = header_to_json(document.HeaderSlots);
    out["Settings"] = settings_to_json(document);
    Json tracks = Json::array();
    for (std::int32_t t = 0; t < document.TrackCount(); ++t)
        tracks.push_back(track_to_json(*document.Track(t)));
    out["Tracks"] = std::move(tracks);
    out["Pages"] = pages_to_json(document.Pages);
    return out;
}

// Fills document from json, section by section. Refusals are thrown from deep inside and nothing
// is rolled back, so after one the document holds whatever had been read up to that point.
void ScoreFromJson(Json const& json, TNoteData& document)
{
    // Comes first, so sections and keys missing from the input end up as ResetDocument leaves
    // them.
    document.ResetDocument();
    Node const root(json, "");
    root.object();
    read_optional(root, "FileName", document.FileName);
    read_optional(root, "KanCount", document.KanCount);
    if (root.has("Header"))
        header_from_json(root["Header"], document.HeaderSlots);
    // The top-level version repeats the header slot; when both are given the top level wins.
    read_optional(root, "FormatVersion", document.HeaderSlots.Text(header_tags::FormatVersion));
    if (root.has("Settings"))
        settings_from_json(root["Settings"], document);
    if (root.has("Tracks")) {
        Node const tracks = root["Tracks"];
        tracks.array();
        // Each entry adds a track, in input order, before its contents are read.
        for (std::size_t t = 0; t < tracks.size(); ++t)
            track_from_json(tracks.item(t), document.AddTrack());
    }
    if (root.has("Pages"))
        pages_from_json(root["Pages"], document.Pages);
}

} // namespace nv
