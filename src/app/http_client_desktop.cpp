// The desktop's HTTP client: libcurl on a worker thread.
#include "app/online_play.h"
#include "backends/curl/curl_http.h"

namespace ivorela {

std::unique_ptr<engine::HttpClient> BuiltInHttpClient() {
    return std::make_unique<engine::CurlHttpClient>();
}

}  // namespace ivorela
