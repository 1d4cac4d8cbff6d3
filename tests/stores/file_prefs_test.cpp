// Tests for the desktop file backend: the document's round trip, the write that a crash cannot
// tear, damaged documents moved aside, full disks and size limits, the writer thread, and the
// data directory.
#include "backends/desktop/file_prefs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "prefs_files.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using enginetest::FilePrefsTest;
using enginetest::LoadFresh;
using enginetest::PrefStoreOnDisk;
using enginetest::ReadBytes;
using enginetest::Temporaries;
using enginetest::WriteBytes;
using ::testing::HasSubstr;

// Same keys, same types, and floats with the same bits (0.0f == -0.0f would hide a sign lost).
void ExpectSameValues(const PrefSnapshot& actual, const PrefSnapshot& expected) {
    // Equal sizes together with the lookup of every expected key also rule out extra keys in
    // actual. A failed ASSERT returns from this helper alone; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto& [key, value] : expected) {
        auto it = actual.find(key);
        ASSERT_NE(it, actual.end()) << key;
        // The held type is compared before the value: an int32_t 1 that came back as the float 1.0
        // fails here by key, before std::get<float> below could throw on the wrong alternative.
        ASSERT_EQ(it->second.index(), value.index()) << key;
        if (const float* f = std::get_if<float>(&value)) {
            EXPECT_EQ(std::bit_cast<uint32_t>(std::get<float>(it->second)),
                      std::bit_cast<uint32_t>(*f))
                << key << " was " << *f;
        } else {
            EXPECT_EQ(it->second, value) << key;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The document

TEST_F(FilePrefsTest, EveryValueComesBackWithItsTypeAndItsBits) {
    // Whole values such as 1.0f and 0.0f must come back as floats, not ints. 16777216 is 2^24,
    // beyond which a float can no longer hold each integer. 1e-45f rounds to the smallest
    // subnormal, and the nextafter call gives the largest one.
    const std::vector<float> floats = {
        0.1f,        1.0f,
        -0.0f,       0.0f,
        0.5f,        0.3f,
        2.0f / 3.0f, -1.5f,
        3.14159274f, 16777216.0f,
        1e10f,       123456.789f,
        1e-45f,      std::nextafter(FLT_MIN, 0.0f),
        FLT_MIN,     FLT_MAX,
        -FLT_MAX,
    };
    // The two ends of the int32_t range must fit exactly; the cases of bad values further down go
    // one step past each.
    const std::vector<int32_t> ints = {std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max(), 0, -1, 1};
    // Quotes, backslashes and control characters need escapes in JSON; the accented text has UTF-8
    // sequences of two, three and four bytes. The last four look like other JSON values and must
    // still come back as strings.
    const std::vector<std::string> texts = {
        "",
        "say \"hi\"",
        "back\\slash",
        "line one\nline two\ttab\r",
        "\x01\x1f",
        "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\xbe",
        "{\"not\": 1}",
        "12",
        "1.0",
        "null",
    };
    PrefSnapshot values;
    for (size_t i = 0; i < floats.size(); ++i) values["float" + std::to_string(i)] = floats[i];
    for (size_t i = 0; i < ints.size(); ++i) values["int" + std::to_string(i)] = ints[i];
    for (size_t i = 0; i < texts.size(); ++i) values["text" + std::to_string(i)] = texts[i];
    values["key with \"quotes\" and \xc3\xbc"] = int32_t{5};

    {
        // The store is closed at the end of this block, before the document is read back by a
        // fresh load.
        PrefStoreOnDisk disk(path_, nullptr);
        for (const auto& [key, value] : values) {
            if (auto* i = std::get_if<int32_t>(&value)) disk.store().SetInt(key, *i);
            if (auto* f = std::get_if<float>(&value)) disk.store().SetFloat(key, *f);
            if (auto* s = std::get_if<std::string>(&value)) disk.store().SetString(key, *s);
        }
        disk.store().Save();
        disk.store().Flush();
        // All the setters together lead to one write, made by the single Save.
        EXPECT_EQ(disk.backend().Written(), 1u);
    }
    ExpectSameValues(LoadFresh(path_), values);
}

TEST_F(FilePrefsTest, NonFiniteFloatsAreLeftOutOfTheDocumentAndLogged) {
    LogCapture log;
    PrefStoreOnDisk disk(path_, nullptr);
    disk.store().SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    disk.store().SetFloat("inf", std::numeric_limits<float>::infinity());
    disk.store().SetFloat("-inf", -std::numeric_limits<float>::infinity());
    disk.store().SetInt("coins", 3);
    disk.store().Save();
    disk.store().Flush();

    EXPECT_EQ(disk.backend().Written(), 1u);
    EXPECT_EQ(LoadFresh(path_), (PrefSnapshot{{"coins", int32_t{3}}}));
    EXPECT_TRUE(std::isnan(disk.store().GetFloat("nan")));  // still there for this session
    ASSERT_EQ(log.Lines().size(), 1u);
    // The keys are listed in sorted order, '-' before 'i' before 'n', not in the order they were
    // set above.
    EXPECT_THAT(log.Lines()[0], HasSubstr("-inf, inf, nan"));
}

TEST_F(FilePrefsTest, TextThatIsNotUtf8DoesNotCostTheDocument) {
    PrefStoreOnDisk disk(path_, nullptr);
    // The literal is split because a hex escape takes as many hex digits as follow it: "\xffb"
    // would be read as one escape. The byte 0xFF cannot occur in UTF-8, and it comes back as EF BF
    // BD, the encoding of U+FFFD.
    disk.store().SetString("name",
                           "a\xff"
                           "b");
    disk.store().SetInt("coins", 3);
    disk.store().Save();
    disk.store().Flush();

    EXPECT_EQ(disk.backend().Written(), 1u);
    EXPECT_EQ(LoadFresh(path_), (PrefSnapshot{{"coins", int32_t{3}},
                                              {"name", std::string("a\xef\xbf\xbd"
                                                                   "b")}}));
}

// ---------------------------------------------------------------------------------------------
// A crash between any two steps of a write leaves the whole old document or the whole new one.

// Forwards to the real disk until `stepsBeforeCrash` steps are done; then the process "dies":
// a write in progress stops half-way and nothing after it happens.
class CrashingDisk : public Disk {
public:
    // The count covers writes, syncs and renames alike. With 0, the first of them is already the
    // one the crash interrupts.
    explicit CrashingDisk(int stepsBeforeCrash) : stepsLeft_(stepsBeforeCrash) {}
    bool WriteNewFile(const std::string& path, const std::string& bytes) override {
        // Taken before Proceed(), which may set dead_. It tells the write during which the process
        // dies, which leaves the first half of its bytes, from a write after the death, which
        // leaves nothing.
        const bool alive = !dead_;
        if (Proceed()) return real_.WriteNewFile(path, bytes);
        if (alive) real_.WriteNewFile(path, bytes.substr(0, bytes.size() / 2));
        return false;
    }
    bool SyncFile(const std::string& path) override { return Proceed() && real_.SyncFile(path); }
    bool Rename(const std::string& from, const std::string& to) override {
        return Proceed() && real_.Rename(from, to);
    }
    bool SyncDirectory(const std::string& directory) override {
        return Proceed() && real_.SyncDirectory(directory);
    }
    // Removing uses up no step, but it is refused after the crash. A dead process cannot tidy up
    // its temporary file, so whatever was written stays for the test to count.
    bool Remove(const std::string& path) override { return !dead_ && real_.Remove(path); }

private:
    // Starting from 2, the counter lets two calls through (2 > 0, 1 > 0) and fails the third (0 >
    // 0). From then on dead_ short-circuits the test, so no later step can succeed. errno is set
    // so that the failure has a reason to report.
    bool Proceed() {
        if (!dead_ && stepsLeft_-- > 0) return true;
        dead_ = true;
        errno = EIO;
        return false;
    }

    PosixDisk real_;
    int stepsLeft_;
    bool dead_ = false;
};

TEST_F(FilePrefsTest, CrashAfterAnyStepLeavesOneWholeDocument) {
    const PrefSnapshot before = {{"coins", int32_t{10}}, {"name", std::string("old")}};
    const PrefSnapshot after = {
        {"coins", int32_t{99}}, {"name", std::string("new")}, {"volume", 0.25f}};
    // Steps: write the .tmp, sync it, rename it over the document, sync the directory.
    for (int steps = 0; steps <= 4; ++steps) {
        SCOPED_TRACE("steps done before the crash: " + std::to_string(steps));
        const std::string path = dir_ + "/crash-" + std::to_string(steps) + ".json";
        {
            // The old document is made on the real disk. Closing the backend at the end of this
            // block finishes the write, so it is in place before the crashing disk comes in.
            FilePrefBackend healthy(path);
            healthy.Commit(before);
        }
        LogCapture log;
        {
            PrefStoreOnDisk disk(path, std::make_shared<CrashingDisk>(steps));
            // Loading a whole document must use up none of the counted steps, or the expectations
            // below would be shifted by one.
            ASSERT_EQ(disk.store().Values(), before);
            for (const auto& [key, value] : after) {
                if (auto* i = std::get_if<int32_t>(&value)) disk.store().SetInt(key, *i);
                if (auto* f = std::get_if<float>(&value)) disk.store().SetFloat(key, *f);
                if (auto* s = std::get_if<std::string>(&value)) disk.store().SetString(key, *s);
            }
            disk.store().Save();
            disk.store().Flush();
            // A failed directory sync counts as a failed save even though the rename is done: with
            // 3 steps the save is reported as failed, yet the new document is in place.
            EXPECT_EQ(disk.backend().Failed(), steps < 4 ? 1u : 0u);
        }
        EXPECT_EQ(log.Count("could not save"), steps < 4 ? 1u : 0u);
        // Torn or whole, a temporary is never read; a crash leaves it for a later start.
        EXPECT_EQ(Temporaries(path).size(), steps < 3 ? 1u : 0u);

        // With 0 steps the temporary is half written, with 1 it is whole but not synced, with 2 it
        // is synced but not renamed: the old document stands in all three. With 3 the rename has
        // happened, so the new one is read and no temporary is left; with 4 the directory is
        // synced too.
        EXPECT_EQ(LoadFresh(path), steps < 3 ? before : after);
        EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
        EXPECT_EQ(log.Count("moved it to"), 0u);
    }
}

// ---------------------------------------------------------------------------------------------
// Damaged documents

// A text that stops being JSON is moved aside whole; what was read before the fault is kept and
// written back at once.
TEST_F(FilePrefsTest, DocumentThatStopsBeingJsonIsMovedAsideAndKeepsWhatCameBefore) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* where;
        PrefSnapshot kept;
    };
    const PrefSnapshot both = {{"coins", int32_t{12}}, {"level", int32_t{4}}};
    // The garbage needs an explicit length because it begins with a NUL; 14 takes its 13
    // characters and the literal's own final NUL. The offsets name the byte where reading stops:
    // 34 is the opening quote of the unfinished "Ad, 25 is the brace after the trailing comma, and
    // 26 is the second object's brace, so its level 2 does not replace the 4. An array or a bare
    // number is valid JSON but not an object, hence byte 0.
    const std::vector<Case> cases = {
        {"garbage bytes", std::string("\x00\xff\xfe garbage \x01", 14), "at byte 0", {}},
        {"empty file", "", "at byte 0", {}},
        {"an array", "[1, 2, 3]", "at byte 0", {}},
        {"a bare number", "42", "at byte 0", {}},
        {"truncated", R"({"coins": 12, "level": 4, "name": "Ad)", "at byte 34", both},
        {"a trailing comma", R"({"coins": 12, "level": 4,})", "at byte 25", both},
        {"two objects", R"({"coins": 12, "level": 4} {"level": 2})", "at byte 26", both},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string path = dir_ + "/damaged-" + std::to_string(i) + ".json";
        const std::string aside = path + ".corrupt-1";
        WriteBytes(path, c.bytes);
        LogCapture log;

        // The backend is a temporary, closed at the end of this statement, so whatever it writes
        // back is on disk before the checks below.
        EXPECT_EQ(FilePrefBackend(path).Load(), c.kept);
        EXPECT_EQ(ReadBytes(aside), c.bytes);
        // When nothing could be kept, no empty document is written in place of the damaged one;
        // the name is simply free.
        EXPECT_EQ(fs::exists(path), !c.kept.empty());
        if (!c.kept.empty()) {
            EXPECT_EQ(LoadFresh(path), c.kept);  // written back at once
        }
        // This count also covers the second load above: a document that was written back must load
        // without a message. It is an ASSERT because the lines below index the first entry.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_THAT(log.Lines()[0], HasSubstr(c.kept.empty() ? " is not a preference document"
                                                             : " stops being a preference "
                                                               "document part way"));
        EXPECT_THAT(log.Lines()[0], HasSubstr(c.where));
        EXPECT_THAT(log.Lines()[0], HasSubstr(aside));
    }
}

// A whole object in another dress is no damage: nothing moved aside, nothing logged.
TEST_F(FilePrefsTest, WholeDocumentWithNulsMarksOrInUtf16IsTakenAsItIs) {
    const std::string whole = R"({"coins": 12})";
    // The UTF-16 text is little-endian: 2 bytes of mark and 11 characters of 2 bytes make 24,
    // given explicitly because of the NULs inside. In "\0001" the octal escape ends after three
    // digits, so the 1 is the character 1.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"64 NULs after it", whole + std::string(64, '\0')},
        {"two byte order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + whole},
        {"UTF-16 with its mark", std::string("\xFF\xFE{\0\"\0c\0o\0i\0n\0s\0\"\0:\0001\0}\0", 24)},
    };
    // Matched to the cases by index. The last holds 1 rather than 12 because its text says so.
    const std::vector<PrefSnapshot> values = {
        {{"coins", int32_t{12}}}, {{"coins", int32_t{12}}}, {{"coins", int32_t{1}}}};
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        const std::string path = dir_ + "/whole-" + std::to_string(i) + ".json";
        WriteBytes(path, cases[i].second);
        LogCapture log;
        EXPECT_EQ(LoadFresh(path), values[i]);
        EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
        EXPECT_TRUE(log.Lines().empty());
    }
}

// One value the store never writes costs that value alone, not the player's balances.
TEST_F(FilePrefsTest, DocumentWithAValueThatDoesNotReadKeepsTheOthers) {
    // Each is one member that fits none of the stored types or ranges: 2147483648 and -2147483649
    // lie one past the ends of int32_t, and 1e39 is over the largest float, about 3.4e38. The last
    // is an ordinary literal, since a raw string would keep \xff as four characters instead of one
    // byte.
    const std::vector<std::string> badMembers = {
        R"("sound": true)",
        R"("volume": null)",
        R"("ball": {"colour": "red"})",
        R"("best": [1])",
        R"("gems": 2147483648)",
        R"("gems": -2147483649)",
        R"("gems": 123456789012345678901234567890)",
        R"("volume": 1e39)",
        "\"name\": \"A\xff\"",
    };
    const PrefSnapshot kept = {{"coins", int32_t{12}}, {"level", int32_t{4}}};
    for (size_t i = 0; i < badMembers.size(); ++i) {
        SCOPED_TRACE(badMembers[i]);
        const std::string path = dir_ + "/partly-" + std::to_string(i) + ".json";
        // The bad member stands between two good ones, so that finding "level" proves that reading
        // went on past it.
        const std::string bytes = "{\"coins\": 12, " + badMembers[i] + ", \"level\": 4}";
        WriteBytes(path, bytes);
        LogCapture log;

        EXPECT_EQ(LoadFresh(path), kept);
        EXPECT_EQ(ReadBytes(path + ".corrupt-1"), bytes);  // the original, nothing lost
        EXPECT_EQ(LoadFresh(path), kept);  // written back at once, so a second start finds them
        EXPECT_FALSE(fs::exists(path + ".corrupt-2"));
        // One line for the value and one for the move. The second load above adds none, because it
        // reads the document written back without the bad member.
        ASSERT_EQ(log.Lines().size(), 2u);
        EXPECT_THAT(log.Lines()[0], HasSubstr("does not read"));
        EXPECT_THAT(log.Lines()[1], HasSubstr("moved it to " + path + ".corrupt-1"));
    }
}

TEST_F(FilePrefsTest, SecondDamagedDocumentDoesNotReplaceTheFirstAside) {
    LogCapture log;
    WriteBytes(path_, "first");
    EXPECT_TRUE(LoadFresh(path_).empty());
    // The first load kept nothing and left no document, so this makes a new file at the same name.
    // Its object breaks off before a first value, so again nothing is kept.
    WriteBytes(path_, "{\"second\":");
    EXPECT_TRUE(LoadFresh(path_).empty());

    EXPECT_EQ(ReadBytes(path_ + ".corrupt-1"), "first");
    EXPECT_EQ(ReadBytes(path_ + ".corrupt-2"), "{\"second\":");
}

// A folder that refuses every change (read-only) while `readOnly` is set.
class ReadOnlyDisk : public PosixDisk {
public:
    // Creating files and renaming are both refused, so neither a new document nor the move aside
    // can succeed. Syncs and removals still go to the real disk.
    bool WriteNewFile(const std::string& path, const std::string& bytes) override {
        return Allowed() && PosixDisk::WriteNewFile(path, bytes);
    }
    bool Rename(const std::string& from, const std::string& to) override {
        return Allowed() && PosixDisk::Rename(from, to);
    }
    // Atomic because the test changes it while the backend's writer thread may be reading it.
    std::atomic<bool> readOnly{true};

private:
    bool Allowed() {
        if (readOnly) errno = EROFS;
        return !readOnly;
    }
};

TEST_F(FilePrefsTest, DamagedDocumentThatCannotBeMovedAsideIsNeverWrittenOver) {
    struct Case {
        const char* what;
        std::string bytes;
        PrefSnapshot kept;
    };
    const std::vector<Case> cases = {
        {"not JSON", "{\"coins\": 7, \"gems\"", {{"coins", int32_t{7}}}},
        {"a bad value", R"({"coins": 7, "sound": true})", {{"coins", int32_t{7}}}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string path = dir_ + "/held-" + std::to_string(i) + ".json";
        WriteBytes(path, cases[i].bytes);
        auto disk = std::make_shared<ReadOnlyDisk>();
        LogCapture log;
        PrefStoreOnDisk store(path, disk);
        // The values that could be read are available for the session even though the file could
        // not be moved.
        EXPECT_EQ(store.store().Values(), cases[i].kept);
        EXPECT_EQ(log.Count("nothing is saved over it until it is moved"), 1u);

        store.SaveInt("coins", 8);
        disk->readOnly = false;  // the folder can be written again: the next save may write
        EXPECT_EQ(ReadBytes(path), cases[i].bytes);
        // Compared with the backend's own counter rather than a fixed number: what matters is that
        // a refused save and its message go together.
        EXPECT_EQ(log.Count("nothing is written over it"), store.backend().Failed());

        // This save has to move the damaged file aside first and then write. The checks below find
        // the original bytes under the new name and 9, not 8, in the document.
        store.SaveInt("coins", 9);
        EXPECT_EQ(ReadBytes(path + ".corrupt-1"), cases[i].bytes);
        EXPECT_EQ(LoadFresh(path), (PrefSnapshot{{"coins", int32_t{9}}}));
        EXPECT_EQ(log.Count("moved the damaged " + path + " to " + path + ".corrupt-1"), 1u);
    }
}

TEST_F(FilePrefsTest, DocumentOverTheSizeLimitIsMovedAsideUnread) {
    // The text alone fills the limit; the 10 bytes before it and the 2 after it put the file 12
    // bytes over.
    const std::string big = "{\"name\": \"" + std::string(kMaxPrefDocumentTextBytes, 'x') + "\"}";
    WriteBytes(path_, big);
    LogCapture log;

    EXPECT_TRUE(LoadFresh(path_).empty());
    EXPECT_EQ(fs::file_size(path_ + ".corrupt-1"), big.size());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_THAT(log.Lines()[0], HasSubstr(path_ + " is " + std::to_string(big.size()) +
                                          " bytes, over the limit of 4194304"));
}

// Every document that loads can be saved again: one the store could not write back is refused
// at the load, where it is moved aside whole, instead of refusing every save that follows.
TEST_F(FilePrefsTest, DocumentNearTheLimitThatLoadsIsSavedAgain) {
    std::string packed = "{";  // 1048575 bytes with no spaces: larger as the store writes it
    // Entries here are at most 11 bytes long, as the index stays below 100000. The loop goes on
    // from at most 41 bytes under the limit, so it ends at least 30 bytes under it, which leaves
    // room for the pad.
    for (int i = 0; packed.size() < kMaxPrefDocumentBytes - 40; ++i) {
        packed += "\"k" + std::to_string(i) + "\":" + std::to_string(i % 10) + ",";
    }
    // The 9 counts the bytes around the pad: 7 for its key, colon and opening quote, 2 for the
    // closing quote and brace. The total is then the limit less 1, and at least 20 characters of
    // padding remain, so the unsigned subtraction cannot wrap.
    packed +=
        "\"pad\":\"" + std::string(kMaxPrefDocumentBytes - 1 - packed.size() - 9, 'p') + "\"}";
    ASSERT_EQ(packed.size(), kMaxPrefDocumentBytes - 1);
    PrefSnapshot roomy;  // the store's own writing, a few bytes under the limit
    for (int page = 0; page < 15; ++page) {
        roomy["page" + std::to_string(page)] = std::string(kMaxPrefTextBytes, 'p');
    }
    // The pad is first stored empty so that its key and punctuation are part of the encoded size.
    // Each 'p' then adds exactly one byte, which brings the document to 40 bytes under the limit
    // and leaves room for the "coins" member saved below.
    roomy["pad"] = std::string();
    roomy["pad"] = std::string(kMaxPrefDocumentBytes - 40 - EncodePrefs(roomy).size(), 'p');

    for (const std::string& bytes : {packed, EncodePrefs(roomy)}) {
        SCOPED_TRACE(bytes.size());
        // Both rounds use the same path, so the document and the file set aside by the round
        // before must go first.
        fs::remove(path_);
        fs::remove(path_ + ".corrupt-1");
        WriteBytes(path_, bytes);
        LogCapture log;
        PrefStoreOnDisk store(path_, nullptr);
        // Read before SaveInt adds a value of its own, which would make a refused document look
        // loaded.
        const bool loaded = !store.store().Values().empty();
        store.SaveInt("coins", 3);
        EXPECT_EQ(store.backend().Failed(), 0u);
        EXPECT_EQ(LoadFresh(path_).count("coins"), 1u);
        // Refused at the load, it is kept aside as it was.
        EXPECT_EQ(ReadBytes(path_ + ".corrupt-1"),
                  loaded ? std::nullopt : std::optional<std::string>(bytes));
        // The packed text is under the limit as a file but over it once written out in the store's
        // own form, so it is refused at the load. The roomy one is already in that form.
        EXPECT_EQ(loaded, bytes != packed);
    }
}

// Special files where a document should be never hold the start up or fill the memory: not
// read, moved aside (a link itself, never what it points to), and the store starts empty.
TEST_F(FilePrefsTest, PipeOrDeviceInPlaceOfTheDocumentIsMovedAsideUnread) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    // Opening a pipe for reading normally blocks until a writer appears, and /dev/zero never comes
    // to an end, so a plain read to the end would hang on either.
    const std::vector<Case> cases = {
        {"a pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a link to /dev/zero",
         [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
        {"a folder", [](const std::string& path) { fs::create_directory(path); }},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string path = dir_ + "/special-" + std::to_string(i) + ".json";
        cases[i].make(path);
        // symlink_status looks at the link itself. Comparing it after the move shows that the link
        // was renamed, not replaced by a copy of what it points to.
        const fs::file_type type = fs::symlink_status(path).type();
        LogCapture log;
        {
            PrefStoreOnDisk store(path, nullptr);
            EXPECT_TRUE(store.store().Values().empty());
            store.SaveInt("coins", 3);
        }
        EXPECT_EQ(fs::symlink_status(path + ".corrupt-1").type(), type);
        EXPECT_EQ(LoadFresh(path), (PrefSnapshot{{"coins", int32_t{3}}}));
        EXPECT_EQ(log.Count(", not a file; moved it to " + path + ".corrupt-1"), 1u);
    }
    EXPECT_TRUE(fs::is_character_file("/dev/zero"));
}

// A document this account may not read is no damage: left where it is and as it is, never
// saved over, and the data folder refused with the reason, so the player loses nothing.
TEST_F(FilePrefsTest, DocumentThatCannotBeReadIsLeftAloneAndNeverSavedOver) {
    const std::string stored = R"({"coins": 120})";
    WriteBytes(path_, stored);
    // Mode 0 does not stop a superuser from reading, which is why the body below runs as a plain
    // account. That body reports through its bool result and standard error instead of test
    // macros.
    ASSERT_EQ(::chmod(path_.c_str(), 0), 0);
    const std::string dir = dir_, path = path_;
    const bool ok = enginetest::AsPlainAccount(dir_, [&] {
        LogCapture log;
        {
            PrefStoreOnDisk store(path, nullptr);
            if (!store.store().Values().empty()) return false;
            store.SaveInt("coins", 1);
            store.SaveInt("coins", 2);
        }
        // stat needs search permission on the folder but no permission on the file, so the plain
        // account can still check that the mode is unchanged.
        struct stat info;
        const bool inPlace = ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0777) == 0;
        // Two saves are refused, yet the message about not saving appears once.
        const bool said = log.Count("Permission denied); it is left where it is") == 1 &&
                          log.Count("not saving " + path) == 1;
        if (!inPlace || !said || fs::exists(path + ".corrupt-1")) {
            for (const std::string& line : log.Lines()) std::fprintf(stderr, "%s\n", line.c_str());
            return false;
        }
        return true;
    });
    EXPECT_TRUE(ok);
    // The mode is given back first, or the comparison of the bytes could fail for lack of
    // permission.
    ASSERT_EQ(::chmod(path_.c_str(), 0600), 0);
    EXPECT_EQ(ReadBytes(path_), stored);
}

TEST_F(FilePrefsTest, MissingDocumentStartsEmptyAndQuietly) {
    LogCapture log;
    EXPECT_TRUE(LoadFresh(path_).empty());
    // A load that finds no document creates nothing, neither an empty document nor a temporary.
    EXPECT_TRUE(fs::is_empty(dir_));
    EXPECT_TRUE(log.Lines().empty());
}

// ---------------------------------------------------------------------------------------------
// Failing and slow disks

// A disk whose writes fail with "no space left" while `full` is set.
class FullDisk : public PosixDisk {
public:
    // Fails before any file is made, so no partial temporary is involved. errno is set because the
    // expected message is built from it.
    bool WriteNewFile(const std::string& path, const std::string& bytes) override {
        if (full) {
            errno = ENOSPC;
            return false;
        }
        return PosixDisk::WriteNewFile(path, bytes);
    }
    std::atomic<bool> full{true};
};

TEST_F(FilePrefsTest, FullDiskKeepsTheValuesAndTheNextSaveWritesThem) {
    auto disk = std::make_shared<FullDisk>();
    LogCapture log;
    PrefStoreOnDisk store(path_, disk);
    store.store().SetInt("coins", 5);
    store.store().Save();
    store.store().Flush();

    EXPECT_EQ(store.backend().Failed(), 1u);
    EXPECT_EQ(store.backend().Written(), 0u);
    EXPECT_EQ(log.Count(std::strerror(ENOSPC)), 1u);
    EXPECT_EQ(store.store().GetInt("coins"), 5);
    EXPECT_FALSE(fs::exists(path_));

    disk->full = false;
    // No value has changed since the failed save. It must still write, since the last snapshot did
    // not reach the disk.
    store.store().Save();
    store.store().Flush();
    EXPECT_EQ(store.backend().Written(), 1u);
    EXPECT_EQ(LoadFresh(path_), (PrefSnapshot{{"coins", int32_t{5}}}));
}

// A document the next load would refuse is never written: the old one stays.
TEST_F(FilePrefsTest, SnapshotOverTheSizeLimitIsNotWritten) {
    // The temporary backend closes at the end of this statement, which finishes the write before
    // the bytes are read on the next line.
    FilePrefBackend(path_).Commit({{"coins", int32_t{5}}});
    const std::optional<std::string> before = ReadBytes(path_);
    LogCapture log;
    PrefStoreOnDisk store(path_, nullptr);
    // Rounding the quotient down and adding 1 makes the texts alone exceed the limit, before keys
    // and punctuation are counted, while each text stays at the size allowed for one value.
    const size_t pages = kMaxPrefDocumentBytes / kMaxPrefTextBytes + 1;
    for (size_t i = 0; i < pages; ++i) {
        store.store().SetString("page" + std::to_string(i), std::string(kMaxPrefTextBytes, 'p'));
    }
    store.store().Save();
    store.store().Flush();

    EXPECT_EQ(store.backend().Failed(), 1u);
    EXPECT_EQ(log.Count("over the limit of 1048576"), 1u);
    EXPECT_EQ(ReadBytes(path_), before);
}

// `ulimit -f`: the write past the limit fails like a full disk instead of ending the game. In a
// child process, so that the limit stays there.
TEST_F(FilePrefsTest, FileSizeLimitFailsTheWriteAndTheNextSaveWritesIt) {
    const PrefSnapshot before = {{"coins", int32_t{10}}};
    FilePrefBackend(path_).Commit(before);
    // The 300 characters push this document past the 256 bytes allowed below, while the old one
    // fits easily.
    const PrefSnapshot after = {{"coins", int32_t{11}}, {"name", std::string(300, 'n')}};
    // Each exit code names the step that went wrong: 10 to 12 for the limit calls, 1 to 3 for the
    // backend. _Exit ends the child without running destructors.
    const auto underLimit = [&] {
        LogCapture log;  // nothing for the limited standard error
        rlimit limit = {};
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(10);
        const rlim_t room = limit.rlim_cur;
        // Only the soft limit is lowered. The hard limit stays as it was, so an unprivileged
        // process may raise the soft one again further down.
        limit.rlim_cur = 256;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(11);
        FilePrefBackend backend(path_);
        backend.Commit(after);
        backend.Flush();
        // Going past the limit raises SIGXFSZ, which ends a process by default. Getting here with
        // "File too large" (EFBIG) shows that the write returned an error instead.
        if (backend.Failed() != 1 || log.Count("File too large") != 1) std::_Exit(1);
        // The old document must be byte for byte the same, and the partly written temporary must
        // be gone.
        if (ReadBytes(path_) != EncodePrefs(before) || !Temporaries(path_).empty()) std::_Exit(2);
        limit.rlim_cur = room;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(12);
        backend.Commit(after);
        backend.Flush();
        std::_Exit(backend.Written() == 1 ? 0 : 3);
    };
    EXPECT_EXIT(underLimit(), ::testing::ExitedWithCode(0), "");
    // The child wrote to the same path on disk, so the parent finds the result of its second
    // commit.
    EXPECT_EQ(LoadFresh(path_), after);
}

// A slow disk (every write takes a few milliseconds) whose first write also waits until the
// test lets it go, so that commits can pile up behind it.
class HeldDisk : public PosixDisk {
public:
    bool WriteNewFile(const std::string& path, const std::string& bytes) override {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Counted and announced before the wait, so WaitForFirstWrite returns while this write
            // is still held. The wait gives up the mutex, which lets Release and Writes in; the
            // sleep and the real write happen without it.
            ++writes_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return PosixDisk::WriteNewFile(path, bytes);
    }
    void WaitForFirstWrite() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return writes_ > 0; });
    }
    // released_ is not set back, so writes after the first pass straight through to the sleep.
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    int Writes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return writes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int writes_ = 0;
    bool released_ = false;
};

TEST_F(FilePrefsTest, FlushWaitsForTheNewestSnapshotAndStaleOnesAreSkipped) {
    auto disk = std::make_shared<HeldDisk>();
    PrefStoreOnDisk store(path_, disk);
    store.store().SetInt("coins", 0);
    store.store().Save();
    // Makes sure that the snapshot with 0 is already being written. Otherwise the writer might
    // start with a later one, and the count of two writes below would not hold.
    disk->WaitForFirstWrite();
    for (int32_t coins = 1; coins <= 9; ++coins) {
        store.store().SetInt("coins", coins);
        store.store().Save();
    }
    disk->Release();
    store.store().Flush();

    EXPECT_EQ(LoadFresh(path_), (PrefSnapshot{{"coins", int32_t{9}}}));
    EXPECT_EQ(store.backend().Written(), 2u);  // the first, then only the newest of the rest
    EXPECT_EQ(disk->Writes(), 2);
}

TEST_F(FilePrefsTest, ClosingWritesWhatIsPending) {
    auto disk = std::make_shared<HeldDisk>();
    {
        FilePrefBackend backend(path_, disk);
        backend.Commit({{"coins", int32_t{1}}});
        disk->WaitForFirstWrite();
        // Pending behind the held write: closing has to finish the first write and then make this
        // one.
        backend.Commit({{"coins", int32_t{2}}});
        // Must come before the block ends, because closing waits for the writer, which would stay
        // held for good.
        disk->Release();
    }  // closes while the first write is still under way
    EXPECT_EQ(LoadFresh(path_), (PrefSnapshot{{"coins", int32_t{2}}}));
}

// ---------------------------------------------------------------------------------------------
// The data directory

// Sets (or with nullptr unsets) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string, as setenv may invalidate the pointer from getenv.
        // An empty optional means the variable was unset, which is kept apart from set but empty.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // The pointer is kept, not the text, so the name must outlive this object; the callers pass
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DataDirectoryTest, XdgDataHomeWhenAbsoluteElseHome) {
    struct Case {
        const char* dataHome;
        const char* home;
        const char* expected;
    };
    // A trailing slash must not be doubled in the result. A relative or empty XDG_DATA_HOME counts
    // the same as an unset one, so HOME decides.
    const std::vector<Case> cases = {
        {"/srv/data", "/home/ada", "/srv/data/ivorela"},
        {"/srv/data/", "/home/ada", "/srv/data/ivorela"},
        {"relative/data", "/home/ada", "/home/ada/.local/share/ivorela"},
        {"", "/home/ada", "/home/ada/.local/share/ivorela"},
        {nullptr, "/home/ada/", "/home/ada/.local/share/ivorela"},
    };
    for (const Case& c : cases) {
        // Both variables are restored at the end of each round, so no case sees the values of the
        // one before.
        ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(DefaultDataDirectory(), c.expected)
            << "XDG_DATA_HOME=" << (c.dataHome ? c.dataHome : "(unset)") << " HOME=" << c.home;
    }
}

TEST_F(FilePrefsTest, EnsureDirectoryMakesParentsAndLogsWhatItCannotMake) {
    const std::string nested = dir_ + "/a/b/c";
    EXPECT_TRUE(EnsureDirectory(nested));
    EXPECT_TRUE(fs::is_directory(nested));
    // A directory that already exists counts as success, so the call can be repeated.
    EXPECT_TRUE(EnsureDirectory(nested));

    WriteBytes(dir_ + "/file", "x");
    LogCapture log;
    // First the name itself is taken by a regular file, then a parent of the wanted directory is.
    // Each failure logs one line, which gives the 2 below.
    EXPECT_FALSE(EnsureDirectory(dir_ + "/file"));
    EXPECT_FALSE(EnsureDirectory(dir_ + "/file/sub"));
    EXPECT_EQ(log.Count("cannot create the directory"), 2u);
}

}  // namespace
}  // namespace engine
