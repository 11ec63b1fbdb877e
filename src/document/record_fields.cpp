/*
 * Describes as data how the document's records are stored, so that a field's name, member, storage
 * kind, tag and version conditions stand in one entry. The settings, track and page settings
 * entries carry tags; the other records have none and go by the order of their entries. Two
 * helpers attach older storage forms to slur values and page coordinates, and a third makes
 * entries without a member. Some layouts add a second list with the same names in another order.
 * The header slots stand apart as a list of tags and types.
 */
#include "document/record_fields.h"

namespace nv {

namespace {

// Slur positions were whole numbers up to 1.09.
constexpr VersionsBefore SlurIntegerVersions { "1.09", true };
// Page coordinates were counted in units of 100 before 1.08.
constexpr VersionsBefore PageHundredthsVersions { "1.08", false };

// Builds the entry for a slur value, stored as RoundedI32 in older files and as Extended in newer
// ones. The true in SlurIntegerVersions includes the bound, so a 1.09 file still has whole
// numbers. The 0 means no tag. The parameter type keeps members that are not Extended from
// compiling here.
template<typename T>
Field<T> slur_value(std::string_view name, Extended T::*member)
{
    return { name, member, Stored::Extended, 0, {}, OlderStorage::RoundedI32, SlurIntegerVersions };
}

// Builds the entry for a page coordinate, a plain I32 from 1.08 on. The false in
// PageHundredthsVersions leaves 1.08 itself out of the older form, in which the default marginTop
// of 800 is 8 units of 100. The default tag 0 serves the untagged line, text and image records;
// the page settings pass their own.
template<typename T>
Field<T> page_coordinate(std::string_view name, std::int32_t T::*member, std::uint16_t tag = 0)
{
    return { name, member, Stored::I32, tag, {}, OlderStorage::Hundredths, PageHundredthsVersions };
}

// A settings value the file stores and the document drops.
Field<TNoteData> dropped(std::uint16_t tag, Stored stored)
{
    // The monostate stands where other entries name a member, so the value has nowhere to go,
    // while its tag and storage kind stay described.
    return { {}, std::monostate {}, stored, tag };
}

} // namespace

// Gives 53 slots, with each tag of 10001 to 10029, 10101 to 10113 and 10201 to 10211 exactly once.
// The order is not numeric: 10017 comes fourth, between 10004 and 10002.
std::vector<HeaderSlotField> const& HeaderSlotLayout()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls cost no rebuilding.
    static std::vector<HeaderSlotField> const layout = [] {
        std::vector<HeaderSlotField> slots;
        auto add = [&](std::uint16_t first, std::uint16_t last, HeaderSlotType type) {
            // The counter is wider than a tag because a 16-bit one would wrap to 0 and never pass
            // a last of 65535. Both ends count: 10009 to 10016 gives eight slots, and equal ends
            // give one.
            for (std::uint32_t tag = first; tag <= last; ++tag)
                slots.push_back({ static_cast<std::uint16_t>(tag), type });
        };
        // Listed singly because the order jumps. 10017 and 10018 are placed here, so the ranges
        // below stop at 10016 and resume at 10019 to avoid adding them twice.
        for (std::uint16_t tag : { 10001, 10003, 10004, 10017, 10002, 10018, 10005, 10006, 10007, 10008 })
            add(tag, tag, HeaderSlotType::String);
        add(10009, 10016, HeaderSlotType::String);
        add(10019, 10029, HeaderSlotType::String);
        add(10101, 10101, HeaderSlotType::String);
        for (std::uint16_t tag : { 10102, 10103, 10111, 10112, 10110 })
            add(tag, tag, HeaderSlotType::Byte);
        for (std::uint16_t tag : { 10104, 10105, 10106, 10109, 10107, 10108, 10113 })
            add(tag, tag, HeaderSlotType::String);
        add(10201, 10208, HeaderSlotType::Integer);
        add(10209, 10209, HeaderSlotType::Byte);
        add(10210, 10211, HeaderSlotType::Integer);
        return slots;
    }();
    return layout;
}

// The tags run from 1001 to 1027 without a gap, the first ten without a member. Tags 1012 to 1015
// share one array, indexed by tag minus 1012, so 1014 goes to VoiceColors item 2.
RecordLayout<TNoteData> const SettingsLayout { {
    dropped(1001, Stored::String),
    dropped(1002, Stored::String),
    dropped(1003, Stored::String),
    dropped(1004, Stored::String),
    dropped(1005, Stored::String),
    dropped(1006, Stored::String),
    dropped(1007, Stored::String),
    dropped(1008, Stored::String),
    dropped(1009, Stored::String),
    dropped(1010, Stored::U8),
    { "int1011", &TNoteData::int1011, Stored::I32, 1011 },
    { "int1012", ArrayItem<TNoteData> { &TNoteData::VoiceColors, 0 }, Stored::I32, 1012 },
    { "int1013", ArrayItem<TNoteData> { &TNoteData::VoiceColors, 1 }, Stored::I32, 1013 },
    { "int1014", ArrayItem<TNoteData> { &TNoteData::VoiceColors, 2 }, Stored::I32, 1014 },
    { "int1015", ArrayItem<TNoteData> { &TNoteData::VoiceColors, 3 }, Stored::I32, 1015 },
    { "SymbolFontText", &TNoteData::SymbolFontText, Stored::String, 1016 },
    { "ChordFontText", &TNoteData::ChordFontText, Stored::String, 1017 },
    { "LyricFontText", &TNoteData::LyricFontText, Stored::String, 1018 },
    { "GionBarH", &TNoteData::GionBarH, Stored::I32, 1019 },
    { "GionBarHSpace", &TNoteData::GionBarHSpace, Stored::I32, 1020 },
    { "GiOnShortBarW", &TNoteData::GiOnShortBarW, Stored::I32, 1021 },
    { "LyricY", &TNoteData::LyricY, Stored::I32, 1022 },
    { "giDefaultH", &TNoteData::giDefaultH, Stored::I32, 1023 },
    { "TempoUnit", &TNoteData::TempoUnit, Stored::ByteInI32, 1024 },
    { "Tempo", &TNoteData::Tempo, Stored::I32, 1025 },
    { "text1026", &TNoteData::text1026, Stored::String, 1026 },
    { "VoiceTiming", &TNoteData::VoiceTiming, Stored::U8, 1027 },
} };

// The tags do not follow the order of the entries: 3025 lies between 3014 and 3015, and 3118, 3116
// and 3117 between 3017 and 3018. A tag therefore cannot be worked out from its neighbours, and a
// new entry needs one not used here.
RecordLayout<TNoteTrack> const TrackLayout { {
    { "StaffLines", &TNoteTrack::StaffLines, Stored::I32, 3011 },
    { "TrackName", &TNoteTrack::TrackName, Stored::String, 3012 },
    { "Visible", &TNoteTrack::Visible, Stored::U8, 3013 },
    { "PlayEnabled", &TNoteTrack::PlayEnabled, Stored::U8, 3014 },
    { "OnPreviousStaff", &TNoteTrack::OnPreviousStaff, Stored::U8, 3025 },
    { "SpaceAbove", &TNoteTrack::SpaceAbove, Stored::I32, 3015 },
    { "SpaceBelow", &TNoteTrack::SpaceBelow, Stored::I32, 3016 },
    { "GroupKind", &TNoteTrack::GroupKind, Stored::ByteInI32, 3017 },
    { "GroupNumber", &TNoteTrack::GroupNumber, Stored::I32, 3118 },
    { "SeparateBarlines", &TNoteTrack::SeparateBarlines, Stored::U8, 3116 },
    { "SharedName", &TNoteTrack::SharedName, Stored::U8, 3117 },
    { "Channel", &TNoteTrack::Channel, Stored::I32, 3018 },
    { "Program", &TNoteTrack::Program, Stored::I32, 3019 },
    { "byte3020", &TNoteTrack::byte3020, Stored::U8, 3020 },
    { "int3021", &TNoteTrack::int3021, Stored::I32, 3021 },
    { "int3022", &TNoteTrack::int3022, Stored::I32, 3022 },
    { "Volume", &TNoteTrack::Volume, Stored::I32, 3023 },
    { "PlayTranspose", &TNoteTrack::PlayTranspose, Stored::I32, 3113 },
    { "int3119", &TNoteTrack::int3119, Stored::I32, 3119 },
    { "Percussion", &TNoteTrack::Percussion, Stored::ByteInI32, 3026 },
} };

// Without tags, order is what tells these fields apart. Their widths are 1, 2, 4 and 4 bytes, 11
// in all, so a changed storage kind moves the fields after it.
RecordLayout<TNoteEvent> const EventLayout { {
    { "Kind", &TNoteEvent::Kind, Stored::U8 },
    { "Width", &TNoteEvent::Width, Stored::I16 },
    { "EventId", &TNoteEvent::EventId, Stored::I32 },
    { "DataSize", &TNoteEvent::DataSize, Stored::I32 },
} };

RecordLayout<TCodeList> const ChordListLayout { {
    { "YOffset", &TCodeList::YOffset, Stored::I32 },
} };

// The second list moves Text from last to first and keeps the rest in order. It refers to fields
// by name, so a renamed field has to change in both lists.
RecordLayout<TCodeObject> const ChordLayout {
    {
        { "EventId", &TCodeObject::EventId, Stored::I32 },
        { "X", &TCodeObject::X, Stored::I32 },
        { "Y", &TCodeObject::Y, Stored::I32 },
        { "Text", &TCodeObject::Text, Stored::String },
    },
    { "Text", "EventId", "X", "Y" },
};

// The eight positions between the ids go through slur_value and change form with the file version.
// The event ids at both ends are I32 in old and new files alike.
RecordLayout<TSlurObject> const SlurLayout { {
    { "StartEventId", &TSlurObject::StartEventId, Stored::I32 },
    slur_value("StartDX", &TSlurObject::StartDX),
    slur_value("StartDY", &TSlurObject::StartDY),
    slur_value("Ctrl1XPercent", &TSlurObject::Ctrl1XPercent),
    slur_value("Ctrl1DY", &TSlurObject::Ctrl1DY),
    slur_value("Ctrl2XPercent", &TSlurObject::Ctrl2XPercent),
    slur_value("Ctrl2DY", &TSlurObject::Ctrl2DY),
    slur_value("EndDX", &TSlurObject::EndDX),
    slur_value("EndDY", &TSlurObject::EndDY),
    { "EndEventId", &TSlurObject::EndEventId, Stored::I32 },
} };

// Marks, turns and mordents refer to a VoiceId, where chords and slurs hold event ids; the two
// must not be mixed up.
RecordLayout<TNoteMarkObject> const NoteMarkLayout {
    {
        { "VoiceId", &TNoteMarkObject::VoiceId, Stored::I32 },
        { "X", &TNoteMarkObject::X, Stored::I32 },
        { "Y", &TNoteMarkObject::Y, Stored::I32 },
        { "MarkKind", &TNoteMarkObject::MarkKind, Stored::U8 },
        { "LengthPercent", &TNoteMarkObject::LengthPercent, Stored::I32 },
        { "Text", &TNoteMarkObject::Text, Stored::String },
    },
    { "Text", "VoiceId", "X", "Y", "MarkKind", "LengthPercent" },
};

// Three I32 values and six bytes make 18 bytes. Dropping byte16 or byte18 would shift the named
// bytes after it.
RecordLayout<TTurnObject> const TurnLayout { {
    { "VoiceId", &TTurnObject::VoiceId, Stored::I32 },
    { "X", &TTurnObject::X, Stored::I32 },
    { "Y", &TTurnObject::Y, Stored::I32 },
    { "byte16", &TTurnObject::byte16, Stored::U8 },
    { "TurnKind", &TTurnObject::TurnKind, Stored::U8 },
    { "byte18", &TTurnObject::byte18, Stored::U8 },
    { "TurnStyle", &TTurnObject::TurnStyle, Stored::U8 },
    { "UpperInterval", &TTurnObject::UpperInterval, Stored::U8 },
    { "LowerInterval", &TTurnObject::LowerInterval, Stored::U8 },
} };

RecordLayout<TMordentObject> const MordentLayout { {
    { "VoiceId", &TMordentObject::VoiceId, Stored::I32 },
    { "X", &TMordentObject::X, Stored::I32 },
    { "Y", &TMordentObject::Y, Stored::I32 },
    { "byte16", &TMordentObject::byte16, Stored::U8 },
    { "byte17", &TMordentObject::byte17, Stored::U8 },
    { "byte18", &TMordentObject::byte18, Stored::U8 },
    { "Interval", &TMordentObject::Interval, Stored::U8 },
} };

RecordLayout<TtrillObject> const TrillLayout { {
    { "StartEventId", &TtrillObject::StartEventId, Stored::I32 },
    { "X", &TtrillObject::X, Stored::I32 },
    { "Y", &TtrillObject::Y, Stored::I32 },
    { "SpanEvents", &TtrillObject::SpanEvents, Stored::I32 },
    { "int20", &TtrillObject::int20, Stored::I32 },
    { "byte24", &TtrillObject::byte24, Stored::U8 },
    { "byte25", &TtrillObject::byte25, Stored::U8 },
    { "Interval", &TtrillObject::Interval, Stored::U8 },
    { "byte28", &TtrillObject::byte28, Stored::U8 },
    { "byte29", &TtrillObject::byte29, Stored::U8 },
} };

// int16 is a member's name, not a width: it is stored as I32. FontText and Text have the same
// kind, so swapping them would exchange their contents without an error.
RecordLayout<TtremObject> const TremoloLayout { {
    { "EventId", &TtremObject::EventId, Stored::I32 },
    { "X", &TtremObject::X, Stored::I32 },
    { "Y", &TtremObject::Y, Stored::I32 },
    { "int16", &TtremObject::int16, Stored::I32 },
    { "byte20", &TtremObject::byte20, Stored::U8 },
    { "int24", &TtremObject::int24, Stored::I32 },
    { "FontText", &TtremObject::FontText, Stored::String },
    { "Text", &TtremObject::Text, Stored::String },
} };

RecordLayout<TClassicNumObject> const ClassicNumLayout { {
    { "EventId", &TClassicNumObject::EventId, Stored::I32 },
    { "X", &TClassicNumObject::X, Stored::I32 },
    { "Y", &TClassicNumObject::Y, Stored::I32 },
    { "int16", &TClassicNumObject::int16, Stored::I32 },
    { "FontText", &TClassicNumObject::FontText, Stored::String },
    { "Text", &TClassicNumObject::Text, Stored::String },
} };

RecordLayout<TBreathObject> const BreathLayout {
    {
        { "EventId", &TBreathObject::EventId, Stored::I32 },
        { "X", &TBreathObject::X, Stored::I32 },
        { "Y", &TBreathObject::Y, Stored::I32 },
        { "byte24", &TBreathObject::byte24, Stored::U8 },
        { "Text", &TBreathObject::Text, Stored::String },
    },
    { "Text", "EventId", "X", "Y", "byte24" },
};

RecordLayout<TFermataObject> const FermataLayout {
    {
        { "EventId", &TFermataObject::EventId, Stored::I32 },
        { "X", &TFermataObject::X, Stored::I32 },
        { "Y", &TFermataObject::Y, Stored::I32 },
        { "int24", &TFermataObject::int24, Stored::I32 },
        { "Text", &TFermataObject::Text, Stored::String },
    },
    { "Text", "EventId", "X", "Y", "int24" },
};

// Velocity takes an I32 here but a U8 in VoiceLayout, so a value carried over to a voice must fit
// in 0 to 255.
RecordLayout<TDynamicObject> const DynamicLayout {
    {
        { "EventId", &TDynamicObject::EventId, Stored::I32 },
        { "X", &TDynamicObject::X, Stored::I32 },
        { "Y", &TDynamicObject::Y, Stored::I32 },
        { "Velocity", &TDynamicObject::Velocity, Stored::I32 },
        { "Text", &TDynamicObject::Text, Stored::String },
    },
    { "Text", "EventId", "X", "Y", "Velocity" },
};

// TLyricList is split between this layout and VerseTailLayout, so that its two fields can be
// handled at separate points.
RecordLayout<TLyricList> const VerseHeadLayout { {
    { "LineOffset", &TLyricList::LineOffset, Stored::I32 },
} };

RecordLayout<TLyricList> const VerseTailLayout { {
    { "TrailingText", &TLyricList::TrailingText, Stored::String, 0, "1.09" },
} };

RecordLayout<TLyricObject> const LyricLayout { {
    { "EventId", &TLyricObject::EventId, Stored::I32 },
    { "X", &TLyricObject::X, Stored::I32 },
    { "Y", &TLyricObject::Y, Stored::I32 },
    { "Text", &TLyricObject::Text, Stored::String },
} };

// The two lists differ just in the order of int20 and int24. Both are I32, so a mix-up would
// exchange the values and leave the size of the record unchanged.
RecordLayout<TMeasureNumberList> const MeasureNumberListLayout {
    {
        { "int24", &TMeasureNumberList::int24, Stored::I32 },
        { "int20", &TMeasureNumberList::int20, Stored::I32 },
        { "int28", &TMeasureNumberList::int28, Stored::I32 },
        { "StartNumber", &TMeasureNumberList::StartNumber, Stored::I32 },
        { "int36", &TMeasureNumberList::int36, Stored::I32 },
        { "int40", &TMeasureNumberList::int40, Stored::I32 },
    },
    { "int20", "int24", "int28", "StartNumber", "int36", "int40" },
};

// AutoNumber depends on version 1.05. As the last entry, it moves no other field when it is
// absent.
RecordLayout<TMeasureNumberObject> const MeasureNumberLayout { {
    { "EventId", &TMeasureNumberObject::EventId, Stored::I32 },
    { "int8", &TMeasureNumberObject::int8, Stored::I32 },
    { "X", &TMeasureNumberObject::X, Stored::I32 },
    { "Y", &TMeasureNumberObject::Y, Stored::I32 },
    { "Number", &TMeasureNumberObject::Number, Stored::I32 },
    { "AutoNumber", &TMeasureNumberObject::AutoNumber, Stored::U8, 0, "1.05" },
} };

// orientation leads here although its tag, 2012, is the highest; the second list puts paperName
// ahead of it and is otherwise the same. The margins change units with the file version, while the
// guides are plain I32. The paper sizes in millimetres and pixels have no entry, as SetPaper works
// them out from the paper text.
RecordLayout<TPG_pageOBJ_List> const PageSettingsLayout {
    {
        { "orientation", &TPG_pageOBJ_List::orientation, Stored::I32, 2012 },
        { "paperName", &TPG_pageOBJ_List::paperName, Stored::String, 2000 },
        { "guideTop", &TPG_pageOBJ_List::guideTop, Stored::I32, 2001 },
        { "guideBottom", &TPG_pageOBJ_List::guideBottom, Stored::I32, 2002 },
        { "guideLeft", &TPG_pageOBJ_List::guideLeft, Stored::I32, 2003 },
        { "guideRight", &TPG_pageOBJ_List::guideRight, Stored::I32, 2004 },
        page_coordinate("marginTop", &TPG_pageOBJ_List::marginTop, 2005),
        page_coordinate("marginBottom", &TPG_pageOBJ_List::marginBottom, 2006),
        page_coordinate("marginLeft", &TPG_pageOBJ_List::marginLeft, 2007),
        page_coordinate("marginRight", &TPG_pageOBJ_List::marginRight, 2008),
        { "resolution", &TPG_pageOBJ_List::resolution, Stored::I32, 2009 },
        { "zoom", &TPG_pageOBJ_List::zoom, Stored::I32, 2010 },
        { "pageOption", &TPG_pageOBJ_List::pageOption, Stored::I32, 2011 },
    },
    { "paperName", "orientation", "guideTop", "guideBottom", "guideLeft", "guideRight", "marginTop", "marginBottom",
        "marginLeft", "marginRight", "resolution", "zoom", "pageOption" },
};

// left, top, right and bottom have no entry because pagination computes them. Just spaceAbove and
// the two indents are page coordinates: the 1000 that AddLine gives a first line is 10 units in a
// file before 1.08. The entries tied to 1.02 and 1.04 come last, so the fields before them keep
// their places without them.
RecordLayout<TPG_lineOBJ> const PageLineLayout { {
    { "page", &TPG_lineOBJ::page, Stored::I32 },
    { "measureCount", &TPG_lineOBJ::measureCount, Stored::I32 },
    { "firstMeasure", &TPG_lineOBJ::firstMeasure, Stored::I32 },
    page_coordinate("spaceAbove", &TPG_lineOBJ::spaceAbove),
    page_coordinate("indentLeft", &TPG_lineOBJ::indentLeft),
    page_coordinate("indentRight", &TPG_lineOBJ::indentRight),
    { "hiddenTracks", &TPG_lineOBJ::hiddenTracks, Stored::TextLines },
    { "trackSpacing", &TPG_lineOBJ::trackSpacing, Stored::TextLines, 0, "1.02" },
    { "showClef", &TPG_lineOBJ::showClef, Stored::U8, 0, "1.04" },
    { "showKey", &TPG_lineOBJ::showKey, Stored::U8, 0, "1.04" },
    { "showTime", &TPG_lineOBJ::showTime, Stored::U8, 0, "1.04" },
} };

// Alignment depends on version 1.01 and comes first, so its presence decides where Page and the
// fields after it begin.
RecordLayout<TPageTextObject> const PageTextLayout { {
    { "Alignment", &TPageTextObject::Alignment, Stored::I32, 0, "1.01" },
    { "Page", &TPageTextObject::Page, Stored::I32 },
    page_coordinate("X", &TPageTextObject::X),
    page_coordinate("Y", &TPageTextObject::Y),
    { "FontText", &TPageTextObject::FontText, Stored::String },
    { "Text", &TPageTextObject::Text, Stored::String },
} };

// The four edges change units at 1.08 through page_coordinate; the six I32 values before them have
// one form.
RecordLayout<TPageImgObject> const PageImageLayout { {
    { "int20", &TPageImgObject::int20, Stored::I32 },
    { "int24", &TPageImgObject::int24, Stored::I32 },
    { "Layer", &TPageImgObject::Layer, Stored::I32 },
    { "DrawMode", &TPageImgObject::DrawMode, Stored::I32 },
    { "Alpha", &TPageImgObject::Alpha, Stored::I32 },
    { "TransparentColor", &TPageImgObject::TransparentColor, Stored::I32 },
    page_coordinate("Left", &TPageImgObject::Left),
    page_coordinate("Top", &TPageImgObject::Top),
    page_coordinate("Right", &TPageImgObject::Right),
    page_coordinate("Bottom", &TPageImgObject::Bottom),
    { "PageList", &TPageImgObject::PageList, Stored::String },
    { "Text2", &TPageImgObject::Text2, Stored::String },
} };

// Six I32 values are followed by ten Extended ones. Unlike image edges, these coordinates have no
// older form, and page_coordinate would not accept them since it takes std::int32_t members.
RecordLayout<TPageShapeObject> const PageShapeLayout { {
    { "int4", &TPageShapeObject::int4, Stored::I32 },
    { "Page", &TPageShapeObject::Page, Stored::I32 },
    { "Layer", &TPageShapeObject::Layer, Stored::I32 },
    { "ShapeKind", &TPageShapeObject::ShapeKind, Stored::I32 },
    { "PenColor", &TPageShapeObject::PenColor, Stored::I32 },
    { "FillColor", &TPageShapeObject::FillColor, Stored::I32 },
    { "X1", &TPageShapeObject::X1, Stored::Extended },
    { "Y1", &TPageShapeObject::Y1, Stored::Extended },
    { "X2", &TPageShapeObject::X2, Stored::Extended },
    { "Y2", &TPageShapeObject::Y2, Stored::Extended },
    { "CornerWidth", &TPageShapeObject::CornerWidth, Stored::Extended },
    { "CornerHeight", &TPageShapeObject::CornerHeight, Stored::Extended },
    { "Real1", &TPageShapeObject::Real1, Stored::Extended },
    { "Real2", &TPageShapeObject::Real2, Stored::Extended },
    { "Real3", &TPageShapeObject::Real3, Stored::Extended },
    { "Real4", &TPageShapeObject::Real4, Stored::Extended },
} };

// Mixed widths add up to 18 bytes: four for VoiceId, two each for TupletBase and Duration, and one
// for each of the other ten.
RecordLayout<TVoice> const VoiceLayout { {
    { "VoiceId", &TVoice::VoiceId, Stored::I32 },
    { "Sounding", &TVoice::Sounding, Stored::U8 },
    { "TupletPosition", &TVoice::TupletPosition, Stored::U8 },
    { "TupletKind", &TVoice::TupletKind, Stored::U8 },
    { "TupletBase", &TVoice::TupletBase, Stored::U16 },
    { "StemDirection", &TVoice::StemDirection, Stored::U8 },
    { "Duration", &TVoice::Duration, Stored::U16 },
    { "Dots", &TVoice::Dots, Stored::U8 },
    { "LengthStyle", &TVoice::LengthStyle, Stored::U8 },
    { "Velocity", &TVoice::Velocity, Stored::U8 },
    { "GraceStyle", &TVoice::GraceStyle, Stored::U8 },
    { "TremoloStrokes", &TVoice::TremoloStrokes, Stored::U8 },
    { "TremoloTuplet", &TVoice::TremoloTuplet, Stored::U8 },
} };

// NoteId and six single bytes make 10 bytes a note.
RecordLayout<TNote> const NoteLayout { {
    { "NoteId", &TNote::NoteId, Stored::I32 },
    { "StaffStep", &TNote::StaffStep, Stored::U8 },
    { "Accidental", &TNote::Accidental, Stored::U8 },
    { "Tie", &TNote::Tie, Stored::U8 },
    { "HeadKind", &TNote::HeadKind, Stored::U8 },
    { "SoundingKey", &TNote::SoundingKey, Stored::U8 },
    { "TieIn", &TNote::TieIn, Stored::U8 },
} };

} // namespace nv
