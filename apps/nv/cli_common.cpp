#include "commands.h"
#include "fileio/score_file.h"
#include "progress_bar.h"

#include "document/errors.h"

#include <iostream>

namespace nv::cli {

namespace {

bool is_web_address(std::string const& source)
{
    return source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0;
}

// The file name of a web address: its last path segment without query or fragment, which is
// what the viewer names a downloaded score by.
std::string web_file_name(std::string const& address)
{
    std::string path = address.substr(address.find("//") + 2);
    path = path.substr(0, path.find_first_of("?#"));
    auto const slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string {} : path.substr(slash + 1);
}

} // namespace

platform::NativePlatform& Native()
{
    static platform::NativePlatform native;
    return native;
}

void DrawProgress(std::int32_t done, std::int32_t total)
{
    constexpr int Width = 30;
    int const filled = total > 0 ? static_cast<int>(static_cast<std::int64_t>(done) * Width / total) : 0;
    std::cerr << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(Width - filled), '.') << "] " << done << "/" << total
              << std::flush;
}

std::string StoredText(std::string const& utf8)
{
    auto cp949 = Native().Text().Utf8ToCp949(utf8);
    return cp949 ? *cp949 : utf8;
}

void OpenScore(std::string const& source, TNoteData& document)
{
    bool loaded = false;
    try {
        if (is_web_address(source)) {
            std::string const name = web_file_name(source);
            platform::HttpResult fetched = Native().Http().Get(source, ConnectTimeoutMs);
            if (!fetched.ok)
                throw EHttpError("HTTP: " + source + ": " + fetched.error);
            loaded = LoadFromStream(document, fetched.body, StoredText(name), Native().Images());
        } else {
            // The operating system gets the path as typed; the document's name is its stored form.
            loaded = LoadFromFile(document, source, Native().Images());
            if (loaded)
                document.FileName = StoredText(source);
        }
    } catch (EHttpError const&) {
        throw; // its message already names the address
    } catch (NvError const& error) {
        throw NvError(source + ": " + error.what());
    }
    if (!loaded)
        throw NvError("not a score file: " + source);
}

} // namespace nv::cli
