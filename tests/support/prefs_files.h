// Helpers of the store's file tests: a temporary data folder, the bytes of a file, a fresh
// load, and a store whose backend writes through a chosen disk.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/desktop/file_prefs.h"

namespace enginetest {

inline std::optional<std::string> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline engine::PrefSnapshot LoadFresh(const std::string& path) {
    return engine::FilePrefBackend(path).Load();
}

// The "<document>.tmp-..." files beside a document: writes in progress, or cut short.
inline std::vector<std::string> Temporaries(const std::string& document) {
    const std::filesystem::path path(document);
    const std::string prefix = path.filename().string() + ".tmp-";
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0) found.push_back(name);
    }
    return found;
}

// Runs `body` in a child process under an account that file permissions bind (root's reads
// ignore them), with `dir` and what is in it made that account's own. True when the body
// returned true; it says what went wrong on standard error.
inline bool AsPlainAccount(const std::string& dir, const std::function<bool()>& body) {
    constexpr uid_t kNobody = 65534;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::getuid() == 0) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
                if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) ::_exit(3);
            }
            if (::chown(dir.c_str(), kNobody, kNobody) != 0 || ::setgid(kNobody) != 0 ||
                ::setuid(kNobody) != 0) {
                ::_exit(3);
            }
        }
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The store writes through this; a test says how the disk misbehaves.
class PrefStoreOnDisk {
public:
    PrefStoreOnDisk(const std::string& path, std::shared_ptr<engine::Disk> disk) {
        auto backend = std::make_unique<engine::FilePrefBackend>(path, std::move(disk));
        backend_ = backend.get();
        store_.Open(std::move(backend));
    }
    engine::PrefStore& store() { return store_; }
    engine::FilePrefBackend& backend() { return *backend_; }
    // Sets one integer, saves, and waits for the write.
    void SaveInt(const std::string& key, int32_t value) {
        store_.SetInt(key, value);
        store_.Save();
        store_.Flush();
    }

private:
    engine::PrefStore store_;
    engine::FilePrefBackend* backend_;
};

// A fresh folder under /tmp for each test, its document at <dir>/prefs.json.
class FilePrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ivorela-prefs-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr) << std::strerror(errno);
        dir_ = pattern;
        path_ = dir_ + "/prefs.json";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string dir_;
    std::string path_;
};

}  // namespace enginetest
