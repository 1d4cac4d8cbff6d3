// What a save costs the main thread: the preference store over the file backend on a slow
// disk, and over memory for reference; and what loading the largest document costs a start.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "backends/desktop/file_prefs.h"
#include "platform/prefs.h"

namespace {

// Every write takes 2 ms more than the real one, like a busy phone's flash storage.
class SlowDisk : public engine::PosixDisk {
public:
    bool WriteNewFile(const std::string& path, const std::string& bytes) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return PosixDisk::WriteNewFile(path, bytes);
    }
};

// A directory under /tmp for one run, removed with everything in it.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/ivorela-prefs-bench-XXXXXX";
        if (::mkdtemp(pattern)) path_ = pattern;
    }
    ~TempDir() {
        if (!path_.empty()) std::filesystem::remove_all(path_);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// 100 keys as a game's progress has them: counters, settings and names, a third of the keys
// too long to sit inside a string without a heap block.
void FillProgress(engine::PrefStore& store) {
    store.SetInt("coins", 0);
    for (int i = 1; i < 100; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 3) {
            case 0:
                store.SetInt("level_" + n + "_best_score", i * 1000);
                break;
            case 1:
                store.SetFloat("lvl" + n + ".time", 12.5f + static_cast<float>(i));
                break;
            default:
                store.SetString("ball" + n, "skin-" + n);
                break;
        }
    }
}

void SaveEachIteration(benchmark::State& state, engine::PrefStore& store) {
    int32_t coins = 0;
    for (auto _ : state) {
        store.SetInt("coins", ++coins);
        store.Save();
    }
}

// One Save() of a 100-key store while the writer thread is busy with a 2 ms disk: the main
// thread only copies the snapshot and wakes the writer.
void BM_SaveSlowDisk(benchmark::State& state) {
    TempDir dir;
    if (dir.path().empty()) {
        state.SkipWithError("cannot make a temporary directory");
        return;
    }
    auto owned = std::make_unique<engine::FilePrefBackend>(dir.path() + "/prefs.json",
                                                           std::make_shared<SlowDisk>());
    engine::FilePrefBackend& backend = *owned;
    engine::PrefStore store(std::move(owned));
    FillProgress(store);
    store.Save();
    store.Flush();  // the first write happens before the timing

    SaveEachIteration(state, store);
    store.Flush();
    // A writer that wrote nothing would make any figure meaningless.
    if (backend.Failed() != 0 || backend.Written() < 2) {
        state.SkipWithError("the writer did not write every save's newest snapshot");
        return;
    }
    state.counters["saves_per_write"] =
        static_cast<double>(state.iterations()) / static_cast<double>(backend.Written() - 1);
}
BENCHMARK(BM_SaveSlowDisk)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(25)
    ->ReportAggregatesOnly(true);

// The same save into the memory backend: one snapshot copy, no thread.
void BM_SaveMemory(benchmark::State& state) {
    engine::PrefStore store;
    FillProgress(store);
    SaveEachIteration(state, store);
}
BENCHMARK(BM_SaveMemory)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(25)
    ->ReportAggregatesOnly(true);

// What a start costs at worst: loading the largest document the store reads, 15 texts at their
// limit (just under the document's), from a file the page cache holds.
void BM_LoadLargestDocument(benchmark::State& state) {
    TempDir dir;
    if (dir.path().empty()) {
        state.SkipWithError("cannot make a temporary directory");
        return;
    }
    const std::string path = dir.path() + "/prefs.json";
    engine::PrefSnapshot largest;
    for (int i = 0; i < 15; ++i) {
        largest["page" + std::to_string(i)] = std::string(engine::kMaxPrefTextBytes, 'p');
    }
    engine::FilePrefBackend(path).Commit(largest);
    for (auto _ : state) {
        engine::PrefSnapshot loaded = engine::FilePrefBackend(path).Load();
        benchmark::DoNotOptimize(loaded);
        if (loaded.size() != largest.size()) {
            state.SkipWithError("the document did not load whole");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_LoadLargestDocument)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
