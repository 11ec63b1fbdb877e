/*
 * Turns a loaded score into one JSON object. ScoreToJson writes the document's own values and then
 * calls down: a track goes through its mark lists, verses and events, and a chord event has its
 * payload decoded into voices and notes. Plain fields are written through layout tables and the
 * score_json helpers, while the code here adds nested lists, byte strings as hex and the font as
 * text. Finished parts are moved into their parent, so a part must be complete before that move.
 */
#include "document/note_work.h"
#include "json_values.h"
#include "score_json.h"

namespace nv {

namespace {

using namespace score_json;

// The slot's tag number becomes the key, so a slot with tag 12 is found under "12", as a string or
// as its plain value depending on its type. A later slot with the same tag replaces the earlier
// one.
Json header_to_json(THeaderSlots const& header)
{
    Json out = Json::object();
    for (auto const& slot : header.slots()) {
        auto const key = std::to_string(slot.tag);
        if (slot.type == HeaderSlotType::String)
            out[key] = TextToJson(slot.text);
        else
            out[key] = slot.value;
    }
    return out;
}

// The payload is decoded into a local work object and the JSON is built from that, so the event is
// left as it was.
Json voices_to_json(TNoteEvent const& event)
{
    TNoteWork work;
    work.Decode(event.payload());
    Json voices = Json::array();
    for (int v = 0; v < VoiceCount; ++v) {
        auto const& voice = work.Voice(v);
        // An absent voice still takes its place as null, which keeps the array index equal to the
        // voice number: with voice 0 absent and voice 1 present, the array starts with null and
        // then an object.
        if (!voice.Present) {
            voices.push_back(nullptr);
            continue;
        }
        Json out = FieldsObject(voice, VoiceLayout);
        // The hex is encoded from the decoded voice, not cut out of the payload; EntryHex of each
        // note is made the same way.
        out["HeaderHex"] = BytesToHex(EncodeVoiceHeader(voice));
        Json notes = Json::array();
        for (auto const& note : voice.notes()) {
            Json n = FieldsObject(note, NoteLayout);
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
    Json out = FieldsObject(event, EventLayout);
    // The raw bytes are written for every kind of event, so Voices is a decoded view beside them
    // and not a replacement.
    out["Data"] = BytesToHex(event.Data);
    out["StartTime"] = event.StartTime;
    out["Kan"] = event.Kan;
    // Other kinds get no Voices key at all, which differs from a chord whose voices are all null.
    if (IsChordKind(event.Kind))
        out["Voices"] = voices_to_json(event);
    return out;
}

Json track_to_json(TNoteTrack const& track)
{
    Json out = FieldsObject(track, TrackLayout);
    Json chords = FieldsObject(track.Chords, ChordListLayout);
    chords["Items"] = WriteItems(track.Chords, ChordLayout);
    out["Chords"] = std::move(chords);
    out["Slurs"] = WriteItems(track.Slurs, SlurLayout);
    out["NoteMarks"] = WriteItems(track.NoteMarks, NoteMarkLayout);
    out["Turns"] = WriteItems(track.Turns, TurnLayout);
    out["Mordents"] = WriteItems(track.Mordents, MordentLayout);
    out["Trills"] = WriteItems(track.Trills, TrillLayout);
    out["Tremolos"] = WriteItems(track.Tremolos, TremoloLayout);
    out["ClassicNums"] = WriteItems(track.ClassicNums, ClassicNumLayout);
    out["Breaths"] = WriteItems(track.Breaths, BreathLayout);
    out["Fermatas"] = WriteItems(track.Fermatas, FermataLayout);
    out["Dynamics"] = WriteItems(track.Dynamics, DynamicLayout);

    Json lyrics = Json::array();
    for (auto const& verse : track.Lyrics) {
        Json v = FieldsObject(verse, VerseHeadLayout);
        // FieldsObject creates the verse from its head fields, and this call adds the tail fields
        // to that same object.
        WriteFields(v, verse, VerseTailLayout);
        v["Items"] = WriteItems(verse, LyricLayout);
        lyrics.push_back(std::move(v));
    }
    out["Lyrics"] = std::move(lyrics);

    // The list's font is stored as its text, so the text is what the JSON carries.
    Json numbers = FieldsObject(track.MeasureNumbers, MeasureNumberListLayout);
    numbers["FontText"] = TextToJson(FontToText(track.MeasureNumbers.Font));
    numbers["Items"] = WriteItems(track.MeasureNumbers, MeasureNumberLayout);
    out["MeasureNumbers"] = std::move(numbers);

    Json events = Json::array();
    for (auto const& event : track.events())
        events.push_back(event_to_json(event));
    out["Events"] = std::move(events);
    return out;
}

Json pages_to_json(TPG_pageOBJ_List const& pages)
{
    Json out = FieldsObject(pages, PageSettingsLayout);
    Json lines = Json::array();
    for (auto const& line : pages.lines)
        lines.push_back(FieldsObject(line, PageLineLayout));
    out["Lines"] = std::move(lines);
    out["Texts"] = WriteItems(pages.pageTexts, PageTextLayout);
    Json images = Json::array();
    for (auto const& image : pages.pageImages) {
        // The picture's bytes are added as hex beside the layout's fields, so images are built one
        // by one instead of through WriteItems.
        Json i = FieldsObject(image, PageImageLayout);
        i["Jpeg"] = BytesToHex(image.Picture.jpeg);
        images.push_back(std::move(i));
    }
    out["Images"] = std::move(images);
    out["Shapes"] = WriteItems(pages.pageShapes, PageShapeLayout);
    return out;
}

} // namespace

Json ScoreToJson(TNoteData const& document)
{
    Json out = Json::object();
    out["FileName"] = TextToJson(document.FileName);
    out["FormatVersion"] = TextToJson(document.FormatVersion());
    out["KanCount"] = document.KanCount;
    out["Header"] = header_to_json(document.HeaderSlots);
    out["Settings"] = FieldsObject(document, SettingsLayout);
    Json tracks = Json::array();
    // Tracks keep the document's order, so the position in the array is the track number counted
    // from 0.
    for (std::int32_t t = 0; t < document.TrackCount(); ++t)
        tracks.push_back(track_to_json(*document.Track(t)));
    out["Tracks"] = std::move(tracks);
    out["Pages"] = pages_to_json(document.Pages);
    return out;
}

} // namespace nv
