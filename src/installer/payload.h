#pragma once

// The files nvsetup carries inside itself, packed at build time into one block of bytes:
//   the magic "NVPK", a 32-bit entry count, then per entry a length-prefixed relative path,
//   one byte of kind (PayloadKind) and a 32-bit size followed by that many bytes.
// Numbers are little-endian, as everywhere in our files.

#include "document/bytes.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nv::installer {

enum class PayloadKind : std::uint8_t { File = 0, Executable = 1 };

struct PayloadEntry {
    std::string path; // relative, with "/" between folders
    PayloadKind kind { PayloadKind::File };
    std::span<std::uint8_t const> bytes;
};

// The names the build gives the three parts of the payload.
inline constexpr char const* PayloadProgram = "nv";
inline constexpr char const* PayloadFont = "font/ZUDERURUZIDA.TTF";
inline constexpr char const* PayloadBundlePrefix = "web/";

// Reads a packed payload; the entries point into data. Raises EReadError when an entry passes the
// end, and InstallError on a bad mark or kind and on a path that is absolute or climbs out of its
// folder.
std::vector<PayloadEntry> ReadPayload(std::span<std::uint8_t const> data);

void WritePayload(std::vector<PayloadEntry> const& entries, Bytes& out);

// The entry of that path, or nullptr.
PayloadEntry const* FindEntry(std::vector<PayloadEntry> const& entries, std::string const& path);

} // namespace nv::installer
