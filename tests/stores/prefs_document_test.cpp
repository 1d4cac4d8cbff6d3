// Tests for the store's document as every backend reads it: a bad value costs only itself, a
// fault in the text costs only what follows it and says where, encodings and trails that cost
// nothing, the size limit measured alike at both ends, and keys that are not UTF-8.
#include "platform/prefs_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"

namespace engine {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A player's document with one member replaced by `bad`; the good members around it.
std::string WithMember(const std::string& bad) {
    return "{\"coins\": 12, " + bad + ", \"name\": \"Ada\", \"volume\": 0.5}";
}

const PrefSnapshot kGood = {{"coins", int32_t{12}}, {"name", std::string("Ada")}, {"volume", 0.5f}};

TEST(PrefsDocumentTest, OneBadValueIsDroppedAndEveryOtherKept) {
    struct Case {
        std::string member;
        std::string key;
        const char* why;
    };
    const std::string longKey(kMaxPrefKeyBytes + 1, 'k');
    const std::string longText(kMaxPrefTextBytes + 1, 't');
    const std::vector<Case> cases = {
        {R"("sound": true)", "sound", "true"},
        {R"("sound": false)", "sound", "false"},
        {R"("ball": null)", "ball", "null"},
        {R"("ball": {"colour": "red", "sizes": [1, [2, {}], []]})", "ball", "an object"},
        {R"("best": [1, 2])", "best", "an array"},
        {R"("gems": 2147483648)", "gems", "beyond 32 bits"},
        {R"("gems": -2147483649)", "gems", "beyond 32 bits"},
        {R"("gems": 123456789012345678901234567890)", "gems", "beyond 32 bits"},
        {R"("speed": 1e39)", "speed", "beyond a float"},
        {R"("speed": -3.5e38)", "speed", "beyond a float"},
        {"\"skin\": \"a\xff\"", "skin", "not UTF-8"},
        {"\"skin\": \"\xc0\xaf\"", "skin", "not UTF-8"},          // an overlong '/'
        {"\"skin\": \"\xed\xa0\x80\"", "skin", "not UTF-8"},      // a surrogate's bytes
        {"\"skin\": \"\xf4\x90\x80\x80\"", "skin", "not UTF-8"},  // beyond U+10FFFF
        {"\"skin\": \"line\nbreak\"", "skin", "control character"},
        {R"("skin": "\q")", "skin", "bad escape"},
        {R"("skin": "\ud800 alone")", "skin", "bad escape"},
        {R"("skin": "\udc00")", "skin", "bad escape"},
        {R"("skin": "\u12")", "skin", "bad escape"},
        {"\"sk\xffin\": 3", "sk\xffin", "a key that is not UTF-8"},
        {"\"" + longKey + "\": 3", longKey, "a key of 4097 bytes"},
        {"\"skin\": \"" + longText + "\"", "skin", "a text of 65537 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member.substr(0, 80));
        const DecodedPrefs decoded = DecodePrefs(WithMember(c.member));
        EXPECT_THAT(decoded.error, IsEmpty());
        EXPECT_EQ(decoded.values, kGood);
        ASSERT_EQ(decoded.dropped.size(), 1u);
        EXPECT_EQ(decoded.dropped[0].key, c.key);
        EXPECT_THAT(decoded.dropped[0].why, HasSubstr(c.why));
    }
}

TEST(PrefsDocumentTest, EachDroppedValueIsOneLogLineNamingItsKey) {
    const DecodedPrefs decoded =
        DecodePrefs("{\"a\": true, \"coins\": 3, \"b\\nc\": null, \"coins\": [], \"d\xff\": 1}");
    EXPECT_EQ(decoded.values, (PrefSnapshot{{"coins", int32_t{3}}}));  // its later twin dropped
    LogCapture log;
    LogDroppedPrefs("prefs.json", decoded);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_THAT(lines[0], HasSubstr("prefs.json: the value of \"a\" does not read (true"));
    EXPECT_THAT(lines[1], HasSubstr("\"b\\nc\""));  // escaped: still one line
    EXPECT_THAT(lines[2], HasSubstr("\"coins\" does not read (an array)"));
    EXPECT_THAT(lines[3], HasSubstr("\"d\xef\xbf\xbd\""));
}

TEST(PrefsDocumentTest, ValuesAtTheirEdgesStillRead) {
    const std::string key(kMaxPrefKeyBytes, 'k');
    const std::string text(kMaxPrefTextBytes, 't');
    const std::string document =
        "\xEF\xBB\xBF \t\r\n{ \"min\" : -2147483648,\"max\":2147483647, "
        "\"zero\": -0, \"tiny\": 1e-50, \"big\": 3.4e38, \"e\": 1E+2, "
        "\"escapes\": \"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83c\\udfbe\", "
        "\"" +
        key + "\": \"" + text + "\"}\n";
    const DecodedPrefs decoded = DecodePrefs(document);
    EXPECT_THAT(decoded.error, IsEmpty());
    EXPECT_THAT(decoded.dropped, IsEmpty());
    EXPECT_EQ(decoded.values, (PrefSnapshot{{"min", std::numeric_limits<int32_t>::min()},
                                            {"max", std::numeric_limits<int32_t>::max()},
                                            {"zero", int32_t{0}},
                                            {"tiny", 0.0f},
                                            {"big", 3.4e38f},
                                            {"e", 100.0f},
                                            {"escapes", std::string("\"\\/\b\f\n\r\t\xc3\xa9"
                                                                    "\xf0\x9f\x8e\xbe")},
                                            {key, text}}));
}

// Where the text stops being JSON it says where, and keeps every member read whole before that
// point; a number counts as whole only once a ',' or '}' shows where it ends.
TEST(PrefsDocumentTest, FaultInTheTextSaysWhereAndKeepsWhatCameBefore) {
    struct Case {
        std::string text;
        const char* error;
        PrefSnapshot kept;
    };
    const PrefSnapshot coins = {{"coins", int32_t{12}}};
    const std::vector<Case> cases = {
        {"", "no JSON value at byte 0", {}},
        {"  \n", "no JSON value at byte 3", {}},
        {std::string("\x00\xff garbage", 10), "not a JSON object at byte 0", {}},
        {"[1, 2, 3]", "not a JSON object at byte 0", {}},
        {"42", "not a JSON object at byte 0", {}},
        {R"({"coins": 12, "name": "Ad)", "a text that never ends at byte 22", coins},
        {R"({"coins": 12)", "a ',' or '}' was expected at byte 12", {}},  // maybe 125, cut
        {R"({"coins": 12, "level": 3)", "a ',' or '}' was expected at byte 24", coins},
        {R"({"coins": 12,})", "a key in quotes was expected at byte 13", coins},
        {R"({"coins": 12, "name": "Ada",})",
         "a key in quotes was expected at byte 28",
         {{"coins", int32_t{12}}, {"name", std::string("Ada")}}},
        {R"({"coins" 12})", "a ':' was expected at byte 9", {}},
        {R"({"coins": 12} {"level": 2})", "more text after the document at byte 14", coins},
        {R"({"coins": 01})", "a ',' or '}' was expected at byte 11", {}},
        {R"({"coins": 1.})", "a digit was expected at byte 12", {}},
        {R"({"coins": tru})", "not a JSON value at byte 10", {}},
        {R"({"coins": +1})", "not a JSON value at byte 10", {}},
        {R"({"ball": {"a": [1, 2}})", "a ',' or a closing bracket was expected at byte 20", {}},
        {"{\"ball\": " + std::string(5000, '[') + "}", "not a JSON value at byte 5009", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const DecodedPrefs decoded = DecodePrefs(c.text);
        EXPECT_EQ(decoded.error, c.error);
        EXPECT_EQ(decoded.values, c.kept);
        EXPECT_TRUE(decoded.dropped.empty());
    }
}

// UTF-16 as a little- or big-endian pair of bytes a unit, after its mark.
std::string Utf16(std::u16string_view text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

// What editors and file systems do to a whole document costs nothing: byte order marks, UTF-16
// with its mark, NULs or spaces after the object.
TEST(PrefsDocumentTest, WholeObjectIsTakenAsItIsWhateverItsEncodingAndTrail) {
    const std::string whole = R"({"coins": 12, "name": "Ada", "volume": 0.5})";
    const std::u16string whole16 = uR"({"coins": 12, "name": "Ada", "volume": 0.5})";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"64 NULs after it", whole + std::string(64, '\0')},
        {"spaces and NULs", whole + " \n" + std::string(3, '\0') + "\t"},
        {"a byte order mark", "\xEF\xBB\xBF" + whole},
        {"two byte order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + whole},
        {"UTF-16 little-endian", Utf16(whole16, false)},
        {"UTF-16 big-endian", Utf16(whole16, true)},
        {"UTF-16 and NULs", Utf16(whole16 + std::u16string(8, u'\0'), false)},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        const DecodedPrefs decoded = DecodePrefs(text);
        EXPECT_FALSE(decoded.Damaged()) << decoded.error;
        EXPECT_EQ(decoded.values, kGood);
    }
}

TEST(PrefsDocumentTest, Utf16TextsKeepTheirCharactersAndHalfAPairCostsOnlyItsValue) {
    const std::u16string text =
        u"{\"name\": \"\u00e9\U0001F3BE\", \"bad\": \"a\xD800z\", \"coins\": 3}";
    const DecodedPrefs decoded = DecodePrefs(Utf16(text, false));
    EXPECT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.values, (PrefSnapshot{{"name", std::string("\xc3\xa9\xf0\x9f\x8e\xbe")},
                                            {"coins", int32_t{3}}}));
    ASSERT_EQ(decoded.dropped.size(), 1u);
    EXPECT_EQ(decoded.dropped[0].key, "bad");

    // A last byte without its partner: the file was cut short, after the whole object here.
    const DecodedPrefs cut = DecodePrefs(Utf16(u"{\"coins\": 3}", true) + std::string(1, '\0'));
    EXPECT_EQ(cut.values, (PrefSnapshot{{"coins", int32_t{3}}}));
    EXPECT_THAT(cut.error, HasSubstr("more text after the document"));
}

// The limit is on the document as the store writes it, at a load as at a save: whatever
// loads can be saved again, however tightly its text was packed.
TEST(PrefsDocumentTest, DocumentThatLoadsIsOneTheStoreCanWriteBack) {
    // Packed with no spaces, 1048575 bytes: the store's spacing would make it larger.
    std::string packed = "{";
    for (int i = 0; packed.size() < kMaxPrefDocumentBytes - 40; ++i) {
        packed += "\"k" + std::to_string(i) + "\":" + std::to_string(i % 10) + ",";
    }
    packed +=
        "\"pad\":\"" + std::string(kMaxPrefDocumentBytes - 1 - packed.size() - 9, 'p') + "\"}";
    ASSERT_EQ(packed.size(), kMaxPrefDocumentBytes - 1);
    const DecodedPrefs decoded = DecodePrefs(packed);
    EXPECT_THAT(decoded.error, HasSubstr("over the limit of 1048576 as the store writes it"));
    EXPECT_TRUE(decoded.values.empty());

    // What the store writes at its limit loads again, and so does the same spread out by hand.
    PrefSnapshot values;
    for (int i = 0; i < 1000; ++i) values["k" + std::to_string(i)] = int32_t{i};
    for (int page = 0; page < 15; ++page) {
        values["page" + std::to_string(page)] = std::string(kMaxPrefTextBytes, 'p');
    }
    values["pad"] = std::string();
    values["pad"] = std::string(kMaxPrefDocumentBytes - EncodePrefs(values).size(), 'p');
    const std::string written = EncodePrefs(values);
    ASSERT_EQ(written.size(), kMaxPrefDocumentBytes);
    for (const std::string& text : {written, "\n\n" + written + std::string(100000, ' ')}) {
        const DecodedPrefs loaded = DecodePrefs(text);
        EXPECT_EQ(loaded.error, "");
        EXPECT_EQ(loaded.values, values);
        EXPECT_LE(EncodePrefs(loaded.values).size(), kMaxPrefDocumentBytes);
    }

    // Text far beyond any such document is refused unread.
    const std::string huge(kMaxPrefDocumentTextBytes + 1, ' ');
    EXPECT_EQ(DecodePrefs(huge).error, "a document of 4194305 bytes, over the limit of 4194304");
}

// A key with bad bytes would be written with U+FFFD for them, the spelling of another key.
TEST(PrefsDocumentTest, KeyThatIsNotUtf8IsLeftOutRatherThanMeetingItsRepairedTwin) {
    const PrefSnapshot snapshot = {
        {"a\xef\xbf\xbd", int32_t{2}}, {"a\xff", int32_t{1}}, {"b", int32_t{3}}};
    LogCapture log;
    const DecodedPrefs decoded = DecodePrefs(EncodePrefs(snapshot));

    EXPECT_EQ(decoded.values, (PrefSnapshot{{"a\xef\xbf\xbd", int32_t{2}}, {"b", int32_t{3}}}));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_THAT(log.Lines()[0], HasSubstr("not UTF-8; left out of the document"));
}

}  // namespace
}  // namespace engine
