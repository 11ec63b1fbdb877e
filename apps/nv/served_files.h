#pragma once

// The files nv serve and nv view answer with: a name inside a folder becomes an open file with the
// content type of an allow-list, the precompressed sibling the client accepts and the cache rule of
// its name. Names are hostile (they come from any local program or web page): dotfiles, control
// bytes, climbing out and symbolic links that lead out of the folder are all refused.

#include <httplib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nv::cli {

// The content type of a file of the bundle or a score, by its extension; none for a type that is
// not served.
std::optional<std::string> ServedContentType(std::string_view file_name);

// The quality a request's Accept-Encoding gives to a content coding ("br", "gzip"): the named
// entry, else the "*" entry, else 0.
double AcceptedQuality(std::string_view accept_encoding, std::string_view coding);

// The precompressed coding to send ("br", "gzip" or empty): br before gzip when both are accepted
// with the same weight; a coding of quality 0 is never sent.
std::string PreferredCoding(std::string_view accept_encoding, bool have_br, bool have_gzip);

// The Cache-Control of a file name: names that carry a content hash (NAME.<8 or more lowercase hex
// digits>.EXT) never change and are cached for a year; every other file is revalidated.
std::string CacheControlOf(std::string_view file_name);

// The path of relative (a request path below a mount point, already percent-decoded) inside root,
// a canonical folder; none when a segment is empty, ".", "..", a dotfile or holds a control byte
// or a backslash, or when the file resolves (through links) to outside root or is no regular file.
std::optional<std::filesystem::path> FileUnder(std::filesystem::path const& root, std::string_view relative);

// Answers with the file (streamed in blocks, never read whole), or with its precompressed sibling
// FILE.br / FILE.gz when the request accepts it; answers false when the file cannot be opened.
bool AnswerWithFile(httplib::Request const& request, httplib::Response& response, std::filesystem::path const& file,
    std::string const& content_type);

} // namespace nv::cli
