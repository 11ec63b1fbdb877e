// MusicXML export: small scores written with the tests' score builder, analysed as the viewer
// analyses a score, and the MusicXML each gives.

#include "document/annotations.h"
#include "document/event_payloads.h"
#include "fileio/musicxml_export.h"
#include "layout/analysis.h"
#include "layout/tie_ins.h"
#include "platform/native/text_codec_iconv.h"
#include "support/score_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace nv {
namespace {

using test::NoteWanted;
using test::TrackBuilder;
using test::VoiceWanted;

// The analysis passes but the lyric distribution, so that the syllables a test hangs on its
// chords stay where it put them.
std::string Export(TNoteData& document)
{
    // MarkTieIns takes one track at a time, the passes after it take the whole document.
    // TieAcrossTheBarline needs tie ends derived: its second chord sets no tie of its own, yet a
    // stop is expected on it.
    for (std::int32_t t = 0; t < document.TrackCount(); ++t)
        MarkTieIns(*document.Track(t));
    // These passes fill in the document itself, which is why Export takes it by non-const
    // reference; the exporter then reads the result.
    AlignKans(document);
    ComputeStartTimes(document);
    ComputeSoundingKeys(document);
    platform::IconvTextCodec const codec;
    return musicxml::ExportMusicXml(document, codec);
}

// The text with its line breaks and indentation taken out, so that expectations read as one line.
std::string Squeezed(std::string const& xml)
{
    // Only a newline and the spaces straight after it go. Spaces inside a line stay, so "D.S. al
    // Fine" and the gaps between attributes can be matched as they are written.
    return std::regex_replace(xml, std::regex("\n *"), "");
}

// A voice of one note on staff step 34, field by field, in a tuplet when position is not 0.
TVoice TupletVoice(std::uint16_t duration, std::uint8_t position, std::uint8_t kind, std::uint16_t base)
{
    // Fields not set here keep the defaults of TVoice. Callers that need another pitch change
    // Notes[0].StaffStep in the returned copy.
    TVoice voice;
    voice.Present = true;
    voice.Duration = duration;
    voice.TupletPosition = position;
    voice.TupletKind = kind;
    // In the triplet case each voice has duration 480, kind 3 and base 960: three notes share 960,
    // so each is exported as 320 while its written type stays an eighth.
    voice.TupletBase = base;
    voice.NoteCount = 1;
    voice.Notes[0].StaffStep = 34;
    return voice;
}

// A tempo payload with the given beat unit and beats per minute. Unit 4 is exported as a quarter
// and unit 3 as a dotted quarter, so TempoMark(3, 60) has to sound at 60 * 1.5 = 90 quarters a
// minute, and TempoMark(4, 72) at 72.
Bytes TempoMark(std::uint8_t unit, std::int32_t bpm)
{
    // The payload gets its full size and zeros first, because the writer only sets two fields in
    // it and the others must have a defined value.
    Bytes payload(TempoPayload::Size, 0);
    PayloadWriter { payload }.Set(TempoFields::Unit, unit).Set(TempoFields::BeatsPerMinute, bpm);
    return payload;
}

// One row of the table: build fills an empty document, each text in expected must occur in the
// squeezed export, and no text in absent may. The default for absent lets most rows leave it out.
struct ExportCase {
    char const* name;
    std::function<void(TNoteData&)> build;
    std::vector<std::string> expected;
    std::vector<std::string> absent {};
};

// Cases print as their names.
void PrintTo(ExportCase const& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture holds no state. Each case gets its own document inside the test body, so cases
// cannot affect one another.
class MusicXmlExport : public ::testing::TestWithParam<ExportCase> { };

// Builds the case's score, exports it and searches the squeezed text for fragments. Each search
// starts at the beginning, so neither the order of the fragments nor how often they occur is
// checked; a rule about order has to be put into one longer fragment.
TEST_P(MusicXmlExport, WritesTheExpectedElements)
{
    TNoteData document;
    GetParam().build(document);
    std::string const xml = Squeezed(Export(document));
    // EXPECT rather than ASSERT keeps the loop going, so one run reports all the missing fragments
    // of a case.
    for (auto const& expected : GetParam().expected)
        EXPECT_NE(xml.find(expected), std::string::npos) << "missing: " << expected << "\nin: " << xml;
    // A fragment in absent should be as short as the rule allows: "<degree>" without attributes
    // fails on a degree lacking print-object, but lets the unprinted ones through.
    for (auto const& absent : GetParam().absent)
        EXPECT_EQ(xml.find(absent), std::string::npos) << "unexpected: " << absent;
}

// One track in treble clef: the builder's events after the clef.
std::function<void(TNoteData&)> Treble(std::function<void(TrackBuilder&)> events)
{
    // The events are captured by value, because the returned function runs long after Treble has
    // returned, when the test calls build.
    return [events](TNoteData& document) {
        TrackBuilder builder { document.AddTrack() };
        builder.add(EventKind::TrebleClef);
        events(builder);
    };
}

// One track of half-note chords, each with one of the chord symbols, as stored.
std::function<void(TNoteData&)> ChordSymbols(std::vector<char const*> names)
{
    // The list is copied into the closure, but its elements are bare pointers. The names must
    // therefore outlive the table, as string literals do.
    return [names](TNoteData& document) {
        auto& track = document.AddTrack();
        TrackBuilder b { track };
        b.add(EventKind::TrebleClef).barline();
        for (char const* name : names) {
            b.chord(1920);
            // The symbol is tied to its chord through the event's id, read while last() still
            // means the chord just added. The next chord moves last() on.
            track.Chords.AddCopy({ name, track.Event(b.last())->EventId, 0, 0 });
        }
        b.barline();
    };
}

// Durations count 960 to the quarter, so 1920 is a half and 3840 a whole note. Staff step 30 is
// the bottom line, and each step is one line or space: in treble clef 30 is E4, 31 is F4 and 34 is
// B4, while in bass clef 30 is G2. Braces in a stored chord name hold an accidental, such as {#}
// or {b}.
std::vector<ExportCase> const Cases = {
    { "KeySignatureSharpensTheStep",
        Treble([](TrackBuilder& b) { b.key(2).barline().chord(960, { { 31 } }).barline(); }),
        { "<divisions>960</divisions>", "<key><fifths>2</fifths></key>",
            "<pitch><step>F</step><alter>1</alter><octave>4</octave></pitch>" },
        { "<accidental>" } },
    { "WrittenFlatIsShownAndSounds",
        Treble([](TrackBuilder& b) { b.barline().chord(960, { { .step = 34, .accidental = 2 } }).barline(); }),
        { "<step>B</step><alter>-1</alter><octave>4</octave>", "<accidental>flat</accidental>" } },
    { "BassClefPitch",
        [](TNoteData& document) {
            TrackBuilder { document.AddTrack() }.add(EventKind::BassClef).barline().chord(960, { { 30 } }).barline();
        },
        { "<clef><sign>F</sign><line>4</line></clef>", "<step>G</step><octave>2</octave>" } },
    { "OctaveClefSoundsAnOctaveDown",
        [](TNoteData& document) {
            // Step 30 would be E4 in plain treble clef. The pitch is expected where it sounds, at
            // E3, and the clef carries the octave change beside it.
            TrackBuilder { document.AddTrack() }
                .add(EventKind::TrebleOctaveDownClef)
                .barline()
                .chord(960, { { 30 } })
                .barline();
        },
        { "<clef-octave-change>-1</clef-octave-change>", "<step>E</step><octave>3</octave>" } },
    { "FretNumbersOnTheirStrings",
        [](TNoteData& document) {
            // On a tablature staff the step selects the string and the head the fret. Steps 32, 34
            // and 36 are strings 5, 4 and 3, two steps to a string, and the fret is the head less
            // 50, so head 53 is fret 3.
            TrackBuilder { document.AddTrack() }
                .add(EventKind::TabClef)
                .barline()
                .chord(1920, { { .step = 32, .head = 53 }, { .step = 34, .head = 52 }, { .step = 36, .head = 50 } })
                .barline();
        },
        { "<clef><sign>TAB</sign>", "<technical><string>5</string><fret>3</fret></technical>",
            "<technical><string>4</string><fret>2</fret></technical>",
            "<technical><string>3</string><fret>0</fret></technical>" } },
    { "DottedDurations", Treble([](TrackBuilder& b) {
         // The stored duration leaves the dot out: 960 with one dot is exported as 960 + 480 =
         // 1440. With the 480 and 960 that follow, the measure holds 2880, which is three
         // quarters.
         b.time(3, 4).barline().voices(EventKind::Chord, { { .duration = 960, .notes = { { 34 } }, .dots = 1 } });
         b.chord(480).chord(960).barline();
     }),
        { "<time><beats>3</beats><beat-type>4</beat-type></time>",
            "<duration>1440</duration><voice>1</voice><type>quarter</type><dot/>",
            "<duration>480</duration><voice>1</voice><type>eighth</type>" } },
    { "TripletOfEighths", Treble([](TrackBuilder& b) {
         b.barline();
         // Positions 1 to 3 mark the place in the group: the first note opens the bracket and the
         // third closes it. Each eighth of 480 lasts 480 * 2 / 3 = 320.
         b.voices_of(EventKind::Chord, { TupletVoice(480, 1, 3, 960) });
         b.voices_of(EventKind::Chord, { TupletVoice(480, 2, 3, 960) });
         b.voices_of(EventKind::Chord, { TupletVoice(480, 3, 3, 960) });
         b.barline();
     }),
        { "<duration>320</duration>",
            "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>",
            "<tuplet type=\"start\" bracket=\"yes\" placement=\"above\"/>", "<tuplet type=\"stop\"/>" } },
    { "TieAcrossTheBarline", Treble([](TrackBuilder& b) {
         // Only the first chord carries the tie flag. Both chords are on step 34, and the 1/4 time
         // makes each fill a measure, so the tie has to cross into measure 2.
         b.time(1, 4).barline().chord(960, { { .step = 34, .tie = 1 } }).barline().chord(960, { { 34 } }).barline();
     }),
        { "<tie type=\"start\"/>", "<tie type=\"stop\"/>", "<tied type=\"start\"/>", "<tied type=\"stop\"/>",
            "<measure number=\"2\">" } },
    { "RepeatWithTwoEndings", Treble([](TrackBuilder& b) {
         // No plain barline stands before the repeat start, so the repeat sign itself must divide
         // the measures. The same holds for repeat_end below: four quarters in 1/4 time give
         // measure 4 only if both signs end a measure.
         b.time(1, 4).barline().chord(960).add(EventKind::RepeatStart, Bytes(5, 0)).chord(960).barline();
         b.ending({ 1 }).chord(960).repeat_end(2).ending({ 2 }).chord(960).barline(EventKind::FinalBarline);
     }),
        { "<barline location=\"left\"><bar-style>heavy-light</bar-style><repeat direction=\"forward\"/></barline>",
            "<ending number=\"1\" type=\"start\">1</ending>",
            "<bar-style>light-heavy</bar-style><ending number=\"1\" type=\"discontinue\"/><repeat "
            "direction=\"backward\"/>",
            "<ending number=\"2\" type=\"start\">2</ending>", "<measure number=\"4\">" } },
    { "NavigationCarriesItsSound", Treble([](TrackBuilder& b) {
         // The segno stands before its chord, while Fine and the D.S. stand after theirs. Each
         // whole-note chord fills one measure, so the three marks fall in three different
         // measures.
         b.barline().add(EventKind::Segno, Bytes(NavigationPayload::Size, 0)).chord(3840).barline();
         b.chord(3840).add(EventKind::Fine, Bytes(NavigationPayload::Size, 0)).barline();
         b.chord(3840).add(EventKind::DalSegnoAlFine, Bytes(NavigationPayload::Size, 0)).barline();
     }),
        { "<segno/></direction-type><sound segno=\"segno\"/>",
            "<words>Fine</words></direction-type><sound fine=\"yes\"/>",
            "<words>D.S. al Fine</words></direction-type><sound dalsegno=\"segno\"/>" } },
    { "TempoMarkInQuarters",
        Treble([](TrackBuilder& b) { b.barline().add(EventKind::TempoMark, TempoMark(3, 60)).chord(3840).barline(); }),
        { "<metronome><beat-unit>quarter</beat-unit><beat-unit-dot/><per-minute>60</per-minute></metronome>",
            "<sound tempo=\"90\"/>" } },
    { "HairpinAndDynamic", Treble([](TrackBuilder& b) {
         Bytes hairpin(HairpinPayload::Size, 0);
         // The span has to be set before the payload is moved into the builder below; hairpin is
         // not used after that.
         PayloadWriter { hairpin }.Set(HairpinFields::Span, 2);
         // Dynamics are consecutive event kinds going down from fff, so three past it is mf: fff,
         // ff, f, mf.
         b.barline().add(KindByte(EventKind::DynamicFff) + 3, Bytes(TextTermPayload::WordSize, 0));
         b.add(EventKind::CrescendoHairpin, std::move(hairpin)).chord(1920).chord(1920).barline();
     }),
        { "<dynamics><mf/></dynamics>", "<wedge type=\"crescendo\"/>", "<wedge type=\"stop\"/>" } },
    { "ChordSymbolsAsHarmony",
        [](TNoteData& document) {
            auto& track = document.AddTrack();
            TrackBuilder b { track };
            b.add(EventKind::TrebleClef).barline().chord(1920);
            // The ids are kept as plain numbers, so the symbols can be added once the track is
            // complete, whatever last() means by then.
            std::int32_t const first = track.Event(b.last())->EventId;
            b.chord(1920);
            std::int32_t const second = track.Event(b.last())->EventId;
            b.barline();
            // The slash splits off the bass, and both root and bass carry a sharp as alter 1. The
            // whole suffix m7(b5) becomes one kind, half-diminished, with no degree after it.
            track.Chords.AddCopy({ "F{#}m7(b5)/C{#}", first, 0, 0 });
            // Here the kind covers only the dominant seventh, so the flat ninth has to follow as a
            // degree: value 9, alter -1.
            track.Chords.AddCopy({ "A7(b9)", second, 0, 0 });
        },
        { "<harmony><root><root-step>F</root-step><root-alter>1</root-alter></root><kind "
          "text=\"m7(b5)\">half-diminished</kind>"
          "<bass><bass-step>C</bass-step><bass-alter>1</bass-alter></bass></harmony>",
            "<kind text=\"7(b9)\">dominant</kind><degree print-object=\"no\"><degree-value>9</degree-value>"
            "<degree-alter>-1</degree-alter><degree-type>add</degree-type></degree>" } },
    // The kind's text shows the whole suffix: the degrees behind it are not printed again.
    { "DegreesShownByTheKindText", ChordSymbols({ "G7sus4", "Cadd9", "D", "E{b}maj7(#11)" }),
        { "<kind text=\"7sus4\">suspended-fourth</kind><degree print-object=\"no\"><degree-value>7</degree-value>"
          "<degree-alter>-1</degree-alter><degree-type>add</degree-type></degree>",
            "<kind text=\"add9\">major</kind><degree print-object=\"no\"><degree-value>9</degree-value>"
            "<degree-alter>0</degree-alter><degree-type>add</degree-type></degree>",
            "<root><root-step>D</root-step></root><kind text=\"\">major</kind></harmony>",
            "<root-alter>-1</root-alter></root><kind text=\"maj7(#11)\">major-seventh</kind><degree "
            "print-object=\"no\"><degree-value>11</degree-value><degree-alter>1</degree-alter>" },
        { "<degree>" } },
    { "LyricsWithVerseAndSyllabic",
        [](TNoteData& document) {
            auto& track = document.AddTrack();
            TrackBuilder b { track };
            b.add(EventKind::TrebleClef).barline().chord(1920);
            std::int32_t const first = track.Event(b.last())->EventId;
            b.chord(1920);
            std::int32_t const second = track.Event(b.last())->EventId;
            b.barline();
            // The list index is the verse counted from 0, so Lyrics[1] is exported as number 2.
            // The trailing hyphen is not part of the text: it makes this syllable a begin and the
            // next one an end. The syllable in Lyrics[0] has no neighbour and is a single.
            track.Lyrics[1].AddCopy({ first, 0, 0, "Hal-" });
            track.Lyrics[1].AddCopy({ second, 0, 0, "lo" });
            // "가" in code page 949.
            track.Lyrics[0].AddCopy({ first, 0, 0, "\xb0\xa1" });
        },
        { "<lyric number=\"2\"><syllabic>begin</syllabic><text>Hal</text></lyric>",
            "<lyric number=\"2\"><syllabic>end</syllabic><text>lo</text></lyric>",
            "<lyric number=\"1\"><syllabic>single</syllabic><text>가</text></lyric>" } },
    { "DynamicMarksWithTheirVelocity",
        [](TNoteData& document) {
            auto& track = document.AddTrack();
            TrackBuilder b { track };
            b.add(EventKind::TrebleClef).barline().chord(3840);
            std::int32_t const id = track.Event(b.last())->EventId;
            b.barline();
            // MusicXML gives dynamics as a percentage of a forte velocity of 90, so a stored 90
            // becomes 100.
            track.Dynamics.AddCopy({ "mf", id, 0, 0, 90 });
            // A velocity of 0 writes no sound element: the expected text closes the direction
            // straight after its type. MusicXML has no element for sfmp, so the name goes into
            // other-dynamics.
            track.Dynamics.AddCopy({ "sfmp", id, 0, 0, 0 });
        },
        { "<print><measure-numbering>none</measure-numbering></print>",
            "<dynamics><mf/></dynamics></direction-type><sound dynamics=\"100\"/>",
            "<dynamics><other-dynamics>sfmp</other-dynamics></dynamics></direction-type></direction>" } },
    { "GraceWithSlashBeforeItsChord", Treble([](TrackBuilder& b) { b.barline().grace(480, 1).chord(3840).barline(); }),
        { "<note><grace "
          "slash=\"yes\"/><pitch><step>B</step><octave>4</octave></pitch><voice>1</voice><type>eighth</type>" } },
    { "NamesAreEscapedAndBracesGroupParts",
        [](TNoteData& document) {
            auto& upper = document.AddTrack();
            // The part name ends at the tab, so the font text behind it is not exported. The
            // characters &, < and > before it must come out as entities.
            upper.TrackName = "A&B <1>\tArial:12";
            // Group kind 1 on this track and 2 on the next are what yield the brace around the two
            // parts.
            upper.GroupKind = 1;
            // Channel and program are stored from 0 and MusicXML counts them from 1, so 3 becomes
            // 4 and 40 becomes 41.
            upper.Channel = 3;
            upper.Program = 40;
            TrackBuilder { upper }.add(EventKind::TrebleClef).barline().chord(3840).barline();
            auto& lower = document.AddTrack();
            lower.GroupKind = 2;
            TrackBuilder { lower }.add(EventKind::BassClef).barline().chord(3840).barline();
        },
        { "<part-name>A&amp;B &lt;1&gt;</part-name>", "<group-symbol>brace</group-symbol>",
            "<midi-channel>4</midi-channel><midi-program>41</midi-program>", "<part id=\"P2\">" } },
    { "SecondVoiceAfterABackup", Treble([](TrackBuilder& b) {
         // With position, kind and base all 0 the helper gives an ordinary note outside any
         // tuplet.
         TVoice whole = TupletVoice(3840, 0, 0, 0);
         whole.Notes[0].StaffStep = 36;
         TVoice first = TupletVoice(1920, 0, 0, 0);
         first.Notes[0].StaffStep = 30;
         TVoice second = first;
         second.Notes[0].StaffStep = 31;
         // The place in the list decides the voice: the whole note is voice 1, the first half note
         // voice 2. Voice 1 is written out first, so a backup of 3840 has to return to the start
         // of the measure before voice 2 begins.
         b.barline().voices_of(EventKind::Chord, { whole, first });
         // The default TVoice holds the first place, which keeps the second half note in voice 2
         // while the whole note still lasts.
         b.voices_of(EventKind::Chord, { TVoice {}, second });
         b.barline();
     }),
        { "<backup><duration>3840</duration></backup><note><pitch><step>E</step><octave>4</octave></"
          "pitch><duration>1920</duration><voice>2</voice>",
            "<step>F</step><octave>4</octave></pitch><duration>1920</duration><voice>2</voice>" } },
};

// The last argument names each test after its case instead of its index. GoogleTest requires these
// names to be unique and made of letters, digits and underscores, so a new row's name must keep to
// that.
INSTANTIATE_TEST_SUITE_P(Scores, MusicXmlExport, ::testing::ValuesIn(Cases),
    [](::testing::TestParamInfo<ExportCase> const& info) { return std::string(info.param.name); });

TEST(MusicXmlContainer, NamesTheRootFile)
{
    std::string const container = Squeezed(musicxml::MxlContainerXml("score.musicxml"));
    EXPECT_NE(container.find(
                  "<rootfile full-path=\"score.musicxml\" media-type=\"application/vnd.recordare.musicxml+xml\"/>"),
        std::string::npos)
        << container;
}

} // namespace
} // namespace nv

namespace nv {
namespace {

// MusicXML readers take repeats for the whole score: a repeat that one track has is written in
// every part, at the same measure.
TEST(MusicXmlRepeats, ARepeatOfOneTrackIsWrittenInEveryPart)
{
    TNoteData document;
    // The repeat end takes the place of the barline between the two measures, so only this track
    // has a repeat; the other track has a plain barline there.
    TrackBuilder { document.AddTrack() }
        .add(EventKind::TrebleClef)
        .barline()
        .chord(3840)
        .repeat_end(2)
        .chord(3840)
        .barline();
    TrackBuilder { document.AddTrack() }.add(EventKind::BassClef).barline().chord(3840).barline().chord(3840).barline();
    std::string const xml = Squeezed(Export(document));
    std::string const repeat = "<bar-style>light-heavy</bar-style><repeat "
                               "direction=\"backward\"/></barline></measure><measure number=\"2\">";
    // The fragment runs on to the start of measure 2, which pins the repeat to the end of measure
    // 1. A part has one measure 2, so a second match can only come from the other part.
    std::size_t const first = xml.find(repeat);
    ASSERT_NE(first, std::string::npos) << xml;
    EXPECT_NE(xml.find(repeat, first + 1), std::string::npos) << xml;
}

} // namespace
} // namespace nv

namespace nv {
namespace {

// Counts matches, overlapping ones included, because the search moves on by one character: "aa"
// occurs twice in "aaa". An empty part would match at each position and give the length plus one.
std::size_t Occurrences(std::string const& text, std::string const& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Tempo, segno, jumps and endings are marks for the whole score: when every track has them, they
// are printed over the top part alone, and the parts below keep their sound unprinted.
TEST(MusicXmlScoreMarks, PrintedInTheTopPartOnly)
{
    TNoteData document;
    // Both tracks get the same marks at the same places, which is the condition for printing them
    // once. They differ in the clef alone.
    for (auto clef : { EventKind::TrebleClef, EventKind::BassClef }) {
        TrackBuilder { document.AddTrack() }
            .add(clef)
            .time(1, 1)
            .barline()
            .add(EventKind::Segno, Bytes(NavigationPayload::Size, 0))
            .add(EventKind::TempoMark, TempoMark(4, 72))
            .chord(3840)
            .repeat_end(2)
            .ending({ 1 })
            .chord(3840)
            .add(EventKind::DalSegno, Bytes(NavigationPayload::Size, 0))
            .barline(EventKind::FinalBarline);
    }
    std::string const xml = Squeezed(Export(document));
    // The opening bracket matters: the part list names the part in a score-part element, which
    // this text does not match, so the split falls where the second part's music begins.
    std::size_t const lower = xml.find("<part id=\"P2\">");
    // This has to be an ASSERT, since substr with npos would throw.
    ASSERT_NE(lower, std::string::npos);
    std::string const top = xml.substr(0, lower);
    std::string const below = xml.substr(lower);
    EXPECT_EQ(Occurrences(top, "<segno/></direction-type><sound segno=\"segno\"/>"), 1u) << top;
    EXPECT_EQ(Occurrences(top, "<metronome><beat-unit>quarter</beat-unit><per-minute>72</per-minute>"), 1u) << top;
    EXPECT_EQ(Occurrences(top, "<words>D.S.</words></direction-type><sound dalsegno=\"segno\"/>"), 1u) << top;
    EXPECT_EQ(Occurrences(top, "<ending number=\"1\" type=\"start\">1</ending>"), 1u) << top;

    // The tag is left open so that a segno with attributes counts too. The sound element does not
    // match, because its bracket stands before "sound". Segno and words are left out entirely
    // below, while the metronome and the ending stay and are marked as not printed.
    EXPECT_EQ(Occurrences(below, "<segno"), 0u) << below;
    EXPECT_EQ(Occurrences(below, "<words>"), 0u) << below;
    EXPECT_EQ(Occurrences(below, "<sound segno=\"segno\"/>"), 1u) << below;
    EXPECT_EQ(Occurrences(below, "<sound dalsegno=\"segno\"/>"), 1u) << below;
    EXPECT_EQ(Occurrences(below,
                  "<metronome print-object=\"no\"><beat-unit>quarter</beat-unit><per-minute>72</per-minute>"
                  "</metronome></direction-type><sound tempo=\"72\"/>"),
        1u)
        << below;
    EXPECT_EQ(Occurrences(below, "<ending number=\"1\" type=\"start\" print-object=\"no\">1</ending>"), 1u) << below;
}

// A mark that only a lower track has is printed there: nothing the score shows is lost.
TEST(MusicXmlScoreMarks, AMarkOfALowerTrackAloneIsPrintedThere)
{
    TNoteData document;
    TrackBuilder { document.AddTrack() }.add(EventKind::TrebleClef).barline().chord(3840).barline();
    TrackBuilder { document.AddTrack() }
        .add(EventKind::BassClef)
        .barline()
        .add(EventKind::Segno, Bytes(NavigationPayload::Size, 0))
        .chord(3840)
        .barline();
    std::string const xml = Squeezed(Export(document));
    // find gives the first segno in the text, so if it lies past the start of P2, the top part has
    // none.
    std::size_t const segno = xml.find("<segno/>");
    ASSERT_NE(segno, std::string::npos) << xml;
    // If P2 were not found, find would give npos, which no position exceeds, and the check would
    // fail.
    EXPECT_GT(segno, xml.find("<part id=\"P2\">"));
}

} // namespace
} // namespace nv
