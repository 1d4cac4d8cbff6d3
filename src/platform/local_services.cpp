// The local mobile-services provider: test advertisements, local game services with their
// own record, toasts, alerts, capture, share and the review prompt.
#include "platform/local_services.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/time.h"

namespace engine {
namespace {

// Controls 0 and 1 are an alert's two button indices, so the other ids start at 2. From 4 up the
// id carries a row as well: the Watch control of row 3 is kept as 7, and Release takes the 4 off
// again.
constexpr int kCloseControl = 2;
constexpr int kBoardControl = 3;  // one of the board screen's (pressedBoard_)
constexpr int kWatchControl = 4;  // and up: the board's row, from kWatchControl

// The prefixes keep an id used for both a board and an achievement from sharing one value, and
// keep both apart from the values another provider stores in the same record.
std::string BestKey(const std::string& id) { return "best:" + id; }
std::string UnlockedKey(const std::string& id) { return "unlocked:" + id; }

// An address on a name kept for examples and tests (example.com, .org, .net, and the .example,
// .invalid, .test and .localhost domains): a placeholder that leads nowhere a player should go.
bool IsPlaceholderAddress(const std::string& url) {
    const size_t start = url.find("://");
    if (start == std::string::npos) return false;
    std::string host = url.substr(start + 3, url.find_first_of(":/?#", start + 3) - start - 3);
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A name may end in the root's dot, and "example.com." is the same host as "example.com".
    if (!host.empty() && host.back() == '.') host.pop_back();
    // Each tail begins with a dot. Without it the tail matches the bare name; with it, any name
    // below. The dot is what keeps "myexample.com" from counting as "example.com".
    const auto endsWith = [&host](std::string_view tail) {
        return host == tail.substr(1) ||
               (host.size() > tail.size() &&
                host.compare(host.size() - tail.size(), tail.size(), tail) == 0);
    };
    for (std::string_view tail : {".example.com", ".example.org", ".example.net", ".example",
                                  ".invalid", ".test", ".localhost"}) {
        if (endsWith(tail)) return true;
    }
    return false;
}

}  // namespace

// The words are matched exactly, case included. An unknown word gives no value rather than "none",
// so a caller can tell a mistyped word from a wish for no advertisements.
std::optional<AdReadiness> AdReadiness::Parse(std::string_view word) {
    if (word == "ready" || word == "both") return AdReadiness{true, true};
    if (word == "none") return AdReadiness{false, false};
    if (word == "audience") return AdReadiness{true, false};
    if (word == "admob") return AdReadiness{false, true};
    return std::nullopt;
}

LocalServices::LocalServices(Engine& engine, Settings settings, std::unique_ptr<PrefBackend> record)
    : engine_(engine),
      settings_(std::move(settings)),
      record_(record ? std::move(record) : std::make_unique<MemoryPrefBackend>()) {}

LocalServices::~LocalServices() { record_.Flush(); }

// The values are given by position, so they must follow the field order of LocalServicesState: two
// neighbouring doubles swapped here would still compile. An advertisement, alert or screen that is
// open is not part of the state.
LocalServicesState LocalServices::State() const {
    return {readiness_,
            audienceReload_,
            admobReload_,
            signedIn_,
            signInSucceeds_,
            signInLeft_,
            settings_.testAdSeconds,
            settings_.adReloadSeconds,
            settings_.signInSeconds};
}

// Sets the values without raising an event or writing to the log. A signInLeft of 0 or more
// resumes that sign-in, which Advance then counts down and finishes with signInSucceeds.
void LocalServices::SetState(const LocalServicesState& state) {
    readiness_ = state.readiness;
    audienceReload_ = state.audienceReload;
    admobReload_ = state.admobReload;
    signedIn_ = state.signedIn;
    signInSucceeds_ = state.signInSucceeds;
    signInLeft_ = state.signInLeft;
    settings_.testAdSeconds = state.testAdSeconds;
    settings_.adReloadSeconds = state.adReloadSeconds;
    settings_.signInSeconds = state.signInSeconds;
}

// Nothing to bring up: everything is on this machine.
void LocalServices::Start() {}

// --- Rewarded advertisements -------------------------------------------------------------

bool LocalServices::NetworkReady(std::string_view network) const {
    if (ad_) return false;  // one advertisement at a time
    // Within the margin of the other timers, so a reload ends on the frame that completes it.
    if (network == kAudienceNetwork) return readiness_.audience && audienceReload_ <= kTimeEpsilon;
    if (network == kAdMob) return readiness_.admob && admobReload_ <= kTimeEpsilon;
    return false;
}

bool LocalServices::IsRewardedAdReady(std::string_view network, std::string_view placement) const {
    // Each network answers for one placement only; any other pairing is not ready, whatever its
    // reload says.
    const bool known = (network == kAudienceNetwork && placement == kStartupPlacement) ||
                       (network == kAdMob && placement == kDefaultPlacement);
    return known && NetworkReady(network);
}

void LocalServices::ShowRewardedAd(std::string_view network, std::string_view placement) {
    // The advertisement is kept twice: ad_ is the running one, which Advance counts up, and the
    // last entry of adsShown_ is its history, whose outcome and elapsed time stay unset until
    // EndAd fills them in.
    ShownAd ad;
    ad.network = std::string(network);
    ad.placement = std::string(placement);
    ad.frame = engine_.time().FrameCount();
    // The length is taken as it opens, so a later SetState changes the next advertisement and not
    // this one.
    ad.length = settings_.testAdSeconds;
    Log("ads: showing a test advertisement on " + ad.network + " / " + ad.placement);
    ad_ = ad;
    adsShown_.push_back(std::move(ad));
    // A press that began before the advertisement opened must not act on it when it ends.
    pressedControl_ = -1;
}

// Only tells the log how things stand: the reload runs down in Advance without being asked for.
void LocalServices::LoadRewardedAd() {
    Log(admobReload_ > 0.0 ? "ads: loading a rewarded advertisement on AdMob"
                           : "ads: a rewarded advertisement is already loaded on AdMob");
}

void LocalServices::CompleteAd() {
    if (ad_) EndAd(true);
}

void LocalServices::SkipAd() {
    if (ad_) EndAd(false);
}

// Needs an advertisement on screen. It is taken off and its reload started before the event goes
// out, so a handler already sees the screen free and the network not ready.
void LocalServices::EndAd(bool completed) {
    ShownAd ad = std::move(*ad_);
    ad_.reset();
    ad.outcome = completed ? "completed" : "skipped";
    adsShown_.back().outcome = ad.outcome;
    adsShown_.back().elapsed = ad.elapsed;
    // A shown advertisement is used up; the network has the next one after a short reload.
    (ad.network == kAudienceNetwork ? audienceReload_ : admobReload_) = settings_.adReloadSeconds;
    Log("ads: test advertisement " + ad.outcome + " after " +
        std::to_string(static_cast<int>(ad.elapsed)) + " s");
    if (completed) {
        Events().AdCompleted(ad.network, ad.placement);
    } else {
        Events().AdSkipped(ad.network, ad.placement);
    }
}

void LocalServices::SetAdReadiness(AdReadiness readiness) {
    // This switch and the reload timers are separate, and NetworkReady wants both: switching a
    // network on during its reload does not cut the wait short.
    readiness_ = readiness;
    Log(std::string("ads: Audience Network ") + (readiness.audience ? "ready" : "not ready") +
        ", AdMob " + (readiness.admob ? "ready" : "not ready"));
}

void LocalServices::AdvanceReloads(double realSeconds) {
    audienceReload_ = std::max(0.0, audienceReload_ - realSeconds);
    admobReload_ = std::max(0.0, admobReload_ - realSeconds);
}

// --- Game services -------------------------------------------------------------------------

void LocalServices::SignIn() {
    // A second call while signing in neither restarts the timer nor brings a second event. A time
    // left of exactly 0 still counts as in progress.
    if (signedIn_ || signInLeft_ >= 0.0) return;
    Log("game services: signing in");
    // Even with a sign-in time of 0 the result comes from Advance, never from within this call.
    signInLeft_ = settings_.signInSeconds;
}

void LocalServices::SetSignInSucceeds(bool succeeds) {
    signInSucceeds_ = succeeds;
    // With no sign-in running, the choice just waits for the next one.
    if (signInLeft_ >= 0.0) FinishSignIn(succeeds);
}

void LocalServices::FinishSignIn(bool succeeded) {
    // Both fields are settled before the event, so a handler that asks IsSignedIn gets the new
    // answer, and one that hears of a failure can call SignIn again at once.
    signInLeft_ = -1.0;
    signedIn_ = succeeded;
    Log(succeeded ? "game services: signed in" : "game services: sign-in failed");
    if (succeeded) {
        Events().SignInSucceeded();
    } else {
        Events().SignInFailed();
    }
}

// Callers change the record first, so the Save here covers their value too. The report is added
// for every accepted call, even when the record did not change.
void LocalServices::Record(std::string kind, std::string name, std::string id, int64_t score) {
    reports_.push_back(
        {std::move(kind), std::move(name), std::move(id), score, engine_.time().FrameCount()});
    record_.Save();
}

void LocalServices::UnlockAchievement(const std::string& name, const std::string& id) {
    // An achievement earned while signed out is dropped, not held back for a later sign-in; the
    // game has to send it again.
    if (!signedIn_) {
        Log("game services: achievement " + name + " not sent: not signed in");
        return;
    }
    Log("game services: achievement " + name + " unlocked");
    record_.SetInt(UnlockedKey(id), 1);
    Record("achievement", name, id, 0);
}

// `done` runs before this returns. It is told whether the player was signed in, not whether the
// score was a new best.
void LocalServices::ReportScore(int64_t score, const std::string& leaderboard,
                                const std::string& id, std::function<void(bool)> done) {
    if (!signedIn_) {
        Log("game services: score for " + leaderboard + " not sent: not signed in");
    } else {
        const std::optional<int64_t> best = BestOf(id);
        // The best only rises: with 1200 kept, a score of 900 leaves the record alone but is still
        // reported. It is stored as text, which holds all 64 bits and which BestOf reads back.
        if (!best || score > *best) record_.SetString(BestKey(id), std::to_string(score));
        Record("score", leaderboard, id, score);
    }
    if (done) done(signedIn_);
}

std::optional<int64_t> LocalServices::BestOf(const std::string& id) const {
    if (!record_.HasKey(BestKey(id))) return std::nullopt;
    const std::string text = record_.GetString(BestKey(id));
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be a number: "1200x" stops at the x and counts as no best, so the next
    // score replaces it. Empty text needs its own test, since there the end pointer stands on the
    // closing zero as well.
    if (text.empty() || *end != '\0') return std::nullopt;
    return value;
}

std::optional<int64_t> LocalServices::BestScore(std::string_view leaderboard) const {
    const std::string id = settings_.LeaderboardId(leaderboard);
    // A board without an id has no record; going on would read the bare key "best:".
    if (id.empty()) return std::nullopt;
    return BestOf(id);
}

bool LocalServices::IsUnlocked(std::string_view achievement) const {
    const std::string id = settings_.AchievementId(achievement);
    return !id.empty() && record_.GetInt(UnlockedKey(id)) == 1;
}

void LocalServices::OpenRecordScreen(ServiceScreen screen, const char* needs) {
    // When refused, screen_ stays as it was; `needs` is the plural subject of the log's sentence.
    if (!signedIn_) {
        Log(std::string("game services: ") + needs + " need a sign-in");
        return;
    }
    screen_ = screen;
    pressedControl_ = -1;
}

void LocalServices::ShowLeaderboardScreen() {
    OpenRecordScreen(ServiceScreen::Leaderboards, "leaderboards");
    // Asked after screen_ is set, since ShownBoards gives null for any other screen. It is null
    // too when no board screen was set, and then this provider's own rows are shown.
    if (ShownBoards()) boards_->Opened();
}

void LocalServices::ShowAchievementScreen() {
    OpenRecordScreen(ServiceScreen::Achievements, "achievements");
    if (ShownAchievements()) achievements_->Opened();
}

void LocalServices::CloseScreen() { screen_ = ServiceScreen::None; }

void LocalServices::SetWatch(std::function<bool(const std::string&)> watchable,
                             std::function<void(const std::string&)> watch) {
    watchable_ = std::move(watchable);
    watch_ = std::move(watch);
}

bool LocalServices::Watchable(const std::string& leaderboard) const {
    // Both functions must be set, as calling an empty std::function throws; PressedWatch relies on
    // this check for watch_.
    return watchable_ && watch_ && watchable_(leaderboard);
}

// The rows run down from under the screen's title, one reference line (48 pixels) each.
Rect LocalServices::RecordRow(size_t row) const {
    const Screen& s = engine_.screen();
    const float w = static_cast<float>(s.width);
    const float unit = w / kReferenceWidth;
    const float line = 48.0f * unit;
    const float pad = 4.0f * unit;
    // Every size follows the width; only the starting edge follows the height. On a 720 by 1280
    // screen with a unit of 1, top is 1280 - 86.4 - 48 = 1145.6. Since y runs up and marks a row's
    // lower edge, row 0 lies at 1097.6 and row 1 at 1049.6, before the padding.
    const float top = static_cast<float>(s.height) - 0.12f * w - line;
    const float y = top - line * static_cast<float>(row + 1);
    return {24.0f * unit, y + pad, w - 48.0f * unit, line - 2.0f * pad};
}

Rect LocalServices::WatchControl(size_t row) const {
    const Rect r = RecordRow(row);
    const float unit = static_cast<float>(engine_.screen().width) / kReferenceWidth;
    const float width = 132.0f * unit;
    // Set against the row's right end: a row from x 24, 672 wide, at a unit of 1 puts the control
    // at 24 + 672 - 132 - 6 = 558.
    return {r.x + r.width - width - 6.0f * unit, r.y + 4.0f * unit, width, r.height - 8.0f * unit};
}

int LocalServices::WatchControlAt(Vec2 screen) const {
    // A board screen that was set has Watch controls of its own, found through ScreenControlAt.
    if (screen_ != ServiceScreen::Leaderboards || boards_) return -1;
    for (size_t i = 0; i < settings_.leaderboards.size(); ++i) {
        // Rows run downward, so once one falls below the screen, all after it do too.
        if (RecordRow(i).y < 0.0f) break;
        // The place is tested first, so the game's `watchable` is asked only about the row under
        // the point.
        if (WatchControl(i).Contains(screen) && Watchable(settings_.leaderboards[i].name))
            return static_cast<int>(i);
    }
    return -1;
}

// --- Native interface ----------------------------------------------------------------------

void LocalServices::ShowToast(std::string text, ToastLength length) {
    Log("toast: " + text);
    toasts_.push_back(
        {std::move(text), length, engine_.time().FrameCount(), engine_.time().RealTime()});
}

std::vector<Toast> LocalServices::VisibleToasts() const {
    std::vector<Toast> visible;
    const double now = engine_.time().RealTime();
    for (const Toast& t : toasts_) {
        if (now - t.shownAt < t.Seconds()) visible.push_back(t);
    }
    return visible;
}

void LocalServices::ShowAlert(std::string title, std::string message, std::string button0,
                              std::string button1, std::function<void(int)> onButton) {
    // A second alert is dropped, not queued, and its onButton is never called.
    if (alert_) {
        Log("alert: one is already open; \"" + title + "\" not shown");
        return;
    }
    // Logged before the strings are moved into the alert, which leaves them unspecified.
    Log("alert: " + title + " [" + button0 + " | " + button1 + "]");
    alert_ = Alert{std::move(title),
                   std::move(message),
                   {std::move(button0), std::move(button1)},
                   std::move(onButton)};
    pressedControl_ = -1;
}

bool LocalServices::AnswerAlert(int button) {
    if (!alert_ || (button != 0 && button != 1)) return false;
    // The function is taken out and the alert closed before it is called, so that it may open the
    // next alert: ShowAlert would refuse one while this is still open.
    std::function<void(int)> onButton = std::move(alert_->onButton);
    Log("alert: answered " + alert_->buttons[button]);
    alert_.reset();
    if (onButton) onButton(button);
    return true;
}

Picture LocalServices::CaptureScreen() {
    Renderer* renderer = engine_.GetRenderer();
    // Without a renderer the caller gets an empty picture.
    return renderer ? renderer->ReadSettledFrame(engine_) : Picture{};
}

void LocalServices::ShareImage(const Picture& picture, const std::string& fileName,
                               const std::string& message, const std::string& subject) {
    // `where` stays empty both when there is no target and when the target fails; only the second
    // case tells the player so.
    SharedItem item{fileName, message, subject, {}};
    if (shareTarget_)
        item.where = shareTarget_->Share(picture, item.fileName, item.message, item.subject);
    Log("share: " + item.fileName + (item.where.empty() ? " kept in memory" : " to " + item.where));
    if (!item.where.empty()) {
        ShowToast("Shared to " + item.where, ToastLength::Long);
    } else if (shareTarget_) {
        // The player asked for a share: a failure is theirs to know, not the log's alone.
        ShowToast("The picture could not be shared", ToastLength::Long);
    }
    shares_.push_back(std::move(item));
}

// Where the system can show it, the prompt leads to the store page; an address from a settings
// file that is not a web address is never handed over.
void LocalServices::RequestStoreReview() {
    // Counted and logged even when no page is opened below.
    ++reviewRequests_;
    Log("store review: prompt shown");
    const std::string& url = settings_.storePageUrl;
    if (!shareTarget_ || url.empty()) return;
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        Log("store review: the store page address is not a web address; not opened");
        return;
    }
    if (IsPlaceholderAddress(url)) {
        Log("store review: the store page address " + url + " is a placeholder; not opened");
        return;
    }
    if (shareTarget_->OpenAddress(url)) Log("store review: opened " + url);
}

void LocalServices::ShowPrivacyPolicy() {
    if (shareTarget_ && shareTarget_->OpenPrivacyPage()) {
        Log("privacy policy: shown");
        return;
    }
    Log("privacy policy: no page to show it in here");
    // Reached both without a share target and when the target cannot open the page.
    ShowToast("The privacy policy cannot be shown here", ToastLength::Long);
}

// --- Screens over the game -----------------------------------------------------------------

void LocalServices::Advance(double realSeconds) {
    // Reloads run first, so one that EndAd starts further down keeps its full length instead of
    // losing this step.
    AdvanceReloads(realSeconds);
    if (ad_) {
        // The frame it opened in had already passed when game code showed it.
        if (ad_->frame != engine_.time().FrameCount()) ad_->elapsed += realSeconds;
        // Summed frame steps can land a hair under the length; the margin ends the advertisement
        // on that frame and not one later.
        if (ad_->elapsed + kTimeEpsilon >= ad_->length) EndAd(true);
    }
    if (signInLeft_ >= 0.0) {
        signInLeft_ -= realSeconds;
        // FinishSignIn sets the time left to -1, so the result comes only once.
        if (signInLeft_ <= kTimeEpsilon) FinishSignIn(signInSucceeds_);
    }
}

// Input::Sample asks this again for each queued event, so the answer may change within a frame:
// once a release closes the last screen, the events after it go to the game. Toasts do not take
// the pointer.
bool LocalServices::Capturing() const {
    return ad_.has_value() || alert_.has_value() || screen_ != ServiceScreen::None;
}

bool LocalServices::InCloseControl(Vec2 screen) const {
    const Screen& s = engine_.screen();
    // A square as wide as 0.12 of the screen's width; on 720 by 1280 it starts at x 633.6 and y
    // 1193.6. RecordRow leaves the same height free above its rows, so the two do not overlap.
    const float size = 0.12f * static_cast<float>(s.width);
    return screen.x >= static_cast<float>(s.width) - size &&
           screen.y >= static_cast<float>(s.height) - size;
}

// The alert is a box across the middle of the screen; its two buttons share its bottom strip,
// button 0 on the left.
int LocalServices::AlertButtonAt(Vec2 screen) const {
    const Screen& s = engine_.screen();
    const float w = static_cast<float>(s.width);
    const float h = static_cast<float>(s.height);
    // On 720 by 1280 the strip runs from x 72 to 648 and from y 512 to 588.8. The halves meet at
    // 360, which itself belongs to button 1.
    if (screen.x < 0.1f * w || screen.x > 0.9f * w) return -1;
    if (screen.y < 0.40f * h || screen.y > 0.46f * h) return -1;
    return screen.x < 0.5f * w ? 0 : 1;
}

void LocalServices::OnPointer(const PointerEvent& event) {
    if (event.kind == PointerEventKind::Press) {
        // An alert or advertisement hides the screen beneath it, so that screen's controls are not
        // looked up.
        const int watch = alert_ || ad_ ? -1 : WatchControlAt(event.position);
        pressedBoard_ = BoardControl::None;
        if (!alert_ && !ad_) pressedBoard_ = ScreenControlAt(event.position, pressedBoardRow_);
        // The order decides what wins: an open alert takes every press, even one in the close
        // corner, and the close control comes before the controls of a screen.
        pressedControl_ = alert_                                ? AlertButtonAt(event.position)
                          : InCloseControl(event.position)      ? kCloseControl
                          : watch >= 0                          ? kWatchControl + watch
                          : pressedBoard_ != BoardControl::None ? kBoardControl
                                                                : -1;
    } else if (event.kind == PointerEventKind::Release) {
        Release(event.position);
    }
}

// A control acts when the press that began on it ends on it.
void LocalServices::Release(Vec2 screen) {
    const int pressed = pressedControl_;
    // Forgotten before anything acts, as an alert's handler may open another screen; each press
    // acts at most once.
    pressedControl_ = -1;
    if (pressed < 0) return;
    if (alert_) {
        if (AlertButtonAt(screen) == pressed) AnswerAlert(pressed);
        return;
    }
    if (pressed >= kWatchControl) return PressedWatch(pressed - kWatchControl, screen);
    if (pressed == kBoardControl) return PressedBoard(screen);
    if (pressed != kCloseControl || !InCloseControl(screen)) return;
    if (ad_) {
        SkipAd();
    } else {
        CloseScreen();
    }
}

// A Watch control acts when the press ends on it too; the screen closes before the watch asks
// for its level.
void LocalServices::PressedWatch(int row, Vec2 screen) {
    // Looked up afresh, so a board that has stopped being watchable since the press gives -1 and
    // nothing happens.
    if (WatchControlAt(screen) != row) return;
    const std::string board = settings_.leaderboards[static_cast<size_t>(row)].name;
    CloseScreen();
    Log("game services: watching the best run of " + board);
    watch_(board);
}

// The control of the board screen or of the achievements screen (their page arrows) under a
// point.
BoardControl LocalServices::ScreenControlAt(Vec2 at, size_t& row) const {
    // Built from the present screen size on each call, so press and release are both judged by the
    // layout of their own moment. `row` is left untouched for the achievements arrows.
    const BoardLayout layout(engine_.screen());
    if (ShownBoards()) return BoardControlAt(boards_->View(), layout, at, row);
    if (!ShownAchievements()) return BoardControl::None;
    if (layout.Arrow(-1).Contains(at)) return BoardControl::PreviousLevel;
    if (layout.Arrow(+1).Contains(at)) return BoardControl::NextLevel;
    return BoardControl::None;
}

// A control acts when the press ends on the same one (the same row, for a Watch).
void LocalServices::PressedBoard(Vec2 screen) {
    size_t row = 0;
    const BoardControl at = ScreenControlAt(screen, row);
    if (at != pressedBoard_ || (at == BoardControl::Watch && row != pressedBoardRow_)) return;
    if (ShownAchievements()) {
        // The achievements screen borrows the level arrows' names for turning its pages.
        if (at == BoardControl::PreviousLevel || at == BoardControl::NextLevel)
            achievements_->StepPage(at == BoardControl::NextLevel ? 1 : -1);
        return;
    }
    switch (at) {
        case BoardControl::PreviousLevel:
            return boards_->StepLevel(-1);
        case BoardControl::NextLevel:
            return boards_->StepLevel(+1);
        case BoardControl::AllTime:
            return boards_->ShowWeek(false);
        case BoardControl::ThisWeek:
            return boards_->ShowWeek(true);
        case BoardControl::Watch: {
            BoardScreen* boards = boards_;
            // As with PressedWatch, the screen is down before the run is asked for.
            CloseScreen();
            return boards->Watch(row);
        }
        case BoardControl::None:
            return;
    }
}

void LocalServices::OnBack() {
    // A two-button alert must be answered; the back key closes the other screens.
    if (ad_) {
        SkipAd();
    } else if (!alert_) {
        CloseScreen();
    }
}

}  // namespace engine
