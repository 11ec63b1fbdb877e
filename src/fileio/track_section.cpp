/*
 * Reads and writes the track section: a section tag, a track count, then one tagged record per
 * track that ends with its own end tag. A record mixes plain fields, annotation lists and an event
 * list, and each event is a small record followed by its payload bytes. Payloads of older versions
 * are brought to the current layout right after they are read, so later code meets one layout.
 * After its record is read, each track is given an opening barline if it lacks one. Writing for an
 * old version shortens endings again.
 */
#include "document/errors.h"
#include "document/note_work.h"
#include "fileio/record_io.h"
#include "fileio/section_io.h"

namespace nv {

namespace {

constexpr std::uint16_t TrackSectionTag = 3000;
constexpr std::uint16_t EventListTag = 3001;
constexpr std::uint16_t TrackEndTag = 3999;

// Brings an event payload of an older format version to the current layout.
void convert_old_payload(TNoteEvent& event, FormatVersion const& version)
{
    if (event.Kind == EventKind::Ending && version.IsAtMost("1.09")) {
        // Versions up to 1.09 store 28 bytes; the hide flag that follows reads as 0.
        Bytes grown(29, 0);
        // The second bound covers payloads shorter than 28 bytes; what they lack stays 0.
        for (std::size_t i = 0; i < 28 && i < event.Data.size(); ++i)
            grown[i] = event.Data[i];
        event.SetData(std::move(grown));
    }
    if (event.Kind != EventKind::Chord)
        return;
    // A chord from version 1.02 meets both conditions and gets the note defaults and the size of
    // 100; one from 1.05 gets just the size.
    bool const up_to_102 = version.IsAtMost("1.02");
    bool const before_107 = version.IsOlderThan("1.07");
    if (!up_to_102 && !before_107)
        return;
    // Chord fields are changed by decoding the whole payload and encoding it again. Chords from
    // 1.07 on have returned above and keep their stored bytes.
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
    reader.check_count(count, MinStoredSize(EventLayout, version));
    // The list is added to events the track already holds, hence the sum. A negative count becomes
    // 0 here, since the cast would turn it into a huge size.
    track.ReserveEvents(track.events().size() + static_cast<std::size_t>(std::max(count, 0)));
    TNoteWork work;
    for (std::int32_t i = 0; i < count; ++i) {
        auto& event = *track.Event(track.AppendEvent());
        ReadRecord(reader, event, EventLayout, version);
        // An event without a payload has no bytes after its record, so there is nothing to read,
        // convert or check.
        if (event.DataSize < 1)
            continue;
        event.Data = reader.read_bytes(static_cast<std::size_t>(event.DataSize));
        // Conversion comes before the check, so the check decodes the payload in its final form.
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
    // An empty track and a track that starts with another kind of event are treated alike: the
    // barline goes in front and the existing events move back by one.
    auto const* first = track.Event(0);
    if (!first || first->Kind != EventKind::SingleBarline) {
        TNoteEvent barline;
        barline.Kind = EventKind::SingleBarline;
        barline.SetData(Bytes(5, 0));
        barline.EventId = track.NextId();
        track.InsertEvent(0, std::move(barline));
    }
    // Fetched again, because the first event may be the one just inserted. A width of 0 becomes
    // 20; a stored width of 5 stays 5.
    auto& opening = *track.Event(0);
    if (opening.Width == 0)
        opening.Width = 20;
}

void ReadTrackRecord(TNoteData const& document, BinaryReader& reader, TNoteTrack& track, ChordCheck chords)
{
    FormatVersion const version { document.FormatVersion() };
    // Fields, annotation lists and the event list are accepted in any order, since each pass looks
    // at one tag. The end tag is what leaves the loop normally.
    while (true) {
        std::uint16_t const tag = reader.read_u16();
        if (auto const* field = FindTagged(TrackLayout, tag)) {
            ReadField(reader, track, *field, version);
            continue;
        }
        switch (tag) {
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
        // The track joins the document before its record is read, so an exception leaves a partly
        // filled track behind; ReadAllSections clears it with FreeTracks.
        auto& track = document.AddTrack();
        ReadTrackRecord(document, reader, track, chords);
        EnsureOpeningBarline(track);
    }
}

void WriteTrackRecord(TNoteTrack const& track, BinaryWriter& writer, SectionWriteContext const& context)
{
    FormatVersion const version { context.version };
    WriteRecord(writer, track, TrackLayout, version);

    WriteAnnotationLists(track, writer, context);

    writer.write_tag(EventListTag);
    writer.write_i32(track.EventCount());
    bool const short_endings = version.IsAtMost("1.09");
    for (auto const& event : track.events()) {
        // The test on the size keeps the cut within the payload. A 29-byte ending written for 1.09
        // loses its last byte, which reads back as 0.
        if (short_endings && event.Kind == EventKind::Ending && event.DataSize > 28) {
            // Versions up to 1.09 store the first 28 bytes of an ending.
            TNoteEvent shortened = event;
            // Done on a copy, which leaves the document unchanged, and before the record is
            // written, because the reader takes the payload length from that record.
            shortened.SetData(Bytes(event.Data.begin(), event.Data.begin() + 28));
            WriteRecord(writer, shortened, EventLayout, version);
            writer.write_bytes(shortened.Data);
            continue;
        }
        WriteRecord(writer, event, EventLayout, version);
        // Mirrors the reader, which expects no payload bytes when the stored size is below 1.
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
