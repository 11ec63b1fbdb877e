/*
 * Converts single field values to and from their stored form for the templates of record_io.h,
 * which choose a function by the member's type and its described storage. Some older formats store
 * a value differently, and each read function here has a write function that mirrors it. A change
 * to a storage must reach both of them, MinStoredSize and SkipValue.
 */
#include "fileio/record_io.h"

#include "fileio/section_io.h"

namespace nv {

std::size_t MinStoredSize(Stored stored, OlderStorage older)
{
    // An older real takes 4 bytes instead of 10. Hundredths needs no case, as it is still a 32-bit
    // integer.
    if (older == OlderStorage::RoundedI32)
        return 4;
    switch (stored) {
    case Stored::I16:
    case Stored::U16:
        return 2;
    case Stored::U8:
        return 1;
    case Stored::Extended:
        return 10;
    case Stored::I32:
    case Stored::ByteInI32:
    case Stored::String: // its length
    case Stored::TextLines:
        return 4;
    }
    return 0;
}

namespace record_io {

// The storage is known only at run time, so a mismatch can't be caught when the templates are
// compiled.
void BadLayout(std::string_view name)
{
    // Only a description that pairs a member with a storage it cannot hold gets here; the table
    // test of the descriptions reads and writes every field.
    throw std::logic_error("record layout: field " + std::string(name) + " has a storage its member cannot hold");
}

std::int32_t ReadI32(BinaryReader& reader, OlderStorage older)
{
    std::int32_t const value = reader.read_i32();
    // Older files hold the value divided by 100: a stored 3 becomes 300.
    return older == OlderStorage::Hundredths ? times_100(value) : value;
}

void WriteI32(BinaryWriter& writer, std::int32_t value, OlderStorage older)
{
    // The division drops the remainder, so 350 is stored as 3 and reads back as 300.
    writer.write_i32(older == OlderStorage::Hundredths ? value / 100 : value);
}

std::vector<std::string> ReadTextLines(BinaryReader& reader)
{
    return SplitStringList(reader.read_string());
}

void WriteTextLines(BinaryWriter& writer, std::vector<std::string> const& entries)
{
    writer.write_string(JoinStringList(entries));
}

Extended ReadReal(BinaryReader& reader, OlderStorage older)
{
    if (older == OlderStorage::RoundedI32)
        return Extended::from_double(reader.read_i32());
    return reader.read_extended();
}

void WriteReal(BinaryWriter& writer, Extended const& value, OlderStorage older)
{
    // The fraction is lost in this storage: 2.25 is written as 2.
    if (older == OlderStorage::RoundedI32)
        writer.write_i32(round_half_even(value.to_double()));
    else
        writer.write_extended(value);
}

void SkipValue(BinaryReader& reader, Stored stored)
{
    switch (stored) {
    case Stored::I32:
    case Stored::ByteInI32:
        reader.read_i32();
        break;
    case Stored::I16:
    case Stored::U16:
        // Only the width matters here, so signed and unsigned share one read.
        reader.read_u16();
        break;
    case Stored::U8:
        reader.read_u8();
        break;
    case Stored::String:
    case Stored::TextLines:
        reader.read_string();
        break;
    case Stored::Extended:
        reader.read_extended();
        break;
    }
}

} // namespace record_io

} // namespace nv
