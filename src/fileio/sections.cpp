/*
 * Reads and writes the header and settings of a score's section stream and sets the order in which
 * the sections are read. Both parts are runs of tagged values ended by a tag, so the readers loop
 * until a tag fits none of their fields. The header comes first because the format version it
 * stores decides how the later sections are laid out. String lists are turned into one text and
 * back here too.
 */
#include "document/errors.h"
#include "document/text_lines.h"
#include "fileio/record_io.h"
#include "fileio/section_io.h"

namespace nv {

void ReadHeaderSection(TNoteData& document, BinaryReader& reader)
{
    // Slots may come in any order, and a slot that occurs twice keeps its last value. The end tag
    // is recognised after the slot lookup has failed.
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
    // Taken from the header slots, so the header must have been read into this document before.
    FormatVersion const version { document.FormatVersion() };
    while (true) {
        std::uint16_t const tag = reader.read_u16();
        auto const* field = FindTagged(SettingsLayout, tag);
        if (!field)
            return; // any other tag, the end tag 1999 included, closes the section
        ReadField(reader, document, *field, version);
    }
}

void ReadAllSections(TNoteData& document, BinaryReader& reader, SectionReadContext const& context)
{
    ReadHeaderSection(document, reader);
    ReadSettingsSection(document, reader);
    // A failure in the tracks or pages frees the tracks read so far and passes the exception on;
    // header and settings values stay as they were read.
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
    for (auto const& [tag, type] : HeaderSlotLayout()) {
        writer.write_tag(tag);
        switch (type) {
        case HeaderSlotType::String:
            // The version written is the one whose layouts the writer uses.
            writer.write_string(tag == header_tags::FormatVersion ? context.version : h.Text(tag));
            break;
        case HeaderSlotType::Byte:
            // The low eight bits of the slot are kept: 257 would be stored as 1.
            writer.write_u8(static_cast<std::uint8_t>(h.Value(tag)));
            break;
        case HeaderSlotType::Integer:
            writer.write_i32(h.Value(tag));
            break;
        }
    }
    writer.write_tag(header_tags::End);
}

void WriteSettingsSection(TNoteData const& document, BinaryWriter& writer)
{
    WriteRecord(writer, document, SettingsLayout, FormatVersion(TNoteData::CurrentFormatVersion()));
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
    // The entries "a" and "" become "a\r\n\r\n", while "a" alone becomes "a\r\n".
    for (auto const& entry : entries) {
        text += entry;
        text += "\r\n";
    }
    return text;
}

} // namespace nv
