/*
 * Reads and writes the packed list of files an installer carries: a four-byte mark, a count, then
 * each entry's path, kind, size and bytes. ReadPayload and WritePayload must keep the same field
 * order, since the format does not label its fields. One bad entry makes ReadPayload throw, so a
 * caller gets the whole list or none of it.
 */
#include "installer/payload.h"

#include "document/errors.h"
#include "fileio/binary_reader.h"
#include "installer/install_files.h"

#include <array>
#include <limits>
#include <string_view>

namespace nv::installer {

namespace {

constexpr std::array<std::uint8_t, 4> Magic { 'N', 'V', 'P', 'K' };
// A path length, a kind byte and a size: the least an entry takes.
constexpr std::size_t EntryHeaderBytes = 4 + 1 + 4;

// A payload path stays inside the folder it is written to: relative, no empty, "." or ".." part.
bool IsSafePath(std::string_view path)
{
    if (path.empty() || path.front() == '/')
        return false;
    while (true) {
        // Each pass tests one part and cuts it off with its slash: "web/a.js" is tested as "web",
        // then "a.js". Both "a//b" and "a/" fail on an empty part.
        std::size_t const end = path.find('/');
        std::string_view const part = path.substr(0, end);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == std::string_view::npos)
            return true;
        path.remove_prefix(end + 1);
    }
}

} // namespace

std::vector<PayloadEntry> ReadPayload(std::span<std::uint8_t const> data)
{
    BinaryReader reader(data);
    auto const magic = reader.read_span(Magic.size());
    if (!std::equal(magic.begin(), magic.end(), Magic.begin()))
        throw InstallError("the installer's payload has no NVPK mark");
    std::int32_t const count = reader.read_i32();
    reader.check_count(count, EntryHeaderBytes);
    std::vector<PayloadEntry> entries;
    for (std::int32_t i = 0; i < count; ++i) {
        PayloadEntry entry;
        entry.path = reader.read_string();
        if (!IsSafePath(entry.path))
            throw InstallError("the installer's payload names an unsafe path: " + entry.path);
        std::uint8_t const kind = reader.read_u8();
        // Tested before the cast, and relies on Executable being the highest kind; a kind added
        // after it has to move this bound.
        if (kind > static_cast<std::uint8_t>(PayloadKind::Executable))
            throw InstallError("the installer's payload has an unknown kind of entry");
        entry.kind = static_cast<PayloadKind>(kind);
        std::int32_t const size = reader.read_i32();
        // Cast to std::size_t, a size of -1 would become the largest possible length, so negative
        // values are stopped first.
        if (size < 0)
            throw InstallError("the installer's payload has a negative size");
        entry.bytes = reader.read_span(static_cast<std::size_t>(size));
        entries.push_back(std::move(entry));
    }
    return entries;
}

void WritePayload(std::vector<PayloadEntry> const& entries, Bytes& out)
{
    BinaryWriter writer(out);
    writer.write_bytes(Magic);
    writer.write_i32(static_cast<std::int32_t>(entries.size()));
    for (auto const& entry : entries) {
        // The size field is a signed 32-bit number, so 2147483647 bytes is the most an entry can
        // hold; a larger size would not survive the cast below.
        if (entry.bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw InstallError(entry.path + ": too large for the payload");
        writer.write_string(entry.path);
        writer.write_u8(static_cast<std::uint8_t>(entry.kind));
        writer.write_i32(static_cast<std::int32_t>(entry.bytes.size()));
        writer.write_bytes(entry.bytes);
    }
}

PayloadEntry const* FindEntry(std::vector<PayloadEntry> const& entries, std::string const& path)
{
    // The first match wins if a path occurs twice. The pointer refers into entries and holds only
    // as long as that vector is neither changed nor destroyed.
    for (auto const& entry : entries)
        if (entry.path == path)
            return &entry;
    return nullptr;
}

} // namespace nv::installer
