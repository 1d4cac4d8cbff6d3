// The store's file under a power loss at any step of a run of commits: a recording disk keeps
// what the file system had made durable (file data once synced, names once their folder is
// synced) apart from what was still pending, and the folder after the loss is rebuilt with the
// pending operations applied, dropped, or applied with their unsynced data garbled. Every time,
// the store then reads the last committed document or the one being committed, whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/desktop/file_prefs.h"
#include "platform/log.h"
#include "prefs_files.h"

namespace {

namespace fs = std::filesystem;
using engine::Disk;
using engine::PrefSnapshot;
using enginetest::FilePrefsTest;
using enginetest::PrefStoreOnDisk;

enum class Loss { Dropped, Applied, Garbled };

// One folder's names and their files' data, as the disk would hold them.
struct Folder {
    std::map<std::string, std::string> files;  // name -> data
};

// Forwards to the real disk (the backend reads its document back from it) and records what a
// power loss would leave: each file's data and the part of it that was synced, and the folder's
// names as last synced and as pending. After `steps` operations the power goes: every later
// operation fails and changes nothing.
class RecordingDisk : public Disk {
public:
    RecordingDisk(const Folder& start, int steps) : steps_(steps) {
        for (const auto& [name, data] : start.files) durable_[name] = NewFile(data, true);
        pending_ = durable_;
    }

    bool WriteNewFile(const std::string& path, const std::string& bytes) override {
        if (!Step() || !real_.WriteNewFile(path, bytes)) return false;
        pending_[Name(path)] = NewFile(bytes, false);
        return true;
    }
    bool SyncFile(const std::string& path) override {
        if (!Step() || !real_.SyncFile(path)) return false;
        File& file = files_[pending_.at(Name(path))];
        file.synced = file.data;
        return true;
    }
    bool Rename(const std::string& from, const std::string& to) override {
        if (!Step() || !real_.Rename(from, to)) return false;
        pending_[Name(to)] = pending_.at(Name(from));
        pending_.erase(Name(from));
        return true;
    }
    bool SyncDirectory(const std::string& directory) override {
        if (!Step() || !real_.SyncDirectory(directory)) return false;
        durable_ = pending_;
        return true;
    }
    bool Remove(const std::string& path) override {
        if (!Step() || !real_.Remove(path)) return false;
        pending_.erase(Name(path));
        return true;
    }

    // The folder after the power went, as `loss` treats what was pending: dropped (the names
    // as last synced, each file's synced data), applied (every name and all data), or applied
    // with the data that was never synced garbled.
    Folder AfterLoss(Loss loss) const {
        Folder after;
        for (const auto& [name, id] : loss == Loss::Dropped ? durable_ : pending_) {
            const File& file = files_[id];
            std::string data = loss == Loss::Dropped ? file.synced.value_or("") : file.data;
            if (loss == Loss::Garbled && file.synced != file.data) Garble(data);
            after.files[name] = data;
        }
        return after;
    }

private:
    struct File {
        std::string data;
        std::optional<std::string> synced;
    };
    using Names = std::map<std::string, size_t>;  // name -> file

    size_t NewFile(const std::string& data, bool synced) {
        files_.push_back({data, synced ? std::optional<std::string>(data) : std::nullopt});
        return files_.size() - 1;
    }
    static std::string Name(const std::string& path) { return fs::path(path).filename(); }
    static void Garble(std::string& data) {
        for (size_t i = data.size() / 2; i < data.size(); ++i) data[i] = '\0';
    }
    bool Step() {
        if (steps_-- > 0) return true;
        errno = EIO;
        return false;
    }

    engine::PosixDisk real_;
    std::vector<File> files_;
    Names durable_;
    Names pending_;
    int steps_;
};

Folder Read(const std::string& dir) {
    Folder folder;
    for (const auto& entry : fs::directory_iterator(dir)) {
        folder.files[entry.path().filename()] = *enginetest::ReadBytes(entry.path().string());
    }
    return folder;
}

void Write(const std::string& dir, const Folder& folder) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [name, data] : folder.files) enginetest::WriteBytes(dir + "/" + name, data);
}

PrefSnapshot Commit(int n) {
    return {{"round", int32_t{n}}, {"name", "round " + std::to_string(n)}};
}

int Round(const PrefSnapshot& read) {
    const auto it = read.find("round");
    return it == read.end() ? -1 : std::get<int32_t>(it->second);
}

class PowerLossTest : public FilePrefsTest {};

TEST_F(PowerLossTest, AfterALossAtAnyStepTheStoreReadsACommittedDocumentWhole) {
    constexpr int kCommits = 4;
    const std::string live = dir_ + "/live";
    const std::string after = dir_ + "/after";
    for (const Loss loss : {Loss::Dropped, Loss::Applied, Loss::Garbled}) {
        // Each commit takes four steps (write, sync, rename, sync the folder); one more step past
        // the last shows that nothing is left pending.
        for (int steps = 0; steps <= 4 * kCommits + 1; ++steps) {
            SCOPED_TRACE("loss " + std::to_string(static_cast<int>(loss)) + " after " +
                         std::to_string(steps) + " steps");
            Write(live, {});
            {
                engine::FilePrefBackend first(live + "/prefs.json");
                first.Commit(Commit(0));
            }
            auto disk = std::make_shared<RecordingDisk>(Read(live), steps);
            int done = 0;  // commits that returned
            {
                engine::LogCapture quiet;
                PrefStoreOnDisk store(live + "/prefs.json", disk);
                for (int n = 1; n <= kCommits; ++n) {
                    for (const auto& [key, value] : Commit(n)) {
                        if (auto* i = std::get_if<int32_t>(&value)) store.store().SetInt(key, *i);
                        if (auto* s = std::get_if<std::string>(&value))
                            store.store().SetString(key, *s);
                    }
                    store.store().Save();
                    store.store().Flush();
                    if (store.backend().Failed() == 0) done = n;
                }
            }
            Write(after, disk->AfterLoss(loss));
            engine::LogCapture log;
            const PrefSnapshot read = enginetest::LoadFresh(after + "/prefs.json");
            const bool lastDone = read == Commit(done);
            const bool inFlight = done < kCommits && read == Commit(done + 1);
            EXPECT_TRUE(lastDone || inFlight) << "read " << Round(read) << ", committed " << done;
            EXPECT_EQ(log.Count("moved it to"), 0u) << "a document was taken for damaged";
        }
    }
}

}  // namespace
