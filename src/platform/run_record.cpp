// The run record's binary form: little-endian fixed fields and LEB128 varints (signed ones
// zigzagged), pointer positions as whole reference pixels relative to the last one where they
// are on that grid (a player's finger always is), and a CRC-32 trailer.
#include "platform/run_record.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

namespace engine {
namespace {

// Compared byte for byte before anything else is parsed. The CRC covers these bytes too, since
// both sides run it from the first byte of the record.
constexpr char kMagic[4] = {'I', 'V', 'R', 'R'};
// Checked on decoding before the CRC pass, so an oversized input is turned away without being read
// through.
constexpr size_t kMaxRecordBytes = 64u * 1024u * 1024u;
constexpr uint32_t kMaxStoredValues = 10000;
constexpr int kMaxScreenSide = 1 << 16;
constexpr int kMaxLevel = 1000;
// The largest reference-pixel coordinate kept on the grid; a position further out is kept raw.
constexpr int64_t kMaxGrid = 1 << 20;

// The frame ops (docs/replays.md): a byte below 0x40 ends the frame and lets more pass empty; a
// byte from 0x80 is a small grid move that ends its frame, one from 0x50 to 0x5f a medium one
// (with a second byte); the ones from 0x40 are entries.
constexpr uint8_t kLongQuiet = 0x3f;  // followed by a varint of further quiet frames
// The values are the stored bytes, so inserting an op in the middle would change how existing
// records read. The run ends at 0x4b, and new ops have to stay below 0x50, where the medium moves
// begin. None of these ops ends the frame, so several can share one.
enum Op : uint8_t {
    kPressGrid = 0x40,
    kMoveGrid,
    kReleaseGrid,
    kPressRaw,
    kMoveRaw,
    kReleaseRaw,
    kMoveAgain,  // a move to where the pointer last was
    kBack,
    kFocusLost,
    kFocusGained,
    kScreen,
    kOutside,
    kLastOp = kOutside,
};
constexpr uint8_t kSmallMove = 0x80;   // 1xxxxxyy: dx in -16..15, dy in -2..1; the frame ends
constexpr uint8_t kMediumMove = 0x50;  // 0101yyyy, then dx as a byte: dy in -8..7, dx in
                                       // -128..127; the frame ends

enum ValueType : uint8_t { kInt = 0, kFloat = 1, kText = 2 };

// --- Writing -------------------------------------------------------------------------------

class Writer {
public:
    void Byte(uint8_t b) { out_.push_back(static_cast<char>(b)); }
    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
    // 0x02. Zero still takes one byte.
    void Varint(uint64_t v) {
        while (v >= 0x80) {
            Byte(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        Byte(static_cast<uint8_t>(v));
    }
    // Zigzag puts the sign in the lowest bit, so small values of either sign stay short: 3 becomes
    // 6 and -3 becomes 5. The left shift is done unsigned, and v >> 63 is all ones for a negative
    // value.
    void Signed(int64_t v) {
        Varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
    }
    // Shifting out the low byte first gives the same bytes whatever the byte order of the machine.
    void Fixed(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Stores the bit pattern rather than a rounded number, so the reader gets back the same float,
    // negative zero and NaN included.
    void F32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        Fixed(bits, 4);
    }
    void F64(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        Fixed(bits, 8);
    }
    // The length counts bytes and there is no terminator, so a zero byte inside the text survives.
    void Text(std::string_view s) {
        Varint(s.size());
        out_.append(s);
    }
    void Append(std::string_view s) { out_.append(s); }
    // Returned as a mutable reference so that EncodeRunRecord can move the finished string out.
    std::string& Bytes() { return out_; }

private:
    std::string out_;
};

void PutValue(Writer& w, const PrefValue& value) {
    if (const auto* i = std::get_if<int32_t>(&value)) {
        w.Byte(kInt);
        w.Signed(*i);
    } else if (const auto* f = std::get_if<float>(&value)) {
        w.Byte(kFloat);
        w.F32(*f);
    } else {
        w.Byte(kText);
        w.Text(std::get<std::string>(value));
    }
}

void PutRandom(Writer& w, const RandomState& state) {
    for (uint64_t word : state.words) w.Fixed(word, 8);
}

// The order of these calls is the format: GetStart reads the same fields in the same order, so a
// change here needs its match there and a format check for older records. A negative level or
// screen side would become a huge unsigned value, which GetStart's bounds refuse.
void PutStart(Writer& w, const RunStart& s) {
    w.Varint(static_cast<uint64_t>(s.level));
    w.Varint(static_cast<uint64_t>(s.screenWidth));
    w.Varint(static_cast<uint64_t>(s.screenHeight));
    w.F32(s.pixelRatio);
    PutRandom(w, s.engineRandom);
    PutRandom(w, s.progressRandom);
    w.F32(s.time.timeScale);
    w.F32(s.time.fixedDeltaTime);
    w.F32(s.time.maximumDeltaTime);
    w.F64(s.time.scaledTime);
    w.F64(s.time.realTime);
    w.F32(s.buildTimeScale);
    const LocalServicesState& v = s.services;
    // Four flags in one number from 0 to 15: audience ready and signed in, with the other two off,
    // gives 1 + 4 = 5.
    w.Varint((v.readiness.audience ? 1u : 0u) | (v.readiness.admob ? 2u : 0u) |
             (v.signedIn ? 4u : 0u) | (v.signInSucceeds ? 8u : 0u));
    for (double d : {v.audienceReload, v.admobReload, v.signInLeft, v.testAdSeconds,
                     v.adReloadSeconds, v.signInSeconds}) {
        w.F64(d);
    }
    w.Varint(s.stored.size());
    for (const auto& [key, value] : s.stored) {
        w.Text(key);
        PutValue(w, value);
    }
}

void PutClaim(Writer& w, const RunClaim& c) {
    w.Signed(c.score);
    w.Signed(c.diamonds);
    w.Signed(c.keys);
    w.Signed(c.highestBoostStage);
    w.Varint(c.frames);
}

// A pointer position on the reference-pixel grid of the screen it was given on, when it lies
// exactly on it.
std::optional<std::array<int32_t, 2>> OnGrid(Vec2 p, int width) {
    const float scale = PixelsPerReferencePixel(width);
    const float qx = std::nearbyint(p.x / scale);
    const float qy = std::nearbyint(p.y / scale);
    constexpr auto most = static_cast<float>(kMaxGrid);
    // Written as a negated test so that NaN fails it as well. It must come before the casts below,
    // because converting an out-of-range float to an integer is undefined.
    if (!(std::fabs(qx) <= most && std::fabs(qy) <= most)) return std::nullopt;
    // GridPosition rebuilds a position by this same product, so a point that it does not reproduce
    // goes to the raw ops. With a scale of 2, x = 30 gives 15 and then 30 again, while x = 31
    // rounds to 16, gives 32 and is refused.
    if (!SameBits(qx * scale, p.x) || !SameBits(qy * scale, p.y)) return std::nullopt;
    return std::array<int32_t, 2>{static_cast<int32_t>(qx), static_cast<int32_t>(qy)};
}

// Only the fields that a kind uses are stored; the other kinds are the kind number alone.
// GetOutside has to switch on the same groups, or every byte after the event is read out of step.
void PutOutside(Writer& w, const OutsideEvent& e) {
    w.Varint(static_cast<uint64_t>(e.kind));
    switch (e.kind) {
        case OutsideKind::AdReadiness:
        case OutsideKind::AlertAnswered:
        case OutsideKind::SignInOutcome:
            w.Signed(e.value);
            break;
        case OutsideKind::StoreValue:
            w.Text(e.key);
            PutValue(w, e.stored);
            break;
        default:
            break;
    }
}

class FrameWriter {
public:
    // The width, frame, grid point and last position kept here are mirrored in FrameReader. Both
    // sides must change them at the same ops, because moves are stored as differences from them.
    FrameWriter(Writer& w, int width) : w_(w), width_(width) {}

    // Entries must be in frame order, since AdvanceTo never goes back. Back presses in frames 0
    // and 3 of a 5-frame run give kBack, 2, kBack, 1: the 2 ends frame 0 and skips two more, and
    // the 1 ends frame 3 and skips the last.
    void Entries(const std::vector<RunEntry>& entries, uint32_t frames) {
        for (size_t i = 0; i < entries.size(); ++i) {
            const RunEntry& e = entries[i];
            if (e.frame >= frames) break;  // the recorder never makes one; a replay could not
            AdvanceTo(e.frame);
            // True for the last entry of a frame, even when others came before it in that frame.
            // That is enough for the short form, which ends the frame and so may have nothing
            // after it there.
            const bool alone = i + 1 == entries.size() || entries[i + 1].frame != e.frame;
            if (alone && ShortMove(e)) {
                // The short move's own byte ended the frame, so no quiet byte is written for it.
                ++frame_;
                continue;
            }
            Entry(e);
        }
        // Ends the last frame and any empty ones after it, so the stream covers exactly `frames`
        // frames. It writes nothing when a short move already ended the last one.
        AdvanceTo(frames);
    }

private:
    // Ends the current frame and lets the frames up to `frame` pass empty.
    void AdvanceTo(uint32_t frame) {
        if (frame <= frame_) return;
        // The ended frame itself is not counted: going from frame 4 to 5 writes 0, from 4 to 10
        // writes 5. From 0 to 101 the count is 100, written as 0x3f and then the varint 37.
        const uint32_t quiet = frame - frame_ - 1;
        if (quiet < kLongQuiet) {
            w_.Byte(static_cast<uint8_t>(quiet));
        } else {
            w_.Byte(kLongQuiet);
            w_.Varint(quiet - kLongQuiet);
        }
        frame_ = frame;
    }

    // A frame whose one entry is a move to a grid point near the last: a byte or two.
    bool ShortMove(const RunEntry& e) {
        // Each false return comes before any byte is written or any state changed, so Entries can
        // still hand the same entry to Entry for the longer form.
        if (e.kind != RunEntryKind::Move) return false;
        const auto q = OnGrid(e.position, width_);
        if (!q) return false;
        const int64_t dx = static_cast<int64_t>((*q)[0]) - grid_[0];
        const int64_t dy = static_cast<int64_t>((*q)[1]) - grid_[1];
        if (dx >= -16 && dx <= 15 && dy >= -2 && dy <= 1) {
            // The offsets make both parts non-negative. For dx 3 and dy -1 this is 0x80 | 19 << 2
            // | 1 = 0xcd. A move that stays on its grid point becomes 0xc2.
            w_.Byte(static_cast<uint8_t>(kSmallMove | ((dx + 16) << 2) | (dy + 2)));
        } else if (dx >= -128 && dx <= 127 && dy >= -8 && dy <= 7) {
            // For dx 40 and dy 5 the bytes are 0x5d and 0x28. A negative dx is stored as its two's
            // complement byte, which the reader casts back to int8_t.
            w_.Byte(static_cast<uint8_t>(kMediumMove | (dy + 8)));
            w_.Byte(static_cast<uint8_t>(static_cast<int8_t>(dx)));
        } else {
            return false;
        }
        grid_ = *q;
        last_ = e.position;
        return true;
    }

    void Pointer(const RunEntry& e, uint8_t gridOp, uint8_t rawOp) {
        // Compares the position itself, not the grid point, so it also shortens a repeated raw
        // position or one first given before a screen change. A press or release at the same spot
        // is still written in full.
        if (e.kind == RunEntryKind::Move && SameBits(e.position, last_)) {
            w_.Byte(kMoveAgain);
            return;
        }
        last_ = e.position;
        if (const auto q = OnGrid(e.position, width_)) {
            w_.Byte(gridOp);
            w_.Signed(static_cast<int64_t>((*q)[0]) - grid_[0]);
            w_.Signed(static_cast<int64_t>((*q)[1]) - grid_[1]);
            grid_ = *q;
            return;
        }
        // A raw position leaves grid_ alone, so the next grid move is still measured from the last
        // grid point. PointerRaw does the same on reading.
        w_.Byte(rawOp);
        w_.F32(e.position.x);
        w_.F32(e.position.y);
    }

    void Entry(const RunEntry& e) {
        switch (e.kind) {
            case RunEntryKind::Press:
                return Pointer(e, kPressGrid, kPressRaw);
            case RunEntryKind::Move:
                return Pointer(e, kMoveGrid, kMoveRaw);
            case RunEntryKind::Release:
                return Pointer(e, kReleaseGrid, kReleaseRaw);
            case RunEntryKind::Back:
                return w_.Byte(kBack);
            case RunEntryKind::FocusLost:
                return w_.Byte(kFocusLost);
            case RunEntryKind::FocusGained:
                return w_.Byte(kFocusGained);
            case RunEntryKind::Screen:
                w_.Byte(kScreen);
                w_.Varint(static_cast<uint64_t>(e.width));
                w_.Varint(static_cast<uint64_t>(e.height));
                w_.F32(e.pixelRatio);
                // Set after the screen entry, so later positions are put on the new screen's grid.
                // grid_ is not reset: it is in reference pixels, and the reader carries it over
                // too.
                width_ = e.width;
                return;
            case RunEntryKind::Outside:
                w_.Byte(kOutside);
                return PutOutside(w_, e.outside);
        }
    }

    static bool SameBits(Vec2 a, Vec2 b) {
        // Qualified because this member hides the free function of the same name.
        return engine::SameBits(a.x, b.x) && engine::SameBits(a.y, b.y);
    }

    Writer& w_;
    int width_;
    uint32_t frame_ = 0;
    std::array<int32_t, 2> grid_{0, 0};
    Vec2 last_;
};

// --- Reading -------------------------------------------------------------------------------

class Reader {
public:
    // Keeps a view, not a copy, so the bytes must outlive the reader.
    explicit Reader(std::string_view bytes) : in_(bytes) {}

    // Nothing clears the flag once it is set, so a caller can read several fields and check once
    // at the end. Until then a zero may be a real value or a failed read.
    bool Failed() const { return failed_; }
    bool AtEnd() const { return at_ == in_.size(); }
    size_t Left() const { return in_.size() - at_; }

    uint8_t Byte() {
        if (at_ >= in_.size()) return Fail();
        return static_cast<uint8_t>(in_[at_++]);
    }
    uint64_t Varint() {
        uint64_t v = 0;
        // At most ten bytes, with shifts 0 to 63. A tenth byte that still asks for more is a
        // failure, which keeps the shift below the width of the type.
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = Byte();
            if (failed_) return 0;
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        return Fail();
    }
    int64_t Signed() {
        const uint64_t z = Varint();
        // Undoes the zigzag: 6 gives 3 ^ 0 = 3, and 5 gives 2 ^ -1 = -3.
        return static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1);
    }
    // A varint that must lie in [lo, hi].
    int64_t Bounded(int64_t lo, int64_t hi) {
        const uint64_t v = Varint();
        // The upper bound is tested unsigned first, so a value too big for int64_t is refused
        // before the cast could make it negative. This relies on hi not being negative.
        if (v > static_cast<uint64_t>(hi) || static_cast<int64_t>(v) < lo) return Fail();
        return static_cast<int64_t>(v);
    }
    int32_t Int32() {
        const int64_t v = Signed();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            return Fail();
        return static_cast<int32_t>(v);
    }
    uint64_t Fixed(int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(Byte()) << (8 * i);
        // Gives the whole value or 0, never one pieced together from the bytes that were there.
        return failed_ ? 0 : v;
    }
    float F32() {
        const auto bits = static_cast<uint32_t>(Fixed(4));
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    double F64() {
        const uint64_t bits = Fixed(8);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    std::string Text(size_t most) {
        const uint64_t size = Varint();
        // The size is held against the bytes left before any string is built, so a false length
        // cannot cause a large allocation. An empty text is valid, so only Failed tells it from a
        // failure.
        if (failed_ || size > most || size > Left()) return Fail(), std::string();
        std::string s(in_.substr(at_, static_cast<size_t>(size)));
        at_ += static_cast<size_t>(size);
        return s;
    }
    std::string_view Rest(size_t size) {
        if (size > Left()) return Fail(), std::string_view();
        const std::string_view s = in_.substr(at_, size);
        at_ += size;
        return s;
    }
    // Marks the read as failed; returns 0 so a caller can return it for any number.
    uint8_t Fail() {
        failed_ = true;
        return 0;
    }

private:
    std::string_view in_;
    size_t at_ = 0;
    bool failed_ = false;
};

// An empty result means an unknown tag. A value that breaks off midway still comes back as a
// value, so callers must check Failed as well.
std::optional<PrefValue> GetValue(Reader& r) {
    switch (r.Byte()) {
        case kInt:
            return PrefValue(r.Int32());
        case kFloat:
            return PrefValue(r.F32());
        case kText:
            return PrefValue(r.Text(kMaxPrefTextBytes));
        default:
            r.Fail();
            return std::nullopt;
    }
}

RandomState GetRandom(Reader& r) {
    RandomState state;
    for (uint64_t& word : state.words) word = r.Fixed(8);
    return state;
}

bool GetStart(Reader& r, RunStart& s, uint64_t format) {
    s.level = static_cast<int>(r.Bounded(0, kMaxLevel));
    s.screenWidth = static_cast<int>(r.Bounded(1, kMaxScreenSide));
    s.screenHeight = static_cast<int>(r.Bounded(1, kMaxScreenSide));
    // Format 1 has no such field, so nothing is read for it; reading one would shift all that
    // follows.
    s.pixelRatio = format >= 2 ? r.F32() : 1.0f;
    s.engineRandom = GetRandom(r);
    s.progressRandom = GetRandom(r);
    s.time.timeScale = r.F32();
    s.time.fixedDeltaTime = r.F32();
    s.time.maximumDeltaTime = r.F32();
    s.time.scaledTime = r.F64();
    s.time.realTime = r.F64();
    s.buildTimeScale = r.F32();
    const int64_t bits = r.Bounded(0, 15);
    LocalServicesState& v = s.services;
    v.readiness = {(bits & 1) != 0, (bits & 2) != 0};
    v.signedIn = (bits & 4) != 0;
    v.signInSucceeds = (bits & 8) != 0;
    for (double* d : {&v.audienceReload, &v.admobReload, &v.signInLeft, &v.testAdSeconds,
                      &v.adReloadSeconds, &v.signInSeconds}) {
        *d = r.F64();
    }
    const auto count = static_cast<uint32_t>(r.Bounded(0, kMaxStoredValues));
    for (uint32_t i = 0; i < count && !r.Failed(); ++i) {
        std::string key = r.Text(kMaxPrefKeyBytes);
        std::optional<PrefValue> value = GetValue(r);
        // A key that appears twice makes emplace report false, and the whole record is refused
        // rather than one value winning.
        if (!value || !s.stored.emplace(std::move(key), std::move(*value)).second) return false;
    }
    return !r.Failed();
}

bool GetClaim(Reader& r, RunClaim& c) {
    c.score = r.Int32();
    c.diamonds = r.Int32();
    c.keys = r.Int32();
    c.highestBoostStage = r.Int32();
    c.frames = static_cast<uint32_t>(r.Bounded(0, kMaxRunFrames));
    return !r.Failed();
}

std::optional<OutsideEvent> GetOutside(Reader& r) {
    OutsideEvent e;
    // Bounded before the cast, so the switch below sees a kind from 0 to kOutsideKinds - 1. A
    // failed read gives kind 0 and is caught by the check at the end.
    e.kind = static_cast<OutsideKind>(r.Bounded(0, kOutsideKinds - 1));
    switch (e.kind) {
        case OutsideKind::AdReadiness:
        case OutsideKind::AlertAnswered:
        case OutsideKind::SignInOutcome:
            e.value = r.Int32();
            break;
        case OutsideKind::StoreValue: {
            e.key = r.Text(kMaxPrefKeyBytes);
            std::optional<PrefValue> value = GetValue(r);
            if (!value) return std::nullopt;
            e.stored = std::move(*value);
            break;
        }
        default:
            break;
    }
    if (r.Failed()) return std::nullopt;
    return e;
}

class FrameReader {
public:
    FrameReader(Reader& r, int width, uint32_t frames, uint64_t format)
        : r_(r), width_(width), frames_(frames), format_(format) {}

    bool Entries(std::vector<RunEntry>& out) {
        while (frame_ < frames_ && !r_.Failed()) {
            const uint8_t op = r_.Byte();
            if (r_.Failed()) return false;
            if (op < 0x40) {
                uint64_t quiet = op;
                if (op == kLongQuiet) quiet += r_.Varint();
                // The ended frame and the quiet ones must fit in what is left: at frame 3 of 5,
                // quiet may be at most 1.
                if (quiet >= frames_ - frame_) return false;
                frame_ += static_cast<uint32_t>(quiet) + 1;
            } else if (op >= kSmallMove || (op & 0xf0) == kMediumMove) {
                if (!ShortMove(op)) return false;
                Add(out, RunEntryKind::Move, GridPosition());
                // Comes after Add, which stamps the entry with the current frame.
                ++frame_;
            } else if (!Entry(op, out)) {
                // Bytes that are no op, 0x4c to 0x4f and 0x60 to 0x7f, also end up here, through
                // Entry's default case.
                return false;
            }
        }
        // The loop can stop only at the run's last frame or on a failure. Bytes left over are not
        // noticed here; DecodeRunRecord checks for them.
        return !r_.Failed() && frame_ == frames_;
    }

private:
    bool ShortMove(uint8_t op) {
        // Takes the small move apart again: 0xcd gives 19 - 16 = 3 and 1 - 2 = -1.
        if (op >= kSmallMove) return Grid(((op >> 2) & 0x1f) - 16, (op & 0x03) - 2);
        const auto dx = static_cast<int8_t>(r_.Byte());
        return !r_.Failed() && Grid(dx, (op & 0x0f) - 8);
    }
    bool Grid(int64_t dx, int64_t dy) {
        const int64_t x = grid_[0] + dx;
        const int64_t y = grid_[1] + dy;
        // Keeps running sums on the grid OnGrid allows, where each coordinate fits an int32_t and
        // is exact as a float. A refused step leaves grid_ unchanged.
        if (x < -kMaxGrid || x > kMaxGrid || y < -kMaxGrid || y > kMaxGrid) return false;
        grid_ = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
        return true;
    }
    Vec2 GridPosition() const {
        const float scale = PixelsPerReferencePixel(width_);
        return {static_cast<float>(grid_[0]) * scale, static_cast<float>(grid_[1]) * scale};
    }
    void Add(std::vector<RunEntry>& out, RunEntryKind kind, Vec2 position = {}) {
        RunEntry e;
        e.frame = frame_;
        e.kind = kind;
        e.position = position;
        // Other kinds leave last_ alone, so a kMoveAgain after a back press or a screen change
        // still finds the pointer's position.
        if (kind == RunEntryKind::Press || kind == RunEntryKind::Move ||
            kind == RunEntryKind::Release) {
            last_ = position;
        }
        out.push_back(std::move(e));
    }
    bool PointerGrid(RunEntryKind kind, std::vector<RunEntry>& out) {
        const int64_t dx = r_.Signed();
        const int64_t dy = r_.Signed();
        // Two grid points are at most 2 * kMaxGrid apart on an axis, so a larger step cannot be
        // valid. Refusing it first also keeps the sums in Grid from overflowing.
        if (r_.Failed() || dx < -2 * kMaxGrid || dx > 2 * kMaxGrid || dy < -2 * kMaxGrid ||
            dy > 2 * kMaxGrid || !Grid(dx, dy)) {
            return false;
        }
        Add(out, kind, GridPosition());
        return true;
    }
    bool PointerRaw(RunEntryKind kind, std::vector<RunEntry>& out) {
        const float x = r_.F32();
        const float y = r_.F32();
        if (r_.Failed()) return false;
        Add(out, kind, {x, y});
        return true;
    }
    bool Entry(uint8_t op, std::vector<RunEntry>& out) {
        switch (op) {
            case kPressGrid:
                return PointerGrid(RunEntryKind::Press, out);
            case kMoveGrid:
                return PointerGrid(RunEntryKind::Move, out);
            case kReleaseGrid:
                return PointerGrid(RunEntryKind::Release, out);
            case kPressRaw:
                return PointerRaw(RunEntryKind::Press, out);
            case kMoveRaw:
                return PointerRaw(RunEntryKind::Move, out);
            case kReleaseRaw:
                return PointerRaw(RunEntryKind::Release, out);
            case kMoveAgain:
                Add(out, RunEntryKind::Move, last_);
                return true;
            case kBack:
                Add(out, RunEntryKind::Back);
                return true;
            case kFocusLost:
                Add(out, RunEntryKind::FocusLost);
                return true;
            case kFocusGained:
                Add(out, RunEntryKind::FocusGained);
                return true;
            case kScreen:
                return Screen(out);
            case kOutside:
                return Outside(out);
            default:
                return false;
        }
    }
    bool Screen(std::vector<RunEntry>& out) {
        const auto width = static_cast<int>(r_.Bounded(1, kMaxScreenSide));
        const auto height = static_cast<int>(r_.Bounded(1, kMaxScreenSide));
        const float ratio = format_ >= 2 ? r_.F32() : 1.0f;
        if (r_.Failed()) return false;
        Add(out, RunEntryKind::Screen);
        out.back().width = width;
        out.back().height = height;
        out.back().pixelRatio = ratio;
        // Takes effect at the same point as in FrameWriter::Entry, so the grid moves that follow
        // are scaled by the new width.
        width_ = width;
        return true;
    }
    bool Outside(std::vector<RunEntry>& out) {
        std::optional<OutsideEvent> e = GetOutside(r_);
        if (!e) return false;
        Add(out, RunEntryKind::Outside);
        out.back().outside = std::move(*e);
        return true;
    }

    Reader& r_;
    int width_;
    uint32_t frames_;
    uint64_t format_;
    uint32_t frame_ = 0;
    std::array<int32_t, 2> grid_{0, 0};
    Vec2 last_;
};

// Sets the message and gives the empty result at once, so a check in DecodeRunRecord can refuse in
// a single return.
std::optional<RunRecord> Refuse(std::string& error, std::string why) {
    error = std::move(why);
    return std::nullopt;
}

}  // namespace

bool operator==(const RunEntry& a, const RunEntry& b) {
    return a.frame == b.frame && a.kind == b.kind && SameBits(a.position.x, b.position.x) &&
           SameBits(a.position.y, b.position.y) && a.width == b.width && a.height == b.height &&
           SameBits(a.pixelRatio, b.pixelRatio) && a.outside == b.outside;
}

uint32_t Crc32(std::string_view bytes) {
    // Built on the first call and kept. Each entry is the effect of eight single-bit steps on one
    // byte value, so the loop below handles a byte per lookup.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The register starts as all ones and is inverted at the end, as in the common CRC-32:
    // "123456789" gives 0xCBF43926, and no bytes give 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : bytes) crc = table[(crc ^ static_cast<uint8_t>(ch)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::string EncodeRunRecord(const RunRecord& record) {
    Writer w;
    w.Append(std::string_view(kMagic, sizeof kMagic));
    w.Varint(kRunRecordFormat);
    w.Fixed(record.stamp, 4);
    w.Varint((record.finished ? 1u : 0u) | (record.start.mobile ? 2u : 0u) |
             (record.start.servicesInitialized ? 4u : 0u));
    PutStart(w, record.start);
    PutClaim(w, record.claim);
    // The count follows from the claimed frames, not from the list, because the decoder works out
    // the same number and refuses any other. A shorter list is filled up with zeros and a longer
    // one is cut.
    const uint32_t checks = record.claim.frames / kChecksumInterval;
    w.Varint(checks);
    for (uint32_t i = 0; i < checks; ++i) {
        w.Fixed(i < record.checksums.size() ? record.checksums[i] : 0u, 4);
    }
    // Written apart because the length of the frames goes before them and is known only once they
    // are done.
    Writer frames;
    FrameWriter(frames, record.start.screenWidth).Entries(record.entries, record.claim.frames);
    w.Varint(frames.Bytes().size());
    w.Append(frames.Bytes());
    // The CRC is worked out before Fixed appends it, so it covers everything from the magic to the
    // last frame byte but not itself.
    w.Fixed(Crc32(w.Bytes()), 4);
    // Bytes gives a reference, so without the move this would copy the whole record.
    return std::move(w.Bytes());
}

std::optional<RunRecord> DecodeRunRecord(std::string_view bytes, std::string& error) {
    // The least size is the magic, one format byte and the four CRC bytes. It also keeps the size
    // - 4 further down from wrapping below zero.
    if (bytes.size() < sizeof kMagic + 5 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return Refuse(error, "not a run record");
    if (bytes.size() > kMaxRecordBytes) return Refuse(error, "far too large for a run record");
    Reader r(bytes.substr(sizeof kMagic));
    // Read ahead of the CRC check, so a record in an unsupported format is reported as that and
    // not as damaged.
    const uint64_t format = r.Varint();
    if (r.Failed() || format < kOldestRunRecordFormat || format > kRunRecordFormat) {
        return Refuse(error, "a run record of format " + std::to_string(format) +
                                 "; this build reads formats " +
                                 std::to_string(kOldestRunRecordFormat) + " to " +
                                 std::to_string(kRunRecordFormat));
    }
    const std::string_view body = bytes.substr(0, bytes.size() - 4);
    Reader trailer(bytes.substr(bytes.size() - 4));
    if (Crc32(body) != static_cast<uint32_t>(trailer.Fixed(4)))
        return Refuse(error, "damaged or truncated: its check does not match its bytes");

    // Starts over on the bytes without the trailer, so no field can run into the CRC. The format
    // is read again only to step past it.
    Reader in(body.substr(sizeof kMagic));
    in.Varint();
    RunRecord record;
    record.stamp = static_cast<uint32_t>(in.Fixed(4));
    const int64_t flags = in.Bounded(0, 7);
    record.finished = (flags & 1) != 0;
    record.start.mobile = (flags & 2) != 0;
    record.start.servicesInitialized = (flags & 4) != 0;
    if (in.Failed() || !GetStart(in, record.start, format) || !GetClaim(in, record.claim))
        return Refuse(error, "damaged: its header does not read");
    const uint64_t checks = in.Varint();
    // The equality is tested first, which keeps checks small enough for the multiplication, and
    // the room for them is confirmed before the loop adds any.
    if (in.Failed() || checks != record.claim.frames / kChecksumInterval || checks * 4 > in.Left())
        return Refuse(error, "damaged: its checksums do not match its frames");
    for (uint64_t i = 0; i < checks; ++i)
        record.checksums.push_back(static_cast<uint32_t>(in.Fixed(4)));
    const uint64_t size = in.Varint();
    // The frames must fill the body exactly, so extra bytes between them and the CRC are refused
    // too.
    if (in.Failed() || size != in.Left()) return Refuse(error, "damaged: its frames do not read");
    Reader frameBytes(in.Rest(static_cast<size_t>(size)));
    FrameReader frames(frameBytes, record.start.screenWidth, record.claim.frames, format);
    // Both tests are needed: Entries makes sure that the frames reach the claimed count, and AtEnd
    // that nothing follows them.
    if (!frames.Entries(record.entries) || !frameBytes.AtEnd())
        return Refuse(error, "damaged: its frames do not read");
    return record;
}

}  // namespace engine
