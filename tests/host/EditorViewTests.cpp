#include "HostFixture.hpp"

#include <chrono>
#include <cstdlib>

using namespace Steinberg;

namespace hollowtap::host::test {
namespace {

class EditorViewTest : public HostTest {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display: run under xvfb-run -a to test the editor";
        HostTest::SetUp();
    }
};

TEST_F(EditorViewTest, ControllerOffersAResizableX11ViewAtTheDefaultSize)
{
    IPtr<IPlugView> view = plugin->createView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(view->canResize(), kResultTrue);
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 900);
    EXPECT_EQ(size.getHeight(), 650);
}

TEST_F(EditorViewTest, AttachesToAHostWindowAndRunsOnTheHostRunLoop)
{
    EditorHost editor(*plugin);
    std::string error;
    ASSERT_TRUE(editor.open(error)) << error;
    // The editor's idle timer lives on the host run loop.
    EXPECT_GE(editor.registeredTimerCount(), 1);
    editor.pump(std::chrono::milliseconds(100));
    ViewRect size{};
    ASSERT_EQ(editor.view()->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 900);
    EXPECT_EQ(size.getHeight(), 650);

    editor.close();
    EXPECT_EQ(editor.registeredTimerCount(), 0);
    // A second opening works as well, as when the user reopens the window.
    ASSERT_TRUE(editor.open(error)) << error;
    editor.pump(std::chrono::milliseconds(50));
}

TEST_F(EditorViewTest, SizeConstraintKeepsTheAspectAndTheMinimum)
{
    EditorHost editor(*plugin);
    std::string error;
    ASSERT_TRUE(editor.open(error)) << error;
    editor.pump(std::chrono::milliseconds(50));

    // The side that breaks 18:13 gives way, then the minimum applies.
    struct Case {
        int width, height, expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {900, 650, 900, 650}, {1800, 1300, 1800, 1300}, {1200, 650, 900, 650},
        {900, 900, 900, 650}, {720, 520, 720, 520},     {700, 500, 720, 520},
        {100, 100, 720, 520}, {2000, 400, 720, 520},    {1440, 2000, 1440, 1040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        ViewRect rect(0, 0, c.width, c.height);
        ASSERT_EQ(editor.view()->checkSizeConstraint(&rect), kResultTrue);
        EXPECT_EQ(rect.getWidth(), c.expectedWidth);
        EXPECT_EQ(rect.getHeight(), c.expectedHeight);
    }
}


// With the editor open, the editor's idle tick (driven by the host's run loop)
// brings a program change's request to re-read the values to the host, though
// the host makes no query of its own.
TEST_F(EditorViewTest, ProgramChangeReachesTheHostWithTheEditorsIdleTick)
{
    EditorHost editor(*plugin);
    std::string error;
    ASSERT_TRUE(editor.open(error)) << error;
    editor.pump(std::chrono::milliseconds(50));
    std::vector<int32>& restarts = plugin->handler().restartFlags;
    restarts.clear();

    ASSERT_EQ(plugin->controller()->setParamNormalized(plugin->programParameterId(), 0.6), kResultOk);
    EXPECT_TRUE(restarts.empty()) << "asked from inside the host's call";
    editor.pump(std::chrono::milliseconds(100));
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_TRUE(restarts[0] & Vst::kParamValuesChanged);
}

} // namespace
} // namespace hollowtap::host::test
