// The preference store: the player's progress as typed keys, read from memory and committed
// to a backend (memory in tests, a file on desktop, the browser's storage on the web).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace engine {

using PrefValue = std::variant<int32_t, float, std::string>;
using PrefSnapshot = std::map<std::string, PrefValue, std::less<>>;

// Far above anything the game stores (its keys are short names, its texts a few words), so that
// a runaway write cannot grow the document until every load and save is slow.
inline constexpr size_t kMaxPrefKeyBytes = 4 * 1024;
inline constexpr size_t kMaxPrefTextBytes = 64 * 1024;

// Contract of a storage backend. Load runs once when a store opens; Commit receives every
// snapshot that Save hands over and must return quickly (a slow disk belongs on a thread of
// the backend's own); Flush returns once the newest committed snapshot is stored, or its
// write has failed and been logged.
class PrefBackend {
public:
    virtual ~PrefBackend() = default;
    virtual PrefSnapshot Load() = 0;
    virtual void Commit(const PrefSnapshot& snapshot) = 0;
    virtual void Flush() = 0;
};

// Keeps the last committed snapshot in memory: the backend of tests and of scripted runs.
class MemoryPrefBackend : public PrefBackend {
public:
    MemoryPrefBackend() = default;
    explicit MemoryPrefBackend(PrefSnapshot initial) : committed_(std::move(initial)) {}
    PrefSnapshot Load() override { return committed_; }
    void Commit(const PrefSnapshot& snapshot) override {
        committed_ = snapshot;
        ++commits_;
    }
    void Flush() override {}

    const PrefSnapshot& Committed() const { return committed_; }
    int Commits() const { return commits_; }

private:
    PrefSnapshot committed_;
    int commits_ = 0;
};

// Hears which keys are read and written (a run's recorder keeps the values a run reads).
class PrefWatcher {
public:
    virtual void Read(std::string_view key) = 0;
    virtual void Written(std::string_view key) = 0;

protected:
    ~PrefWatcher() = default;
};

// A key's text value is declared with a literal fallback; a read gives a string of its own.
using PrefText = std::string_view;

// A key the game declares once: its name, the type of its value and what a read gives for a
// missing key or one that holds another type. A key with a slot (1 and up, unique among the
// declared keys) is read every frame: the store remembers where its value sits until the store's
// set of keys changes (a key added or deleted, or every value replaced); a change of a value
// keeps its place. Reads through it are reads like any other: the watcher hears each.
template <class T>
struct PrefKey {
    using Value = T;
    std::string_view name;
    T fallback;
    uint16_t slot = 0;
};

// A key whose name is made at run time (a level's number joined to a fixed part).
template <class T>
struct PrefMadeKey {
    using Value = T;
    std::string name;
    T fallback;
    static constexpr uint16_t slot = 0;
};

template <class K>
concept TypedPrefKey = requires(const K& k) {
    typename K::Value;
    { k.name } -> std::convertible_to<std::string_view>;
    { k.fallback } -> std::convertible_to<typename K::Value>;
    { k.slot } -> std::convertible_to<uint16_t>;
};

// What a typed key's write takes: its own type exactly (no silent int-float turns), or any text
// for a text key.
template <class K, class V>
concept PrefValueFor = std::same_as < std::remove_cvref_t<V>,
typename K::Value > ||
    (std::same_as<typename K::Value, PrefText> && std::convertible_to<const V&, std::string_view>);

// Reads are served from memory. A read with a default gives the default for a missing key
// and for a key that holds another type. Writes stay in memory until Save commits them; a write
// whose key or text is over its limit is refused with a log line and the old value stays.
class PrefStore {
public:
    // An empty store in memory.
    PrefStore();
    explicit PrefStore(std::unique_ptr<PrefBackend> backend);
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // Replaces the backend (flushing the old one) and takes its stored values.
    void Open(std::unique_ptr<PrefBackend> backend);

    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    bool HasKey(std::string_view key) const;

    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    // The key and its value are gone (a later read gives the default).
    void DeleteKey(std::string_view key);

    // Reads and writes through a declared key, in its type and with its fallback.
    template <TypedPrefKey K>
    auto Get(const K& key) const;
    template <TypedPrefKey K, class V>
    requires PrefValueFor<K, V>
    void Set(const K& key, const V& value);
    template <TypedPrefKey K>
    bool Has(const K& key) const {
        return HasKey(key.name);
    }

    // Hands the current values to the backend; never waits for a disk.
    void Save();
    // Waits until everything saved so far is stored (at quit, focus loss, scene loads).
    void Flush();

    const PrefSnapshot& Values() const { return values_; }
    // Commits handed to the backend so far (a backup follows them).
    uint64_t Saves() const { return saves_; }
    // The player's values become `values` and are committed (progress restored from elsewhere);
    // a stand-in holding the store keeps holding it.
    void ReplaceAll(PrefSnapshot values);
    PrefBackend& Backend() { return *backend_; }

    // Null for none; it must outlive its time here.
    void SetWatcher(PrefWatcher* watcher) { watcher_ = watcher; }
    // Until EndStandIn, the store holds `values` in place of its own and commits nothing: what a
    // replay in the running game reads and writes never reaches the player's progress.
    void BeginStandIn(PrefSnapshot values);
    void EndStandIn();
    bool StandingIn() const { return standingIn_; }

private:
    template <class T>
    const T* Find(std::string_view key) const;
    template <class T>
    const T* Find(std::string_view key, uint16_t slot) const;
    // The key set changed: every handle looks its key up again.
    void NewLayout();
    void Put(std::string_view key, PrefValue value);
    static bool Fits(std::string_view key, const PrefValue& value);

    PrefSnapshot values_;
    std::unique_ptr<PrefBackend> backend_;
    PrefWatcher* watcher_ = nullptr;
    PrefSnapshot ownValues_;  // the player's, while a stand-in holds the store
    bool standingIn_ = false;
    uint64_t saves_ = 0;
    uint64_t layout_ = 0;  // unique among every store's layouts
    // Where each slotted key's value sat, and in which layout; none yet for a layout of 0.
    struct Remembered {
        uint64_t layout = 0;
        const PrefValue* value = nullptr;
    };
    mutable std::vector<Remembered> remembered_;
};

template <TypedPrefKey K>
auto PrefStore::Get(const K& key) const {
    using T = typename K::Value;
    if constexpr (std::same_as<T, PrefText>) {
        const std::string* value = Find<std::string>(key.name, key.slot);
        return value ? *value : std::string(key.fallback);
    } else {
        static_assert(std::same_as<T, int32_t> || std::same_as<T, float>, "a stored type");
        const T* value = Find<T>(key.name, key.slot);
        return value ? *value : static_cast<T>(key.fallback);
    }
}

template <TypedPrefKey K, class V>
requires PrefValueFor<K, V>
void PrefStore::Set(const K& key, const V& value) {
    if constexpr (std::same_as<typename K::Value, PrefText>) {
        SetString(key.name, std::string_view(value));
    } else {
        Put(key.name, PrefValue(value));
    }
}

}  // namespace engine
