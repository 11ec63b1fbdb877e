/*
 * Decides whether and how a file is sent over HTTP. A caller gets the content type from the
 * extension and a checked path from FileUnder, then hands both to AnswerWithFile. That function
 * looks for compressed siblings, weighs them against the client's Accept-Encoding, opens the
 * chosen file and leaves a provider in the response that reads it block by block. The open
 * descriptor is shared with that provider, so it outlives the call. AnswerWithFile does not check
 * where the path lies, so that must be done before it.
 */
#include "served_files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nv::cli {

namespace {

namespace fs = std::filesystem;

// What a file is sent as. Every other extension is not served, so that nothing of a folder ever
// reaches a browser as a page or an image it would run or render: a score is opaque bytes.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> ServedTypes { {
    { "html", "text/html; charset=utf-8" },
    { "js", "text/javascript; charset=utf-8" },
    { "mjs", "text/javascript; charset=utf-8" },
    { "css", "text/css; charset=utf-8" },
    { "json", "application/json" },
    { "wasm", "application/wasm" },
    { "woff2", "font/woff2" },
    { "woff", "font/woff" },
    { "ttf", "font/ttf" },
    { "otf", "font/otf" },
    { "sf2", "application/octet-stream" },
    { "sf3", "application/octet-stream" },
    { "bin", "application/octet-stream" },
    { "nvd", "application/octet-stream" },
} };

// The block a streamed file is read and sent in.
constexpr std::size_t FileBlockBytes = 64 * 1024;

// The shortest content hash a name carries to count as never changing.
constexpr std::size_t ContentHashDigits = 8;

// Strips spaces and tabs only. The result points into the caller's characters and is valid only as
// long as they are.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool SameLetters(std::string_view a, std::string_view b)
{
    // The sizes are compared first because this form of std::equal takes the length from a alone
    // and would read past a shorter b. The casts are needed since tolower is undefined for
    // negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The q parameter of one Accept-Encoding entry's parameters (";q=0.5"); 1 without one, 0 when it
// cannot be read.
double QualityOf(std::string_view parameters)
{
    while (!parameters.empty()) {
        // A missing separator gives npos, which min turns into the rest of the text. For
        // "a=1;q=0.5" the first pass takes "a=1" and drops 4 characters; the second finds no
        // semicolon, takes "q=0.5" and leaves nothing.
        std::size_t const end = std::min(parameters.find(';'), parameters.size());
        std::string_view const parameter = Trimmed(parameters.substr(0, end));
        parameters.remove_prefix(std::min(end + 1, parameters.size()));
        if (parameter.size() < 2 || !SameLetters(parameter.substr(0, 2), "q="))
            continue;
        // strtod needs a terminated string, hence the copy. At most 8 characters are kept, so
        // "0.123456789" is read as 0.123456.
        std::string const value(Trimmed(parameter.substr(2)).substr(0, 8));
        char* stop = nullptr;
        double const quality = std::strtod(value.c_str(), &stop);
        // The whole value must have been consumed, so "0.5x" gives 0, as does "1.5" for being out
        // of range. The range test is negated so that NaN, for which both comparisons are false,
        // is refused too.
        if (value.empty() || stop != value.c_str() + value.size() || !(quality >= 0 && quality <= 1))
            return 0;
        return quality;
    }
    return 1;
}

bool IsControl(char c)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
    // control bytes, which would refuse UTF-8 names.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

bool IsLowerHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Whether inside lies in root (both canonical), component by component.
bool Contains(fs::path const& root, fs::path const& inside)
{
    // Comparing components and not characters keeps /srv/web2 out of /srv/web: the walk stops at
    // "web" before the root is used up. The root itself counts as inside.
    auto const [stop, _] = std::mismatch(root.begin(), root.end(), inside.begin(), inside.end());
    return stop == root.end();
}

// An open file that closes itself; shared by the content provider and its releaser.
struct OpenFile {
    // -1 means nothing to close; 0 is a valid descriptor, so the destructor tests for >= 0.
    int descriptor { -1 };
    std::size_t size { 0 };
    ~OpenFile()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
};

// Opens a regular file without following a link at its last step (FileUnder resolved the links
// before; a link put in their place since is refused, not followed).
std::shared_ptr<OpenFile> OpenRegular(fs::path const& file)
{
    auto open = std::make_shared<OpenFile>();
    open->descriptor = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status { };
    // fstat asks about the opened descriptor and not the path, so type and size belong to the very
    // file that will be read. Returning here also closes it, through OpenFile's destructor.
    if (open->descriptor < 0 || ::fstat(open->descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return nullptr;
    open->size = static_cast<std::size_t>(status.st_size);
    return open;
}

} // namespace

std::optional<std::string> ServedContentType(std::string_view file_name)
{
    // Only the part after the last dot counts: "a.js.gz" is looked up as "gz" and has no type
    // here.
    std::size_t const dot = file_name.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    std::string_view const extension = file_name.substr(dot + 1);
    for (auto const& [known, type] : ServedTypes)
        if (SameLetters(known, extension))
            return std::string(type);
    return std::nullopt;
}

double AcceptedQuality(std::string_view accept_encoding, std::string_view coding)
{
    std::optional<double> named;
    std::optional<double> any;
    while (!accept_encoding.empty()) {
        std::size_t const end = std::min(accept_encoding.find(','), accept_encoding.size());
        std::string_view const entry = accept_encoding.substr(0, end);
        accept_encoding.remove_prefix(std::min(end + 1, accept_encoding.size()));
        std::size_t const semicolon = std::min(entry.find(';'), entry.size());
        std::string_view const name = Trimmed(entry.substr(0, semicolon));
        std::string_view const parameters = entry.substr(std::min(semicolon + 1, entry.size()));
        if (SameLetters(name, coding))
            named = QualityOf(parameters);
        else if (name == "*")
            any = QualityOf(parameters);
    }
    // A named entry wins even when its weight is 0: for "br;q=0, *;q=1" the answer for br is 0 and
    // for gzip 1. If a coding is named twice, the later entry counts.
    return named ? *named : any ? *any : 0.0;
}

std::string PreferredCoding(std::string_view accept_encoding, bool have_br, bool have_gzip)
{
    // A coding without a file at hand weighs 0 and drops out. "gzip, br" gives br, as both weigh
    // 1, while "gzip, br;q=0.5" gives gzip.
    double const br = have_br ? AcceptedQuality(accept_encoding, "br") : 0;
    double const gzip = have_gzip ? AcceptedQuality(accept_encoding, "gzip") : 0;
    if (br > 0 && br >= gzip)
        return "br";
    if (gzip > 0)
        return "gzip";
    return {};
}

std::string CacheControlOf(std::string_view file_name)
{
    std::size_t const last = file_name.rfind('.');
    // The test for last > 0 keeps last - 1 from wrapping around. In "app.0123abcd.js" the dots are
    // at 3 and 12, so the 8 characters between them are the hash; "app.js" has one dot and is
    // revalidated.
    if (last != std::string_view::npos && last > 0) {
        std::size_t const before = file_name.rfind('.', last - 1);
        if (before != std::string_view::npos && before > 0) {
            std::string_view const hash = file_name.substr(before + 1, last - before - 1);
            if (hash.size() >= ContentHashDigits && std::all_of(hash.begin(), hash.end(), IsLowerHex))
                return "public, max-age=31536000, immutable";
        }
    }
    return "no-cache";
}

// Checks the text of each segment first and the file system afterwards. The root must be
// canonical, or the comparison with the resolved path would fail for files that do lie inside.
std::optional<fs::path> FileUnder(fs::path const& root, std::string_view relative)
{
    fs::path joined = root;
    while (true) {
        std::size_t const slash = std::min(relative.find('/'), relative.size());
        std::string_view const segment = relative.substr(0, slash);
        // Refusing a leading dot covers ".", ".." and dotfiles at once. A trailing slash fails
        // too: after "a" in "a/" the remaining text is empty, and so is the next segment.
        if (segment.empty() || segment.front() == '.'
            || std::any_of(segment.begin(), segment.end(), [](char c) { return IsControl(c) || c == '\\'; }))
            return std::nullopt;
        joined /= std::string(segment);
        if (slash == relative.size())
            break;
        relative.remove_prefix(slash + 1);
    }
    std::error_code error;
    // canonical follows every link and fails for a path that does not exist, so Contains judges
    // the real place of the file and not its spelling.
    fs::path const resolved = fs::canonical(joined, error);
    if (error || !Contains(root, resolved) || !fs::is_regular_file(resolved, error))
        return std::nullopt;
    return resolved;
}

bool AnswerWithFile(
    httplib::Request const& request, httplib::Response& response, fs::path const& file, std::string const& content_type)
{
    std::string const name = file.filename().string();
    std::error_code error;
    auto sibling = [&](char const* suffix) {
        fs::path const path = file.parent_path() / (name + suffix);
        // symlink_status does not follow links, so a sibling that is a link is not offered and the
        // plain file is sent instead.
        return fs::is_regular_file(fs::symlink_status(path, error)) ? std::optional<fs::path>(path) : std::nullopt;
    };
    std::optional<fs::path> const br = sibling(".br");
    std::optional<fs::path> const gzip = sibling(".gz");
    std::string const coding
        = PreferredCoding(request.get_header_value("Accept-Encoding"), br.has_value(), gzip.has_value());
    // The file is opened before a header is set, so a false return leaves the response as the
    // caller passed it.
    std::shared_ptr<OpenFile> open = OpenRegular(coding == "br" ? *br : coding == "gzip" ? *gzip : file);
    if (!open)
        return false;
    if (!coding.empty())
        response.set_header("Content-Encoding", coding);
    // Set for the plain file as well, since a cache must know that another client may get a
    // compressed body under the same address.
    response.set_header("Vary", "Accept-Encoding");
    // The rule follows the requested name, not the sibling's: "app.0123abcd.js.br" would have "js"
    // between its last dots and lose the long caching.
    response.set_header("Cache-Control", CacheControlOf(name));
    // The lambda's copy of the pointer keeps the descriptor open until the library drops the
    // provider. The size taken at opening is the promised length.
    response.set_content_provider(
        open->size, content_type, [open](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // The library asks again with a higher offset until the length is served: 200000 bytes
            // go out as three blocks of 65536 and one of 3392. pread takes the offset directly, so
            // a range can start anywhere.
            std::vector<char> block(std::min(length, FileBlockBytes));
            ssize_t const read = ::pread(open->descriptor, block.data(), block.size(), static_cast<off_t>(offset));
            // A file that shrank while it is sent ends the answer instead of padding it.
            return read > 0 && sink.write(block.data(), static_cast<std::size_t>(read));
        });
    return true;
}

} // namespace nv::cli
