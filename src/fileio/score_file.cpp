#include "fileio/score_file.h"

#include "document/ascii_text.h"

#include "document/errors.h"
#include "document/note_work.h"
#include "fileio/huffman.h"
#include "fileio/scramble.h"
#include "fileio/section_io.h"
#include "platform/interfaces/platform.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace nv {

namespace {

// Files of format 1.11 and older store grace chords of the second kind (grace styles 4 to 6) as
// plain grace chords (kind 2); they are read as kind 116, which later formats store.
void NormaliseGraces(TNoteData& document)
{
    TNoteWork work;
    for (std::int32_t t = 0; t < document.TrackCount(); ++t) {
        for (auto& event : document.Track(t)->events()) {
            if (event.Kind != EventKind::Grace)
                continue;
            work.Decode(event.payload());
            bool second_kind = false;
            for (int v = 0; v < VoiceCount; ++v) {
                auto const& voice = work.Voice(v);
                if (voice.Present && voice.GraceStyle >= 4 && voice.GraceStyle <= 6)
                    second_kind = true;
            }
            if (!second_kind)
                continue;
            event.Kind = EventKind::GraceSecondKind;
            event.SetData(work.Encode());
        }
    }
}

SectionReadContext decoding_context(platform::ImageDecoder const& pictures)
{
    SectionReadContext context;
    context.decode_picture
        = [&pictures](std::int32_t, std::span<std::uint8_t const> jpeg) { return pictures.DecodeJpeg(jpeg); };
    return context;
}

bool read_whole_file(std::string const& file_name, Bytes& out)
{
    std::ifstream file(file_name, std::ios::binary);
    if (!file)
        return false;
    file.seekg(0, std::ios::end);
    auto const size = file.tellg();
    if (size < 0)
        return false;
    file.seekg(0, std::ios::beg);
    out.resize(static_cast<std::size_t>(size));
    file.read(reinterpret_cast<char*>(out.data()), size);
    out.resize(static_cast<std::size_t>(file.gcount()));
    return true;
}

enum class TempCopyCheck {
    None,
    RequireComplete,
};

enum class RestFixUp {
    Skip,
    ApplyUpTo111,
};

// The common road of every score load: descramble, expand, read the four sections.
bool load_score_bytes(TNoteData& document, Bytes& file_bytes, TempCopyCheck temp_check, RestFixUp fix_up,
    platform::ImageDecoder const& pictures)
{
    DescrambleStream(0, FileKeyDigits, file_bytes);
    ExpandedBytes const sections = ExpandHuffmanBlock(file_bytes);
    BinaryReader reader(sections.bytes());
    ReadHeaderSection(document, reader);
    if (temp_check == TempCopyCheck::RequireComplete && document.HeaderSlots.Value(header_tags::TempFileComplete) == 0)
        return false;
    ReadSettingsSection(document, reader);
    auto const context = decoding_context(pictures);
    try {
        ReadTrackSection(document, reader);
        ReadPageSection(document, reader, context);
    } catch (...) {
        document.FreeTracks();
        throw;
    }
    if (fix_up == RestFixUp::ApplyUpTo111 && FormatVersion(document.FormatVersion()).IsAtMost("1.11"))
        NormaliseGraces(document);
    return true;
}

} // namespace

std::string UpperExtension(std::string const& file_name)
{
    auto const dot = file_name.find_last_of('.');
    auto const separator = file_name.find_last_of("/\\:");
    if (dot == std::string::npos || (separator != std::string::npos && separator > dot))
        return {};
    return UpperAscii(file_name.substr(dot));
}

bool ReadFileToStream(std::string const& file_name, Bytes& stream)
{
    if (!read_whole_file(file_name, stream))
        throw EError("파일이 존재하지 않습니다 !");
    return true;
}

Bytes OpenLegacyContainer(std::string const& file_name)
{
    Bytes file_bytes;
    if (!read_whole_file(file_name, file_bytes))
        throw EError("Invalid Filename");
    BinaryReader reader(file_bytes);
    std::size_t body = 0;
    if (file_bytes.size() >= 4 && reader.read_i32() == 14) {
        std::int32_t const prefix = reader.read_i32();
        if (prefix > 0)
            reader.read_span(static_cast<std::size_t>(prefix));
        body = reader.offset();
    }
    return ExpandHuffman(std::span(file_bytes).subspan(body));
}

bool LoadFromFile(TNoteData& document, std::string const& file_name, platform::ImageDecoder const& pictures)
{
    document.ResetDocument();
    std::string const extension = UpperExtension(file_name);
    bool const temp_copy = extension.rfind(".~", 0) == 0;
    if (temp_copy || extension == ".NVD" || extension == ".NVDP") {
        Bytes file_bytes;
        ReadFileToStream(file_name, file_bytes);
        if (!load_score_bytes(document, file_bytes, temp_copy ? TempCopyCheck::RequireComplete : TempCopyCheck::None,
                temp_copy ? RestFixUp::Skip : RestFixUp::ApplyUpTo111, pictures))
            return false;
        document.FileName = file_name;
        document.HeaderSlots.Text(header_tags::FormatVersion) = TNoteData::CurrentFormatVersion();
        return true;
    }
    if (extension == ".ZMU" || extension == ".RMU" || extension == ".NVO") {
        // The body of a legacy container is expanded but not interpreted: no tracks are read.
        document.HeaderSlots.Text(header_tags::FormatVersion) = "1.00";
        OpenLegacyContainer(file_name);
        document.FileName = file_name;
        document.HeaderSlots.Text(header_tags::FormatVersion) = TNoteData::CurrentFormatVersion();
        return false;
    }
    return false;
}

bool LoadFromStream(
    TNoteData& document, Bytes& stream, std::string const& file_name, platform::ImageDecoder const& pictures)
{
    document.ResetDocument();
    if (UpperExtension(file_name) != ".NVD")
        return false;
    load_score_bytes(document, stream, TempCopyCheck::None, RestFixUp::Skip, pictures);
    document.FileName = file_name;
    document.HeaderSlots.Text(header_tags::FormatVersion) = TNoteData::CurrentFormatVersion();
    return true;
}

void ReadSections(TNoteData& document, std::span<std::uint8_t const> stream, platform::ImageDecoder const& pictures)
{
    BinaryReader reader(stream);
    ReadAllSections(document, reader, decoding_context(pictures));
}

void SetActive(TNoteData& document, bool value, platform::ImageDecoder const& pictures)
{
    // The property always reads false, so only setting true does anything.
    if (!value)
        return;
    if (!document.FileName.empty())
        LoadFromFile(document, document.FileName, pictures);
}

void WriteSectionsAs(TNoteData const& document, Bytes& stream, std::string const& version)
{
    stream.clear();
    BinaryWriter writer(stream);
    SectionWriteContext context;
    context.version = version;
    WriteHeaderSection(document, writer, context);
    WriteSettingsSection(document, writer);
    WriteTrackSection(document, writer, context);
    WritePageSection(document, writer, context);
}

void WriteSections(TNoteData const& document, Bytes& stream)
{
    WriteSectionsAs(document, stream, TNoteData::CurrentFormatVersion());
}

namespace {

// What files do not keep goes back to what a document read from a file has: the analysis of its
// events and tracks, its file name, the pagination's pages and the values a reader of the current
// format sets or bounds.
void ForgetWhatFilesDoNotKeep(TNoteData& document)
{
    document.FileName.clear();
    document.Kans.clear();
    document.HeaderSlots.Text(header_tags::FormatVersion) = TNoteData::CurrentFormatVersion();
    TNoteTrack const fresh;
    for (std::int32_t t = 0; t < document.TrackCount(); ++t) {
        TNoteTrack& track = *document.Track(t);
        track.StaffTop = fresh.StaffTop;
        track.StaffBottom = fresh.StaffBottom;
        track.Cursor = fresh.Cursor;
        track.AlignCategory = fresh.AlignCategory;
        track.AlignPosition = fresh.AlignPosition;
        track.Shown = fresh.Shown;
        track.PlayNow = fresh.PlayNow;
        track.DefaultMeasureLength = fresh.DefaultMeasureLength;
        for (TNoteEvent& event : track.events()) {
            event.Kan = TNoteEvent {}.Kan;
            event.StartTime = TNoteEvent {}.StartTime;
        }
        for (auto& number : track.MeasureNumbers)
            number.int12 = TMeasureNumberObject {}.int12;
    }
    auto& pages = document.Pages;
    pages.Clear();
    pages.pageDohyungs.Clear();
    for (auto& line : pages.lines)
        line.left = line.top = line.right = line.bottom = 0;
    for (auto& text : pages.pageTexts)
        text.int20 = TPageTextObject {}.int20;
    for (auto& shape : pages.pageShapes)
        shape.int12 = TPageShapeObject {}.int12;
    BoundPageLayout(pages);
}

} // namespace

void CopyFrom(TNoteData& document, TNoteData const& source)
{
    if (&document == &source)
        return;
    // The copy holds what saving source and opening the file again gives, without the stream:
    // the values are copied and what files do not keep is then set as a read sets it. Writing and
    // reading the whole score took as long as opening it, and the viewer copies the score it draws
    // whenever its layout changes. The values a read leaves alone (the layout copies that
    // pagination refreshes, the kan count) stay as this document had them.
    std::int32_t const kan_count = document.KanCount;
    std::int32_t const lines_resolution = document.Pages.lines.resolution;
    std::int32_t const lines_zoom = document.Pages.lines.zoom;
    TFontDesc const layout_font = document.Pages.layoutFont;
    std::int32_t const resolution_before = document.Pages.resolution;
    document.AssignFrom(source);
    // A read sets the paper's pixels when it reads the paper, which files store before the
    // resolution: at the resolution the document had until then.
    auto& pages = document.Pages;
    std::int32_t const resolution = pages.resolution;
    pages.resolution = resolution_before;
    pages.SetPaper(pages.paperName);
    pages.resolution = resolution;
    document.KanCount = kan_count;
    document.Pages.lines.resolution = lines_resolution;
    document.Pages.lines.zoom = lines_zoom;
    document.Pages.layoutFont = layout_font;
    ForgetWhatFilesDoNotKeep(document);
}

Bytes EncodeScoreFile(TNoteData const& document, std::string const& version)
{
    Bytes sections;
    WriteSectionsAs(document, sections, version);
    Bytes file_bytes = CompressHuffman(sections);
    ScrambleStream(0, FileKeyDigits, file_bytes);
    return file_bytes;
}

void SaveScoreFile(TNoteData const& document, std::string const& file_name, std::string const& version)
{
    Bytes const file_bytes = EncodeScoreFile(document, version);
    std::ofstream file(file_name, std::ios::binary | std::ios::trunc);
    if (!file)
        throw EError("파일을 쓸 수 없습니다: " + file_name);
    file.write(reinterpret_cast<char const*>(file_bytes.data()), static_cast<std::streamsize>(file_bytes.size()));
    if (!file)
        throw EError("파일을 쓸 수 없습니다: " + file_name);
}

} // namespace nv
