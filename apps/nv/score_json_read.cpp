/*
 * Rebuilds a document from its JSON form by walking the tree from the top. ScoreFromJson resets
 * the document, then passes the header, track and page branches to helpers that write straight
 * into it, so a refusal midway leaves the document partly filled. Chords go the other way round:
 * voices and notes are built as values, encoded to payload bytes and then stored in their event.
 * Where raw hex and named fields describe the same voice or note, the hex is decoded first and the
 * fields are laid over it.
 */
#include "document/note_work.h"
#include "json_values.h"
#include "native_services.h"
#include "score_json.h"

namespace nv {

namespace {

using namespace score_json;

// Keys are tag numbers written as text, and each must name a slot the header already knows; an
// unknown tag is refused, not skipped. The slot's own type, not the JSON value, decides how the
// value is read.
void header_from_json(Node const& node, THeaderSlots& header)
{
    node.object();
    for (auto const& [key, value] : node.value().items()) {
        Node const item = node[key];
        std::int32_t tag = 0;
        THeaderSlots::Slot* slot = nullptr;
        // The range is checked before the cast to 16 bits. Without it "70000" would wrap to 4464
        // and could fill a different slot.
        if (TryParseInt(key, tag) && tag > 0 && tag <= 0xffff)
            slot = header.Find(static_cast<std::uint16_t>(tag));
        // The switch below dereferences slot, so it relies on fail() raising and not returning.
        if (!slot)
            item.fail("not a header tag");
        switch (slot->type) {
        case HeaderSlotType::String:
            ReadValue(item, slot->text);
            break;
        // Reading through a std::uint8_t holds the value to what a byte can store before it is
        // widened into the slot's value, which the Integer case fills directly.
        case HeaderSlotType::Byte: {
            std::uint8_t byte = 0;
            ReadValue(item, byte);
            slot->value = byte;
            break;
        }
        case HeaderSlotType::Integer:
            ReadValue(item, slot->value);
            break;
        }
    }
}

TVoice voice_from_json(Node const& node)
{
    node.object();
    TVoice voice;
    voice.Present = true;
    // The decoder gets a header of exactly VoiceHeaderSize bytes or none at all. It must run
    // before ReadFields, or the decoded bytes could overwrite the named fields.
    if (node.has("HeaderHex")) {
        Node const hex = node["HeaderHex"];
        Bytes const header = ReadHex(hex);
        if (header.size() != VoiceHeaderSize)
            hex.fail("expected " + std::to_string(VoiceHeaderSize) + " bytes");
        DecodeVoiceHeader(header, voice);
    }
    ReadFields(node, voice, VoiceLayout);
    if (!node.has("Notes"))
        return voice;
    Node const notes = node["Notes"];
    notes.array();
    if (notes.size() > MaxNotesPerVoice)
        notes.fail("a voice holds at most " + std::to_string(MaxNotesPerVoice) + " notes");
    // Set after the header and fields, so the length of the array decides the count. The limit
    // checked above also keeps the index into voice.Notes within bounds.
    voice.NoteCount = static_cast<std::uint8_t>(notes.size());
    for (std::size_t n = 0; n < notes.size(); ++n) {
        Node const item = notes.item(n);
        item.object();
        TNote note;
        // Each note starts from its raw entry, if given, and named fields then replace single
        // values. An item with only named fields starts from a default TNote.
        if (item.has("EntryHex")) {
            Node const hex = item["EntryHex"];
            Bytes const entry = ReadHex(hex);
            if (entry.size() != NoteEntrySize)
                hex.fail("expected " + std::to_string(NoteEntrySize) + " bytes");
            note = DecodeNoteEntry(entry);
        }
        ReadFields(item, note, NoteLayout);
        voice.Notes[n] = note;
    }
    return voice;
}

// The position in the array is the voice number, and null keeps a place without filling it: [null,
// {...}] sets voice 1 and leaves voice 0 as TNoteWork made it. A shorter array leaves the
// remaining voices untouched.
Bytes chord_payload_from_json(Node const& node)
{
    node.array();
    if (node.size() > static_cast<std::size_t>(VoiceCount))
        node.fail("a chord has " + std::to_string(VoiceCount) + " voices");
    TNoteWork work;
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
    // Has to come before the payload is chosen, because IsChordKind below tests the event's kind.
    ReadFields(node, event, EventLayout);
    ReadOptional(node, "StartTime", event.StartTime);
    ReadOptional(node, "Kan", event.Kan);

    Bytes data;
    // The presence of "Data" decides, even if it yields no bytes: "Voices" is then not looked at.
    // "Voices" is also passed over for an event that is not a chord.
    if (node.has("Data"))
        data = ReadHex(node["Data"]);
    else if (IsChordKind(event.Kind) && node.has("Voices"))
        data = chord_payload_from_json(node["Voices"]);

    if (!data.empty()) {
        event.SetData(std::move(data));
    } else {
        // Without bytes the event has no payload; a stored size below 1 is kept as it was read,
        // anything else would promise bytes that are not there.
        event.Data.clear();
        // For example, a stored size of 12 becomes 0 here, while -1 stays -1.
        if (event.DataSize > 0)
            event.DataSize = 0;
    }
}

void track_from_json(Node const& node, TNoteTrack& track)
{
    node.object();
    ReadFields(node, track, TrackLayout);

    if (node.has("Chords")) {
        Node const chords = node["Chords"];
        chords.object();
        ReadFields(chords, track.Chords, ChordListLayout);
        ReadItems(chords, "Items", track.Chords, ChordLayout);
    }
    ReadItems(node, "Slurs", track.Slurs, SlurLayout);
    ReadItems(node, "NoteMarks", track.NoteMarks, NoteMarkLayout);
    ReadItems(node, "Turns", track.Turns, TurnLayout);
    ReadItems(node, "Mordents", track.Mordents, MordentLayout);
    ReadItems(node, "Trills", track.Trills, TrillLayout);
    // Passed to ReadItems for lists whose items carry a font as text, to derive Font from the
    // FontText that was read.
    auto const font_from_text = [](auto& object) { TextToFont(object.FontText, object.Font); };
    ReadItems(node, "Tremolos", track.Tremolos, TremoloLayout, font_from_text);
    ReadItems(node, "ClassicNums", track.ClassicNums, ClassicNumLayout, font_from_text);
    ReadItems(node, "Breaths", track.Breaths, BreathLayout);
    ReadItems(node, "Fermatas", track.Fermatas, FermataLayout);
    ReadItems(node, "Dynamics", track.Dynamics, DynamicLayout);

    if (node.has("Lyrics")) {
        Node const lyrics = node["Lyrics"];
        lyrics.array();
        // Verses are fixed slots indexed by position, so this check guards track.Lyrics[v]. Fewer
        // verses are accepted.
        if (lyrics.size() > static_cast<std::size_t>(LyricVerseCount))
            lyrics.fail("a track has " + std::to_string(LyricVerseCount) + " lyric verses");
        for (std::size_t v = 0; v < lyrics.size(); ++v) {
            Node const verse = lyrics.item(v);
            verse.object();
            ReadFields(verse, track.Lyrics[v], VerseHeadLayout);
            ReadFields(verse, track.Lyrics[v], VerseTailLayout);
            ReadItems(verse, "Items", track.Lyrics[v], LyricLayout);
        }
    }

    if (node.has("MeasureNumbers")) {
        Node const numbers = node["MeasureNumbers"];
        numbers.object();
        ReadFields(numbers, track.MeasureNumbers, MeasureNumberListLayout);
        if (numbers.has("FontText")) {
            // The text goes through a local because only the resulting Font is stored for measure
            // numbers.
            std::string font_text;
            ReadValue(numbers["FontText"], font_text);
            TextToFont(font_text, track.MeasureNumbers.Font);
        }
        ReadItems(numbers, "Items", track.MeasureNumbers, MeasureNumberLayout);
    }

    if (node.has("Events")) {
        Node const events = node["Events"];
        events.array();
        // The number of events is known up front, so room is reserved once. Each event is then
        // appended first and filled in place through the index AppendEvent returns.
        track.ReserveEvents(events.size());
        for (std::size_t i = 0; i < events.size(); ++i)
            event_from_json(events.item(i), *track.Event(track.AppendEvent()));
    }
}

void pages_from_json(Node const& node, TPG_pageOBJ_List& pages)
{
    node.object();
    // Must precede SetPaper, which takes the paperName read here.
    ReadFields(node, pages, PageSettingsLayout);
    // As when a file is read: the paper text sets the paper size for the orientation.
    pages.SetPaper(pages.paperName);

    if (node.has("Lines")) {
        Node const lines = node["Lines"];
        lines.array();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Node const item = lines.item(i);
            item.object();
            auto& line = pages.lines.Item(pages.lines.AddLine());
            ReadFields(item, line, PageLineLayout);
        }
    }
    ReadItems(node, "Texts", pages.pageTexts, PageTextLayout);

    if (node.has("Images")) {
        Node const images = node["Images"];
        images.array();
        for (std::size_t i = 0; i < images.size(); ++i) {
            Node const item = images.item(i);
            item.object();
            auto& image = pages.pageImages.Item(pages.pageImages.AddNew());
            ReadFields(item, image, PageImageLayout);
            if (item.has("Jpeg")) {
                // The JPEG bytes are kept beside the decoded bitmap. An empty value skips the
                // decoder and leaves the bitmap as AddNew made it.
                image.Picture.jpeg = ReadHex(item["Jpeg"]);
                // Decoded now, as a file load does, so that a picture the decoder refuses
                // refuses the input instead of turning up later as a blank page.
                if (!image.Picture.jpeg.empty())
                    image.Picture.bitmap = cli::Native().Images().DecodeJpeg(image.Picture.jpeg);
            }
        }
    }
    ReadItems(node, "Shapes", pages.pageShapes, PageShapeLayout);
}

} // namespace

void ScoreFromJson(Json const& json, TNoteData& document)
{
    // Comes first because the helpers append tracks, lines and images; on a filled document they
    // would add to what is there.
    document.ResetDocument();
    Node const root(json, "");
    root.object();
    ReadOptional(root, "FileName", document.FileName);
    ReadOptional(root, "KanCount", document.KanCount);
    if (root.has("Header"))
        header_from_json(root["Header"], document.HeaderSlots);
    // The top-level version repeats the header slot; when both are given the top level wins.
    ReadOptional(root, "FormatVersion", document.HeaderSlots.Text(header_tags::FormatVersion));
    if (root.has("Settings"))
        ReadFields(root["Settings"].object(), document, SettingsLayout);
    if (root.has("Tracks")) {
        Node const tracks = root["Tracks"];
        tracks.array();
        for (std::size_t t = 0; t < tracks.size(); ++t)
            track_from_json(tracks.item(t), document.AddTrack());
    }
    if (root.has("Pages"))
        pages_from_json(root["Pages"], document.Pages);
}

} // namespace nv
