// The verification workers: a few threads that take jobs from one queue in turn, so that no
// replay runs on a thread that serves connections.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

class WorkerPool {
public:
    explicit WorkerPool(size_t threads);
    // Runs the jobs still queued, then stops.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Post(std::function<void()> job);
    size_t Queued() const;
    size_t Threads() const { return threads_.size(); }

private:
    void Work();

    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace server
