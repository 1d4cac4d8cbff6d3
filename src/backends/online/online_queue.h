// The reports that wait for the server, kept in the services' record so that none is lost to a
// kill, a reload or a closed tab: a list of their heads under one key, and each run's record in
// parts of its own (a record is larger than one stored text may be).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/prefs.h"

namespace engine {

struct QueuedReport {
    int64_t number = 0;  // in the order they were queued
    std::string kind;    // "run" or "achievement"
    std::string ticket;  // a run's
    int level = 0;       // a run's
    std::string name;    // an achievement's
    std::string record;  // a run's bytes (filled by Head)
    int parts = 0;       // how many stored texts hold the record
};

class OnlineQueue {
public:
    // Reads what the record holds under keys that begin with `prefix`.
    OnlineQueue(PrefStore& record, std::string prefix);

    // Queued, and stored before it returns.
    void Add(QueuedReport report);
    // The oldest, with its record read back; none when empty or when its record is damaged
    // (then it is dropped, with a log line).
    std::optional<QueuedReport> Head();
    // The oldest is answered: gone, saved.
    void DropHead();
    size_t Size() const { return heads_.size(); }
    // Whether a report of this kind and name waits already.
    bool Queues(const std::string& kind, const std::string& name) const;

private:
    void SaveHeads();
    std::string PartKey(int64_t number, int part) const;

    PrefStore& record_;
    std::string prefix_;
    std::vector<QueuedReport> heads_;  // without their records
};

}  // namespace engine
