/*
 * Builds note documents, tracks and event payloads in memory for tests, and gives them the files,
 * directories and small picture they need. The TrackBuilder calls chain: settings are held until
 * the next event, and the event calls shape a payload and hand it to add(), which makes the event,
 * inserts it in the track and clears the settings that hold for one event. Ids come from a running
 * counter unless one is given, so the order of calls decides which event, voice or note gets which
 * number. build_rich_document goes without the builder and fills a whole document by hand, using
 * the same make_event and chord_payload.
 */
#include "support/score_builder.h"
#include "support/any_kind.h"

#include "document/event_payloads.h"
#include "fileio/score_file.h"
#include "platform/native/jpeg_libjpeg.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>

namespace nv::test {

// Encodes the wanted voices through TNoteWork and moves next_id past the ids it hands out. Voices
// beyond VoiceCount are dropped.
Bytes chord_payload(std::vector<VoiceWanted> const& voices, std::int32_t& next_id)
{
    // Only NextId draws from the counter; an explicit id is used as it is and leaves the counter
    // alone. A voice draws before its own notes, and those before the next voice: from 6, a voice
    // with two notes takes 6, 7 and 8, and the next voice takes 9.
    auto take = [&next_id](std::int32_t id) { return id == NextId ? next_id++ : id; };
    TNoteWork work;
    work.Decode({});
    for (std::size_t v = 0; v < voices.size() && v < VoiceCount; ++v) {
        VoiceWanted const& wanted = voices[v];
        auto& voice = work.Voice(static_cast<int>(v));
        voice.Present = true;
        voice.VoiceId = take(wanted.id);
        voice.Duration = wanted.duration;
        voice.Dots = wanted.dots;
        voice.GraceStyle = wanted.grace_style;
        voice.TremoloStrokes = wanted.strokes;
        // Unless the caller says otherwise, a voice sounds exactly when it has notes, so an empty
        // note list gives a silent voice. An explicit value wins, which allows a voice with notes
        // that does not sound.
        voice.Sounding = wanted.sounding.value_or(!wanted.notes.empty()) ? 1 : 0;
        voice.NoteCount = static_cast<std::uint8_t>(wanted.notes.size());
        for (std::size_t n = 0; n < wanted.notes.size(); ++n) {
            NoteWanted const& note = wanted.notes[n];
            voice.Notes[n].NoteId = take(note.id);
            voice.Notes[n].StaffStep = note.step;
            voice.Notes[n].Accidental = note.accidental;
            voice.Notes[n].Tie = note.tie;
            voice.Notes[n].SoundingKey = note.key;
            voice.Notes[n].HeadKind = note.head;
        }
    }
    return work.Encode();
}

// The width stays in force for later events until it is set again; add() does not clear it.
TrackBuilder& TrackBuilder::width(std::int16_t width)
{
    m_width = width;
    return *this;
}

// Holds for the next event only; add() puts it back to -1.
TrackBuilder& TrackBuilder::kan(std::int16_t kan)
{
    m_kan = kan;
    return *this;
}

// Holds for the next event only; add() puts it back to 0.
TrackBuilder& TrackBuilder::start(std::int32_t start_time)
{
    m_start = start_time;
    return *this;
}

// Gives the next event this id without moving the counter, so later events go on from where the
// counter stood.
TrackBuilder& TrackBuilder::id(std::int32_t id)
{
    m_id = id;
    return *this;
}

// Places the next event at this index. A negative index means the end of the track, which is also
// what add() returns to: after at(0), one event goes in front and the following one is appended
// again.
TrackBuilder& TrackBuilder::at(std::int32_t index)
{
    m_at = index;
    return *this;
}

// Sets the number that the next drawn id will get; ids already given do not change.
TrackBuilder& TrackBuilder::ids_from(std::int32_t next)
{
    m_next_id = next;
    return *this;
}

// Every event call of the builder ends here. The settings are read first and cleared last, so each
// of them serves one event, and m_last keeps what InsertEvent answered for it.
TrackBuilder& TrackBuilder::add(test::AnyKind kind, Bytes payload)
{
    std::int32_t const event_id = m_id == NextId ? m_next_id++ : m_id;
    TNoteEvent event = make_event(kind, event_id, std::move(payload), m_width);
    event.Kan = m_kan;
    event.StartTime = m_start;
    m_last = m_track.InsertEvent(m_at < 0 ? m_track.EventCount() : m_at, std::move(event));
    m_kan = -1;
    m_start = 0;
    m_id = NextId;
    m_at = -1;
    return *this;
}

TrackBuilder& TrackBuilder::voices(test::AnyKind kind, std::vector<VoiceWanted> const& wanted_voices)
{
    // The event's id is fixed before the payload is built, so ids drawn from the counter for
    // voices and notes come after it. add() then finds an explicit id and draws no second one:
    // with the counter at 10, the event is 10 and the voices start at 11.
    if (m_id == NextId)
        m_id = m_next_id++;
    return add(kind, payload(wanted_voices));
}

// Takes finished voices with the ids they already carry, so the counter serves at most the event
// itself. Voices beyond VoiceCount are dropped.
TrackBuilder& TrackBuilder::voices_of(test::AnyKind kind, std::vector<TVoice> const& voices)
{
    TNoteWork work;
    for (std::size_t v = 0; v < voices.size() && v < VoiceCount; ++v)
        work.Voice(static_cast<int>(v)) = voices[v];
    return add(kind, work.Encode());
}

TrackBuilder& TrackBuilder::chord(std::uint16_t duration, std::vector<NoteWanted> notes)
{
    return voices(EventKind::Chord, { { duration, std::move(notes) } });
}

// A rest is a chord event whose one voice has no notes.
TrackBuilder& TrackBuilder::rest(std::uint16_t duration)
{
    return voices(EventKind::Chord, { { duration, {} } });
}

TrackBuilder& TrackBuilder::grace(std::uint16_t duration, std::uint8_t style)
{
    return voices(EventKind::Grace, { { duration, { { 34 } }, 0, style } });
}

TrackBuilder& TrackBuilder::barline(test::AnyKind kind)
{
    return add(kind, Bytes(5, 0));
}

TrackBuilder& TrackBuilder::time(std::int32_t numerator, std::int32_t denominator)
{
    return add(EventKind::TimeSignature, TimeSignatureBytes(numerator, denominator));
}

TrackBuilder& TrackBuilder::key(std::int32_t key)
{
    return add(EventKind::KeySignature, KeySignatureBytes(key));
}

TrackBuilder& TrackBuilder::multirest(std::int32_t count)
{
    return add(EventKind::MultiMeasureRest, MultiRestBytes(count));
}

TrackBuilder& TrackBuilder::measure_repeat(std::uint8_t style)
{
    // The payload starts as zeros, so everything but the sign reads as zero. The writer works on
    // the payload in place and must be done before it is moved into add().
    Bytes payload(MeasureRepeatFields::Size, 0);
    PayloadWriter { payload }.Set(MeasureRepeatFields::Sign, style);
    return add(EventKind::MeasureRepeat, std::move(payload));
}

TrackBuilder& TrackBuilder::repeat_end(std::int32_t count, test::AnyKind kind)
{
    Bytes payload(BarlineFields::RepeatEndSize, 0);
    PayloadWriter { payload }.Set(BarlineFields::RepeatCount, count);
    return add(kind, std::move(payload));
}

TrackBuilder& TrackBuilder::ending(std::initializer_list<int> passes)
{
    // Four bytes short of a full ending: the bracket's hook and barline count read as zero.
    Bytes payload(EndingFields::Size - 4, 0);
    // Each pass is marked in the same payload, so the marks gather; an empty list leaves the
    // payload all zero.
    for (int pass : passes)
        EndingFields::TakenOnPass.Mark(payload, pass);
    return add(EventKind::Ending, std::move(payload));
}

TNoteEvent make_event(test::AnyKind kind, std::int32_t id, Bytes payload, std::int16_t width)
{
    TNoteEvent event;
    event.Kind = kind;
    event.EventId = id;
    event.Width = width;
    // With an empty payload SetData is not called, and the event keeps the data state it was
    // constructed with.
    if (!payload.empty())
        event.SetData(std::move(payload));
    return event;
}

static Extended real(double value)
{
    return Extended::from_double(value);
}

// Resetting first makes the result independent of what the document held before.
void build_rich_document(TNoteData& document)
{
    document.ResetDocument();
    // Korean text is given as bytes of the Korean code page, two to a syllable, so it must stay
    // escaped: typed directly in a UTF-8 source it would become other bytes.
    document.HeaderSlots.Text(10002) = "\xc7\xd1\xb1\xb9 title"; // 한국
    document.HeaderSlots.Value(10206) = 3;
    document.HeaderSlots.Value(10209) = 1;
    document.HeaderSlots.Value(10211) = -7;
    document.int1011 = 11;
    document.VoiceColors = { 0x0000ff, 0x00ff00, 0xff0000, 0x808080 };
    document.SymbolFontText = "Times New Roman:12:0:0:1";
    document.ChordFontText = std::string(faces::Gulim) + ":14:255:129:2";
    document.LyricFontText = std::string(faces::Batang) + ":11:0:129:0";
    document.GionBarH = 5;
    document.GionBarHSpace = 3;
    document.GiOnShortBarW = 12;
    document.LyricY = 90;
    document.giDefaultH = 40;
    document.TempoUnit = 6;
    document.Tempo = 132;
    document.text1026 = "kept";
    document.VoiceTiming = 1;

    // The two tracks share most values and differ where t enters: the first has five staff lines
    // and is played, the second has one line and is not.
    for (int t = 0; t < 2; ++t) {
        auto& track = document.AddTrack();
        track.TrackName = std::string("Piano ") + std::to_string(t) + "\tTahoma:10:0:0:0";
        track.StaffLines = t == 0 ? 5 : 1;
        track.Visible = 1;
        track.PlayEnabled = static_cast<std::uint8_t>(t == 0);
        track.OnPreviousStaff = 0;
        track.SpaceAbove = 10 + t;
        track.SpaceBelow = 8;
        track.GroupKind = static_cast<std::uint8_t>(1 + t);
        track.GroupNumber = 2;
        track.SeparateBarlines = 1;
        track.SharedName = 0;
        track.Channel = t;
        track.Program = 40;
        track.byte3020 = 7;
        track.int3021 = -3;
        track.int3022 = 99;
        track.Volume = 90;
        track.PlayTranspose = -2;
        track.int3119 = 5;
        track.Percussion = 0;

        // Ids start again at 1 in each track, so the same id occurs in both and identifies an
        // event only within its track.
        std::int32_t id = 1;
        auto& events = track.events();
        events.push_back(make_event(EventKind::SingleBarline, id++, Bytes(5, 0), 30));
        events.push_back(make_event(3, id++)); // treble clef, no payload
        events.push_back(make_event(99, id++, KeySignatureBytes(-2), 40));
        events.push_back(make_event(100, id++, TimeSignatureBytes(3, 4), 40));
        auto chord = [&](test::AnyKind kind, std::vector<VoiceWanted> const& voices, std::int16_t width) {
            std::int32_t const event_id = id++;
            Bytes payload = chord_payload(voices, id);
            events.push_back(make_event(kind, event_id, std::move(payload), width));
        };
        // The four events before this one took ids 1 to 4, so this chord is event 5, which the
        // tremolo and classic number below refer to by that number. An event inserted earlier
        // would shift it. The helper takes the event's id in its own statement, before
        // chord_payload draws from the same counter.
        chord(EventKind::Chord, { { 960, { { 30 }, { 32, 4 } } }, { 480, { { 36 } } } }, 60);
        chord(EventKind::Chord, { { 3840, {} } }, 60);
        chord(EventKind::Grace, { { 240, { { 33 } }, 0, 2 } }, 20);
        // The bytes are set by position here, so a change to EndingFields does not carry over to
        // this payload.
        Bytes ending(29, 0);
        ending[17] = 1;
        events.push_back(make_event(EventKind::Ending, id++, ending, 0));
        events.push_back(make_event(23, id++, Bytes(5, 0), 30));

        track.Chords.YOffset = -35;
        track.Chords.AddCopy({ "C\xc7\xd1", 5, 1, -2 });
        track.Slurs.AddCopy(
            { 5, real(1.5), real(-2), real(25), real(-10.25), real(75), real(-10), real(0), real(1), 6 });
        // The length is given because the marks contain a zero byte; from the bare literal the
        // string would end after its first byte.
        track.NoteMarks.AddCopy({ std::string("\x01\x00\x02", 3), 6, 0, -3, 21, 80 });
        track.Turns.AddCopy({ 6, 1, 2, 3, 5, 4, 2, 1, 253 });
        track.Mordents.AddCopy({ 6, 1, 2, 1, 0, 1, 3 });
        track.Trills.AddCopy({ 5, 0, -30, 2, 8, 1, 0, 1, 0, 2 });
        TtremObject trem;
        trem.EventId = 5;
        trem.FontText = "Arial:9:0:0:0";
        trem.Text = "3";
        // Font is derived from FontText, so this comes after the text is set and before the object
        // is added.
        TextToFont(trem.FontText, trem.Font);
        track.Tremolos.AddCopy(trem);
        TClassicNumObject classic;
        classic.EventId = 5;
        classic.FontText = "Arial:8:0:0:0";
        classic.Text = "IV";
        TextToFont(classic.FontText, classic.Font);
        track.ClassicNums.AddCopy(classic);
        track.Breaths.AddCopy({ ",", 5, 2, 3, 1 });
        track.Fermatas.AddCopy({ "U", 5, 0, -40, 0 });
        track.Dynamics.AddCopy({ "mf", 5, 0, 50, 80 });
        track.Lyrics[0].LineOffset = 5;
        track.Lyrics[0].AddCopy({ 5, 0, 0, "\xb0\xa1" }); // 가
        track.Lyrics[0].TrailingText = "\xb3\xaa"; // 나
        // Lyrics[1] gets nothing, which leaves a gap between two lyric lines in use.
        track.Lyrics[2].AddCopy({ 6, 1, 1, "la" });
        track.MeasureNumbers.int20 = 10;
        track.MeasureNumbers.int28 = 1;
        track.MeasureNumbers.StartNumber = 1;
        track.MeasureNumbers.int36 = 2;
        track.MeasureNumbers.AddCopy({ 1, 1, 0, 0, 0, 1, 1 });
        track.MeasureNumbers.AddCopy({ 9, 0, 0, 0, 0, 10, 0 });
    }

    auto& pages = document.Pages;
    pages.orientation = 0;
    pages.resolution = 96;
    pages.zoom = 60;
    pages.SetPaper("A4\xbf\xeb\xc1\xf6 210X297(mm)");
    pages.guideTop = 10;
    pages.marginTop = 900;
    pages.marginLeft = 1100;
    pages.pageOption = 2;
    auto& line0 = pages.lines.Item(pages.lines.AddLine());
    line0.measureCount = 2;
    line0.hiddenTracks = { "1" };
    line0.trackSpacing = { "0^4", "1^2" };
    line0.showTime = 1;
    auto& line1 = pages.lines.Item(pages.lines.AddLine());
    line1.spaceAbove = 600;
    line1.indentLeft = 200;

    TPageTextObject title;
    title.Alignment = 1;
    title.Page = 1;
    title.X = 5000;
    title.Y = 300;
    title.FontText = std::string(faces::Batang) + ":24:0:129:1";
    title.Text = "\xc1\xa6\xb8\xf1\r\nsub"; // 제목
    pages.pageTexts.AddCopy(title);

    TPageImgObject image;
    image.PageList = "1, 3";
    image.DrawMode = 0;
    image.Picture.jpeg = tiny_jpeg();
    // The bitmap is decoded from the JPEG bytes just stored, so the two forms of the picture
    // agree.
    image.Picture.bitmap = jpeg_decoder().DecodeJpeg(image.Picture.jpeg);
    pages.pageImages.AddCopy(image);
    pages.pageImages.AddNew(); // a picture without JPEG data

    TPageShapeObject shape;
    shape.Page = 1;
    shape.ShapeKind = 4;
    shape.X1 = real(100);
    shape.Y1 = real(200.5);
    shape.X2 = real(900);
    shape.Y2 = real(800);
    shape.CornerWidth = real(30);
    shape.CornerHeight = real(30);
    pages.pageShapes.AddCopy(shape);
}

// Gives the document's sections as bytes, starting from an empty stream, so two documents can be
// compared by what would be written.
Bytes sections_of(TNoteData const& document)
{
    Bytes stream;
    WriteSections(document, stream);
    return stream;
}

std::filesystem::path temp_dir()
{
    // The generator is seeded once and kept, so each call moves on to another directory name. The
    // directory is not removed here; that is left to the caller.
    static std::mt19937_64 random(std::random_device {}());
    auto dir = std::filesystem::temp_directory_path() / ("nv-test-" + std::to_string(random()));
    std::filesystem::create_directories(dir);
    return dir;
}

std::filesystem::path write_file(std::filesystem::path const& path, Bytes const& bytes)
{
    // Binary mode keeps the bytes free of newline translation, and an existing file is replaced.
    // The stream closes on return, so the caller can open the returned path at once.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

Bytes tiny_jpeg()
{
    // Eight rows alike: red rising across, full green, no blue.
    std::array<std::uint8_t, 8 * 8 * 3> rgb {};
    for (std::size_t y = 0; y < 8; ++y) {
        for (std::size_t x = 0; x < 8; ++x) {
            auto* pixel = &rgb[(y * 8 + x) * 3];
            // Red runs from 0 to 210 over the eight columns, within a byte. JPEG is lossy, so
            // decoded pixels come near these values rather than matching them exactly.
            pixel[0] = static_cast<std::uint8_t>(x * 30);
            pixel[1] = 255;
            pixel[2] = 0;
        }
    }
    return platform::EncodeRgbJpeg(8, 8, rgb);
}

// One decoder is made on first use and shared, so the reference stays valid while tests run.
platform::ImageDecoder const& jpeg_decoder()
{
    static platform::LibjpegImageDecoder const decoder;
    return decoder;
}

} // namespace nv::test
