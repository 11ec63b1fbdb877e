#include "document/errors.h"
#include "platform/interfaces/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace nv::platform {

namespace {

// No score comes anywhere near this; the cap keeps a wrong or hostile address from filling
// memory.
constexpr std::size_t MaxBodySize = 256u * 1024 * 1024;
constexpr long MaxRedirects = 5;
constexpr long ConnectTimeoutSeconds = 30;

struct Download {
    Bytes body;
    bool too_large { false };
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

void initialise_once()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

} // namespace

Bytes HttpGet(std::string const& address)
{
    initialise_once();
    std::unique_ptr<CURL, CurlDeleter> const handle(curl_easy_init());
    if (!handle)
        throw EHttpError("HTTP: cannot start a transfer");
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
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxBodySize));
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);

    CURLcode const result = curl_easy_perform(curl);
    if (download.too_large)
        throw EHttpError("HTTP: " + address + ": the response is larger than 256 MiB");
    if (result != CURLE_OK) {
        std::string message = error[0] != '\0' ? error : curl_easy_strerror(result);
        throw EHttpError("HTTP: " + address + ": " + message);
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300)
        throw EHttpError("HTTP: " + address + ": status " + std::to_string(status));
    return std::move(download.body);
}

} // namespace nv::platform
