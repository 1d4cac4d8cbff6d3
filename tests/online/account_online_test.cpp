// The player's account as a player works it, on two devices of a real server on loopback: the
// settings' name changed (and a name refused, in plain words), "Move to another device" with its
// code, "I have a code" restoring the player and their progress after a yes, and the choice
// between two devices' progress, with both balances shown and the copy not kept on the server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "game_process.h"
#include "get_json.h"
#include "progress/levels.h"

namespace {

using nlohmann::json;
using onlinetest::Game;

// Every script starts on the home screen; the daily reward comes up a moment in and is closed.
constexpr const char* kHome =
    "until DailyRewardCanvas active 20\n"
    "tap DailyRewardCloseBtn\n"
    "frames 30\n";
constexpr const char* kAccount =
    "tap SettingButton\n"
    "frames 30\n"
    "tap AccountBtn\n"
    "frames 30\n";

class AccountOnlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ivorela-account-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_TRUE(server_.Start());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The script played on a device's data folder; its dump at the end, parsed.
    json Play(const std::string& device, const std::string& script) {
        const std::string folder = dir_ + "/" + device;
        std::filesystem::create_directories(folder);
        const std::string file = folder + ".scn";
        std::ofstream(file) << kHome << script << "dump\n";
        Game game(folder, {"--headless", "--script", file, "--online", server_.Url(), "--data-dir",
                           folder});
        EXPECT_EQ(game.Wait(), 0) << game.Err();
        const std::string out = game.Out();
        const size_t at = out.rfind("\n{\"frame\"");
        return json::parse(at == std::string::npos ? out : out.substr(at + 1), nullptr, false);
    }
    static std::string Text(const json& dump, const std::string& object) {
        return dump["objects"][object].value("text", "");
    }
    // The device's player as the server's calls want it: "ID:SECRET".
    std::string Auth(const std::string& device) const {
        const json record =
            json::parse(std::ifstream(dir_ + "/" + device + "/game_services.json"), nullptr, false);
        const std::string key = "online." + server_.Url() + ".";
        return record.value(key + "id", "") + ":" + record.value(key + "secret", "");
    }

    std::string dir_;
    servertest::ServerProcess server_;
};

TEST_F(AccountOnlineTest, ANameChangesAndARefusalIsSaidPlainly) {
    const json named = Play("a", std::string(kAccount) +
                                     "tap NameField\ntype Swift Otter\nkey enter\n"
                                     "online settle\nframes 2\n");
    EXPECT_EQ(Text(named, "PlayerNameText"), "Swift Otter");
    EXPECT_EQ(Text(named, "AccountBtnText"), "Player: Swift Otter");
    EXPECT_EQ(Text(named, "AccountNoteText"), "Everyone sees you as Swift Otter now.");

    const json refused =
        Play("a", std::string(kAccount) +
                      "tap NameField\ntype Swift  Otter!\nframes 2\ntap SaveNameBtn\n"
                      "online settle\nframes 2\n");
    EXPECT_EQ(Text(refused, "PlayerNameText"), "Swift Otter");
    EXPECT_EQ(Text(refused, "AccountNoteText").rfind("That name cannot be used.", 0), 0u)
        << Text(refused, "AccountNoteText");
}

TEST_F(AccountOnlineTest, ACodeMovesThePlayerAndTheirProgressToAnotherDevice) {
    const json first =
        Play("phone", std::string("pref set _DIAMOND int 1234\npref set _KEY int 9\n") +
                          "online settle\n" + kAccount + "tap MoveBtn\nonline settle\nframes 2\n");
    const std::string code = Text(first, "TransferCodeText");
    ASSERT_EQ(code.size(), 9u) << Text(first, "AccountNoteText");
    const std::string player = first["online"].value("player", "");

    // "Cancel" keeps everything here; "Restore" brings the player and their balances.
    const std::string restore = std::string(kAccount) +
                                "tap HaveCodeBtn\nframes 5\ntap CodeField\n" + "type " + code +
                                "\nframes 2\ntap RestoreBtn\nframes 5\n";
    const json kept = Play("tablet", "pref set _DIAMOND int 5\n" + restore + "alert 1\nframes 5\n");
    EXPECT_EQ(kept["prefs"].value("_DIAMOND", 0), 5) << kept["prefs"];
    EXPECT_NE(kept["online"].value("player", ""), player);
    const json moved = Play("tablet", restore + "alert 0\nonline settle\nframes 60\n");
    EXPECT_EQ(moved["online"].value("player", ""), player);
    EXPECT_EQ(Text(moved, "TotalDiamond"), "1234");
    EXPECT_EQ(Text(moved, "TotalKey"), "9");
    EXPECT_EQ(Text(moved, "AccountBtnText"), "Player: " + player);

    // A used code is refused, in words.
    const json again = Play("laptop", restore + "alert 0\nonline settle\nframes 5\n");
    EXPECT_EQ(Text(again, "CodeNoteText").rfind("That code is not known", 0), 0u)
        << Text(again, "CodeNoteText");
}

TEST_F(AccountOnlineTest, TwoDevicesThatBothWroteAskWhichToKeepAndSetTheOtherAside) {
    const json first = Play("phone", std::string("pref set _DIAMOND int 100\nonline settle\n") +
                                         kAccount + "tap MoveBtn\nonline settle\nframes 2\n");
    const std::string code = Text(first, "TransferCodeText");
    ASSERT_EQ(code.size(), 9u);
    Play("tablet", std::string(kAccount) + "tap HaveCodeBtn\nframes 5\ntap CodeField\ntype " +
                       code +
                       "\nframes 2\ntap RestoreBtn\nframes 5\nalert 0\nonline settle\nframes 30\n");
    // The phone writes first; the tablet, which saw the old copy, then writes its own.
    Play("phone", "pref set _DIAMOND int 50\nonline settle\n");
    const json asked = Play("tablet", "pref set _DIAMOND int 999\nonline settle\nframes 5\n");
    ASSERT_TRUE(asked["alert"].is_object()) << asked["alert"];
    EXPECT_EQ(asked["alert"].value("title", ""), "Which progress to keep?");
    const std::string message = asked["alert"].value("message", "");
    EXPECT_NE(message.find("This device: 999 diamonds"), std::string::npos) << message;
    EXPECT_NE(message.find("Your other device: 50 diamonds, 0 keys, " +
                           std::to_string(Marvolt::Skelda::kLevelCount) + " levels open"),
              std::string::npos)
        << message;

    const json chose = Play("tablet",
                            "pref set _DIAMOND int 999\nonline settle\nframes 5\n"
                            "alert 1\nonline settle\nframes 60\n");
    EXPECT_EQ(Text(chose, "TotalDiamond"), "50");  // the other device's, kept
    const json progress = onlinetest::GetJson(server_.Url() + "/v1/progress", Auth("tablet"));
    EXPECT_EQ(progress["document"].value("_DIAMOND", 0), 50);
    const json aside = onlinetest::GetJson(server_.Url() + "/v1/progress/aside", Auth("tablet"));
    EXPECT_EQ(aside["document"].value("_DIAMOND", 0), 999);  // this device's, on the server
}

}  // namespace
