/*
 * Builds a two-entry ZIP archive in memory: the container file that names the score, then the
 * score itself. Each entry is compressed before its header is written, since the header states the
 * checksum and both sizes ahead of the data, and an Entry remembers those figures together with
 * the header's offset. Once the entries are out, the same records supply the central directory,
 * and the closing record says where that directory starts and how long it is.
 */
#include "mxl_archive.h"

#include "document/errors.h"
#include "fileio/musicxml_export.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace nv::cli {

namespace {

// Low byte first, as ZIP numbers are laid out: 0x1234 gives 34 12. Bits above the low 16 are
// dropped.
void PutU16(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

void PutU32(std::string& out, std::uint32_t value)
{
    PutU16(out, value & 0xffff);
    PutU16(out, value >> 16);
}

// Raw deflate (no zlib header), as ZIP stores its entries.
std::string Deflate(std::string const& data)
{
    z_stream stream {};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw NvError("cannot start the deflate compressor");
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // The buffer has deflateBound bytes, enough for the whole input, so a single Z_FINISH call is
    // expected to reach Z_STREAM_END.
    int const result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Released before the result is checked, so the throw below does not leak the compressor's
    // state.
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw NvError("cannot compress the score");
    return out;
}

struct Entry {
    std::string name;
    std::uint32_t crc { 0 };
    std::uint32_t size { 0 };
    std::uint32_t compressedSize { 0 };
    std::uint32_t offset { 0 };
};

// Version 2.0 of the ZIP format: what deflated entries need.
constexpr std::uint32_t ZipVersion = 20;
constexpr std::uint32_t MethodDeflate = 8;
// 1 January 2000, 00:00, in the MS-DOS date and time the ZIP headers keep: a fixed time, so that
// one score always gives the same archive.
constexpr std::uint32_t DosTime = 0;
// 20 << 9 is 10240, plus 32 for the month and 1 for the day: 10273.
constexpr std::uint32_t DosDate = ((2000 - 1980) << 9) | (1 << 5) | 1;

} // namespace

std::string MxlArchive(std::string const& score_name, std::string const& score_xml)
{
    std::vector<std::pair<std::string, std::string>> const files
        = { { "META-INF/container.xml", musicxml::MxlContainerXml(score_name) }, { score_name, score_xml } };
    std::string out;
    std::vector<Entry> entries;
    for (auto const& [name, data] : files) {
        Entry entry;
        entry.name = name;
        entry.crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<Bytef const*>(data.data()), static_cast<uInt>(data.size())));
        entry.size = static_cast<std::uint32_t>(data.size());
        std::string const packed = Deflate(data);
        entry.compressedSize = static_cast<std::uint32_t>(packed.size());
        // Where this entry's local header begins, so it must be taken before the header's first
        // byte is put out. The first is 0; with a 30-byte header and a 22-character name, the
        // second is 52 plus the first compressed size.
        entry.offset = static_cast<std::uint32_t>(out.size());
        PutU32(out, 0x04034b50);
        PutU16(out, ZipVersion);
        PutU16(out, 0);
        PutU16(out, MethodDeflate);
        PutU16(out, DosTime);
        PutU16(out, DosDate);
        PutU32(out, entry.crc);
        PutU32(out, entry.compressedSize);
        PutU32(out, entry.size);
        PutU16(out, static_cast<std::uint32_t>(name.size()));
        PutU16(out, 0);
        out += name;
        out += packed;
        entries.push_back(entry);
    }
    std::uint32_t const directory = static_cast<std::uint32_t>(out.size());
    for (auto const& entry : entries) {
        PutU32(out, 0x02014b50);
        PutU16(out, ZipVersion);
        PutU16(out, ZipVersion);
        PutU16(out, 0);
        PutU16(out, MethodDeflate);
        PutU16(out, DosTime);
        PutU16(out, DosDate);
        PutU32(out, entry.crc);
        PutU32(out, entry.compressedSize);
        PutU32(out, entry.size);
        PutU16(out, static_cast<std::uint32_t>(entry.name.size()));
        PutU16(out, 0);
        PutU16(out, 0);
        PutU16(out, 0);
        PutU16(out, 0);
        PutU32(out, 0);
        PutU32(out, entry.offset);
        out += entry.name;
    }
    // Taken before the closing record is added, so it covers the directory alone.
    std::uint32_t const directory_size = static_cast<std::uint32_t>(out.size()) - directory;
    PutU32(out, 0x06054b50);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, static_cast<std::uint32_t>(entries.size()));
    PutU16(out, static_cast<std::uint32_t>(entries.size()));
    PutU32(out, directory_size);
    PutU32(out, directory);
    PutU16(out, 0);
    return out;
}

} // namespace nv::cli
