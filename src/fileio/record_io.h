#pragma once

// Reads and writes the records of a score file as their descriptions (document/record_fields.h)
// lay them out for a given format version.

#include "document/record_fields.h"
#include "fileio/binary_reader.h"
#include "fileio/format_version.h"

#include <stdexcept>
#include <type_traits>

namespace nv {

inline bool IncludesVersion(VersionsBefore const& versions, FormatVersion const& version)
{
    return versions.including ? version.IsAtMost(versions.version) : version.IsOlderThan(versions.version);
}

// Whether files of version store the field at all.
template<typename T>
bool IsStoredIn(Field<T> const& field, FormatVersion const& version)
{
    return field.since.empty() || version.IsAtLeast(field.since);
}

// How files of version store the field when they store it.
template<typename T>
OlderStorage StorageIn(Field<T> const& field, FormatVersion const& version)
{
    if (field.older != OlderStorage::Same && IncludesVersion(field.older_versions, version))
        return field.older;
    return OlderStorage::Same;
}

// The least number of bytes a value stored this way takes.
std::size_t MinStoredSize(Stored stored, OlderStorage older);

// The least number of bytes one record takes in files of version, used to refuse counts that
// cannot fit before anything is allocated.
template<typename T>
std::size_t MinStoredSize(RecordLayout<T> const& layout, FormatVersion const& version)
{
    std::size_t size = 0;
    for (auto const& field : layout.fields) {
        if (IsStoredIn(field, version))
            size += MinStoredSize(field.stored, StorageIn(field, version));
    }
    return size;
}

// The least number of bytes of the fields that every version stores. The page lines and texts
// check their counts against this size, as they always have, so that a short list is refused at
// the same place whatever its version.
template<typename T>
std::size_t MinStoredSizeOfEveryVersion(RecordLayout<T> const& layout)
{
    std::size_t size = 0;
    for (auto const& field : layout.fields) {
        if (field.since.empty())
            size += MinStoredSize(field.stored, OlderStorage::Same);
    }
    return size;
}

namespace record_io {

[[noreturn]] void BadLayout(std::string_view name);

std::int32_t ReadI32(BinaryReader& reader, OlderStorage older);
void WriteI32(BinaryWriter& writer, std::int32_t value, OlderStorage older);
std::vector<std::string> ReadTextLines(BinaryReader& reader);
void WriteTextLines(BinaryWriter& writer, std::vector<std::string> const& entries);
Extended ReadReal(BinaryReader& reader, OlderStorage older);
void WriteReal(BinaryWriter& writer, Extended const& value, OlderStorage older);

template<typename V>
void ReadValue(BinaryReader& reader, V& value, Stored stored, OlderStorage older, std::string_view name)
{
    if constexpr (std::is_same_v<V, std::int32_t>) {
        if (stored == Stored::I32)
            return void(value = ReadI32(reader, older));
    } else if constexpr (std::is_same_v<V, std::int16_t>) {
        if (stored == Stored::I16)
            return void(value = reader.read_i16());
    } else if constexpr (std::is_same_v<V, std::uint16_t>) {
        if (stored == Stored::U16)
            return void(value = reader.read_u16());
    } else if constexpr (std::is_same_v<V, std::uint8_t>) {
        if (stored == Stored::U8)
            return void(value = reader.read_u8());
        if (stored == Stored::ByteInI32)
            return void(value = static_cast<std::uint8_t>(reader.read_i32() & 0xff));
    } else if constexpr (std::is_same_v<V, EventKind>) {
        if (stored == Stored::U8)
            return void(value = static_cast<EventKind>(reader.read_u8()));
    } else if constexpr (std::is_same_v<V, std::string>) {
        if (stored == Stored::String)
            return void(value = reader.read_string());
    } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
        if (stored == Stored::TextLines)
            return void(value = ReadTextLines(reader));
    } else if constexpr (std::is_same_v<V, Extended>) {
        if (stored == Stored::Extended)
            return void(value = ReadReal(reader, older));
    }
    BadLayout(name);
}

template<typename V>
void WriteValue(BinaryWriter& writer, V const& value, Stored stored, OlderStorage older, std::string_view name)
{
    if constexpr (std::is_same_v<V, std::int32_t>) {
        if (stored == Stored::I32)
            return WriteI32(writer, value, older);
    } else if constexpr (std::is_same_v<V, std::int16_t>) {
        if (stored == Stored::I16)
            return writer.write_i16(value);
    } else if constexpr (std::is_same_v<V, std::uint16_t>) {
        if (stored == Stored::U16)
            return writer.write_i16(static_cast<std::int16_t>(value));
    } else if constexpr (std::is_same_v<V, std::uint8_t>) {
        if (stored == Stored::U8)
            return writer.write_u8(value);
        if (stored == Stored::ByteInI32)
            return writer.write_i32(value);
    } else if constexpr (std::is_same_v<V, EventKind>) {
        if (stored == Stored::U8)
            return writer.write_u8(KindByte(value));
    } else if constexpr (std::is_same_v<V, std::string>) {
        if (stored == Stored::String)
            return writer.write_string(value);
    } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
        if (stored == Stored::TextLines)
            return WriteTextLines(writer, value);
    } else if constexpr (std::is_same_v<V, Extended>) {
        if (stored == Stored::Extended)
            return WriteReal(writer, value, older);
    }
    BadLayout(name);
}

// A value the document drops is read the way it is stored and forgotten.
void SkipValue(BinaryReader& reader, Stored stored);

} // namespace record_io

// Reads one field's value as files of version store it (the tag, if any, has been read).
template<typename T>
void ReadField(BinaryReader& reader, T& object, Field<T> const& field, FormatVersion const& version)
{
    if (std::holds_alternative<std::monostate>(field.member))
        return record_io::SkipValue(reader, field.stored);
    OlderStorage const older = StorageIn(field, version);
    VisitField(
        object, field, [&](auto& value) { record_io::ReadValue(reader, value, field.stored, older, field.name); });
}

// Writes one field as files of version store it, after its tag in a tagged section. Values the
// document drops are not written.
template<typename T>
void WriteField(BinaryWriter& writer, T const& object, Field<T> const& field, FormatVersion const& version)
{
    if (std::holds_alternative<std::monostate>(field.member))
        return;
    if (field.tag != 0)
        writer.write_tag(field.tag);
    OlderStorage const older = StorageIn(field, version);
    VisitField(object, field,
        [&](auto const& value) { record_io::WriteValue(writer, value, field.stored, older, field.name); });
}

// Reads the fields files of version store, in file order.
template<typename T>
void ReadRecord(BinaryReader& reader, T& object, RecordLayout<T> const& layout, FormatVersion const& version)
{
    for (auto const& field : layout.fields) {
        if (IsStoredIn(field, version))
            ReadField(reader, object, field, version);
    }
}

// Writes the fields files of version store, in file order.
template<typename T>
void WriteRecord(BinaryWriter& writer, T const& object, RecordLayout<T> const& layout, FormatVersion const& version)
{
    for (auto const& field : layout.fields) {
        if (IsStoredIn(field, version))
            WriteField(writer, object, field, version);
    }
}

// The field of a tagged section with tag, or none.
template<typename T>
Field<T> const* FindTagged(RecordLayout<T> const& layout, std::uint16_t tag)
{
    for (auto const& field : layout.fields) {
        if (field.tag == tag)
            return &field;
    }
    return nullptr;
}

} // namespace nv
