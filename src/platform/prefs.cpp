// The preference store: typed reads with defaults over the values in memory, and the hand-over
// of a snapshot to the storage backend.
#include "platform/prefs.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/log.h"
#include "platform/prefs_document.h"

namespace engine {
namespace {

// Layouts are numbered across every store of the process, so a layout a store remembers is
// never one it had before (a reopened backend, a stand-in and back).
uint64_t NextLayout() {
    // Relaxed order is enough, since only the uniqueness of the number matters. The first one
    // given is 1, so a Remembered entry still at layout 0 matches no store's layout.
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

PrefStore::PrefStore() : PrefStore(nullptr) {}

PrefStore::PrefStore(std::unique_ptr<PrefBackend> backend) { Open(std::move(backend)); }

PrefStore::~PrefStore() {
    if (backend_) backend_->Flush();
}

void PrefStore::Open(std::unique_ptr<PrefBackend> backend) {
    EndStandIn();
    // The old backend finishes what it was given before the new one's values replace ours.
    if (backend_) backend_->Flush();
    // A null backend becomes one in memory, so backend_ is set from construction on and Save and
    // Flush use it without a check.
    backend_ = backend ? std::move(backend) : std::make_unique<MemoryPrefBackend>();
    values_ = backend_->Load();
    NewLayout();
}

void PrefStore::NewLayout() { layout_ = NextLayout(); }

template <class T>
const T* PrefStore::Find(std::string_view key) const {
    // Told before the lookup, so a read of a missing key is heard too.
    if (watcher_) watcher_->Read(key);
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : std::get_if<T>(&it->second);
}

template <class T>
const T* PrefStore::Find(std::string_view key, uint16_t slot) const {
    if (slot == 0) return Find<T>(key);
    if (watcher_) watcher_->Read(key);
    // Slots count from 1, entries from 0. The first slotted read makes at least 32 entries; slot
    // 40 would then grow the list to 40.
    if (remembered_.size() < slot) remembered_.resize(std::max<size_t>(slot, 32));
    Remembered& r = remembered_[slot - 1];
    // A map node stays at its address while other keys come and while its value is overwritten, so
    // the pointer holds for the whole layout. A missing key is remembered as well, as null, until
    // adding a key starts a new layout.
    if (r.layout != layout_) {
        auto it = values_.find(key);
        r.value = it == values_.end() ? nullptr : &it->second;
        r.layout = layout_;
    }
    // The type is checked at each read, because Put can change an int to a text in place without a
    // new layout.
    return r.value ? std::get_if<T>(r.value) : nullptr;
}

// Get in the header calls this template from other source files, while its body is only here, so
// each stored type is instantiated by hand.
template const int32_t* PrefStore::Find<int32_t>(std::string_view, uint16_t) const;
template const float* PrefStore::Find<float>(std::string_view, uint16_t) const;
template const std::string* PrefStore::Find<std::string>(std::string_view, uint16_t) const;

int32_t PrefStore::GetInt(std::string_view key, int32_t defaultValue) const {
    const int32_t* value = Find<int32_t>(key);
    return value ? *value : defaultValue;
}

float PrefStore::GetFloat(std::string_view key, float defaultValue) const {
    const float* value = Find<float>(key);
    return value ? *value : defaultValue;
}

std::string PrefStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const std::string* value = Find<std::string>(key);
    return value ? *value : std::string(defaultValue);
}

bool PrefStore::HasKey(std::string_view key) const {
    if (watcher_) watcher_->Read(key);
    return values_.find(key) != values_.end();
}

void PrefStore::SetInt(std::string_view key, int32_t value) { Put(key, value); }

void PrefStore::SetFloat(std::string_view key, float value) { Put(key, value); }

void PrefStore::SetString(std::string_view key, std::string_view value) {
    Put(key, std::string(value));
}

void PrefStore::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    if (watcher_) watcher_->Written(key);
    values_.erase(it);
    // Without a new layout, a slotted read would follow a pointer to the erased node.
    NewLayout();
}

void PrefStore::Put(std::string_view key, PrefValue value) {
    // A refused write returns before the watcher hears of it.
    if (!Fits(key, value)) return;
    if (watcher_) watcher_->Written(key);
    auto it = values_.find(key);
    if (it != values_.end()) {
        it->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
        NewLayout();
    }
}

bool PrefStore::Fits(std::string_view key, const PrefValue& value) {
    // A key of exactly 4096 bytes passes and one of 4097 does not.
    if (key.size() > kMaxPrefKeyBytes) {
        Log("prefs: not stored: the key " + PrefKeyForLog(key) + " is " +
            std::to_string(key.size()) + " bytes, over the limit of " +
            std::to_string(kMaxPrefKeyBytes));
        return false;
    }
    const std::string* text = std::get_if<std::string>(&value);
    if (text && text->size() > kMaxPrefTextBytes) {
        Log("prefs: not stored: the text for " + PrefKeyForLog(key) + " is " +
            std::to_string(text->size()) + " bytes, over the limit of " +
            std::to_string(kMaxPrefTextBytes) + "; it keeps its old value");
        return false;
    }
    return true;
}

void PrefStore::Save() {
    if (standingIn_) return;
    backend_->Commit(values_);
    ++saves_;
}

void PrefStore::ReplaceAll(PrefSnapshot values) {
    if (standingIn_) {
        ownValues_ = std::move(values);
        backend_->Commit(ownValues_);
        ++saves_;
    } else {
        values_ = std::move(values);
        NewLayout();
        Save();
    }
    backend_->Flush();
}

void PrefStore::BeginStandIn(PrefSnapshot values) {
    if (!standingIn_) ownValues_ = std::move(values_);
    values_ = std::move(values);
    standingIn_ = true;
    NewLayout();
}

void PrefStore::EndStandIn() {
    if (!standingIn_) return;
    values_ = std::move(ownValues_);
    // A moved-from map has no specified content, so it is emptied explicitly.
    ownValues_.clear();
    standingIn_ = false;
    NewLayout();
}

void PrefStore::Flush() { backend_->Flush(); }

}  // namespace engine
