// The queue's heads as one JSON text, each record as base64 in parts.
#include "backends/online/online_queue.h"

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/run_shelf.h"

namespace engine {
namespace {

using nlohmann::json;

// A first-in, first-out queue of reports that outlives the program, kept in a PrefStore. One key
// holds the list of heads, and each report's record lies in parts under keys of its own. Add
// stores a report and flushes, Head puts the oldest back together but leaves it queued, and
// DropHead removes it.
constexpr const char* kHeadsKey = "queue";
constexpr const char* kNextKey = "queue.next";
constexpr size_t kPartChars = 48 * 1024;  // within a stored text's limit

// The record's bytes are left out; only the number of parts is kept, and PartKey finds them.
json ToJson(const QueuedReport& r) {
    return {{"n", r.number},    {"kind", r.kind}, {"ticket", r.ticket},
            {"level", r.level}, {"name", r.name}, {"parts", r.parts}};
}

// Number and kind are required; a missing ticket, level, name or part count takes its default.
std::optional<QueuedReport> FromJson(const json& j) {
    if (!j.is_object() || !j.value("n", json()).is_number_integer() ||
        !j.value("kind", json()).is_string())
        return std::nullopt;
    QueuedReport r;
    r.number = j["n"];
    r.kind = j["kind"];
    r.ticket = j.value("ticket", "");
    r.level = j.value("level", 0);
    r.name = j.value("name", "");
    r.parts = j.value("parts", 0);
    return r;
}

}  // namespace

OnlineQueue::OnlineQueue(PrefStore& record, std::string prefix)
    : record_(record), prefix_(std::move(prefix)) {
    const json heads = json::parse(record_.GetString(prefix_ + kHeadsKey, "[]"), nullptr, false);
    if (!heads.is_array()) {
        Log("online: the queue in the services' record is damaged; it starts empty");
        return;
    }
    // A damaged entry is skipped on its own and the others stay queued.
    for (const json& h : heads) {
        if (auto r = FromJson(h)) heads_.push_back(*r);
    }
}

// Part 0 of report 7 is "queue.7.0" after the prefix, which cannot meet "queue.next".
std::string OnlineQueue::PartKey(int64_t number, int part) const {
    return prefix_ + "queue." + std::to_string(number) + "." + std::to_string(part);
}

void OnlineQueue::Add(QueuedReport report) {
    // The counter is stored and only goes up, so a new report does not write over the parts of one
    // still queued.
    report.number = record_.GetInt(prefix_ + kNextKey, 1);
    record_.SetInt(prefix_ + kNextKey, static_cast<int32_t>(report.number + 1));
    const std::string text = ToBase64(report.record);
    report.parts = 0;
    // A record of 100,000 bytes is 133,336 characters of base64 and takes three parts.
    for (size_t at = 0; at < text.size(); at += kPartChars)
        record_.SetString(PartKey(report.number, report.parts++), text.substr(at, kPartChars));
    // The heads in memory carry no record; Head reads it from the store when it is needed.
    report.record.clear();
    heads_.push_back(std::move(report));
    SaveHeads();
    // On disk before this returns: a report is made once (at a run's end, at an unlock), and a
    // kill right after must not lose it.
    record_.Flush();
}

std::optional<QueuedReport> OnlineQueue::Head() {
    while (!heads_.empty()) {
        QueuedReport head = heads_.front();
        std::string text;
        for (int p = 0; p < head.parts; ++p) text += record_.GetString(PartKey(head.number, p));
        std::optional<std::string> bytes = FromBase64(text);
        if (bytes) {
            head.record = std::move(*bytes);
            return head;
        }
        Log("online: a queued report's record is damaged; it is dropped");
        // Dropped so that one damaged report does not block those behind it.
        DropHead();
    }
    return std::nullopt;
}

void OnlineQueue::DropHead() {
    if (heads_.empty()) return;
    const QueuedReport& head = heads_.front();
    // The parts go first, because the erase below ends the use of head, which refers into the
    // list.
    for (int p = 0; p < head.parts; ++p) record_.DeleteKey(PartKey(head.number, p));
    heads_.erase(heads_.begin());
    SaveHeads();
}

// Looks only at reports still queued; one already dropped no longer counts.
bool OnlineQueue::Queues(const std::string& kind, const std::string& name) const {
    for (const QueuedReport& r : heads_) {
        if (r.kind == kind && r.name == name) return true;
    }
    return false;
}

void OnlineQueue::SaveHeads() {
    json heads = json::array();
    for (const QueuedReport& r : heads_) heads.push_back(ToJson(r));
    record_.SetString(prefix_ + kHeadsKey, heads.dump());
    record_.Save();
}

}  // namespace engine
