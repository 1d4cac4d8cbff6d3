// localStorage documents, the share sheet and the download, through small pieces of page script.
#include "backends/web/browser_storage.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/log.h"
#include "platform/prefs_document.h"

namespace engine {
namespace {

// The stored text, or null when the key is missing or the storage cannot be read; the caller
// frees it.
// clang-format off
EM_JS(char*, ivorela_storage_get, (const char* key), {
    let text = null;
    try {
        text = window.localStorage.getItem(UTF8ToString(key));
    } catch (e) {
        console.warn("storage: cannot read", e);
    }
    if (text === null) return 0;
    return allocateUTF8(text);
});
// clang-format on

// The browser's refusal (its quota, a private mode) as text; empty when the text is stored.
// clang-format off
EM_JS(char*, ivorela_storage_set, (const char* key, const char* text), {
    let error = "";
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
    } catch (e) {
        error = (e && e.name ? e.name : "Error") + ": " + (e && e.message ? e.message : e);
    }
    return allocateUTF8(error);
});
// clang-format on

// Keeps a damaged document under the first free "<key>.corrupt" name; that name, or empty.
// clang-format off
EM_JS(char*, ivorela_storage_keep_aside, (const char* key, const char* text), {
    let name = "";
    try {
        const base = UTF8ToString(key) + ".corrupt";
        for (let n = 1; n < 1000 && !name; ++n) {
            const candidate = n === 1 ? base : base + "-" + n;
            if (window.localStorage.getItem(candidate) === null) {
                window.localStorage.setItem(candidate, UTF8ToString(text));
                name = candidate;
            }
        }
    } catch (e) {
        console.warn("storage: cannot keep the damaged document aside", e);
        name = "";
    }
    return allocateUTF8(name);
});
// clang-format on

// clang-format off
EM_JS(void, ivorela_storage_persist, (), {
    if (navigator.storage && navigator.storage.persist) {
        navigator.storage.persist().catch(() => {});
    }
});
// clang-format on

// 1 when the share sheet took the picture, 2 when it was downloaded, 0 when neither could.
// clang-format off
EM_JS(int, ivorela_share_png, (const uint8_t* png, int size, const char* name, const char* text,
                               const char* title), {
    const bytes = HEAPU8.slice(png, png + size);
    const fileName = UTF8ToString(name) + ".png";
    const message = UTF8ToString(text);
    const subject = UTF8ToString(title);
    const file = new File([bytes], fileName, {type: "image/png"});
    const data = {files: [file], text: message, title: subject};
    if (navigator.canShare && navigator.share && navigator.canShare({files: [file]})) {
        navigator.share(data).catch((e) => console.warn("share: not shared", e && e.name));
        return 1;
    }
    try {
        const url = URL.createObjectURL(file);
        const link = document.createElement("a");
        link.href = url;
        link.download = fileName;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(url), 10000);
        return 2;
    } catch (e) {
        console.warn("share: cannot download", e);
        return 0;
    }
});
// clang-format on

// clang-format off
EM_JS(int, ivorela_open_address, (const char* url), {
    // With noopener the browser hands back no window, so a blocked one cannot be told apart.
    try {
        window.open(UTF8ToString(url), "_blank", "noopener");
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

std::string TakeText(char* text) {
    if (!text) return {};
    std::string out(text);
    std::free(text);
    return out;
}

}  // namespace

PrefSnapshot LocalStoragePrefBackend::Load() {
    char* raw = ivorela_storage_get(key_.c_str());
    if (!raw) return {};
    const std::string text = TakeText(raw);
    DecodedPrefs decoded = DecodePrefs(text);
    if (!decoded.Damaged()) return std::move(decoded.values);
    LogDroppedPrefs(key_, decoded);
    const std::string what = decoded.error.empty()
                                 ? "has values that do not read"
                                 : "is not a preference document (" + decoded.error + ")";
    // Past a fault in the text the values read before it are kept, like those around a bad one.
    const std::string then = decoded.values.empty() ? "starting empty" : "kept the others";
    const std::string aside = TakeText(ivorela_storage_keep_aside(key_.c_str(), text.c_str()));
    if (aside.empty()) {
        // Nothing of this page's progress will be kept: the player hears of it as of a refusal.
        frozen_ = true;
        failing_ = true;
        if (health_) {
            health_->failing += 1;
            health_->everRefused = true;
        }
        Log("prefs: " + key_ + " " + what + " and cannot be kept aside; " + then +
            " and writing nothing over it");
        return std::move(decoded.values);
    }
    Log("prefs: " + key_ + " " + what + "; kept as " + aside + ", " + then);
    // Stored at once, so that a reload before the game's next save still finds them.
    if (!decoded.values.empty()) Commit(decoded.values);
    return std::move(decoded.values);
}

void LocalStoragePrefBackend::Commit(const PrefSnapshot& snapshot) {
    if (frozen_) return;
    const std::string text = EncodePrefs(snapshot);
    std::string refused;
    if (text.size() > kMaxPrefDocumentBytes) {
        // A document this large would be refused at the next load and the progress in it lost.
        refused = "the document would be " + std::to_string(text.size()) +
                  " bytes, over the limit of " + std::to_string(kMaxPrefDocumentBytes);
    } else {
        refused = TakeText(ivorela_storage_set(key_.c_str(), text.c_str()));
    }
    if (refused.empty()) {
        Stored();
    } else {
        Refused(refused);
    }
}

void LocalStoragePrefBackend::Refused(const std::string& why) {
    if (failing_) return;
    failing_ = true;
    Log("prefs: the browser refused to store " + key_ + " (" + why +
        "); playing on with the values in memory");
    if (!health_) return;
    health_->failing += 1;
    health_->everRefused = true;
}

void LocalStoragePrefBackend::Stored() {
    if (!failing_) return;
    failing_ = false;
    Log("prefs: " + key_ + " is stored again");
    if (health_) health_->failing -= 1;
}

std::string BrowserShareTarget::Share(const Picture& picture, const std::string& fileName,
                                      const std::string& message, const std::string& subject) {
    const std::vector<uint8_t> png = EncodePng(picture);
    if (png.empty()) {
        Log("share: the screen capture is empty; nothing shared");
        return {};
    }
    const int how = ivorela_share_png(png.data(), static_cast<int>(png.size()), fileName.c_str(),
                                      message.c_str(), subject.c_str());
    if (how == 1) return "share sheet";
    // The toast reads "Shared to <where>": a browser without a share sheet is named as such, so
    // the player knows where the picture went and why.
    if (how == 2) return "your downloads (this browser has no share sheet)";
    Log("share: the browser could not take the picture");
    return {};
}

bool BrowserShareTarget::OpenAddress(const std::string& url) {
    return ivorela_open_address(url.c_str()) != 0;
}

// The page's own privacy.html, beside index.html and kept for offline play.
bool BrowserShareTarget::OpenPrivacyPage() { return ivorela_open_address("privacy.html") != 0; }

BrowserStorage::BrowserStorage() { ivorela_storage_persist(); }

std::unique_ptr<PrefBackend> BrowserStorage::OpenStore() {
    return std::make_unique<LocalStoragePrefBackend>("ivorela.prefs", health_);
}

std::unique_ptr<PrefBackend> BrowserStorage::OpenServicesRecord() {
    return std::make_unique<LocalStoragePrefBackend>("ivorela.game_services", health_);
}

std::unique_ptr<ShareTarget> BrowserStorage::OpenShareTarget() {
    return std::make_unique<BrowserShareTarget>();
}

std::unique_ptr<RunShelf> BrowserStorage::OpenRunShelf() {
    return std::make_unique<LocalStorageRunShelf>();
}

namespace {

std::string ReplayKey(int level) { return "ivorela.replay." + std::to_string(level); }

}  // namespace

std::optional<std::string> LocalStorageRunShelf::Load(int level) {
    char* text = ivorela_storage_get(ReplayKey(level).c_str());
    if (!text) return std::nullopt;
    const std::string stored(text);
    std::free(text);
    std::optional<std::string> bytes = FromBase64(stored);
    if (!bytes) Log("replays: the kept run of level " + std::to_string(level) + " is not base64");
    return bytes;
}

bool LocalStorageRunShelf::Keep(int level, const std::string& bytes) {
    char* error = ivorela_storage_set(ReplayKey(level).c_str(), ToBase64(bytes).c_str());
    const std::string refused = error ? error : "";
    std::free(error);
    if (refused.empty()) return true;
    Log("replays: the browser keeps no run of level " + std::to_string(level) + ": " + refused);
    return false;
}

}  // namespace engine
