#include "platform/native/http_curl.h"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>

namespace nv::platform {

namespace {

// No score comes anywhere near this; the cap keeps a wrong or hostile address from filling
// memory.
constexpr std::size_t MaxBodySize = 256u * 1024 * 1024;
constexpr long MaxRedirects = 5;
// A transfer ends when its data stops coming for this long (a server that accepts and never
// answers, or trickles), and in any case after the longest a score may take.
constexpr long StallSeconds = 10;
constexpr long MaxTransferMs = 5 * 60 * 1000;

using Clock = std::chrono::steady_clock;

struct Download {
    Bytes body;
    bool too_large { false };
    // The reply must start (its first status line) within the caller's time limit.
    Clock::time_point started { Clock::now() };
    std::chrono::milliseconds answer_time { 0 };
    bool answered { false };
    std::string stopped;
    // The reason phrase of the last status line: a redirect brings several responses, and the
    // last one is the one whose status counts.
    std::string reason;
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& download = *static_cast<Download*>(user);
    std::size_t const bytes = size * count;
    if (bytes > MaxBodySize - download.body.size()) {
        download.too_large = true;
        return 0; // a short count makes curl stop the transfer with a write error
    }
    download.body.insert(
        download.body.end(), reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + bytes);
    return bytes;
}

// Keeps the reason phrase of each status line ("HTTP/1.1 404 Not Found"); HTTP/2 responses have
// none.
std::size_t read_header(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& download = *static_cast<Download*>(user);
    std::size_t const bytes = size * count;
    std::string line(data, bytes);
    if (line.rfind("HTTP/", 0) != 0)
        return bytes;
    download.answered = true;
    download.reason.clear();
    auto const first_space = line.find(' ');
    auto const second_space = first_space == std::string::npos ? first_space : line.find(' ', first_space + 1);
    if (second_space != std::string::npos) {
        std::string reason = line.substr(second_space + 1);
        while (!reason.empty() && std::isspace(static_cast<unsigned char>(reason.back())))
            reason.pop_back();
        download.reason = reason;
    }
    // A body that came with an earlier response of a redirect is not the body asked for.
    download.body.clear();
    return bytes;
}

// Stops a transfer whose reply has not started within its time limit.
int watch_transfer(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& download = *static_cast<Download*>(user);
    if (!download.answered && download.answer_time.count() > 0
        && Clock::now() - download.started > download.answer_time) {
        download.stopped = "no answer within " + std::to_string(download.answer_time.count()) + " ms";
        return 1;
    }
    return 0;
}

char const* standard_reason(long status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 410:
        return "Gone";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "";
    }
}

// The error text of a response that brings no score: "HTTP", the status and its reason phrase
// (the server's own when it sent one, else the standard phrase), as in "HTTP 404 Not Found".
std::string status_error(long status, std::string const& reason)
{
    std::string text = "HTTP " + std::to_string(status);
    std::string const phrase = reason.empty() ? standard_reason(status) : reason;
    if (!phrase.empty())
        text += " " + phrase;
    return text;
}

void initialise_once()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

HttpResult failure(std::string error)
{
    HttpResult result;
    result.error = std::move(error);
    return result;
}

} // namespace

HttpResult CurlHttpClient::Get(std::string const& address, std::int32_t connect_timeout_ms) const
{
    initialise_once();
    std::unique_ptr<CURL, CurlDeleter> const handle(curl_easy_init());
    if (!handle)
        return failure("cannot start a transfer");
    CURL* const curl = handle.get();

    Download download;
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, MaxRedirects);
    // Only web addresses: a redirect must not lead the fetch to files, mail or other protocols.
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    // Zero would mean curl's own default of five minutes; a time-out is always at least 1 ms.
    curl_easy_setopt(
        curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout_ms > 0 ? connect_timeout_ms : 1));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxBodySize));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, StallSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, MaxTransferMs);
    download.answer_time = std::chrono::milliseconds(connect_timeout_ms > 0 ? connect_timeout_ms : 0);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, watch_transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &download);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, read_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &download);

    CURLcode const code = curl_easy_perform(curl);
    if (download.too_large)
        return failure("the response is larger than 256 MiB");
    if (!download.stopped.empty())
        return failure(download.stopped);
    if (code != CURLE_OK)
        return failure(error[0] != '\0' ? error : curl_easy_strerror(code));
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // An error status (400 and up) brings no score, and neither does any other answer that is not
    // a success (a redirect past the last one followed, say); the text names the status.
    if (status < 200 || status >= 300)
        return failure(status_error(status, download.reason));
    HttpResult result;
    result.ok = true;
    result.body = std::move(download.body);
    return result;
}

} // namespace nv::platform
