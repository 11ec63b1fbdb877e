/*
 * Writes objects through the record layouts with BinaryWriter, reads them back with BinaryReader
 * and compares the two field by field, for a list of format versions. check_layout is the entry
 * point for one layout: it first checks the names and tags, then runs the round trip, which relies
 * on is_tagged to choose the way of reading. Test values come from set_test_value, which derives
 * them from the field's index, and field_equal compares one field of two objects. A second test
 * pins the stored sizes of four layouts to literal byte counts, so a layout and its size function
 * cannot drift together unnoticed.
 */
#include "fileio/record_io.h"

#include <gtest/gtest.h>

#include <set>

namespace nv {
namespace {

// The versions at which some record changed its layout, with their neighbours.
char const* const Versions[] = { "1.00", "1.01", "1.02", "1.04", "1.05", "1.07", "1.08", "1.09", "1.10", "1.12" };

// A value for field number i that no record has as its default and that every storage carries
// without loss (whole numbers for reals stored as integers, hundreds for page coordinates).
template<typename V>
void set_test_value(V& value, int i)
{
    // The chain has no final else, so a member of a type not listed keeps the value it had. Give a
    // new member type a branch here, or its round trip only compares defaults. For field 3 an
    // int32 becomes 100 * 104 = 10400, which survives division by 100.
    if constexpr (std::is_same_v<V, std::int32_t>)
        value = 100 * (i + 101);
    else if constexpr (std::is_same_v<V, std::int16_t>)
        value = static_cast<std::int16_t>(300 + i);
    else if constexpr (std::is_same_v<V, std::uint16_t>)
        value = static_cast<std::uint16_t>(400 + i);
    else if constexpr (std::is_same_v<V, std::uint8_t>)
        value = static_cast<std::uint8_t>(200 + i);
    else if constexpr (std::is_same_v<V, EventKind>)
        value = static_cast<EventKind>(180 + i);
    else if constexpr (std::is_same_v<V, std::string>)
        value = "field " + std::to_string(i);
    else if constexpr (std::is_same_v<V, std::vector<std::string>>)
        value = { "entry " + std::to_string(i), "", "last" };
    else if constexpr (std::is_same_v<V, Extended>)
        value = Extended::from_double(i + 7);
}

// Extended values are compared as doubles. The test values are small whole numbers, which a double
// holds exactly.
template<typename V>
bool same_value(V const& a, V const& b)
{
    if constexpr (std::is_same_v<V, Extended>)
        return a.to_double() == b.to_double();
    else
        return a == b;
}

// The type of a member is known only inside the visitor, so the second visit is nested in the
// first. The type check keeps same_value from being instantiated with two different types. If no
// comparison runs, the result stays true.
template<typename T>
bool field_equal(T const& a, T const& b, Field<T> const& field)
{
    bool equal = true;
    VisitField(a, field, [&](auto const& va) {
        VisitField(b, field, [&](auto const& vb) {
            if constexpr (std::is_same_v<decltype(va), decltype(vb)>)
                equal = same_value(va, vb);
        });
    });
    return equal;
}

// Looks at the first field alone; check_names_and_tags makes sure the other fields agree with it.
// An empty layout counts as untagged.
bool is_tagged(auto const& layout)
{
    return !layout.fields.empty() && layout.fields.front().tag != 0;
}

// Every field written with a value of its own reads back as that value in each version that
// stores it, and as the new object's default in a version that does not; the bytes written are
// exactly the bytes read.
template<typename T>
void check_round_trip(char const* name, RecordLayout<T> const& layout)
{
    SCOPED_TRACE(name);
    auto written = std::make_unique<T>();
    // Values differ by index, so two int32 fields that change places are noticed: fields 0 and 1
    // hold 10100 and 10200.
    for (std::size_t i = 0; i < layout.fields.size(); ++i)
        VisitField(*written, layout.fields[i], [&](auto& value) { set_test_value(value, static_cast<int>(i)); });

    for (char const* text : Versions) {
        SCOPED_TRACE(text);
        FormatVersion const version { text };
        Bytes bytes;
        BinaryWriter writer(bytes);
        WriteRecord(writer, *written, layout, version);

        // Both objects are made anew for each version, so nothing read in an earlier version can
        // pass for a value read in this one.
        auto const defaults = std::make_unique<T>();
        auto read = std::make_unique<T>();
        BinaryReader reader(bytes);
        // A tagged section is a run of entries, each a 16-bit tag followed by its value, so it is
        // read until the bytes end. An untagged record has no such marks and is read whole in
        // layout order.
        if (is_tagged(layout)) {
            while (!reader.at_end()) {
                auto const* field = FindTagged(layout, reader.read_u16());
                // The assertion leaves the function, which keeps a null field from being
                // dereferenced below; the remaining versions of this layout are then not tried.
                ASSERT_NE(field, nullptr);
                ReadField(reader, *read, *field, version);
            }
        } else {
            ReadRecord(reader, *read, layout, version);
        }
        EXPECT_TRUE(reader.at_end());
        // The size is a lower bound, since texts and lists make a record longer than its minimum.
        if (!is_tagged(layout))
            EXPECT_GE(bytes.size(), MinStoredSize(layout, version));

        for (auto const& field : layout.fields) {
            SCOPED_TRACE(std::string(field.name));
            // A field without a member has nothing to compare. Any bytes it takes are still
            // covered by the end check above.
            if (std::holds_alternative<std::monostate>(field.member))
                continue;
            T const& expected = IsStoredIn(field, version) ? *written : *defaults;
            EXPECT_TRUE(field_equal(expected, *read, field));
        }
    }
}

// The JSON lists every named field once, and a tagged section gives each field a tag of its own.
template<typename T>
void check_names_and_tags(char const* name, RecordLayout<T> const& layout)
{
    SCOPED_TRACE(name);
    std::set<std::string_view> names;
    std::set<std::uint16_t> tags;
    for (auto const& field : layout.fields) {
        if (!field.name.empty())
            EXPECT_TRUE(names.insert(field.name).second) << field.name;
        if (is_tagged(layout))
            EXPECT_TRUE(field.tag != 0 && tags.insert(field.tag).second) << field.tag;
        else
            EXPECT_EQ(field.tag, 0) << field.name;
    }
    // Comparing sets finds a missing or extra name but merges repeated ones, so the count is
    // compared as well.
    std::vector<std::string_view> listed;
    ForEachJsonField(layout, [&](Field<T> const& field) { listed.push_back(field.name); });
    EXPECT_EQ(std::set<std::string_view>(listed.begin(), listed.end()), names);
    EXPECT_EQ(listed.size(), names.size());
}

template<typename T>
void check_layout(char const* name, RecordLayout<T> const& layout)
{
    check_names_and_tags(name, layout);
    check_round_trip(name, layout);
}

TEST(RecordLayouts, EveryFieldRoundTripsInEveryVersion)
{
    check_layout("Settings", SettingsLayout);
    check_layout("Track", TrackLayout);
    check_layout("Event", EventLayout);
    check_layout("ChordList", ChordListLayout);
    check_layout("Chord", ChordLayout);
    check_layout("Slur", SlurLayout);
    check_layout("NoteMark", NoteMarkLayout);
    check_layout("Turn", TurnLayout);
    check_layout("Mordent", MordentLayout);
    check_layout("Trill", TrillLayout);
    check_layout("Tremolo", TremoloLayout);
    check_layout("ClassicNum", ClassicNumLayout);
    check_layout("Breath", BreathLayout);
    check_layout("Fermata", FermataLayout);
    check_layout("Dynamic", DynamicLayout);
    check_layout("VerseHead", VerseHeadLayout);
    check_layout("VerseTail", VerseTailLayout);
    check_layout("Lyric", LyricLayout);
    check_layout("MeasureNumberList", MeasureNumberListLayout);
    check_layout("MeasureNumber", MeasureNumberLayout);
    check_layout("PageSettings", PageSettingsLayout);
    check_layout("PageLine", PageLineLayout);
    check_layout("PageText", PageTextLayout);
    check_layout("PageImage", PageImageLayout);
    check_layout("PageShape", PageShapeLayout);
    check_layout("Voice", VoiceLayout);
    check_layout("Note", NoteLayout);
}

// The layouts that changed with the version take the sizes of their versions.
TEST(RecordLayouts, OlderVersionsStoreTheOlderLayouts)
{
    // Sizes are in bytes, written as count times width so that a change of version shows in one
    // term. A slur takes 8 + 32 = 40 bytes up to 1.09 and 8 + 80 = 88 in 1.10; a page line grows
    // from 28 to 32 to 35.
    struct Case {
        char const* version;
        std::size_t slur, page_line, page_text, measure_number;
    };
    Case const cases[] = {
        { "1.00", 2 * 4 + 8 * 4, 6 * 4 + 4, 5 * 4, 5 * 4 },
        { "1.01", 2 * 4 + 8 * 4, 6 * 4 + 4, 6 * 4, 5 * 4 },
        { "1.02", 2 * 4 + 8 * 4, 6 * 4 + 2 * 4, 6 * 4, 5 * 4 },
        { "1.04", 2 * 4 + 8 * 4, 6 * 4 + 2 * 4 + 3, 6 * 4, 5 * 4 },
        { "1.05", 2 * 4 + 8 * 4, 6 * 4 + 2 * 4 + 3, 6 * 4, 5 * 4 + 1 },
        { "1.09", 2 * 4 + 8 * 4, 6 * 4 + 2 * 4 + 3, 6 * 4, 5 * 4 + 1 },
        { "1.10", 2 * 4 + 8 * 10, 6 * 4 + 2 * 4 + 3, 6 * 4, 5 * 4 + 1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.version);
        FormatVersion const version { c.version };
        EXPECT_EQ(MinStoredSize(SlurLayout, version), c.slur);
        EXPECT_EQ(MinStoredSize(PageLineLayout, version), c.page_line);
        EXPECT_EQ(MinStoredSize(PageTextLayout, version), c.page_text);
        EXPECT_EQ(MinStoredSize(MeasureNumberLayout, version), c.measure_number);
    }
    // A page coordinate of 1.07 is stored in units of 100.
    TPageTextObject text;
    // Written as 1234500 / 100 = 12345. The two integers stored ahead of it have to be read off
    // first.
    text.X = 1234500;
    Bytes bytes;
    BinaryWriter writer(bytes);
    WriteRecord(writer, text, PageTextLayout, FormatVersion("1.07"));
    BinaryReader reader(bytes);
    reader.read_i32(); // alignment
    reader.read_i32(); // page
    EXPECT_EQ(reader.read_i32(), 12345);
}

} // namespace
} // namespace nv
