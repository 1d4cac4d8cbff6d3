// The desktop share target: a shared picture and its message as files in the share folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "backends/desktop/share_folder.h"
#include "backends/headless/headless.h"
#include "platform/local_services.h"
#include "platform/log.h"
#include "platform/mobile_services.h"

using engine::Engine;
using engine::HeadlessBackend;
using engine::MobileServices;
using engine::Picture;

namespace {

// A renderer stand-in that hands back a fixed frame.
class FixedFrame : public engine::Renderer {
public:
    void DrawFrame(Engine&) override {}
    Picture ReadFrame() override { return {2, 2, std::vector<uint8_t>(16, 200)}; }
};

class ShareFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ivorela-share-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string dir;
    engine::LogCapture log;
};

TEST_F(ShareFolderTest, WritesTheMessageAndAPictureWhenThereIsOne) {
    HeadlessBackend backend;
    MobileServices& s = backend.engine().services();
    const std::string folder = dir + "/shared";
    s.Local()->SetShareTarget(std::make_unique<engine::FolderShareTarget>(folder));

    EXPECT_TRUE(s.CaptureScreen().Empty()) << "nothing drawn without a renderer";
    s.ShareImage(s.CaptureScreen(), "blank", "I scored 42", "Ivorela");
    EXPECT_EQ(s.Local()->Shares().back().where, folder);
    EXPECT_EQ(Read(folder + "/blank.txt"), "Subject: Ivorela\nI scored 42\n");
    EXPECT_FALSE(std::filesystem::exists(folder + "/blank.png"));

    FixedFrame renderer;
    backend.engine().SetRenderer(&renderer);
    s.ShareImage(s.CaptureScreen(), "my shot-1", "Again", "Ivorela");
    backend.engine().SetRenderer(nullptr);
    const std::string png = Read(folder + "/my shot-1.png");
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(Read(folder + "/my shot-1.txt"), "Subject: Ivorela\nAgain\n");
}

TEST_F(ShareFolderTest, APlayerWhoseShareFailsIsToldSo) {
    HeadlessBackend backend;
    MobileServices& s = backend.engine().services();
    const std::string blocker = dir + "/file";
    std::ofstream(blocker) << "in the way";
    s.Local()->SetShareTarget(std::make_unique<engine::FolderShareTarget>(blocker + "/shared"));
    s.ShareImage({}, "shot", "I scored 42", "Ivorela");
    ASSERT_FALSE(s.Local()->Toasts().empty());
    EXPECT_EQ(s.Local()->Toasts().back().text, "The picture could not be shared");
    EXPECT_EQ(log.Count("share: the share folder " + blocker + "/shared cannot be made"), 1u);
    EXPECT_EQ(log.Count("prefs:"), 0u);
}

TEST_F(ShareFolderTest, NothingWrittenIsAnEmptyAnswer) {
    const std::string blocker = dir + "/file";
    std::ofstream(blocker) << "in the way";
    engine::FolderShareTarget target(blocker + "/shared");
    EXPECT_EQ(target.Share({}, "shot", "m", "s"), "");
    EXPECT_EQ(log.Count("cannot create the directory"), 1u);

    engine::FolderShareTarget folder(dir);
    const Picture torn{2, 2, std::vector<uint8_t>(5, 0)};  // fewer bytes than its size
    EXPECT_EQ(folder.Share(torn, "torn", "m", "s"), "");
    EXPECT_FALSE(std::filesystem::exists(dir + "/torn.png"));
    EXPECT_EQ(log.Count("wrong size"), 1u);
}

}  // namespace
