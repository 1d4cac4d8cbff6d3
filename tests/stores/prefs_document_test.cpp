// Tests for the store's document as every backend reads it: a bad value costs only itself, a
// text that is not a JSON object reads as nothing and says where, the size limits, and keys
// that are not UTF-8.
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

TEST(PrefsDocumentTest, TextThatIsNotAJsonObjectReadsAsNothingAndSaysWhere) {
    struct Case {
        std::string text;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"", "no JSON value at byte 0"},
        {"  \n", "no JSON value at byte 3"},
        {std::string("\x00\xff garbage", 10), "not a JSON object at byte 0"},
        {"[1, 2, 3]", "not a JSON object at byte 0"},
        {"42", "not a JSON object at byte 0"},
        {R"({"coins": 12, "name": "Ad)", "a text that never ends at byte 22"},
        {R"({"coins": 12)", "a ',' or '}' was expected at byte 12"},
        {R"({"coins": 12,})", "a key in quotes was expected at byte 13"},
        {R"({"coins" 12})", "a ':' was expected at byte 9"},
        {R"({"coins": 1} {"level": 2})", "more text after the document at byte 13"},
        {R"({"coins": 01})", "a ',' or '}' was expected at byte 11"},
        {R"({"coins": 1.})", "a digit was expected at byte 12"},
        {R"({"coins": tru})", "not a JSON value at byte 10"},
        {R"({"coins": +1})", "not a JSON value at byte 10"},
        {R"({"ball": {"a": [1, 2}})", "a ',' or a closing bracket was expected at byte 20"},
        {"{\"ball\": " + std::string(5000, '[') + "}", "not a JSON value at byte 5009"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const DecodedPrefs decoded = DecodePrefs(c.text);
        EXPECT_EQ(decoded.error, c.error);
        EXPECT_TRUE(decoded.values.empty());
        EXPECT_TRUE(decoded.dropped.empty());
    }
}

TEST(PrefsDocumentTest, DocumentOverTheSizeLimitIsRefusedWhole) {
    const std::string filler = "{\"pad\": \"";
    std::string document = filler + std::string(kMaxPrefDocumentBytes - filler.size() - 2, ' ');
    document += "\"}";
    ASSERT_EQ(document.size(), kMaxPrefDocumentBytes);
    EXPECT_THAT(DecodePrefs(document).error, IsEmpty());  // at the limit: read (its text dropped)

    document.insert(document.begin() + 1, ' ');
    EXPECT_EQ(DecodePrefs(document).error,
              "a document of 1048577 bytes, over the limit of 1048576");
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
