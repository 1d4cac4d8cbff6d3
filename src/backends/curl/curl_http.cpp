// libcurl's multi interface on one worker thread: requests handed in are added as they come,
// the thread waits on their sockets (or on a wake-up for a new one), and each ended one's answer
// is put aside with its `done` until the game's thread polls.
#include "backends/curl/curl_http.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {
namespace {

// One request on its way: curl's handle, what it owns, and what it has received.
struct Transfer {
    HttpRequest request;
    std::function<void(HttpResponse)> done;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpResponse response;
    bool tooLarge = false;
};

// curl hands the body over in pieces, so the limit is checked against the running total before
// each append; a total of exactly kMostAnswerBytes still passes. Returning anything but n makes
// curl fail the transfer, and tooLarge lets Finish tell why.
size_t Received(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->response.body.size() + n > kMostAnswerBytes) {
        t->tooLarge = true;
        return 0;  // curl ends the transfer with a write error
    }
    t->response.body.append(data, n);
    return n;
}

// curl keeps pointers to the body, the header list and the Transfer itself, so the Transfer must
// stay at one address until Finish.
void Prepare(Transfer& t) {
    t.easy = curl_easy_init();
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, t.request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(t.request.timeoutSeconds * 1000));
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, t.request.method.c_str());
    // A GET without a body skips this, since setting post fields turns the request into one that
    // sends a body. A POST with an empty body still comes here and sends a length of 0.
    if (t.request.method != "GET" || !t.request.body.empty()) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(t.request.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.request.body.data());
    }
    // No "Expect: 100-continue" round trip before a body.
    t.headers = curl_slist_append(t.headers, "Expect:");
    for (const auto& [name, value] : t.request.headers)
        t.headers = curl_slist_append(t.headers, (name + ": " + value).c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Received);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    // CollectEnded gets the Transfer back from the bare curl handle through this pointer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
}

// Any answer from the server counts as success here, so a 404 arrives as status 404 with its body.
// Status 0 with an error text means the transfer itself failed, and a partly received body is
// dropped. The handle must be out of the multi handle before this call.
void Finish(Transfer& t, CURLcode code) {
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        t.response.status = static_cast<int>(status);
    } else {
        t.response.status = 0;
        t.response.body.clear();
        t.response.error = t.tooLarge ? "the answer is larger than the client takes"
                                      : std::string(curl_easy_strerror(code));
    }
    // The handle goes before the header list, which it still points to.
    curl_easy_cleanup(t.easy);
    curl_slist_free_all(t.headers);
    t.easy = nullptr;
    t.headers = nullptr;
}

}  // namespace

class CurlHttpClient::Worker {
public:
    Worker() {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi_ = curl_multi_init();
        // Started last, in the body rather than the initializer list, because Run uses multi_ and
        // members declared after thread_.
        thread_ = std::thread([this] { Run(); });
    }
    ~Worker() {
        // The flag is set before the wake-up, so the worker leaves its poll and finds it set.
        // After the join this thread alone touches running_ and multi_. Requests not yet handed
        // out by TakeEnded are dropped without their `done` being called.
        stop_ = true;
        curl_multi_wakeup(multi_);
        thread_.join();
        for (auto& t : running_) {
            curl_multi_remove_handle(multi_, t->easy);
            Finish(*t, CURLE_ABORTED_BY_CALLBACK);
        }
        curl_multi_cleanup(multi_);
    }

    void Add(std::unique_ptr<Transfer> t) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            inbox_.push_back(std::move(t));
            ++inFlight_;
        }
        curl_multi_wakeup(multi_);
    }

    std::vector<std::unique_ptr<Transfer>> TakeEnded() {
        // Swapped out so that the callbacks run without the lock; a `done` that sends another
        // request takes mutex_ again in Add. A request counts as in flight until it is taken here:
        // with three sent and one ended, InFlight is 3 before this call and 2 after.
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::unique_ptr<Transfer>> ended;
        ended.swap(ended_);
        inFlight_ -= ended.size();
        return ended;
    }

    size_t InFlight() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return inFlight_;
    }

private:
    void Run() {
        while (!stop_) {
            StartNew();
            int running = 0;
            curl_multi_perform(multi_, &running);
            CollectEnded();
            // Waits at most a second. A wake-up that comes before the poll begins is remembered
            // and ends it at once, so a request added during the steps above is not left waiting.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    void StartNew() {
        // The lock covers only the swap, so curl's setup does not hold up Add on the game's
        // thread.
        std::vector<std::unique_ptr<Transfer>> fresh;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            fresh.swap(inbox_);
        }
        for (auto& t : fresh) {
            Prepare(*t);
            curl_multi_add_handle(multi_, t->easy);
            // Moving the pointer leaves the Transfer where it is, so the addresses given to curl
            // in Prepare stay good.
            running_.push_back(std::move(t));
        }
    }

    void CollectEnded() {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* done = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &done);
            // Copied first, since removing the handle makes msg invalid.
            const CURLcode code = msg->data.result;
            curl_multi_remove_handle(multi_, msg->easy_handle);
            Finish(*done, code);
            // Only ended_ needs the lock, as running_ belongs to this thread. The erase
            // invalidates the iterator, hence the break.
            for (auto it = running_.begin(); it != running_.end(); ++it) {
                if (it->get() != done) continue;
                std::lock_guard<std::mutex> lock(mutex_);
                ended_.push_back(std::move(*it));
                running_.erase(it);
                break;
            }
        }
    }

    CURLM* multi_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::unique_ptr<Transfer>> running_;  // the worker's own
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Transfer>> inbox_;
    std::vector<std::unique_ptr<Transfer>> ended_;
    size_t inFlight_ = 0;
};

CurlHttpClient::CurlHttpClient() : worker_(std::make_unique<Worker>()) {}

CurlHttpClient::~CurlHttpClient() = default;

void CurlHttpClient::Send(HttpRequest request, std::function<void(HttpResponse)> done) {
    auto t = std::make_unique<Transfer>();
    t->request = std::move(request);
    t->done = std::move(done);
    worker_->Add(std::move(t));
}

void CurlHttpClient::Poll() {
    // Each `done` runs on the thread that calls Poll. A request sent from inside one is answered
    // by a later Poll.
    for (auto& t : worker_->TakeEnded()) {
        if (t->done) t->done(std::move(t->response));
    }
}

size_t CurlHttpClient::InFlight() const { return worker_->InFlight(); }

}  // namespace engine
