/*
 * Checks how score documents are read and copied, using GoogleTest. Input comes either from a
 * built document that is saved or encoded and loaded again, or from a section stream put together
 * tag by tag for layouts and errors the writer would not give. Section streams go straight to
 * ReadSections; whole files are first compressed and then scrambled, and go through LoadFromFile
 * or LoadFromStream. Documents are often compared by writing both back to sections, with field
 * checks for what the sections leave out. Failures are checked by exception class, by message, and
 * by the track count left behind.
 */
#include "document/errors.h"
#include "document/note_work.h"
#include "document/payload.h"
#include "fileio/huffman.h"
#include "fileio/score_file.h"
#include "fileio/scramble.h"
#include "fileio/section_io.h"
#include "support/score_builder.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

using namespace nv;
using test::sections_of;

namespace {

// A section stream made by hand: the header and settings of a reset document, then whatever the
// test writes.
struct StreamBuilder {
    // Declared before the writer because members are initialised in declaration order and the
    // writer appends to this buffer. Tests read the finished stream from here.
    Bytes bytes;
    BinaryWriter writer { bytes };

    // The version reaches only the header, through the context; the settings are written without
    // it. After construction the next thing a reader expects is the track section, tag 3000.
    explicit StreamBuilder(std::string const& version = "1.12")
    {
        TNoteData document;
        document.ResetDocument();
        SectionWriteContext context;
        context.version = version;
        WriteHeaderSection(document, writer, context);
        WriteSettingsSection(document, writer);
    }

    // Returns the builder so that a stream can be written as one chain. Bytes, 16-bit values and
    // raw payloads have no chained form and go through the writer member, at the same append
    // position.
    StreamBuilder& tag(std::uint16_t t)
    {
        writer.write_tag(t);
        return *this;
    }
    StreamBuilder& i32(std::int32_t v)
    {
        writer.write_i32(v);
        return *this;
    }
    StreamBuilder& text(std::string const& s)
    {
        writer.write_string(s);
        return *this;
    }
    // A track section with one empty track record and an empty page section.
    StreamBuilder& empty_tracks_and_pages() { return tag(3000).i32(1).tag(3999).tag(2999); }
};

// Wraps sections as a loadable file. Compression comes first and scrambling second, in place over
// the compressed bytes, so a reader has to undo the scrambling before it can expand them.
Bytes score_file_bytes(Bytes const& sections)
{
    Bytes file = CompressHuffman(sections);
    ScrambleStream(0, FileKeyDigits, file);
    return file;
}

// Runs the action and returns the text of the NvError it raises. If nothing is thrown the
// placeholder text makes the comparison fail visibly; an exception of another type passes through
// and fails the test. The class is not checked here, so tests that care about it add an
// EXPECT_THROW.
std::string message_of(std::function<void()> const& action)
{
    try {
        action();
    } catch (NvError const& error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace

// Round trip through both entries, file and memory. Equality is judged on the sections each
// document writes, and the pictures are checked apart because the decoded bitmap is the reader's
// own product.
TEST(Reader, WrittenFileReadsBackToTheSameSections)
{
    TNoteData original;
    test::build_rich_document(original);
    auto const dir = test::temp_dir();
    auto const path = dir / "score.nvd";
    SaveScoreFile(original, path.string());

    TNoteData loaded;
    // Asserted rather than expected, since the later lines index into pictures that a refused load
    // would not have filled.
    ASSERT_TRUE(LoadFromFile(loaded, path.string(), test::jpeg_decoder()));
    EXPECT_EQ(loaded.FileName, path.string());
    EXPECT_EQ(sections_of(loaded), sections_of(original));
    ASSERT_EQ(loaded.Pages.pageImages.Count(), 2);
    ASSERT_TRUE(loaded.Pages.pageImages.Item(0).Picture.bitmap);
    EXPECT_EQ(loaded.Pages.pageImages.Item(0).Picture.bitmap->width, 8);
    EXPECT_FALSE(loaded.Pages.pageImages.Item(1).Picture.bitmap);

    // The stream entry reads the same bytes and descrambles them in place.
    Bytes stream = EncodeScoreFile(original);
    // Kept for comparison because LoadFromStream works on the caller's buffer. After the call that
    // buffer no longer holds a loadable file, so a caller who needs the bytes again must copy them
    // first.
    Bytes const before = stream;
    TNoteData streamed;
    ASSERT_TRUE(LoadFromStream(streamed, stream, "score.Nvd", test::jpeg_decoder()));
    EXPECT_NE(stream, before);
    EXPECT_EQ(sections_of(streamed), sections_of(original));
}

TEST(Reader, CopyFromWritesTheSameSectionsAndLeavesTheSourceAlone)
{
    TNoteData source;
    test::build_rich_document(source);
    // Gives the source an old version text. The copy must report 1.12, yet both documents write
    // identical sections, so the version written does not come from this slot.
    source.HeaderSlots.Text(header_tags::FormatVersion) = "1.05";
    Bytes const source_sections = sections_of(source);

    TNoteData copy;
    CopyFrom(copy, source);
    EXPECT_EQ(sections_of(copy), source_sections);
    EXPECT_EQ(sections_of(source), source_sections);
    EXPECT_EQ(copy.FormatVersion(), "1.12");
    // The copy shares the decoded picture instead of decoding it again.
    EXPECT_EQ(copy.Pages.pageImages.Item(0).Picture.bitmap, source.Pages.pageImages.Item(0).Picture.bitmap);
    // Ten verse items per track, empty verses too, and no settings tags 1001 to 1010.
    Bytes const stream = sections_of(copy);
    // Counts six-byte windows that look like a verse item: tag 3110 low byte first (0x26, 0x0c),
    // then a little-endian 32-bit verse number from 0 to 9. The bound i + 5 keeps the last window
    // inside the stream.
    int verse_tags = 0;
    for (std::size_t i = 0; i + 5 < stream.size(); ++i) {
        if (stream[i] == (3110 & 0xff) && stream[i + 1] == (3110 >> 8) && stream[i + 2] <= 9 && stream[i + 3] == 0
            && stream[i + 4] == 0 && stream[i + 5] == 0)
            ++verse_tags;
    }
    // Two tracks of ten verses give 20. Other data could match the pattern by chance, which only
    // raises the count, so this is a lower bound.
    EXPECT_GE(verse_tags, 20);
}

// A copy is made without the stream, but holds what a file of the source holds when it is read:
// the analysis and pagination of the source, its file name and the values a reader bounds are
// those of the document read back from the source's sections, whatever they were in the source.
TEST(Reader, CopyFromHoldsWhatReadingTheSourcesSectionsGives)
{
    // The source is filled with values that differ from a fresh document's, so a field that
    // CopyFrom wrongly carries over shows up as a difference from the document that was read.
    TNoteData source;
    test::build_rich_document(source);
    source.FileName = "source.nvd";
    source.Kans.resize(3);
    for (std::int32_t t = 0; t < source.TrackCount(); ++t) {
        TNoteTrack& track = *source.Track(t);
        track.StaffTop = 11;
        track.StaffBottom = 12;
        track.Cursor = 1;
        track.AlignCategory = 2;
        track.AlignPosition = 13;
        track.Shown = 0;
        track.PlayNow = 1;
        track.DefaultMeasureLength = 960;
        for (TNoteEvent& event : track.events()) {
            event.Kan = 2;
            event.StartTime = 480;
        }
        track.MeasureNumbers.AddNew();
        for (auto& number : track.MeasureNumbers)
            number.int12 = 1;
    }
    auto& pages = source.Pages;
    pages.SetPageCount(4);
    pages.zoom = 1 << 30; // beyond what a reader keeps
    pages.paperWidthPx = 5;
    pages.pageDohyungs.AddNew();
    pages.pageTexts.AddNew();
    pages.pageShapes.AddNew();
    for (auto& line : pages.lines)
        line.left = line.top = line.right = line.bottom = 9;
    for (auto& text : pages.pageTexts)
        text.int20 = 4;
    for (auto& shape : pages.pageShapes)
        shape.int12 = 2;

    // The reference result: the source's own sections read back. The assertions below compare the
    // copy with this document and not with the source, so they hold no fixed values that would
    // need updating when a default changes.
    TNoteData read;
    ReadSections(read, sections_of(source), test::CountingDecoder {});
    TNoteData copy;
    CopyFrom(copy, source);

    EXPECT_EQ(sections_of(copy), sections_of(read));
    EXPECT_EQ(copy.FileName, read.FileName);
    EXPECT_EQ(copy.Kans.size(), read.Kans.size());
    EXPECT_EQ(copy.FormatVersion(), read.FormatVersion());
    ASSERT_EQ(copy.TrackCount(), read.TrackCount());
    for (std::int32_t t = 0; t < copy.TrackCount(); ++t) {
        TNoteTrack const& c = *copy.Track(t);
        TNoteTrack const& r = *read.Track(t);
        // Ties compare the fields by value in one expectation, so a failure is reported once per
        // track, with its number.
        EXPECT_EQ(std::tie(c.StaffTop, c.StaffBottom, c.Cursor, c.AlignCategory, c.AlignPosition, c.Shown, c.PlayNow,
                      c.DefaultMeasureLength),
            std::tie(r.StaffTop, r.StaffBottom, r.Cursor, r.AlignCategory, r.AlignPosition, r.Shown, r.PlayNow,
                r.DefaultMeasureLength))
            << "track " << t;
        // The counts are asserted first because the loop runs over the copy's events and uses the
        // same index in the other document. The same holds for the measure numbers, lines, texts
        // and shapes below.
        ASSERT_EQ(c.EventCount(), r.EventCount());
        for (std::int32_t i = 0; i < c.EventCount(); ++i)
            EXPECT_EQ(
                std::tie(c.Event(i)->Kan, c.Event(i)->StartTime), std::tie(r.Event(i)->Kan, r.Event(i)->StartTime));
        ASSERT_EQ(c.MeasureNumbers.Count(), r.MeasureNumbers.Count());
        for (std::int32_t i = 0; i < c.MeasureNumbers.Count(); ++i)
            EXPECT_EQ(c.MeasureNumbers.Item(i).int12, r.MeasureNumbers.Item(i).int12);
    }
    auto const& cp = copy.Pages;
    auto const& rp = read.Pages;
    EXPECT_EQ(
        std::tie(cp.zoom, cp.paperWidthPx, cp.paperHeightPx), std::tie(rp.zoom, rp.paperWidthPx, rp.paperHeightPx));
    EXPECT_EQ(cp.PageCount(), rp.PageCount());
    EXPECT_EQ(cp.pageDohyungs.Count(), rp.pageDohyungs.Count());
    ASSERT_EQ(cp.lines.Count(), rp.lines.Count());
    for (std::int32_t i = 0; i < cp.lines.Count(); ++i) {
        auto const& c = cp.lines.Item(i);
        auto const& r = rp.lines.Item(i);
        EXPECT_EQ(std::tie(c.left, c.top, c.right, c.bottom), std::tie(r.left, r.top, r.right, r.bottom));
    }
    ASSERT_EQ(cp.pageTexts.Count(), rp.pageTexts.Count());
    for (std::int32_t i = 0; i < cp.pageTexts.Count(); ++i)
        EXPECT_EQ(cp.pageTexts.Item(i).int20, rp.pageTexts.Item(i).int20);
    ASSERT_EQ(cp.pageShapes.Count(), rp.pageShapes.Count());
    for (std::int32_t i = 0; i < cp.pageShapes.Count(); ++i)
        EXPECT_EQ(cp.pageShapes.Item(i).int12, rp.pageShapes.Item(i).int12);

    // The copy owns its tracks: changing them leaves the source as it was.
    copy.Track(0)->events().clear();
    EXPECT_GT(source.Track(0)->EventCount(), 0);
}

// Every reading entry decodes the pictures with the decoder it is handed, once per picture that
// has JPEG data, and keeps what that decoder answers.
TEST(Reader, PicturesAreDecodedByTheDecoderHandedOver)
{
    TNoteData original;
    test::build_rich_document(original);
    auto const dir = test::temp_dir();
    auto const path = dir / "pictures.nvd";
    SaveScoreFile(original, path.string());
    Bytes const sections = sections_of(original);

    // Gives the three reading entries one call shape so that the same checks run on each. The
    // lambdas capture the path, sections and document by reference and must not outlive this test.
    struct Entry {
        char const* name;
        std::function<void(TNoteData&, platform::ImageDecoder const&)> read;
    };
    std::vector<Entry> const entries = {
        { "LoadFromFile", [&](TNoteData& d, platform::ImageDecoder const& p) { LoadFromFile(d, path.string(), p); } },
        { "LoadFromStream",
            [&](TNoteData& d, platform::ImageDecoder const& p) {
                // Encoded anew inside the call, because LoadFromStream needs a buffer it may
                // change.
                Bytes stream = EncodeScoreFile(original);
                LoadFromStream(d, stream, "s.nvd", p);
            } },
        { "ReadSections", [&](TNoteData& d, platform::ImageDecoder const& p) { ReadSections(d, sections, p); } },
    };
    for (auto const& entry : entries) {
        // A new decoder and document per entry, so the list of requests starts empty and no
        // picture is left from the entry before.
        test::CountingDecoder decoder;
        TNoteData document;
        entry.read(document, decoder);
        // The document has two pictures but one request is expected: the second has no JPEG data
        // and must not reach the decoder.
        ASSERT_EQ(decoder.asked.size(), 1u) << entry.name;
        EXPECT_EQ(decoder.asked[0], test::tiny_jpeg()) << entry.name;
        ASSERT_EQ(document.Pages.pageImages.Count(), 2) << entry.name;
        ASSERT_TRUE(document.Pages.pageImages.Item(0).Picture.bitmap) << entry.name;
        // The same JPEG is 8 wide through the real decoder in the round-trip test. A width of 1
        // shows that the bitmap kept is the one this decoder answered.
        EXPECT_EQ(document.Pages.pageImages.Item(0).Picture.bitmap->width, 1) << entry.name;
        EXPECT_FALSE(document.Pages.pageImages.Item(1).Picture.bitmap) << entry.name;
    }
}

// A copy decodes nothing: it takes the source's bitmaps, and a picture the source holds undecoded
// stays undecoded in the copy.
TEST(Reader, CopyFromTakesTheSourcesPicturesAndDecodesNone)
{
    TNoteData source;
    test::build_rich_document(source);
    // A third picture with JPEG data and no bitmap. The built document has no such case, and
    // without it a copy that decoded on demand would go unnoticed.
    TPageImgObject undecoded;
    undecoded.Picture.jpeg = test::tiny_jpeg();
    source.Pages.pageImages.AddCopy(undecoded);
    ASSERT_EQ(source.Pages.pageImages.Count(), 3);

    TNoteData copy;
    CopyFrom(copy, source);
    ASSERT_EQ(copy.Pages.pageImages.Count(), 3);
    for (std::int32_t i = 0; i < 3; ++i) {
        // Compares the bitmap handles, not the pixels, so a second decode giving an equal picture
        // would still fail.
        EXPECT_EQ(copy.Pages.pageImages.Item(i).Picture.bitmap, source.Pages.pageImages.Item(i).Picture.bitmap) << i;
        EXPECT_EQ(copy.Pages.pageImages.Item(i).Picture.jpeg, source.Pages.pageImages.Item(i).Picture.jpeg) << i;
    }
    EXPECT_FALSE(copy.Pages.pageImages.Item(2).Picture.bitmap);
}

// Kind is decided by name alone: the bytes are the same valid file throughout. The two entries
// differ, as the nvdp extension is refused from a stream but loads from a file.
TEST(Reader, ExtensionsDecideTheKind)
{
    TNoteData document;
    Bytes stream = score_file_bytes(StreamBuilder().empty_tracks_and_pages().bytes);
    // The last name has its only dot in the directory part, so it counts as having no extension.
    for (char const* name : { "a.NVDP", "a.~nvd", "a.zmu", "a", "dir.nvd/file" }) {
        Bytes copy = stream;
        // Puts a track in the document before the refused load. Finding none afterwards shows that
        // a refusal also clears what was there, rather than leaving the document alone.
        document.AddTrack();
        EXPECT_FALSE(LoadFromStream(document, copy, name, test::jpeg_decoder())) << name;
        EXPECT_EQ(document.TrackCount(), 0) << name;
    }
    Bytes copy = stream;
    EXPECT_TRUE(LoadFromStream(document, copy, "x.nvd", test::jpeg_decoder()));
    EXPECT_EQ(document.TrackCount(), 1);

    auto const dir = test::temp_dir();
    test::write_file(dir / "a.kmn", stream);
    // An extension that is not loaded gives false, while a missing file throws. Callers have to
    // handle both.
    EXPECT_FALSE(LoadFromFile(document, (dir / "a.kmn").string(), test::jpeg_decoder()));
    test::write_file(dir / "a.nvdp", stream);
    EXPECT_TRUE(LoadFromFile(document, (dir / "a.nvdp").string(), test::jpeg_decoder()));
    EXPECT_EQ(message_of([&] { LoadFromFile(document, (dir / "missing.nvd").string(), test::jpeg_decoder()); }),
        "파일이 존재하지 않습니다 !");
    EXPECT_THROW(LoadFromFile(document, (dir / "missing.nvd").string(), test::jpeg_decoder()), EError);
}

// The completeness mark travels inside the file's header slots. With 0 the load returns false
// without throwing, and with 1 the same kind of document loads.
TEST(Reader, TemporaryCopiesLoadOnlyWhenComplete)
{
    auto const dir = test::temp_dir();
    TNoteData document;
    document.ResetDocument();
    document.HeaderSlots.Value(header_tags::TempFileComplete) = 0;
    test::write_file(dir / "a.~1", EncodeScoreFile(document));
    EXPECT_FALSE(LoadFromFile(document, (dir / "a.~1").string(), test::jpeg_decoder()));

    document.HeaderSlots.Value(header_tags::TempFileComplete) = 1;
    test::write_file(dir / "b.~tmp", EncodeScoreFile(document));
    EXPECT_TRUE(LoadFromFile(document, (dir / "b.~tmp").string(), test::jpeg_decoder()));
}

// Legacy files are opened in two stages: OpenLegacyContainer expands the body, but LoadFromFile
// takes no notes from it and returns false.
TEST(Reader, LegacyContainersExpandButReadNothing)
{
    auto const dir = test::temp_dir();
    Bytes const body = CompressHuffman(Bytes { 1, 2, 3, 4 });
    // Eleven bytes stand before the compressed body here, while the rmu file is the body alone.
    // Both must expand to the same four bytes, so the prefix has to be skipped by the container
    // code. The upper-case extension is accepted too.
    Bytes with_prefix = { 0x0e, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c' };
    with_prefix.insert(with_prefix.end(), body.begin(), body.end());
    test::write_file(dir / "old.ZMU", with_prefix);
    test::write_file(dir / "old.rmu", body);
    EXPECT_EQ(OpenLegacyContainer((dir / "old.ZMU").string()), (Bytes { 1, 2, 3, 4 }));
    EXPECT_EQ(OpenLegacyContainer((dir / "old.rmu").string()), (Bytes { 1, 2, 3, 4 }));

    TNoteData document;
    // The refused load still leaves a usable document: no tracks, the current version, and the
    // file name already set to the path that was tried.
    EXPECT_FALSE(LoadFromFile(document, (dir / "old.ZMU").string(), test::jpeg_decoder()));
    EXPECT_EQ(document.TrackCount(), 0);
    EXPECT_EQ(document.FileName, (dir / "old.ZMU").string());
    EXPECT_EQ(document.FormatVersion(), "1.12");
    // A missing legacy file has a message of its own, unlike the one a missing nvd file gives.
    EXPECT_EQ(message_of([&] { LoadFromFile(document, (dir / "none.nvo").string(), test::jpeg_decoder()); }),
        "Invalid Filename");
}

// Covers the rule that event 0 of a track read from sections is a plain barline with a usable
// width, whether it was there already, had width 0 or had to be inserted.
TEST(Reader, OpeningFixUpStartsEveryTrackWithABarline)
{
    TNoteData document;
    // Track 0: nothing. Track 1: a barline 35 wide. Track 2: a barline of width 0.
    // Track 3: a repeat-start barline with identifier 7 first.
    StreamBuilder b;
    b.tag(3000).i32(4);
    b.tag(3999);
    // An event list is tag 3001 and a count, then for each event a kind byte, a 16-bit width, a
    // 32-bit identifier, a 32-bit data size and that many payload bytes.
    b.tag(3001).i32(1);
    b.writer.write_u8(20);
    b.writer.write_i16(35);
    b.i32(1).i32(0).tag(3999);
    b.tag(3001).i32(1);
    b.writer.write_u8(20);
    b.writer.write_i16(0);
    b.i32(1).i32(-5).tag(3999);
    b.tag(3001).i32(1);
    b.writer.write_u8(55);
    b.writer.write_i16(0);
    // Identifier 7 and data size 5, followed by the five payload bytes as one 32-bit zero and one
    // zero byte. The size must match what follows, or the reader would take the next tag from the
    // wrong place.
    b.i32(7).i32(5).i32(0).writer.write_u8(0);
    b.tag(3999).tag(2999);
    ReadSections(document, b.bytes, test::jpeg_decoder());

    ASSERT_EQ(document.TrackCount(), 4);
    auto const& lone = *document.Track(0);
    ASSERT_EQ(lone.EventCount(), 1);
    EXPECT_EQ(lone.Event(0)->Kind, EventKind::SingleBarline);
    EXPECT_EQ(lone.Event(0)->Width, 20);
    EXPECT_EQ(lone.Event(0)->DataSize, 5);
    // An empty track has no identifiers to follow, so the inserted barline gets 1.
    EXPECT_EQ(lone.Event(0)->EventId, 1);
    EXPECT_EQ(document.Track(1)->Event(0)->Width, 35);
    EXPECT_EQ(document.Track(1)->Event(0)->DataSize, 0);
    // Only the width is repaired: the stored 0 becomes 20, while the data size of -5 stays and is
    // taken to mean no payload.
    EXPECT_EQ(document.Track(2)->Event(0)->Width, 20);
    EXPECT_EQ(document.Track(2)->Event(0)->DataSize, -5);
    EXPECT_TRUE(document.Track(2)->Event(0)->Data.empty());
    auto const& repeat = *document.Track(3);
    ASSERT_EQ(repeat.EventCount(), 2);
    EXPECT_EQ(repeat.Event(0)->Kind, EventKind::SingleBarline);
    // The repeat start does not count as the opening barline, so one is inserted before it with
    // the next free identifier, 7 + 1 = 8.
    EXPECT_EQ(repeat.Event(0)->EventId, 8);
    EXPECT_EQ(repeat.Event(1)->Kind, EventKind::RepeatStart);
    // A negative DataSize is written back as it was read, with no payload bytes.
    Bytes again;
    WriteSections(document, again);
    TNoteData reread;
    ReadSections(reread, again, test::jpeg_decoder());
    EXPECT_EQ(reread.Track(2)->Event(0)->DataSize, -5);
}

// The inserted barline takes the identifier after 0x7fffffff, which does not fit in 32 signed
// bits. The result must be INT32_MIN, not an error, since a file may hold any identifier.
TEST(Reader, OpeningBarlineIdentifierWrapsAtTheEndOfTheRange)
{
    StreamBuilder b;
    b.tag(3000).i32(1).tag(3001).i32(1);
    b.writer.write_u8(3);
    b.writer.write_i16(0);
    b.i32(0x7fffffff).i32(0).tag(3999).tag(2999);
    TNoteData document;
    ReadSections(document, b.bytes, test::jpeg_decoder());
    EXPECT_EQ(document.Track(0)->Event(0)->EventId, INT32_MIN);
}

// Unknown tags are treated differently by section: a track record skips the tag and goes on,
// whereas the settings stop there.
TEST(Reader, UnknownTrackTagsAreSkippedAndSettingsEndQuietly)
{
    TNoteData document;
    StreamBuilder b;
    // The settings section already ended with 1999; an unknown tag inside a track record is
    // skipped on its own.
    b.tag(3000).i32(1).tag(4242).tag(3011).i32(1).tag(3999).tag(2999);
    ReadSections(document, b.bytes, test::jpeg_decoder());
    EXPECT_EQ(document.Track(0)->StaffLines, 1);

    // An unknown tag ends the settings early; the track section must still begin with 3000.
    Bytes stream;
    BinaryWriter w(stream);
    TNoteData reset;
    reset.ResetDocument();
    WriteHeaderSection(reset, w, {});
    // The value before the unknown tag must survive: tempo 77 is read, 1500 ends the settings in
    // place of 1999, and 3000 opens an empty track section.
    w.write_tag(1025);
    w.write_i32(77);
    w.write_tag(1500);
    w.write_tag(3000);
    w.write_i32(0);
    w.write_tag(2999);
    ReadSections(document, stream, test::jpeg_decoder());
    EXPECT_EQ(document.Tempo, 77);
}

TEST(Reader, FailuresRaiseTheirClassAndMessage)
{
    // Returns a callable instead of reading at once, so the failure happens inside message_of or
    // EXPECT_THROW. The bytes are captured by copy because the builders passed in are temporaries
    // that are gone after the statement.
    auto read = [](Bytes const& stream) {
        return [stream] {
            TNoteData document;
            ReadSections(document, stream, test::jpeg_decoder());
        };
    };
    Bytes bad_header = { 0x11, 0x27, 0, 0, 0, 0, 0x4a, 0x27 }; // 10001 "", then tag 10058
    EXPECT_EQ(message_of(read(bad_header)), "읽기오류 - 01 올바르지 않는 코드입니다");
    EXPECT_EQ(message_of(read(StreamBuilder().tag(3001).bytes)), "트랙 읽기오류 - 03 올바르지 않는 코드입니다");
    // Verse numbers run from 0 to 9, so 10 and -1 are the nearest values outside, and the message
    // repeats the number as it was read.
    EXPECT_EQ(message_of(read(StreamBuilder().tag(3000).i32(1).tag(3110).i32(10).bytes)),
        "가사[10] 읽기오류 - 03  올바르지 않는 코드입니다");
    EXPECT_EQ(message_of(read(StreamBuilder().tag(3000).i32(1).tag(3110).i32(-1).bytes)),
        "가사[-1] 읽기오류 - 03  올바르지 않는 코드입니다");
    EXPECT_EQ(message_of(read(StreamBuilder().tag(3000).i32(0).tag(2013).bytes)),
        "페이지 정보 읽기오류 - 05 없는 코드 입니다 - 버전업 하셔야 할 것 같습니다");
    // The tag is valid but the stream ends where its value should be, which raises the read error
    // class and not a format message.
    EXPECT_THROW(read(StreamBuilder().tag(3000).i32(1).tag(3011).bytes)(), EReadError);
    EXPECT_THROW(read(StreamBuilder().tag(3000).i32(0).tag(2110).i32(1).bytes)(), EReadError);
    // A count that cannot fit in what remains is refused before anything is allocated.
    EXPECT_THROW(read(StreamBuilder().tag(3000).i32(0x7fffffff).bytes)(), EReadError);
    EXPECT_THROW(read(StreamBuilder().tag(3000).i32(1).tag(3001).i32(1000000).bytes)(), EReadError);
    EXPECT_THROW(read(StreamBuilder().tag(3000).i32(1).tag(3012).i32(1 << 30).bytes)(), EReadError);
    // The text holds a word where the reader converts a number, so the error is one of conversion.
    // The bytes themselves are complete, which keeps this apart from the read errors above.
    StreamBuilder tremolo;
    tremolo.tag(3000).i32(1).tag(3114).i32(1).i32(0).i32(0).i32(0).i32(0).writer.write_u8(0);
    tremolo.i32(0).text("A:1:red:0:0").text("");
    EXPECT_THROW(read(tremolo.bytes)(), EConvertError);
    EXPECT_THROW(read(StreamBuilder()
                          .tag(3000)
                          .i32(0)
                          .tag(2111)
                          .i32(1)
                          .i32(0)
                          .i32(0)
                          .i32(0)
                          .i32(0)
                          .i32(0)
                          .i32(0)
                          .i32(0)
                          .i32(0)
                          .i32(0)
                          .i32(0)
                          .text("")
                          .text("")
                          .i32(3)
                          .text("")
                          .bytes)(),
        EJpegError);

    // The read error names the offset of the failed read.
    std::string const message = message_of(read(Bytes { 0x11, 0x27, 5, 0, 0, 0, 'a' }));
    // The tag takes offsets 0 and 1 and the length 5 takes 2 to 5. The text therefore starts at
    // offset 6, where one byte is left of the five announced.
    EXPECT_NE(message.find("offset 6"), std::string::npos) << message;
}

// Both tracks are complete and closed before the bad page tag 2013 is met. A count of 0 afterwards
// shows that tracks already read are dropped when a later section fails.
TEST(Reader, TrackOrPageErrorsLeaveNoTracks)
{
    auto const dir = test::temp_dir();
    auto const path = dir / "broken.nvd";
    test::write_file(path, score_file_bytes(StreamBuilder().tag(3000).i32(2).tag(3999).tag(3999).tag(2013).bytes));
    TNoteData document;
    EXPECT_THROW(LoadFromFile(document, path.string(), test::jpeg_decoder()), ENoteData);
    EXPECT_EQ(document.TrackCount(), 0);
}

// Twelve notes is the most a voice may hold. The document must end with no tracks, even though the
// event list itself is well formed.
TEST(Reader, VoiceWithMoreThanTwelveNotesRefusesTheFile)
{
    StreamBuilder b;
    Bytes payload(52, 0);
    payload[0] = 1;
    payload[51] = 13;
    // A 52-byte head, 13 notes of 32 bytes and 3 more bytes make 471. The length agrees with the
    // count of 13 in byte 51, so it is the count that gets refused and not a short payload.
    payload.resize(52 + 13 * 32 + 3, 0);
    b.tag(3000).i32(1).tag(3001).i32(1);
    b.writer.write_u8(1);
    b.writer.write_i16(0);
    b.i32(1).i32(static_cast<std::int32_t>(payload.size()));
    b.writer.write_bytes(payload);
    b.tag(3999).tag(2999);
    TNoteData document;
    EXPECT_THROW(ReadSections(document, b.bytes, test::jpeg_decoder()), ENoteData);
    EXPECT_EQ(document.TrackCount(), 0);
}

// Files written in an older layout are converted while reading.
TEST(Reader, OlderVersionsAreConverted)
{
    TNoteData original;
    test::build_rich_document(original);
    auto& track = *original.Track(0);
    // Make the kept bytes that old versions reset visible.
    for (auto& event : track.events()) {
        if (event.Kind == EventKind::Ending)
            event.Data[28] = 1;
        // The chord is edited in decoded form and must be encoded and set again, as changes to the
        // work object do not reach the event by themselves.
        if (event.Kind == EventKind::Chord) {
            TNoteWork work;
            work.Decode(event.payload());
            work.Voice(0).SizePercent = 5;
            work.Voice(0).Notes[0].byte9 = 7;
            work.Voice(0).Notes[0].kept[3] = 9;
            event.SetData(work.Encode());
        }
    }

    // What to expect after loading a file of one version; true means the value was lost or
    // replaced by the older layout. The rows below are filled by position, so the order of these
    // fields must not change without them.
    struct Expect {
        char const* version;
        bool ending_short, note_defaults, voice_default, renumbered, slur_integers, no_trailing, hundredths, no_flags,
            no_spacing, no_alignment;
    };
    // Read a column downwards to find where a conversion stops: voice defaults, for example, still
    // apply at 1.05 and no longer at 1.07. Rows 1.11 and 1.12 expect nothing to change.
    Expect const cases[] = {
        { "1.00", true, true, true, true, true, true, true, true, true, true },
        { "1.01", true, true, true, true, true, true, true, true, true, false },
        { "1.02", true, true, true, true, true, true, true, true, false, false },
        { "1.04", true, false, true, true, true, true, true, false, false, false },
        { "1.05", true, false, true, false, true, true, true, false, false, false },
        { "1.07", true, false, false, false, true, true, true, false, false, false },
        { "1.08", true, false, false, false, true, true, false, false, false, false },
        { "1.09", true, false, false, false, true, false, false, false, false, false },
        { "1.11", false, false, false, false, false, false, false, false, false, false },
        { "1.12", false, false, false, false, false, false, false, false, false, false },
    };
    auto const dir = test::temp_dir();
    for (auto const& c : cases) {
        SCOPED_TRACE(c.version);
        auto const path = dir / (std::string("v") + c.version + ".nvd");
        SaveScoreFile(original, path.string(), c.version);
        TNoteData d;
        ASSERT_TRUE(LoadFromFile(d, path.string(), test::jpeg_decoder()));
        // Loading converts the document and also raises its version, so a later save does not
        // mistake it for the old layout.
        EXPECT_EQ(d.FormatVersion(), "1.12");
        auto const& t = *d.Track(0);

        auto const& ending = *t.Event(7);
        // Asserted because the checks use fixed event positions; if a fix-up shifted the events,
        // byte 28 of some other event would be read.
        ASSERT_EQ(ending.Kind, EventKind::Ending);
        EXPECT_EQ(ending.DataSize, 29);
        // The ending always comes back with 29 bytes. Up to 1.09 the last one is 0 in place of the
        // 1 set above.
        EXPECT_EQ(ending.Data[28], c.ending_short ? 0 : 1);

        TNoteWork work;
        work.Decode(t.Event(4)->payload());
        EXPECT_EQ(work.Voice(0).Notes[0].byte9, c.note_defaults ? 100 : 7);
        EXPECT_EQ(work.Voice(0).Notes[0].kept[3], c.note_defaults ? 0 : 9);
        EXPECT_EQ(work.Voice(0).SizePercent, c.voice_default ? 100 : 5);
        // The second voice was never given a size, so it stays 0 in newer files. In older ones the
        // default of 100 is applied to it as well, not just to the voice in use.
        EXPECT_EQ(work.Voice(1).SizePercent, c.voice_default ? 100 : 0);

        // Older files lose the stored number 10 and its manual state: the second entry is numbered
        // 2 and marked automatic.
        EXPECT_EQ(t.MeasureNumbers.Item(1).Number, c.renumbered ? 2 : 10);
        EXPECT_EQ(t.MeasureNumbers.Item(1).AutoNumber, c.renumbered ? 1 : 0);
        // The integers are rounded, not cut off: 1.5 becomes 2 and -10.25 becomes -10.
        EXPECT_EQ(t.Slurs.Item(0).StartDX.to_double(), c.slur_integers ? 2.0 : 1.5);
        EXPECT_EQ(t.Slurs.Item(0).Ctrl1DY.to_double(), c.slur_integers ? -10.0 : -10.25);
        EXPECT_EQ(t.Lyrics[0].TrailingText, c.no_trailing ? "" : "\xb3\xaa");
        EXPECT_EQ(t.Lyrics[0].Item(0).Text, "\xb0\xa1");

        auto const& pages = d.Pages;
        // These measures are multiples of 100, so they survive the coarser unit of older files:
        // 5000 is held as 50 and read back as 5000.
        EXPECT_EQ(pages.marginTop, 900);
        EXPECT_EQ(pages.lines.Item(1).spaceAbove, 600);
        EXPECT_EQ(pages.lines.Item(1).indentLeft, 200);
        EXPECT_EQ(pages.pageTexts.Item(0).X, 5000);
        EXPECT_EQ(pages.pageImages.Item(0).Right, 5000);
        EXPECT_EQ(pages.pageImages.Item(0).Left, c.hundredths ? 0 : 20); // 20 is lost in hundredths
        // The flags agree for all versions because the document's own values match the defaults by
        // position. The next test sets them to 0 to tell the two apart.
        EXPECT_EQ(pages.lines.Item(0).showTime, 1);
        EXPECT_EQ(pages.lines.Item(1).showTime, 0);
        EXPECT_EQ(pages.lines.Item(1).showClef, 1);
        EXPECT_EQ(pages.lines.Item(0).trackSpacing.size(), c.no_spacing ? 0u : 2u);
        EXPECT_EQ(pages.pageTexts.Item(0).Alignment, c.no_alignment ? 0 : 1);
    }
}

TEST(Reader, OldLineFlagsDefaultByPosition)
{
    TNoteData original;
    original.ResetDocument();
    for (int i = 0; i < 3; ++i) {
        // All flags are off in the source, so any that are on after reading must come from the
        // defaults for version 1.02.
        auto& line = original.Pages.lines.Item(original.Pages.lines.AddLine());
        line.showClef = 0;
        line.showKey = 0;
        line.showTime = 0;
    }
    Bytes stream;
    WriteSectionsAs(original, stream, "1.02");
    TNoteData d;
    ReadSections(d, stream, test::jpeg_decoder());
    for (int i = 0; i < 3; ++i) {
        auto const& line = d.Pages.lines.Item(i);
        // Packs the three flags into one number: 111 means clef, key and time are shown, and 11
        // means clef and key only. Just the first line gets the time signature.
        EXPECT_EQ(line.showClef + 10 * line.showKey + 100 * line.showTime, i == 0 ? 111 : 11) << i;
    }
}

TEST(Reader, RestFixUpTurnsSecondKindGracesInFilesUpTo111)
{
    TNoteData original;
    original.ResetDocument();
    auto& track = original.AddTrack();
    std::int32_t id = 2;
    // The track already opens with a barline, so none is inserted and the two graces stay at
    // positions 1 and 2.
    track.events().push_back(test::make_event(EventKind::SingleBarline, 1, Bytes(5, 0), 20));
    track.events().push_back(
        test::make_event(EventKind::Grace, 10, test::chord_payload({ { 240, { { 33 } }, 0, 5 } }, id)));
    // Differs from the grace before it in the last chord value, 3 instead of 5, and in its
    // identifier. It must keep its kind in every case, which shows that the fix-up selects by
    // content.
    track.events().push_back(
        test::make_event(EventKind::Grace, 11, test::chord_payload({ { 240, { { 33 } }, 0, 3 } }, id)));

    auto const dir = test::temp_dir();
    struct Case {
        char const* version;
        char const* name;
        EventKind kind;
    };
    // The version decides, not the extension: 1.11 is changed as nvd and as nvdp, while 1.12 is
    // left alone.
    for (auto const& c : { Case { "1.11", "a.nvd", EventKind::GraceSecondKind },
             Case { "1.12", "b.nvd", EventKind::Grace }, Case { "1.11", "c.nvdp", EventKind::GraceSecondKind } }) {
        auto const path = dir / c.name;
        SaveScoreFile(original, path.string(), c.version);
        TNoteData d;
        ASSERT_TRUE(LoadFromFile(d, path.string(), test::jpeg_decoder()));
        EXPECT_EQ(d.Track(0)->Event(1)->Kind, c.kind) << c.name;
        EXPECT_EQ(d.Track(0)->Event(2)->Kind, EventKind::Grace) << c.name;
    }
    // The stream entry does not apply the fix-up.
    Bytes stream = EncodeScoreFile(original, "1.11");
    TNoteData d;
    ASSERT_TRUE(LoadFromStream(d, stream, "s.nvd", test::jpeg_decoder()));
    EXPECT_EQ(d.Track(0)->Event(1)->Kind, EventKind::Grace);
}

TEST(Reader, StringListsSplitAtAnyLineBreak)
{
    // A CR LF pair counts as one break, and a break at the very end adds no empty entry.
    EXPECT_EQ(SplitStringList("1\r\n2\n3\r4\r\n"), (std::vector<std::string> { "1", "2", "3", "4" }));
    EXPECT_EQ(SplitStringList("a\r\n\r\nb"), (std::vector<std::string> { "a", "", "b" }));
    EXPECT_TRUE(SplitStringList("").empty());
    std::vector<std::string> const entries = { "x", "" };
    // The empty last entry survives only if joining ends every entry with a break. With breaks
    // merely between entries, the text would split back to "x" alone.
    EXPECT_EQ(SplitStringList(JoinStringList(entries)), entries);
}

// Every prefix and many random corruptions of a real file fail with one of the engine's errors
// or load; nothing crashes, hangs or reads outside a buffer (the sanitizer build checks the last).
TEST(Reader, DamagedFilesFailCleanly)
{
    TNoteData original;
    test::build_rich_document(original);
    Bytes const sections = sections_of(original);
    // Tries lengths 0, 7, 14 and so on, always short of the full stream. Each cut must raise an
    // error, the empty stream included, since the closing tag is then incomplete or absent.
    for (std::size_t length = 0; length < sections.size(); length += 7) {
        TNoteData d;
        EXPECT_THROW(ReadSections(d, std::span(sections).first(length), test::jpeg_decoder()), NvError) << length;
    }

    Bytes const file = EncodeScoreFile(original);
    // The fixed seed gives the same sequence on every run, so a failing round number can be
    // reproduced.
    std::mt19937 random(1234);
    for (int round = 0; round < 300; ++round) {
        // Each round starts from the intact file, so damage does not build up over the rounds.
        Bytes damaged = file;
        int const flips = 1 + static_cast<int>(random() % 4);
        // The XOR value lies between 1 and 255, never 0, so each flip really changes its byte.
        for (int i = 0; i < flips; ++i)
            damaged[random() % damaged.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
        // Every tenth round also cuts the file to a random shorter length, possibly 0, to combine
        // truncation with changed bytes.
        if (round % 10 == 0)
            damaged.resize(random() % damaged.size());
        TNoteData d;
        try {
            // The result is ignored because damaged bytes may still load or be refused with false.
            // Only NvError is caught, so a standard library exception such as a failed allocation
            // ends the test as a failure.
            LoadFromStream(d, damaged, "x.nvd", test::jpeg_decoder());
        } catch (NvError const&) {
            // Whatever section failed, a refused load leaves no tracks behind.
            EXPECT_EQ(d.TrackCount(), 0) << round;
        }
    }
}
