// The progress accessors over the preference store, and the shared generator.
#include "progress/util.h"
#include "progress/levels.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "progress/stored_keys.h"

namespace Marvolt::Skelda {
namespace {

// The stored star grade keeps to 0..3 however the store was edited.
constexpr int kMaxStars = 3;

std::string LevelKeyNumber() { return std::to_string(Util::GetLevelIndex()); }

}  // namespace

const std::array<std::string, kLevelCount + 1> Util::CurrectLevelName = [] {
    std::array<std::string, kLevelCount + 1> names;
    for (int n = 1; n <= kLevelCount; ++n) names[static_cast<size_t>(n)] = FactsOf(n).name;
    return names;
}();

engine::PrefStore& Util::Store() { return engine::Engine::Current().prefs(); }

engine::Random& Util::Generator() {
    // One a thread, as the engine is.
    static thread_local engine::Random random(
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return random;
}

std::optional<engine::DateTime> Util::StoredTimeNoLaterThan(engine::PrefStore& store,
                                                            std::string_view key,
                                                            const engine::DateTime& latest,
                                                            std::string_view note) {
    const std::optional<engine::DateTime> stored = engine::DateTime::Parse(store.GetString(key));
    if (!stored || !(latest < *stored)) return stored;
    store.SetString(key, latest.ToString());
    store.Save();
    engine::Log(note);
    return latest;
}

void Util::SeedRandom(uint64_t seed) { Generator().Seed(seed); }

int Util::Draw(int minimum, int maximum) { return Generator().Range(minimum, maximum); }

int Util::SaturatingAdd(int a, int b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

int Util::GetDiamond() { return Store().Get(StoredKeys::Diamond); }

void Util::SetDiamond(int diamond) {
    Store().Set(StoredKeys::Diamond, diamond);
    Store().Save();
}

int Util::GetKey() { return Store().Get(StoredKeys::Key); }

void Util::SetKey(int key) {
    Store().Set(StoredKeys::Key, key);
    Store().Save();
}

int Util::GetLastScore() { return Store().Get(StoredKeys::LastScore); }

int Util::GetBestScore() { return Store().Get(StoredKeys::BestScore(GetLevelIndex())); }

// The run reads it every frame; its key's slot skips the search by name.
int Util::GetLevelIndex() { return Store().Get(StoredKeys::LevelIndex); }

// A damaged "LevelIndex" outside the table names no level: the empty name, as for 0.
std::string Util::GetLevelName() {
    const int n = GetLevelIndex();
    if (n < 0 || n >= static_cast<int>(CurrectLevelName.size())) return CurrectLevelName[0];
    return CurrectLevelName[static_cast<size_t>(n)];
}

// Each threshold is drawn, as a float, only when the test reaches it.
int Util::GetBaseImage(int point) {
    const auto p = static_cast<float>(point);
    int grade = 0;
    if (GetRandomNumber(400.0f, 550.0f) < p) {
        grade = 3;
    } else if (p > GetRandomNumber(201.0f, 300.0f)) {
        grade = 2;
    } else if (GetRandomNumber(50.0f, 51.0f) < p) {
        grade = 1;
    }
    setMaxBaseImage(grade);
    return grade;
}

void Util::setMaxBaseImage(int index) {
    if (!IsLevel(GetLevelIndex())) {
        engine::Log("setMaxBaseImage: no level " + LevelKeyNumber() + "; nothing stored");
        return;
    }
    const StoredKeys::IntKey key = StoredKeys::MaxBase(GetLevelIndex());
    if (Store().Get(key) >= index) return;
    Store().Set(key, std::min(index, kMaxStars));
    Store().Save();
}

// r is drawn as a double and rounded to a float before the multiplication; rounding can reach
// 1 (or the product can round up to maximum), so the top end is kept out explicitly.
float Util::GetRandomNumber(float minimum, float maximum) {
    float r = static_cast<float>(Generator().NextDouble());
    if (r >= 1.0f) r = std::nextafter(1.0f, 0.0f);
    const float value = minimum + (maximum - minimum) * r;
    if (maximum > minimum && value >= maximum) return std::nextafter(maximum, minimum);
    return value;
}

double Util::GetRandomNumber(double minimum, double maximum) {
    const double value = minimum + (maximum - minimum) * Generator().NextDouble();
    if (maximum > minimum && value >= maximum) return std::nextafter(maximum, minimum);
    return value;
}

void Util::ReloadLevel() {
    engine::Engine& engine = engine::Engine::Current();
    CleanMemory();
    engine.LoadSceneAsync(engine.ActiveSceneIndex());
    CleanMemory();
}

// Kills every tween without completing it and asks for 60 frames a second; memory is freed as
// objects go, so there is no collection to ask for.
void Util::CleanMemory() {
    engine::Engine& engine = engine::Engine::Current();
    engine.tweens().KillAll();
    engine.time().SetTargetFrameRate(60);
}

void Util::SetAlpha(engine::UiText& text, float alpha) { text.color.a = alpha; }

void Util::SetScaleX(engine::UiRect& rect, float scale) {
    engine::Vec3 s = rect.Object().LocalScale();
    s.x = scale;
    rect.Object().SetLocalScale(s);
}

}  // namespace Marvolt::Skelda
