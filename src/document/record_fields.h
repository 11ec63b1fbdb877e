#pragma once

// One description per record the score file stores: its fields in file order, each with the name
// the JSON view of a score uses, the member that holds it, how the file stores it and, where a
// field changed with the format version, the versions that store it or store it differently. The
// binary reader and writer (fileio/record_io.h) and the JSON view of `nv dump` and `nv encode`
// are driven by these descriptions, so that the three cannot drift apart. Counts, list tags and
// the few values that need more than a plain read (fonts kept as text, pictures, renumbering)
// stay as explicit code around them.

#include "document/annotations.h"
#include "document/event_kind.h"
#include "document/extended.h"
#include "document/note_data.h"
#include "document/note_track.h"
#include "document/note_work.h"
#include "document/page_records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nv {

// How the file stores a field's value.
enum class Stored : std::uint8_t {
    I32,
    I16,
    U16,
    U8,
    // A byte value stored in 32 bits; reading keeps the low byte.
    ByteInI32,
    // A length-prefixed text.
    String,
    // A list of texts stored as one text, each entry closed by a line break.
    TextLines,
    // A 10-byte real.
    Extended,
};

// How older versions store a field when they store it differently.
enum class OlderStorage : std::uint8_t {
    Same,
    // A real stored as a 32-bit integer, rounded half to even.
    RoundedI32,
    // A page coordinate stored in units of 100 of today's units: written divided by 100, read
    // multiplied by 100.
    Hundredths,
};

// The versions before a given one: older than it, or when including is set, up to it.
struct VersionsBefore {
    std::string_view version;
    bool including { false };
};

// An item of an array member, such as one of the four voice colours of the settings.
template<typename T>
struct ArrayItem {
    std::array<std::int32_t, 4> T::*array;
    std::size_t index;
};

// The member that holds a field; none for a value the file stores and the document drops.
template<typename T>
using MemberOf = std::variant<std::monostate, std::int32_t T::*, std::int16_t T::*, std::uint16_t T::*,
    std::uint8_t T::*, EventKind T::*, std::string T::*, Extended T::*, std::vector<std::string> T::*, ArrayItem<T>>;

template<typename T>
struct Field {
    // The JSON key; empty for a value that is read and dropped.
    std::string_view name;
    MemberOf<T> member;
    Stored stored;
    // The field's tag in a tagged section (header, settings, track, page settings); 0 for a field
    // of a plain sequence.
    std::uint16_t tag { 0 };
    // The first version that stores the field; empty when every version does.
    std::string_view since {};
    OlderStorage older { OlderStorage::Same };
    // The versions that store the field the older way.
    VersionsBefore older_versions {};
};

template<typename T>
struct RecordLayout {
    // In file order.
    std::vector<Field<T>> fields;
    // The JSON key order where it differs from the file order; empty when it does not.
    std::vector<std::string_view> json_order {};
};

// Calls fn with a reference to the field's value in object; does nothing for a field without a
// member.
template<typename T, typename Fn>
void VisitField(T& object, Field<std::remove_const_t<T>> const& field, Fn&& fn)
{
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, std::monostate>)
                return;
            else if constexpr (std::is_same_v<M, ArrayItem<std::remove_const_t<T>>>)
                fn((object.*(member.array))[member.index]);
            else
                fn(object.*member);
        },
        field.member);
}

// Calls fn for each field that the JSON lists, in the JSON's order.
template<typename T, typename Fn>
void ForEachJsonField(RecordLayout<T> const& layout, Fn&& fn)
{
    if (layout.json_order.empty()) {
        for (auto const& field : layout.fields) {
            if (!field.name.empty())
                fn(field);
        }
        return;
    }
    for (auto name : layout.json_order) {
        for (auto const& field : layout.fields) {
            if (field.name == name)
                fn(field);
        }
    }
}

// The header slots in file order with the way each is stored. The document keeps its slots in
// tag order, which is also the JSON's order.
struct HeaderSlotField {
    std::uint16_t tag;
    HeaderSlotType type;
};
// A function rather than a table so that documents made while the program starts find it built.
std::vector<HeaderSlotField> const& HeaderSlotLayout();

// Settings section (tags 1001 to 1027).
extern RecordLayout<TNoteData> const SettingsLayout;
// Track record fields (tags 30xx and 31xx besides the lists).
extern RecordLayout<TNoteTrack> const TrackLayout;
// One entry of a track's event list, before its payload bytes.
extern RecordLayout<TNoteEvent> const EventLayout;

// The annotation lists of a track: the list's own values (after its count) and one object.
extern RecordLayout<TCodeList> const ChordListLayout;
extern RecordLayout<TCodeObject> const ChordLayout;
extern RecordLayout<TSlurObject> const SlurLayout;
extern RecordLayout<TNoteMarkObject> const NoteMarkLayout;
extern RecordLayout<TTurnObject> const TurnLayout;
extern RecordLayout<TMordentObject> const MordentLayout;
extern RecordLayout<TtrillObject> const TrillLayout;
extern RecordLayout<TtremObject> const TremoloLayout;
extern RecordLayout<TClassicNumObject> const ClassicNumLayout;
extern RecordLayout<TBreathObject> const BreathLayout;
extern RecordLayout<TFermataObject> const FermataLayout;
extern RecordLayout<TDynamicObject> const DynamicLayout;
// A lyric verse stores its line offset before its syllables and its trailing text after them.
extern RecordLayout<TLyricList> const VerseHeadLayout;
extern RecordLayout<TLyricList> const VerseTailLayout;
extern RecordLayout<TLyricObject> const LyricLayout;
extern RecordLayout<TMeasureNumberList> const MeasureNumberListLayout;
extern RecordLayout<TMeasureNumberObject> const MeasureNumberLayout;

// Page section: the page settings (tags 2000 to 2012) and one object of each list.
extern RecordLayout<TPG_pageOBJ_List> const PageSettingsLayout;
extern RecordLayout<TPG_lineOBJ> const PageLineLayout;
extern RecordLayout<TPageTextObject> const PageTextLayout;
extern RecordLayout<TPageImgObject> const PageImageLayout;
extern RecordLayout<TPageShapeObject> const PageShapeLayout;

// The named fields of a chord payload's voice header and note entry. Their bytes sit at fixed
// offsets that note_work's codec places; the descriptions give their names and widths.
extern RecordLayout<TVoice> const VoiceLayout;
extern RecordLayout<TNote> const NoteLayout;

} // namespace nv
