#include "document/errors.h"
#include "document/note_work.h"
#include "fileio/section_io.h"

namespace nv {

namespace {

constexpr std::uint16_t TrackSectionTag = 3000;
constexpr std::uint16_t EventListTag = 3001;
constexpr std::uint16_t TrackEndTag = 3999;
// Kind, width, identifier and size: the least an event entry takes.
constexpr std::size_t MinEventEntrySize = 1 + 2 + 4 + 4;

// Brings an event payload of an older format version to the current layout.
void convert_old_payload(TNoteEvent& event, FormatVersion const& version)
{
    if (event.Kind == EventKind::Ending && version.IsAtMost("1.09")) {
        // Versions up to 1.09 store 28 bytes; the hide flag that follows reads as 0.
        Bytes grown(29, 0);
        for (std::size_t i = 0; i < 28 && i < event.Data.size(); ++i)
            grown[i] = event.Data[i];
        event.SetData(std::move(grown));
    }
    if (event.Kind != EventKind::Chord)
        return;
    bool const up_to_102 = version.IsAtMost("1.02");
    bool const before_107 = version.IsOlderThan("1.07");
    if (!up_to_102 && !before_107)
        return;
    TNoteWork work;
    work.Decode(event.payload());
    for (int v = 0; v < VoiceCount; ++v) {
        auto& voice = work.Voice(v);
        if (!voice.Present)
            continue;
        if (up_to_102) {
            for (auto& note : voice.notes()) {
                note.byte9 = 100;
                note.TieIn = 0;
                note.kept = {};
            }
        }
        if (before_107)
            voice.SizePercent = 100;
    }
    event.SetData(work.Encode());
}

void read_event_list(BinaryReader& reader, TNoteTrack& track, FormatVersion const& version, ChordCheck chords)
{
    std::int32_t const count = reader.read_i32();
    reader.check_count(count, MinEventEntrySize);
    track.ReserveEvents(track.events().size() + static_cast<std::size_t>(std::max(count, 0)));
    TNoteWork work;
    for (std::int32_t i = 0; i < count; ++i) {
        auto& event = *track.Event(track.AppendEvent());
        event.Kind = static_cast<EventKind>(reader.read_u8());
        event.Width = reader.read_i16();
        event.EventId = reader.read_i32();
        event.DataSize = reader.read_i32();
        if (event.DataSize < 1)
            continue;
        event.Data = reader.read_bytes(static_cast<std::size_t>(event.DataSize));
        convert_old_payload(event, version);
        // A chord whose voice holds more notes than a voice can refuses the whole file here,
        // so that every later pass can rely on well-formed chords.
        if (chords == ChordCheck::Check && IsChordKind(event.Kind))
            work.Decode(event.payload());
    }
}

} // namespace

void EnsureOpeningBarline(TNoteTrack& track)
{
    auto const* first = track.Event(0);
    if (!first || first->Kind != EventKind::SingleBarline) {
        TNoteEvent barline;
        barline.Kind = EventKind::SingleBarline;
        barline.SetData(Bytes(5, 0));
        barline.EventId = track.NextId();
        track.InsertEvent(0, std::move(barline));
    }
    auto& opening = *track.Event(0);
    if (opening.Width == 0)
        opening.Width = 20;
}

void ReadTrackRecord(TNoteData const& document, BinaryReader& reader, TNoteTrack& track, ChordCheck chords)
{
    FormatVersion const version { document.FormatVersion() };
    while (true) {
        std::uint16_t const tag = reader.read_u16();
        switch (tag) {
        case 3011:
            track.StaffLines = reader.read_i32();
            break;
        case 3012:
            track.TrackName = reader.read_string();
            break;
        case 3013:
            track.Visible = reader.read_u8();
            break;
        case 3014:
            track.PlayEnabled = reader.read_u8();
            break;
        case 3025:
            track.OnPreviousStaff = reader.read_u8();
            break;
        case 3015:
            track.SpaceAbove = reader.read_i32();
            break;
        case 3016:
            track.SpaceBelow = reader.read_i32();
            break;
        case 3017:
            track.GroupKind = static_cast<std::uint8_t>(reader.read_i32() & 0xff);
            break;
        case 3118:
            track.GroupNumber = reader.read_i32();
            break;
        case 3116:
            track.SeparateBarlines = reader.read_u8();
            break;
        case 3117:
            track.SharedName = reader.read_u8();
            break;
        case 3018:
            track.Channel = reader.read_i32();
            break;
        case 3019:
            track.Program = reader.read_i32();
            break;
        case 3020:
            track.byte3020 = reader.read_u8();
            break;
        case 3021:
            track.int3021 = reader.read_i32();
            break;
        case 3022:
            track.int3022 = reader.read_i32();
            break;
        case 3023:
            track.Volume = reader.read_i32();
            break;
        case 3113:
            track.PlayTranspose = reader.read_i32();
            break;
        case 3119:
            track.int3119 = reader.read_i32();
            break;
        case 3026:
            track.Percussion = static_cast<std::uint8_t>(reader.read_i32() & 0xff);
            break;
        case EventListTag:
            read_event_list(reader, track, version, chords);
            break;
        case TrackEndTag:
            return;
        default:
            // List tags are read by the list reader; any other tag is skipped on its own.
            ReadAnnotationList(tag, version, reader, track);
            break;
        }
    }
}

void ReadTrackSection(TNoteData& document, BinaryReader& reader, ChordCheck chords)
{
    if (reader.read_u16() != TrackSectionTag)
        throw ENoteData("트랙 읽기오류 - 03 올바르지 않는 코드입니다");
    std::int32_t const count = reader.read_i32();
    reader.check_count(count, 2); // each track record holds at least its end tag
    for (std::int32_t i = 0; i < count; ++i) {
        auto& track = document.AddTrack();
        ReadTrackRecord(document, reader, track, chords);
        EnsureOpeningBarline(track);
    }
}

void WriteTrackRecord(TNoteTrack const& track, BinaryWriter& writer, SectionWriteContext const& context)
{
    auto integer_item = [&](std::uint16_t tag, std::int32_t value) {
        writer.write_tag(tag);
        writer.write_i32(value);
    };
    auto byte_item = [&](std::uint16_t tag, std::uint8_t value) {
        writer.write_tag(tag);
        writer.write_u8(value);
    };
    integer_item(3011, track.StaffLines);
    writer.write_tag(3012);
    writer.write_string(track.TrackName);
    byte_item(3013, track.Visible);
    byte_item(3014, track.PlayEnabled);
    byte_item(3025, track.OnPreviousStaff);
    integer_item(3015, track.SpaceAbove);
    integer_item(3016, track.SpaceBelow);
    integer_item(3017, track.GroupKind);
    integer_item(3118, track.GroupNumber);
    byte_item(3116, track.SeparateBarlines);
    byte_item(3117, track.SharedName);
    integer_item(3018, track.Channel);
    integer_item(3019, track.Program);
    byte_item(3020, track.byte3020);
    integer_item(3021, track.int3021);
    integer_item(3022, track.int3022);
    integer_item(3023, track.Volume);
    integer_item(3113, track.PlayTranspose);
    integer_item(3119, track.int3119);
    integer_item(3026, track.Percussion);

    WriteAnnotationLists(track, writer, context);

    writer.write_tag(EventListTag);
    writer.write_i32(track.EventCount());
    bool const short_endings = FormatVersion(context.version).IsAtMost("1.09");
    for (auto const& event : track.events()) {
        writer.write_u8(KindByte(event.Kind));
        writer.write_i16(event.Width);
        writer.write_i32(event.EventId);
        if (short_endings && event.Kind == EventKind::Ending && event.DataSize > 28) {
            writer.write_i32(28);
            writer.write_bytes(std::span(event.Data).first(28));
            continue;
        }
        writer.write_i32(event.DataSize);
        if (event.DataSize > 0)
            writer.write_bytes(event.Data);
    }
    writer.write_tag(TrackEndTag);
}

void WriteTrackSection(TNoteData const& document, BinaryWriter& writer, SectionWriteContext const& context)
{
    writer.write_tag(TrackSectionTag);
    writer.write_i32(document.TrackCount());
    for (std::int32_t i = 0; i < document.TrackCount(); ++i)
        WriteTrackRecord(*document.Track(i), writer, context);
}

} // namespace nv
