// The JSON view of a score (ScoreToJson / ScoreFromJson), the summary of `nv info` and the exit
// statuses of the nv command.

#include "document/errors.h"
#include "document/note_work.h"
#include "document/payload.h"
#include "fileio/score_file.h"
#include "score_info.h"
#include "score_json.h"
#include "support/run_nv.h"
#include "support/score_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace nv {
namespace {

using Json = nlohmann::ordered_json;

// Loads file bytes as the viewer does and returns the dump.
Json dump_of_file(Bytes bytes)
{
    // The expectation does not stop the function, because an ASSERT cannot be used where a value
    // is returned. Each load passes the same file name, so a name kept in the document cannot make
    // two dumps differ.
    TNoteData document;
    EXPECT_TRUE(LoadFromStream(document, bytes, "rich.nvd", test::jpeg_decoder()));
    return ScoreToJson(document);
}

// Goes through the encoded file instead of dumping the built document directly, so the result
// holds what a file can carry.
Json rich_dump()
{
    TNoteData document;
    test::build_rich_document(document);
    // A track name whose bytes are not CP949 must survive as hex.
    document.Track(1)->TrackName = "bad \xff byte";
    return dump_of_file(EncodeScoreFile(document));
}

// Compares three dumps: one from the file, one from the document decoded out of that JSON, and one
// from that document encoded and loaded again. Equality of all three shows that the JSON loses
// nothing which the dump can show.
TEST(ScoreJson, DumpEncodeDumpGivesTheSameJson)
{
    Json const first = rich_dump();

    // The shape that other readers rely on.
    EXPECT_EQ(first["Header"]["10002"], "한국 title");
    // The header lists as many entries as a new document has slots. Asking for the first key makes
    // sense only because ordered_json keeps the order of insertion.
    EXPECT_EQ(first["Header"].size(), TNoteData().HeaderSlots.slots().size());
    EXPECT_EQ(first["Header"].begin().key(), "10001");
    auto const& track = first["Tracks"][0];
    EXPECT_EQ(track["Chords"]["Items"][0]["Text"], "C한");
    EXPECT_EQ(track["NoteMarks"][0]["Text"], (Json { { "hex", "010002" } }));
    // One byte that cannot be converted turns the whole text into hex, here all ten bytes, and not
    // just the byte ff.
    EXPECT_EQ(first["Tracks"][1]["TrackName"], (Json { { "hex", "62616420ff2062797465" } }));
    EXPECT_EQ(track["Lyrics"].size(), 10u);
    EXPECT_EQ(track["Slurs"][0]["Ctrl1DY"], -10.25);
    EXPECT_FALSE(first["Pages"]["Images"][0]["Jpeg"].get<std::string>().empty());
    // Remembers the first event of kind 1 for the checks below. Along the way it checks for each
    // event that the key "Voices" is there exactly when the kind is a chord kind.
    Json const* chord = nullptr;
    for (auto const& event : track["Events"]) {
        if (event["Kind"] == 1 && !chord)
            chord = &event;
        EXPECT_EQ(event.contains("Voices"), IsChordKind(static_cast<EventKind>(event["Kind"].get<std::uint8_t>())));
    }
    ASSERT_NE(chord, nullptr);
    auto const& voices = (*chord)["Voices"];
    // The array has one place per voice, with null for an absent one, so the position is the voice
    // number.
    ASSERT_EQ(voices.size(), 4u);
    EXPECT_EQ(voices[0]["Notes"].size(), 2u);
    // Two hex digits stand for each byte of the header.
    EXPECT_EQ(voices[0]["HeaderHex"].get<std::string>().size(), 2 * VoiceHeaderSize);
    EXPECT_EQ(voices[0]["Notes"][1]["Accidental"], 4);
    EXPECT_EQ(voices[1]["Notes"].size(), 1u);
    EXPECT_TRUE(voices[2].is_null());
    EXPECT_TRUE(voices[3].is_null());
    EXPECT_NO_THROW((void)first.dump(2)); // valid UTF-8 throughout

    TNoteData decoded;
    ScoreFromJson(first, decoded);
    EXPECT_EQ(ScoreToJson(decoded), first);
    EXPECT_EQ(dump_of_file(EncodeScoreFile(decoded)), first);
}

TEST(ScoreJson, ChordWithoutDataIsBuiltFromItsVoices)
{
    // The four events cover a chord given by its second voice only, a chord with both Data and
    // Voices, and two events without Data whose DataSize is negative or positive.
    Json const input = Json::parse(R"({"Tracks": [{"Events": [
        {"Kind": 1, "EventId": 5, "Kan": 3, "StartTime": 480, "Voices": [null,
            {"VoiceId": 7, "Duration": 960, "Notes": [{"NoteId": 8, "StaffStep": 34},
                                                     {"NoteId": 9, "StaffStep": 36, "Accidental": 2}]},
            null, null]},
        {"Kind": 1, "Data": "00000000", "Voices": [{"VoiceId": 1}, null, null, null]},
        {"Kind": 3, "DataSize": -1},
        {"Kind": 3, "DataSize": 7}]}]})");
    TNoteData document;
    ScoreFromJson(input, document);
    auto const& events = document.Track(0)->events();
    ASSERT_EQ(events.size(), 4u);

    TVoice voice; // absent fields take the defaults of a new voice and note
    voice.Present = true;
    voice.VoiceId = 7;
    voice.Duration = 960;
    voice.NoteCount = 2;
    voice.Notes[0].NoteId = 8;
    voice.Notes[0].StaffStep = 34;
    voice.Notes[1].NoteId = 9;
    voice.Notes[1].StaffStep = 36;
    voice.Notes[1].Accidental = 2;
    // The bytes follow the voice order: one zero for voice 0, the header and two note entries of
    // voice 1, then one zero each for voices 2 and 3.
    Bytes expected { 0 }; // absent voices are one zero byte each
    for (auto b : EncodeVoiceHeader(voice))
        expected.push_back(b);
    for (auto const& note : voice.notes()) {
        for (auto b : EncodeNoteEntry(note))
            expected.push_back(b);
    }
    expected.insert(expected.end(), { 0, 0 });

    auto const& chord = events[0];
    EXPECT_EQ(chord.Data, expected);
    EXPECT_EQ(chord.DataSize, static_cast<std::int32_t>(1 + VoiceHeaderSize + 2 * NoteEntrySize + 2));
    // The 1 steps over the zero byte of voice 0. The count is the last of the 52 header bytes, at
    // offset 51, so it lands at index 52 of the data.
    EXPECT_EQ(chord.Data[1 + 51], 2); // note count
    EXPECT_EQ(chord.Data[1 + 20], 100); // default velocity
    EXPECT_EQ(chord.Kan, 3);
    EXPECT_EQ(chord.StartTime, 480);

    EXPECT_EQ(events[1].Data, (Bytes { 0, 0, 0, 0 })); // Data wins over Voices
    // A negative size is kept as given, but a size of 7 with no bytes behind it becomes 0, the
    // length of the data.
    EXPECT_EQ(events[2].DataSize, -1);
    EXPECT_EQ(events[3].DataSize, 0);
    EXPECT_TRUE(events[3].Data.empty());
}

TEST(ScoreJson, RawHeaderAndEntryAreAppliedBeforeNamedFields)
{
    // Velocity, kept[3], byte9 and StaffStep are set only inside the hex, while Duration and Tie
    // are given by name. All of them must arrive: if the raw bytes were applied last, they would
    // put back the old Duration and Tie.
    TVoice raw;
    raw.Velocity = 77;
    raw.kept[3] = 9;
    TNote note;
    note.byte9 = 55;
    note.StaffStep = 20;
    Json input;
    // Indexing a null Json creates the arrays and objects on the way, so one assignment builds the
    // whole path.
    input["Tracks"][0]["Events"][0] = Json { { "Kind", 2 },
        { "Voices",
            Json { Json { { "HeaderHex", BytesToHex(EncodeVoiceHeader(raw)) }, { "Duration", 480 },
                       { "Notes", Json { Json { { "EntryHex", BytesToHex(EncodeNoteEntry(note)) }, { "Tie", 1 } } } } },
                nullptr, nullptr, nullptr } } };
    TNoteData document;
    ScoreFromJson(input, document);
    // The event holds only encoded bytes, so they are decoded again to look at single fields.
    TNoteWork work;
    work.Decode(document.Track(0)->Event(0)->payload());
    auto const& voice = work.Voice(0);
    EXPECT_EQ(voice.Velocity, 77);
    EXPECT_EQ(voice.kept[3], 9);
    EXPECT_EQ(voice.Duration, 480);
    // Stops here if the note is missing, because the lines below look at the first note.
    ASSERT_EQ(voice.NoteCount, 1);
    EXPECT_EQ(voice.Notes[0].byte9, 55);
    EXPECT_EQ(voice.Notes[0].StaffStep, 20);
    EXPECT_EQ(voice.Notes[0].Tie, 1);
}

TEST(ScoreJson, TextsUseAStringOnlyWhenTheBytesComeBack)
{
    // The rule under test is that a string is used only if converting it back gives the same CP949
    // bytes. The bytes c7 d1 form one character, but c7 alone is half of one and stays hex. A zero
    // byte also leads to hex, and that case passes its length because the literal would otherwise
    // end at the zero.
    struct Case {
        std::string cp949;
        Json json;
    };
    Case const cases[] = {
        { "", "" },
        { "plain", "plain" },
        { "\xc7\xd1", "한" },
        { std::string("a\0b", 3), { { "hex", "610062" } } },
        { "\xff", { { "hex", "ff" } } },
        { "\xc7", { { "hex", "c7" } } },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(TextToJson(c.cp949), c.json) << c.json.dump();
        // Both forms are read back to the same bytes.
        for (Json const& form : { c.json,
                 Json { { "hex",
                     BytesToHex({ reinterpret_cast<std::uint8_t const*>(c.cp949.data()), c.cp949.size() }) } } }) {
            Json input;
            input["Tracks"][0]["TrackName"] = form;
            TNoteData document;
            ScoreFromJson(input, document);
            EXPECT_EQ(document.Track(0)->TrackName, c.cp949) << form.dump();
        }
    }
}

TEST(ScoreJson, BadInputIsRefusedWithTheKeyPath)
{
    // Thirteen empty notes are one more than a voice can hold. Each is valid by itself, so only
    // the count can cause the refusal.
    std::string thirteen_notes = R"({"Tracks":[{"Events":[{"Kind":1,"Voices":[{"Notes":[)";
    for (int i = 0; i < 13; ++i)
        thirteen_notes += i == 0 ? "{}" : ",{}";
    thirteen_notes += "]}]}]}]}";
    struct Case {
        std::string json;
        std::string message;
    };
    // The messages are searched for as parts of the error text, so an entry may leave out the
    // start of the path or, as for the font text, the wording after it.
    Case const cases[] = {
        { "[]", "top level: expected an object" },
        { R"({"Tracks": 5})", "Tracks: expected an array" },
        { R"({"Tracks":[{"Events":[{"Kind":300}]}]})", "Tracks[0].Events[0].Kind: expected an integer from 0 to 255" },
        { R"({"Tracks":[{"Events":[{"Kind":3,"Data":"abc"}]}]})",
            "Tracks[0].Events[0].Data: hex string of odd length" },
        { R"({"Tracks":[{"Events":[{"Kind":3,"Data":"zz"}]}]})", "Tracks[0].Events[0].Data: not a hex digit" },
        { thirteen_notes, "Tracks[0].Events[0].Voices[0].Notes: a voice holds at most 12 notes" },
        { R"({"Tracks":[{"Events":[{"Kind":1,"Voices":[{"HeaderHex":"00"}]}]}]})",
            "Voices[0].HeaderHex: expected 52 bytes" },
        { R"({"Tracks":[{"TrackName":{"hex":1}}]})", "Tracks[0].TrackName.hex: expected a hex string" },
        { R"({"Tracks":[{"Lyrics":[{"Items":[{"Text":7}]}]}]})", "Tracks[0].Lyrics[0].Items[0].Text: expected a text" },
        { R"({"Tracks":[{"Tremolos":[{"FontText":"Arial:9:red"}]}]})", "Tracks[0].Tremolos[0]: " },
        { R"({"Header":{"99":1}})", "Header.99: not a header tag" },
        { R"({"Header":{"10102":256}})", "Header.10102: expected an integer from 0 to 255" },
        { R"({"Settings":{"Tempo":"fast"}})", "Settings.Tempo: expected an integer" },
        { R"({"Pages":{"Shapes":[{"X1":"1"}]}})", "Pages.Shapes[0].X1: expected a number" },
    };
    // ADD_FAILURE records a failure without throwing, so it does not end up in the handler. An
    // exception of another type leaves the loop and fails the test.
    for (auto const& c : cases) {
        TNoteData document;
        try {
            ScoreFromJson(Json::parse(c.json), document);
            ADD_FAILURE() << "accepted " << c.json;
        } catch (EScoreJson const& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }

    TNoteData document;
    // Image bytes that cannot be decoded raise their own error type, so this input stands outside
    // the table.
    EXPECT_THROW(ScoreFromJson(Json::parse(R"({"Pages":{"Images":[{"Jpeg":"ffd8ff00"}]}})"), document), EJpegError);
}

TEST(ScoreInfo, CountsMeasuresAndSummarises)
{
    TNoteTrack track;
    // The number of measures is an int32 at offset 13, which fills the last four of the 17 bytes.
    // A rest of 4 adds 3, and the total comes to 6.
    Bytes rest(17, 0);
    payload_set_i32(rest, 13, 4);
    for (auto kind : { 20, 1, 21, 110, 57, 22, 60, 148 })
        track.events().push_back(test::make_event(static_cast<std::uint8_t>(kind), 1, kind == 110 ? rest : Bytes {}));
    EXPECT_EQ(MeasureCount(track), 3 + 3 + 1 - 1); // barlines 21, 57, 22; the rest adds 3; opening barline

    TNoteData document;
    test::build_rich_document(document);
    // Only parts of the summary are searched for, so its layout and its other lines may change
    // freely.
    std::string const info = DescribeScore(document);
    for (char const* part : { "Tempo: 132 (unit 6)", "Tracks: 2", "1 measures", "slurs 1", "lyrics verse 3 1",
             "Paper: \"A4용지 210X297(mm)\"", "Lines: 2", "images: 2, shapes: 1" })
        EXPECT_NE(info.find(part), std::string::npos) << part << "\n" << info;
}

// ---------------------------------------------------------------------------------------------
// The nv command.

std::string read_text(std::filesystem::path const& path)
{
    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty text,
    // which the JSON parser then rejects.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(NvCommand, ExitStatuses)
{
    auto const dir = test::temp_dir();
    TNoteData document;
    test::build_rich_document(document);
    Bytes const file = EncodeScoreFile(document);
    // The same bytes are stored under two extensions, so the failure of good.txt below comes from
    // its name. bad.json parses but has the wrong shape, whereas broken.json does not parse at
    // all.
    auto const good = test::write_file(dir / "good.nvd", file).string();
    test::write_file(dir / "good.txt", file);
    test::write_file(dir / "bad.json", Bytes { '{', '"', 'T', 'r', 'a', 'c', 'k', 's', '"', ':', '5', '}' });
    test::write_file(dir / "broken.json", Bytes { '{' });
    std::string const d = dir.string() + "/";
    std::string const quiet = " >/dev/null 2>&1";

    struct Case {
        std::string arguments;
        int status;
    };
    // Status 2 means a wrong command line and 1 means input that could not be used. The order
    // matters: first.json is dumped before it is encoded to second.nvd and old.nvd, which later
    // entries read.
    Case const cases[] = {
        { "", 2 },
        { "--help", 0 },
        { "frobnicate", 2 },
        { "dump " + good, 2 }, // --json is the only output form
        { "dump " + good + " --json --analyse", 0 },
        { "encode " + good, 2 }, // no output file
        { "dump " + d + "missing.nvd --json", 1 },
        { "dump " + d + "good.txt --json", 1 },
        { "dump http://127.0.0.1:9/x.nvd --json", 1 },
        { "encode " + d + "bad.json -o " + d + "bad.nvd", 1 },
        { "encode " + d + "broken.json -o " + d + "bad.nvd", 1 },
        { "info " + good, 0 },
        { "dump " + good + " --json > " + d + "first.json", 0 },
        { "encode " + d + "first.json -o " + d + "second.nvd", 0 },
        { "encode " + d + "first.json -o " + d + "old.nvd --format-version 1.05", 0 },
        { "dump " + d + "second.nvd --json > " + d + "second.json", 0 },
        { "info " + d + "old.nvd", 0 },
    };
    for (auto const& c : cases) {
        // A command with its own redirection gets only its error output silenced. Adding the other
        // suffix would send standard output to /dev/null and leave the JSON file empty.
        bool const redirected = c.arguments.find('>') != std::string::npos;
        EXPECT_EQ(test::run_nv(c.arguments + (redirected ? " 2>/dev/null" : quiet)), c.status) << c.arguments;
    }

    // Through the command: dump, encode and dump again give the same JSON but for the name.
    Json first = Json::parse(read_text(dir / "first.json"));
    Json second = Json::parse(read_text(dir / "second.json"));
    // The dump records the path it was given. The two dumps come from different files, so the name
    // is removed from both before they are compared.
    EXPECT_EQ(first["FileName"], good);
    first.erase("FileName");
    second.erase("FileName");
    EXPECT_EQ(first, second);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace nv
