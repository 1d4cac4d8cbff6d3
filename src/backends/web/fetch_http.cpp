// fetch with an AbortController for the time limit; the answers are kept in a table of the
// page's, by request number, for Poll to take.
#include "backends/web/fetch_http.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/run_shelf.h"

namespace engine {
namespace {

// clang-format off
EM_JS(void, ivorela_fetch_start, (int id, const char* method, const char* url,
                                  const char* headers, const char* body, int timeoutMs,
                                  int mostBytes), {
    const done = Module.ivorelaFetched || (Module.ivorelaFetched = new Map());
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), timeoutMs);
    const verb = UTF8ToString(method);
    const init = { method: verb, headers: JSON.parse(UTF8ToString(headers)),
                   signal: controller.signal, redirect: 'error', credentials: 'omit',
                   cache: 'no-store' };
    if (verb !== 'GET' && verb !== 'HEAD') init.body = UTF8ToString(body);
    const toBase64 = (bytes) => {
        let text = "";
        for (let i = 0; i < bytes.length; i += 0x8000)
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return btoa(text);
    };
    fetch(UTF8ToString(url), init)
        .then(async (r) => {
            const bytes = new Uint8Array(await r.arrayBuffer());
            if (bytes.length > mostBytes) throw new Error('the answer is larger than the client takes');
            done.set(id, { status: r.status, body: toBase64(bytes), error: "" });
        })
        .catch((e) => {
            const why = e && e.name === 'AbortError' ? 'Timeout: no answer in time'
                                                     : String(e && e.message ? e.message : e);
            done.set(id, { status: 0, body: "", error: why });
        })
        .finally(() => clearTimeout(timer));
});
// clang-format on

// The answer to request `id` as JSON text ({status, body, error}), or null while it runs; the
// caller frees it.
// clang-format off
EM_JS(char*, ivorela_fetch_take, (int id), {
    const done = Module.ivorelaFetched;
    if (!done || !done.has(id)) return 0;
    const answer = done.get(id);
    done.delete(id);
    return allocateUTF8(JSON.stringify(answer));
});
// clang-format on

// clang-format off
EM_JS(void, ivorela_fetch_forget, (int id), {
    if (Module.ivorelaFetched) Module.ivorelaFetched.delete(id);
});
// clang-format on

HttpResponse ResponseOf(const char* text) {
    HttpResponse r;
    // With exceptions turned off, malformed text parses to a discarded value, which is not an
    // object, so it ends in the error answer below with status 0.
    const nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
    if (!answer.is_object()) {
        r.error = "the page's answer could not be read";
        return r;
    }
    // Status 0 means no HTTP answer was taken: the page stores it with the reason in error when
    // the fetch fails, times out or brings too many bytes. A 404 is still an answer, with its own
    // status and an empty error.
    r.status = answer.value("status", 0);
    r.error = answer.value("error", "");
    r.body = FromBase64(answer.value("body", "")).value_or("");
    return r;
}

}  // namespace

// Requests still waiting end here without their callbacks being run; answers that have already
// arrived are dropped from the page's table.
FetchHttpClient::~FetchHttpClient() {
    for (const auto& [id, done] : waiting_) ivorela_fetch_forget(id);
}

// The number given here ties the callback in waiting_ to the answer the page will file under it.
// The callback runs from Poll, not from here, even when the fetch fails at once.
void FetchHttpClient::Send(HttpRequest request, std::function<void(HttpResponse)> done) {
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : request.headers) headers[name] = value;
    const int id = next_++;
    waiting_[id] = std::move(done);
    // The script copies these strings before it returns, so the temporary header text and the
    // request may go right after the call. The limit goes over in whole milliseconds: 10 seconds
    // become 10000.
    ivorela_fetch_start(id, request.method.c_str(), request.url.c_str(), headers.dump().c_str(),
                        request.body.c_str(), static_cast<int>(request.timeoutSeconds * 1000),
                        static_cast<int>(kMostAnswerBytes));
}

// Answers are collected first and delivered afterwards, because delivering erases from waiting_
// and a callback may add to it through Send. Delivery goes by request number, not arrival: if 3
// ends before 2 between two polls, 2 is still told first.
void FetchHttpClient::Poll() {
    std::vector<std::pair<int, HttpResponse>> ended;
    for (const auto& [id, done] : waiting_) {
        char* text = ivorela_fetch_take(id);
        if (!text) continue;
        ended.push_back({id, ResponseOf(text)});
        std::free(text);
    }
    for (auto& [id, response] : ended) {
        // The entry is gone before its callback runs, so InFlight no longer counts this request
        // there, though it still counts ended ones yet to be delivered.
        auto done = std::move(waiting_[id]);
        waiting_.erase(id);
        if (done) done(std::move(response));
    }
}

}  // namespace engine
