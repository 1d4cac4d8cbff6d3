// Counting requests and writing the text format.
#include "server/api/metrics.h"

#include <sstream>

namespace server {
namespace {

// A label's value with its quotes, backslashes and line ends escaped.
std::string Label(const std::string& v) {
    std::string out;
    for (char c : v) {
        if (c == '\\' || c == '"') out += '\\';
        out += c == '\n' ? 'n' : c;
    }
    return out;
}

}  // namespace

void Metrics::Request(const std::string& method, const std::string& route, int status,
                      double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Text splits this key again at its spaces, so the method and the route must each be non-empty
    // and hold no space.
    ++requests_[method + " " + route + " " + std::to_string(status)];
    Histogram& h = latency_[route];
    for (size_t i = 0; i < kBuckets.size(); ++i) {
        // Buckets are cumulative, as Prometheus expects: 0.003 seconds counts in the 0.005 bucket
        // and every larger one. A request over 1 second is in none of them and shows only in the
        // total count.
        if (seconds <= kBuckets[i]) ++h.counts[i];
    }
    ++h.count;
    h.sum += seconds;
}

void Metrics::Refused(const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++refused_[reason];
}

// The lock is held for the whole text, so the maps can't change halfway through it.
std::string Metrics::Text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::ostringstream out;
    out << "# HELP ivorela_requests_total Requests answered, by method, route and status.\n"
           "# TYPE ivorela_requests_total counter\n";
    for (const auto& [key, n] : requests_) {
        std::istringstream parts(key);
        std::string method, route, status;
        parts >> method >> route >> status;
        out << "ivorela_requests_total{method=\"" << method << "\",route=\"" << Label(route)
            << "\",status=\"" << status << "\"} " << n << "\n";
    }
    out << "# HELP ivorela_request_seconds Time to answer a request, by route.\n"
           "# TYPE ivorela_request_seconds histogram\n";
    for (const auto& [route, h] : latency_) {
        const std::string r = Label(route);
        for (size_t i = 0; i < kBuckets.size(); ++i) {
            out << "ivorela_request_seconds_bucket{route=\"" << r << "\",le=\"" << kBuckets[i]
                << "\"} " << h.counts[i] << "\n";
        }
        // The +Inf bucket takes every request, so it is written from the same total as the count
        // line.
        out << "ivorela_request_seconds_bucket{route=\"" << r << "\",le=\"+Inf\"} " << h.count
            << "\n"
            << "ivorela_request_seconds_sum{route=\"" << r << "\"} " << h.sum << "\n"
            << "ivorela_request_seconds_count{route=\"" << r << "\"} " << h.count << "\n";
    }
    out << "# HELP ivorela_runs_verified_total Runs whose replay matched and were posted.\n"
           "# TYPE ivorela_runs_verified_total counter\n"
           "ivorela_runs_verified_total "
        << verified_.load() << "\n";
    out << "# HELP ivorela_runs_refused_total Runs refused, by reason.\n"
           "# TYPE ivorela_runs_refused_total counter\n";
    // A reason gets its line once it has been refused at least once; until then only the heading
    // is written.
    for (const auto& [reason, n] : refused_) {
        out << "ivorela_runs_refused_total{reason=\"" << Label(reason) << "\"} " << n << "\n";
    }
    // The length is asked while the mutex is held, so the function given to SetQueue must not call
    // Request, Refused or Text, which would lock it again. With no function set the queue reads 0.
    out << "# HELP ivorela_verification_queue Runs waiting for a worker.\n"
           "# TYPE ivorela_verification_queue gauge\n"
           "ivorela_verification_queue "
        << (queue_ ? queue_() : 0) << "\n";
    return out.str();
}

}  // namespace server
