#include "document/errors.h"
#include "document/text_lines.h"
#include "fileio/section_io.h"

namespace nv {

namespace {

enum class SettingKind {
    Discarded,
    Integer,
    String,
    Byte,
};

bool is_settings_tag(std::uint16_t tag)
{
    return tag >= 1001 && tag <= 1027;
}

} // namespace

void ReadHeaderSection(TNoteData& document, BinaryReader& reader)
{
    while (true) {
        std::uint16_t const tag = reader.read_u16();
        auto* slot = document.HeaderSlots.Find(tag);
        if (!slot) {
            if (tag != header_tags::End)
                throw ENoteData("읽기오류 - 01 올바르지 않는 코드입니다");
            return;
        }
        switch (slot->type) {
        case HeaderSlotType::String:
            slot->text = reader.read_string();
            break;
        case HeaderSlotType::Byte:
            slot->value = reader.read_u8();
            break;
        case HeaderSlotType::Integer:
            slot->value = reader.read_i32();
            break;
        }
    }
}

void ReadSettingsSection(TNoteData& document, BinaryReader& reader)
{
    while (true) {
        std::uint16_t const tag = reader.read_u16();
        if (!is_settings_tag(tag))
            return; // any other tag, the end tag 1999 included, closes the section
        switch (tag) {
        case 1010:
            reader.read_u8();
            break;
        case 1011:
            document.int1011 = reader.read_i32();
            break;
        case 1012:
        case 1013:
        case 1014:
        case 1015:
            document.VoiceColors[tag - 1012] = reader.read_i32();
            break;
        case 1016:
            document.SymbolFontText = reader.read_string();
            break;
        case 1017:
            document.ChordFontText = reader.read_string();
            break;
        case 1018:
            document.LyricFontText = reader.read_string();
            break;
        case 1019:
            document.GionBarH = reader.read_i32();
            break;
        case 1020:
            document.GionBarHSpace = reader.read_i32();
            break;
        case 1021:
            document.GiOnShortBarW = reader.read_i32();
            break;
        case 1022:
            document.LyricY = reader.read_i32();
            break;
        case 1023:
            document.giDefaultH = reader.read_i32();
            break;
        case 1024:
            document.TempoUnit = static_cast<std::uint8_t>(reader.read_i32() & 0xff);
            break;
        case 1025:
            document.Tempo = reader.read_i32();
            break;
        case 1026:
            document.text1026 = reader.read_string();
            break;
        case 1027:
            document.VoiceTiming = reader.read_u8();
            break;
        default: // 1001 to 1009
            reader.read_string();
            break;
        }
    }
}

void ReadAllSections(TNoteData& document, BinaryReader& reader, SectionReadContext const& context)
{
    ReadHeaderSection(document, reader);
    ReadSettingsSection(document, reader);
    try {
        ReadTrackSection(document, reader, context.chords);
        ReadPageSection(document, reader, context);
    } catch (...) {
        document.FreeTracks();
        throw;
    }
}

void WriteHeaderSection(TNoteData const& document, BinaryWriter& writer, SectionWriteContext const& context)
{
    auto const& h = document.HeaderSlots;
    auto string_item = [&](std::uint16_t tag) {
        writer.write_tag(tag);
        writer.write_string(tag == header_tags::FormatVersion ? context.version : h.Text(tag));
    };
    auto byte_item = [&](std::uint16_t tag) {
        writer.write_tag(tag);
        writer.write_u8(static_cast<std::uint8_t>(h.Value(tag)));
    };
    auto integer_item = [&](std::uint16_t tag) {
        writer.write_tag(tag);
        writer.write_i32(h.Value(tag));
    };

    for (std::uint16_t tag : { 10001, 10003, 10004, 10017, 10002, 10018, 10005, 10006, 10007, 10008 })
        string_item(tag);
    for (std::uint16_t tag = 10009; tag <= 10016; ++tag)
        string_item(tag);
    for (std::uint16_t tag = 10019; tag <= 10029; ++tag)
        string_item(tag);
    string_item(10101);
    for (std::uint16_t tag : { 10102, 10103, 10111, 10112, 10110 })
        byte_item(tag);
    for (std::uint16_t tag : { 10104, 10105, 10106, 10109, 10107, 10108, 10113 })
        string_item(tag);
    for (std::uint16_t tag = 10201; tag <= 10208; ++tag)
        integer_item(tag);
    byte_item(10209);
    integer_item(10210);
    integer_item(10211);
    writer.write_tag(header_tags::End);
}

void WriteSettingsSection(TNoteData const& document, BinaryWriter& writer)
{
    auto integer_item = [&](std::uint16_t tag, std::int32_t value) {
        writer.write_tag(tag);
        writer.write_i32(value);
    };
    auto string_item = [&](std::uint16_t tag, std::string const& value) {
        writer.write_tag(tag);
        writer.write_string(value);
    };
    integer_item(1011, document.int1011);
    for (std::uint16_t i = 0; i < 4; ++i)
        integer_item(static_cast<std::uint16_t>(1012 + i), document.VoiceColors[i]);
    string_item(1016, document.SymbolFontText);
    string_item(1017, document.ChordFontText);
    string_item(1018, document.LyricFontText);
    integer_item(1019, document.GionBarH);
    integer_item(1020, document.GionBarHSpace);
    integer_item(1021, document.GiOnShortBarW);
    integer_item(1022, document.LyricY);
    integer_item(1023, document.giDefaultH);
    integer_item(1024, document.TempoUnit);
    integer_item(1025, document.Tempo);
    string_item(1026, document.text1026);
    writer.write_tag(1027);
    writer.write_u8(document.VoiceTiming);
    writer.write_tag(1999);
}

std::vector<std::string> SplitStringList(std::string const& text)
{
    return SplitTextLines(text);
}

std::string JoinStringList(std::vector<std::string> const& entries)
{
    // Every entry is closed by a line break, so that empty entries (also a last one) survive a
    // round trip through the file.
    std::string text;
    for (auto const& entry : entries) {
        text += entry;
        text += "\r\n";
    }
    return text;
}

} // namespace nv
