// The run record's binary form: every kind of entry and start value comes back as it went in;
// a damaged, truncated or foreign record is refused with one line and never crashes; a player's
// three minutes fit in 8 KB.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/run_record.h"
#include "platform/run_shelf.h"

namespace {

using engine::OutsideEvent;
using engine::OutsideKind;
using engine::RunEntry;
using engine::RunEntryKind;
using engine::RunRecord;
using engine::Vec2;

RunEntry Pointer(uint32_t frame, RunEntryKind kind, Vec2 at) {
    RunEntry e;
    e.frame = frame;
    e.kind = kind;
    e.position = at;
    return e;
}

RunEntry Plain(uint32_t frame, RunEntryKind kind) { return Pointer(frame, kind, {}); }

RunEntry Outside(uint32_t frame, OutsideEvent event) {
    RunEntry e = Plain(frame, RunEntryKind::Outside);
    e.outside = std::move(event);
    return e;
}

RunEntry ScreenOf(uint32_t frame, int width, int height, float ratio = 1.0f) {
    RunEntry e = Plain(frame, RunEntryKind::Screen);
    e.width = width;
    e.height = height;
    e.pixelRatio = ratio;
    return e;
}

// A record that holds every kind of entry and value the format has.
RunRecord EveryKind() {
    RunRecord r;
    r.stamp = 7;
    r.finished = true;
    r.start.level = 12;
    r.start.mobile = true;
    r.start.screenWidth = 1080;
    r.start.screenHeight = 2340;
    r.start.pixelRatio = 2.625f;
    engine::Random random(5);
    r.start.engineRandom = random.State();
    random.NextU64();
    r.start.progressRandom = random.State();
    r.start.time = {0.0f, 1.0f / 60.0f, 1.0f / 12.0f, 12.25, 99.5};
    r.start.buildTimeScale = 1.0f;
    r.start.servicesInitialized = true;
    r.start.services.readiness = {false, true};
    r.start.services.audienceReload = 0.5;
    r.start.services.signedIn = true;
    r.start.services.signInLeft = 0.25;
    r.start.services.testAdSeconds = 1.0;
    r.start.stored = {{"_KEY", 3}, {"swipeSensibility", 0.75f}, {"LastRewardTime", "2026 x"}};
    r.claim = {358, 104, 8, 3, 200};
    const float s = 1.5f;  // 1080 pixels wide: 1.5 pixels a reference pixel
    r.entries = {
        Pointer(0, RunEntryKind::Press, {360 * s, 400 * s}),
        Pointer(1, RunEntryKind::Move, {365 * s, 401 * s}),   // a small move alone
        Pointer(2, RunEntryKind::Move, {445 * s, 396 * s}),   // a medium one
        Pointer(3, RunEntryKind::Move, {100 * s, 1200 * s}),  // a long one
        Pointer(3, RunEntryKind::Move, {100 * s, 1200 * s}),  // the same place again
        Pointer(4, RunEntryKind::Move, {100.3f, 17.25f}),     // off the grid
        Pointer(4, RunEntryKind::Release, {100.3f, 17.25f}),
        Plain(80, RunEntryKind::Back),  // after a long quiet stretch
        Plain(81, RunEntryKind::FocusLost),
        Plain(81, RunEntryKind::FocusGained),
        ScreenOf(90, 720, 1280),
        ScreenOf(90, 720, 1280, 3.0f),               // the page zoomed: its ratio alone changes
        Pointer(90, RunEntryKind::Press, {10, 20}),  // on the new screen's grid
        Outside(91, OutsideEvent::Of(OutsideKind::AdReadiness, 2)),
        Outside(91, OutsideEvent::Of(OutsideKind::AdCompleted)),
        Outside(92, OutsideEvent::Of(OutsideKind::AdSkipped)),
        Outside(92, OutsideEvent::Of(OutsideKind::AlertAnswered, 1)),
        Outside(93, OutsideEvent::Of(OutsideKind::SignInOutcome, 0)),
        Outside(93, OutsideEvent::Of(OutsideKind::ScreenClosed)),
        Outside(94, OutsideEvent::StoreWrite("_DIAMOND", 12)),
        Outside(94, OutsideEvent::StoreWrite("swipeSensibility", 0.5f)),
        Outside(95, OutsideEvent::StoreWrite("name", std::string("a text"))),
        Pointer(199, RunEntryKind::Release, {10, 20}),  // in the last frame
    };
    r.checksums = {0xdeadbeef, 0x01020304, 0xffffffff};
    return r;
}

void ExpectSame(const RunRecord& a, const RunRecord& b) {
    EXPECT_EQ(a.stamp, b.stamp);
    EXPECT_EQ(a.finished, b.finished);
    EXPECT_EQ(a.start.level, b.start.level);
    EXPECT_EQ(a.start.mobile, b.start.mobile);
    EXPECT_EQ(a.start.screenWidth, b.start.screenWidth);
    EXPECT_EQ(a.start.screenHeight, b.start.screenHeight);
    EXPECT_EQ(a.start.pixelRatio, b.start.pixelRatio);
    EXPECT_EQ(a.start.engineRandom, b.start.engineRandom);
    EXPECT_EQ(a.start.progressRandom, b.start.progressRandom);
    EXPECT_EQ(a.start.time.timeScale, b.start.time.timeScale);
    EXPECT_EQ(a.start.time.maximumDeltaTime, b.start.time.maximumDeltaTime);
    EXPECT_EQ(a.start.time.scaledTime, b.start.time.scaledTime);
    EXPECT_EQ(a.start.time.realTime, b.start.time.realTime);
    EXPECT_EQ(a.start.buildTimeScale, b.start.buildTimeScale);
    EXPECT_EQ(a.start.servicesInitialized, b.start.servicesInitialized);
    EXPECT_EQ(a.start.services.readiness.Bits(), b.start.services.readiness.Bits());
    EXPECT_EQ(a.start.services.audienceReload, b.start.services.audienceReload);
    EXPECT_EQ(a.start.services.signedIn, b.start.services.signedIn);
    EXPECT_EQ(a.start.services.signInLeft, b.start.services.signInLeft);
    EXPECT_EQ(a.start.services.testAdSeconds, b.start.services.testAdSeconds);
    EXPECT_EQ(a.start.stored, b.start.stored);
    EXPECT_EQ(a.claim, b.claim);
    EXPECT_EQ(a.checksums, b.checksums);
    ASSERT_EQ(a.entries.size(), b.entries.size());
    for (size_t i = 0; i < a.entries.size(); ++i) EXPECT_EQ(a.entries[i], b.entries[i]) << i;
}

TEST(RunRecord, EveryKindOfEntryAndValueComesBackBitForBit) {
    const RunRecord r = EveryKind();
    std::string error;
    const auto back = engine::DecodeRunRecord(engine::EncodeRunRecord(r), error);
    ASSERT_TRUE(back) << error;
    ExpectSame(r, *back);
    // A record of nothing but a start is a record too.
    RunRecord empty;
    const auto none = engine::DecodeRunRecord(engine::EncodeRunRecord(empty), error);
    ASSERT_TRUE(none) << error;
    EXPECT_TRUE(none->entries.empty());
}

// The CRC-32 trailer catches every single changed byte: none decodes, none crashes.
TEST(RunRecord, EveryFlippedByteAndEveryCutIsRefused) {
    const std::string bytes = engine::EncodeRunRecord(EveryKind());
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (unsigned char flip : {0x01, 0x80, 0xff}) {
            std::string damaged = bytes;
            damaged[i] = static_cast<char>(damaged[i] ^ flip);
            std::string error;
            EXPECT_FALSE(engine::DecodeRunRecord(damaged, error)) << "byte " << i;
            EXPECT_FALSE(error.empty());
        }
    }
    for (size_t size = 0; size < bytes.size(); ++size) {
        std::string error;
        EXPECT_FALSE(engine::DecodeRunRecord(bytes.substr(0, size), error)) << size;
    }
    std::string error;
    EXPECT_FALSE(engine::DecodeRunRecord(bytes + "x", error));
}

// The trailer made to match again: what the parser itself must refuse.
std::string Resealed(std::string body) {
    const uint32_t crc = engine::Crc32(body);
    for (int i = 0; i < 4; ++i) body += static_cast<char>((crc >> (8 * i)) & 0xff);
    return body;
}

TEST(RunRecord, ForeignAndInconsistentRecordsAreRefusedWithTheirReason) {
    const std::string good = engine::EncodeRunRecord(EveryKind());
    const std::string body = good.substr(0, good.size() - 4);
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    std::string otherFormat = body;
    otherFormat[4] = 3;
    std::string unknownOp = body;
    unknownOp[unknownOp.size() - 1] = 0x7e;  // the frames' last byte as an op no build has
    const std::vector<Case> cases = {
        {"no record at all", "hello, world, this is text", "not a run record"},
        {"an empty file", "", "not a run record"},
        {"a later format", Resealed(otherFormat), "a run record of format 3"},
        {"an op no build has", Resealed(unknownOp), "its frames do not read"},
        {"frames cut off and resealed", Resealed(body.substr(0, body.size() - 3)), "damaged"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(engine::DecodeRunRecord(c.bytes, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

// A record of the first format (made before runs kept the pixel ratio) still reads: its screens
// count as ratio 1, which steers by screen pixels as those runs did, so it replays as it played.
TEST(RunRecord, AFirstFormatRecordReadsAtRatioOne) {
    RunRecord r = EveryKind();
    r.start.pixelRatio = 1.0f;
    std::erase_if(r.entries, [](const RunEntry& e) { return e.kind == RunEntryKind::Screen; });
    const std::string now = engine::EncodeRunRecord(r);
    // The first format is this one without the ratio after the start's screen size: magic,
    // format, stamp, flags, level 12, width 1080 and height 2340 (two varint bytes each).
    constexpr size_t kRatioAt = 4 + 1 + 4 + 1 + 1 + 2 + 2;
    std::string old = now.substr(0, now.size() - 4);
    old[4] = 1;
    old.erase(kRatioAt, 4);
    std::string error;
    const auto back = engine::DecodeRunRecord(Resealed(old), error);
    ASSERT_TRUE(back) << error;
    ExpectSame(r, *back);
}

// A phone player's three minutes: the finger down, steering after each bounce's tile with a
// human hand's smooth approach and a little drift, a pause now and then, a relive tapped; on a
// 1080-pixel-wide phone, on whole reference pixels as the window and the page give them.
TEST(RunRecord, APlayersThreeMinutesFitIn8KB) {
    RunRecord r = EveryKind();
    r.entries.clear();
    r.start.screenWidth = 1080;
    r.start.screenHeight = 2340;
    const float s = 1.5f;
    engine::Random hand(11);
    const uint32_t frames = 3 * 60 * 60;
    int x = 360, y = 420, target = 360;
    bool down = true;
    r.entries.push_back(Pointer(0, RunEntryKind::Press, {x * s, y * s}));
    for (uint32_t f = 1; f < frames; ++f) {
        if (f % 2400 == 0 && down) {  // a pause every forty seconds, for two
            r.entries.push_back(Pointer(f, RunEntryKind::Release, {x * s, y * s}));
            down = false;
        } else if (!down && f % 2400 == 120) {
            r.entries.push_back(Pointer(f, RunEntryKind::Press, {x * s, y * s}));
            down = true;
        }
        if (!down) continue;
        if (f % 43 == 0) target = 360 + hand.Range(-160, 161);  // the next tile, once a bounce
        const int step = (target - x) * 3 / 10;
        int dy = 0;
        if (hand.Range(0, 10) < 3) dy = hand.Range(-1, 2);
        if (step == 0 && dy == 0) continue;
        x += step;
        y = std::clamp(y + dy, 400, 440);
        r.entries.push_back(Pointer(f, RunEntryKind::Move, {x * s, y * s}));
    }
    r.claim.frames = frames;
    r.checksums.assign(frames / engine::kChecksumInterval, 0x12345678u);
    const std::string bytes = engine::EncodeRunRecord(r);
    EXPECT_LE(bytes.size(), 8u * 1024u) << r.entries.size() << " entries";
    std::string error;
    const auto back = engine::DecodeRunRecord(bytes, error);
    ASSERT_TRUE(back) << error;
    ExpectSame(r, *back);
}

TEST(RunShelf, KeepsTheBestFinishedRunOfEachLevel) {
    engine::LogCapture log;
    engine::MemoryRunShelf shelf;
    RunRecord run = EveryKind();
    run.claim.score = 100;
    EXPECT_TRUE(engine::KeepIfBest(shelf, run));
    RunRecord lower = run;
    lower.claim.score = 99;
    EXPECT_FALSE(engine::KeepIfBest(shelf, lower));
    RunRecord unfinished = run;
    unfinished.finished = false;
    unfinished.claim.score = 500;
    EXPECT_FALSE(engine::KeepIfBest(shelf, unfinished));  // cut short: never a best run
    RunRecord higher = run;
    higher.claim.score = 101;
    EXPECT_TRUE(engine::KeepIfBest(shelf, higher));
    ASSERT_TRUE(engine::LoadBest(shelf, run.start.level));
    EXPECT_EQ(engine::LoadBest(shelf, run.start.level)->claim.score, 101);
    EXPECT_FALSE(engine::LoadBest(shelf, 1));
    // A kept run that no longer reads gives way to any finished one.
    shelf.Keep(run.start.level, "damaged");
    EXPECT_TRUE(engine::KeepIfBest(shelf, lower));
    EXPECT_EQ(log.Lines().size(), 1u);  // the damaged one, once
}

TEST(RunShelf, Base64RoundTripsAnyBytesAndRefusesWhatIsNotBase64) {
    for (const std::string& bytes : {std::string(), std::string("a"), std::string("ab"),
                                     std::string("abc"), std::string("\0\xff\x10\x80", 4)}) {
        const auto back = engine::FromBase64(engine::ToBase64(bytes));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, bytes);
    }
    EXPECT_EQ(engine::ToBase64("abc"), "YWJj");
    for (const char* bad : {"YWJ", "Y=Jj", "YW!j", "====", "YWJj="}) {
        EXPECT_FALSE(engine::FromBase64(bad)) << bad;
    }
}

}  // namespace
