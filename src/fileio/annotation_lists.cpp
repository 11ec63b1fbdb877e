/*
 * Moves a track's annotation lists between TNoteTrack and tagged sections of a byte stream.
 * ReadAnnotationList fills the list that belongs to one tag, which the caller has already taken
 * off the stream, while WriteAnnotationLists puts out all the sections in a fixed order. Both
 * sides use the same layouts and a format version, so the two must agree on the order of counts,
 * records and objects. A plain section is a count followed by its objects; chords, lyrics and
 * measure numbers add list-level data around them.
 */
#include "document/errors.h"
#include "fileio/record_io.h"
#include "fileio/section_io.h"

namespace nv {

namespace {

// Reads count objects of a list as layout describes them for version, after refusing a count
// that cannot fit; after_read finishes each object where the file's values need more than a
// plain read.
template<typename List, typename AfterRead>
void read_objects(BinaryReader& reader, std::int32_t count, RecordLayout<typename List::value_type> const& layout,
    FormatVersion const& version, List& list, AfterRead after_read)
{
    // Must come before Reserve: at a minimum of 10 bytes each, a count of 1000000 needs 10000000
    // remaining bytes, or EReadError is thrown before memory is requested.
    reader.check_count(count, MinStoredSize(layout, version));
    // Objects are appended to what the list already holds, hence the sum. A negative count passes
    // check_count, and without the clamp its conversion to size_t would ask for an enormous
    // reserve.
    list.Reserve(static_cast<std::size_t>(list.Count()) + static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t i = 0; i < count; ++i) {
        // The reference is fetched anew for each object, so none is held across the next AddNew.
        auto& object = list.Item(list.AddNew());
        ReadRecord(reader, object, layout, version);
        after_read(object);
    }
}

template<typename List>
void read_objects(BinaryReader& reader, std::int32_t count, RecordLayout<typename List::value_type> const& layout,
    FormatVersion const& version, List& list)
{
    read_objects(reader, count, layout, version, list, [](auto&) {});
}

// A plain list: its count, then its objects.
template<typename List>
void read_plain_list(BinaryReader& reader, RecordLayout<typename List::value_type> const& layout,
    FormatVersion const& version, List& list)
{
    std::int32_t const count = reader.read_i32();
    read_objects(reader, count, layout, version, list);
}

// Writes no count, because chords and measure numbers place other data between the count and the
// objects.
template<typename List>
void write_objects(BinaryWriter& writer, List const& list, RecordLayout<typename List::value_type> const& layout,
    FormatVersion const& version)
{
    for (auto const& object : list)
        WriteRecord(writer, object, layout, version);
}

// Mirrors read_plain_list, except that it also writes the tag, which the reading side expects to
// be consumed already.
template<typename List>
void write_plain_list(BinaryWriter& writer, std::uint16_t tag, List const& list,
    RecordLayout<typename List::value_type> const& layout, FormatVersion const& version)
{
    writer.write_tag(tag);
    writer.write_i32(list.Count());
    write_objects(writer, list, layout, version);
}

// Tremolos and classic numbers keep their font as the stored text and as the font it names.
auto const font_from_text = [](auto& object) { TextToFont(object.FontText, object.Font); };

} // namespace

// Returns false for an unknown tag without reading anything, so the stream still stands right
// after the tag. Nothing is rolled back when a read throws: objects added until then stay in the
// track.
bool ReadAnnotationList(std::uint16_t tag, FormatVersion const& version, BinaryReader& reader, TNoteTrack& track)
{
    switch (tag) {
    case 3101: {
        // The count precedes the list's own record, so it is held until that record has been read.
        std::int32_t const count = reader.read_i32();
        ReadRecord(reader, track.Chords, ChordListLayout, version);
        read_objects(reader, count, ChordLayout, version, track.Chords);
        return true;
    }
    case 3102:
        read_plain_list(reader, SlurLayout, version, track.Slurs);
        return true;
    case 3103:
        read_plain_list(reader, NoteMarkLayout, version, track.NoteMarks);
        return true;
    case 3104:
        read_plain_list(reader, TurnLayout, version, track.Turns);
        return true;
    case 3105:
        read_plain_list(reader, MordentLayout, version, track.Mordents);
        return true;
    case 3106:
        read_plain_list(reader, TrillLayout, version, track.Trills);
        return true;
    case 3114: {
        std::int32_t const count = reader.read_i32();
        // The callback runs after ReadRecord, once FontText holds the stored text.
        read_objects(reader, count, TremoloLayout, version, track.Tremolos, font_from_text);
        return true;
    }
    case 3115: {
        std::int32_t const count = reader.read_i32();
        read_objects(reader, count, ClassicNumLayout, version, track.ClassicNums, font_from_text);
        return true;
    }
    case 3107:
        read_plain_list(reader, BreathLayout, version, track.Breaths);
        return true;
    case 3108:
        read_plain_list(reader, FermataLayout, version, track.Fermatas);
        return true;
    case 3109:
        read_plain_list(reader, DynamicLayout, version, track.Dynamics);
        return true;
    case 3110: {
        std::int32_t const verse_number = reader.read_i32();
        // The number indexes track.Lyrics, so it is checked first; valid values run from 0 to
        // LyricVerseCount - 1.
        if (verse_number < 0 || verse_number >= LyricVerseCount) {
            throw ENoteData("가사[" + std::to_string(verse_number) + "] 읽기오류 - 03  올바르지 않는 코드입니다");
        }
        auto& verse = track.Lyrics[static_cast<std::size_t>(verse_number)];
        // A verse is both a record and a list: its head fields come before the syllable count and
        // its tail fields after the last object.
        ReadRecord(reader, verse, VerseHeadLayout, version);
        read_plain_list(reader, LyricLayout, version, verse);
        ReadRecord(reader, verse, VerseTailLayout, version);
        return true;
    }
    case 3112: {
        auto& list = track.MeasureNumbers;
        std::int32_t const count = reader.read_i32();
        ReadRecord(reader, list, MeasureNumberListLayout, version);
        // The font is stored as text between the list's record and the objects, outside the
        // layout, so it is read by hand here.
        TextToFont(reader.read_string(), list.Font);
        read_objects(reader, count, MeasureNumberLayout, version, list);
        // Files without the automatic-number flag number every measure from the start number.
        if (version.IsOlderThan("1.05"))
            list.RenumberMeasures();
        return true;
    }
    default:
        return false;
    }
}

// Empty lists are written too, with a count of zero. The version taken from context selects the
// layout of every record, so reading the result back needs the same version.
void WriteAnnotationLists(TNoteTrack const& track, BinaryWriter& writer, SectionWriteContext const& context)
{
    FormatVersion const version { context.version };

    writer.write_tag(3101);
    writer.write_i32(track.Chords.Count());
    WriteRecord(writer, track.Chords, ChordListLayout, version);
    write_objects(writer, track.Chords, ChordLayout, version);

    write_plain_list(writer, 3102, track.Slurs, SlurLayout, version);
    write_plain_list(writer, 3103, track.NoteMarks, NoteMarkLayout, version);
    write_plain_list(writer, 3104, track.Turns, TurnLayout, version);
    write_plain_list(writer, 3105, track.Mordents, MordentLayout, version);
    write_plain_list(writer, 3106, track.Trills, TrillLayout, version);
    write_plain_list(writer, 3114, track.Tremolos, TremoloLayout, version);
    write_plain_list(writer, 3115, track.ClassicNums, ClassicNumLayout, version);
    write_plain_list(writer, 3107, track.Breaths, BreathLayout, version);
    write_plain_list(writer, 3108, track.Fermatas, FermataLayout, version);
    write_plain_list(writer, 3109, track.Dynamics, DynamicLayout, version);

    // Each verse is a section of its own carrying its index, which lets the reader place it
    // without relying on the order of sections.
    for (std::int32_t v = 0; v < LyricVerseCount; ++v) {
        auto const& verse = track.Lyrics[static_cast<std::size_t>(v)];
        writer.write_tag(3110);
        writer.write_i32(v);
        WriteRecord(writer, verse, VerseHeadLayout, version);
        // write_plain_list does not fit here, since the verse number and head record stand between
        // the tag and the count.
        writer.write_i32(verse.Count());
        write_objects(writer, verse, LyricLayout, version);
        WriteRecord(writer, verse, VerseTailLayout, version);
    }

    auto const& numbers = track.MeasureNumbers;
    writer.write_tag(3112);
    writer.write_i32(numbers.Count());
    WriteRecord(writer, numbers, MeasureNumberListLayout, version);
    // The text is made from the Font object and must stay between the list record and the objects,
    // where the reader looks for it.
    writer.write_string(FontToText(numbers.Font));
    write_objects(writer, numbers, MeasureNumberLayout, version);
}

} // namespace nv
