// The web storage backend: the game's data in the browser's localStorage, and shares through
// the system's share sheet or a download.
//
// Contract it fills (platform/storage.h):
//   store and record - each one document under one key ("ivorela.prefs",
//                      "ivorela.game_services") in the desktop file's format, written
//                      synchronously at each commit, so Flush has nothing left to do. A
//                      document that does not parse is kept under a second key
//                      ("<key>.corrupt", then "<key>.corrupt-2", ...) and the game starts
//                      fresh; one with only some values that do not read is kept there too,
//                      and its good values are read and stored again at once. If it cannot be
//                      kept there, it is never written over (the game plays on in memory). A
//                      commit the browser refuses (its quota, or a document over the size
//                      limit) is logged, the values stay in memory and the next commit tries
//                      again; the storage's health (below) says so until a commit is stored.
//                      The browser is asked once to keep the storage (navigator.storage.persist).
//   share            - the picture as a PNG file with the message through the Web Share API
//                      where navigator.canShare({files}) allows it; otherwise a download of the
//                      PNG; a web address (the store page) opens in a new tab;
//   settings         - the built-in ones (a page has no local override);
//   best runs        - one key a level, "ivorela.replay.N", the record as base64 text; a
//                      record the browser refuses (its quota) is logged and not kept.
#pragma once

#include <memory>
#include <string>

#include "platform/storage.h"

namespace engine {

// Whether the browser keeps the documents the game commits, shared by the backends that
// BrowserStorage opens, so the page can tell the player when their progress is not kept.
struct StorageHealth {
    int failing = 0;  // documents whose latest commit the browser refused
    bool everRefused = false;
};

class LocalStoragePrefBackend : public PrefBackend {
public:
    explicit LocalStoragePrefBackend(std::string key, std::shared_ptr<StorageHealth> health = {})
        : key_(std::move(key)), health_(std::move(health)) {}

    PrefSnapshot Load() override;
    void Commit(const PrefSnapshot& snapshot) override;
    void Flush() override {}

    // The damaged document could not be kept aside, so nothing is written over it.
    bool Frozen() const { return frozen_; }

private:
    void Refused(const std::string& why);
    void Stored();

    std::string key_;
    std::shared_ptr<StorageHealth> health_;
    bool frozen_ = false;
    bool failing_ = false;  // the last commit was refused: log only the first of a streak
};

class BrowserShareTarget : public ShareTarget {
public:
    // "share sheet", or the downloads where the browser has none; empty when neither could take
    // the picture.
    std::string Share(const Picture& picture, const std::string& fileName,
                      const std::string& message, const std::string& subject) override;
    bool OpenAddress(const std::string& url) override;
    bool OpenPrivacyPage() override;
};

class BrowserStorage : public Storage {
public:
    BrowserStorage();

    std::unique_ptr<PrefBackend> OpenStore() override;
    std::unique_ptr<PrefBackend> OpenServicesRecord() override;
    std::unique_ptr<ShareTarget> OpenShareTarget() override;
    Settings LoadSettings() const override { return Settings::Defaults(); }
    std::unique_ptr<RunShelf> OpenRunShelf() override;

    // How the store and the services record fare; it outlives this object.
    std::shared_ptr<const StorageHealth> Health() const { return health_; }

private:
    std::shared_ptr<StorageHealth> health_ = std::make_shared<StorageHealth>();
};

// The best runs under "ivorela.replay.N", one key a level, their bytes as base64 text.
class LocalStorageRunShelf : public RunShelf {
public:
    std::optional<std::string> Load(int level) override;
    bool Keep(int level, const std::string& bytes) override;
};

}  // namespace engine
