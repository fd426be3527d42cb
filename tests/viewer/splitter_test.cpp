// The splitter's limits, layout, dragging and saved position, over plain controls.
#include "viewer/splitter.h"

#include "platform/ui/prompter.h"
#include "services/clsRegistry.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace ostrel::viewer {
namespace {

using test_support::ScopedEnv;
using test_support::TempDir;

struct Box : SplitterControl {
  Box(int32_t l, int32_t t, int32_t w, int32_t h) : l(l), t(t), w(w), h(h) {}
  int32_t left() const override { return l; }
  int32_t top() const override { return t; }
  int32_t width() const override { return w; }
  int32_t height() const override { return h; }
  void setLeft(int32_t v) override { l = v; }
  void setTop(int32_t v) override { t = v; }
  void setWidth(int32_t v) override { w = v; }
  void setHeight(int32_t v) override { h = v; }
  bool alignedToBottom() const override { return bottom; }
  int32_t l, t, w, h;
  bool bottom = false;
};

struct Bar : SplitterBar {
  Bar(int32_t l, int32_t t, int32_t w, int32_t h) : box(l, t, w, h) {}
  int32_t left() const override { return box.l; }
  int32_t top() const override { return box.t; }
  int32_t width() const override { return box.w; }
  int32_t height() const override { return box.h; }
  void setLeft(int32_t v) override { box.l = v; }
  void setTop(int32_t v) override { box.t = v; }
  void setWidth(int32_t v) override { box.w = v; }
  void setHeight(int32_t v) override { box.h = v; }
  bool alignedToBottom() const override { return box.bottom; }
  int32_t containerWidth() const override { return cw; }
  int32_t containerHeight() const override { return ch; }
  Box box;
  int32_t cw = 9000;
  int32_t ch = 6000;
};

struct Client : SplitterClient {
  bool isVisible() const override { return visible; }
  void processPendingEvents() override { ++pumps; }
  bool visible = false;
  int pumps = 0;
};

class SplitterTest : public ::testing::Test {
protected:
  void init(std::string key = "") {
    before = {&tree};
    after = {&list, &html};
    splitter.OnSplitterReposition = [this] { ++events; };
    splitter.Init(&client, &before, &after, &bar, nullptr, 0, std::move(key));
  }

  TempDir m_tmp{"ostrel-splitter"};
  ScopedEnv m_config{"XDG_CONFIG_HOME", m_tmp.path()};
  ui::RecordingPrompter m_recorder;
  ui::ScopedPrompter m_scope{m_recorder};
  Box tree{0, 0, 4485, 5000};
  Bar bar{4485, 0, 120, 5000};
  Box list{4605, 0, 4395, 5000};
  Box html{4605, 0, 4395, 5000};
  std::vector<SplitterControl*> before;
  std::vector<SplitterControl*> after;
  Client client;
  clsSplitter splitter;
  int events = 0;
};

// The limits: 350 from the first before control's left edge, and container width - bar width
// - 350 - gap.
TEST_F(SplitterTest, VerticalLimits) {
  init();
  tree.l = 100;
  struct Case {
    int32_t x;
    bool valid;
  } cases[] = {{449, false}, {450, true}, {8530, true}, {8531, false}, {-5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(splitter.IsValidVSplitterPos(c.x), c.valid);
  }
  splitter.Init(nullptr, nullptr, nullptr, nullptr, nullptr, 1000, "");
  EXPECT_TRUE(splitter.IsValidVSplitterPos(7530));
  EXPECT_FALSE(splitter.IsValidVSplitterPos(7531));
}

// A valid position sizes the before controls, moves the bar and places the after controls
// after it up to the container's edge; then the event.
TEST_F(SplitterTest, SetPositionLaysOutBothGroups) {
  init();
  splitter.SetVSplitterPos(3000);
  EXPECT_EQ(tree.w, 3000);
  EXPECT_EQ(bar.box.l, 3000);
  EXPECT_EQ(list.l, 3120);
  EXPECT_EQ(list.w, 9000 - 3120);
  EXPECT_EQ(html.l, 3120);
  EXPECT_EQ(html.w, 9000 - 3120);
  EXPECT_EQ(events, 1);
  EXPECT_GE(client.pumps, 1);
}

// Dragging closer than 350 to the tree's left edge or past the right limit leaves the bar at
// its last valid position and raises no event.
TEST_F(SplitterTest, DragOutsideLimitsLeavesTheBar) {
  init();
  splitter.vBarMouseDown(MouseButton::Left, 60);
  splitter.vBarMouseMove(true, 60 - 1000);  // to 3485
  EXPECT_EQ(bar.box.l, 3485);
  EXPECT_EQ(events, 1);
  splitter.vBarMouseMove(true, -3200);  // to 285: too close
  EXPECT_EQ(bar.box.l, 3485);
  splitter.vBarMouseMove(true, 6000);  // to 9485: past the right limit
  EXPECT_EQ(bar.box.l, 3485);
  EXPECT_EQ(events, 1);
  splitter.vBarMouseMove(true, 15);  // from the second move the edge follows the pointer
  EXPECT_EQ(bar.box.l, 3500);
  splitter.vBarMouseUp();
  splitter.vBarMouseMove(true, 500);
  EXPECT_EQ(bar.box.l, 3500);
}

// Only the left button starts a drag; a move without the button held does nothing.
TEST_F(SplitterTest, OtherButtonsDoNotDrag) {
  init();
  splitter.vBarMouseDown(MouseButton::Other, 60);
  splitter.vBarMouseMove(true, 1060);
  EXPECT_EQ(bar.box.l, 4485);
  splitter.vBarMouseDown(MouseButton::Left, 60);
  splitter.vBarMouseMove(false, 1060);
  EXPECT_EQ(bar.box.l, 4485);
  EXPECT_EQ(events, 0);
}

// Narrowing the container past the bar moves it to the largest valid position; a container
// too narrow for any leaves the layout as it was.
TEST_F(SplitterTest, ResizeKeepsTheBarWithinLimits) {
  init();
  bar.cw = 12000;
  splitter.clientResized();
  EXPECT_EQ(bar.box.l, 4485);
  EXPECT_EQ(list.w, 12000 - 4605);
  bar.cw = 4000;
  splitter.clientResized();
  EXPECT_EQ(bar.box.l, 4000 - 120 - 350);
  EXPECT_EQ(tree.w, 3530);
  EXPECT_EQ(list.w, 4000 - 3650);
  const int eventsBefore = events;
  bar.cw = 700;
  splitter.clientResized();
  EXPECT_EQ(bar.box.l, 3530);
  EXPECT_EQ(events, eventsBefore);
}

// Init lays out at once only when the client is visible.
TEST_F(SplitterTest, InitLaysOutWhenVisible) {
  bar.cw = 4000;
  init();
  EXPECT_EQ(bar.box.l, 4485);
  client.visible = true;
  init();
  EXPECT_EQ(bar.box.l, 3530);
}

// The position is saved when the client is asked to close and restored on the first
// activation only; an out-of-limits saved value is ignored.
TEST_F(SplitterTest, SavedPositionRestoredOnFirstActivationOnly) {
  const std::string key = GetRegKeyPath("MAIN\\XMLViewForm", "");
  init(key);
  splitter.SetVSplitterPos(2500);
  splitter.clientQueryUnload();
  clsRegistry registry;
  EXPECT_EQ(registry.GetValueAsNumber(RegistryRoot::CurrentUser, key, "VSplitterLeft", -1), 2500);

  clsSplitter next;
  Bar nextBar{4485, 0, 120, 5000};
  std::vector<SplitterControl*> none;
  next.Init(&client, &before, &none, &nextBar, nullptr, 0, key);
  next.clientActivated();
  EXPECT_EQ(nextBar.box.l, 2500);
  EXPECT_TRUE(next.restored());
  ASSERT_TRUE(registry.PutNumber(RegistryRoot::CurrentUser, key, "VSplitterLeft", 4000));
  next.clientActivated();
  EXPECT_EQ(nextBar.box.l, 2500);

  ASSERT_TRUE(registry.PutNumber(RegistryRoot::CurrentUser, key, "VSplitterLeft", 99999));
  clsSplitter third;
  Bar thirdBar{4485, 0, 120, 5000};
  third.Init(&client, &before, &none, &thirdBar, nullptr, 0, key);
  third.clientActivated();
  EXPECT_EQ(thirdBar.box.l, 4485);
  EXPECT_TRUE(m_recorder.messages().empty());
}

// With an empty settings key nothing is read or written.
TEST_F(SplitterTest, EmptyKeyNeitherReadsNorWrites) {
  const std::string key = GetRegKeyPath("MAIN\\XMLViewForm", "");
  clsRegistry registry;
  ASSERT_TRUE(registry.PutNumber(RegistryRoot::CurrentUser, key, "VSplitterLeft", 2000));
  init("");
  splitter.clientActivated();
  EXPECT_EQ(bar.box.l, 4485);
  splitter.SetVSplitterPos(3000);
  splitter.clientQueryUnload();
  EXPECT_EQ(registry.GetValueAsNumber(RegistryRoot::CurrentUser, key, "VSplitterLeft", -1), 2000);
}

// The horizontal bar: before controls take the height above it; an after control aligned to
// the bottom grows by what the bar rose, others move below it.
TEST_F(SplitterTest, HorizontalBar) {
  Box top{0, 0, 9000, 3000};
  Bar hbar{0, 3000, 9000, 120};
  Box below{0, 3120, 9000, 2880};
  Box docked{0, 3120, 9000, 2880};
  docked.bottom = true;
  std::vector<SplitterControl*> b{&top};
  std::vector<SplitterControl*> a{&below};
  splitter.Init(&client, &b, &a, nullptr, &hbar, 0, "");
  EXPECT_FALSE(splitter.IsValidHSplitterPos(349));
  EXPECT_TRUE(splitter.IsValidHSplitterPos(6000 - 120 - 350));
  EXPECT_FALSE(splitter.IsValidHSplitterPos(6000 - 120 - 349));
  splitter.SetHSplitterPos(2000);
  EXPECT_EQ(top.h, 2000);
  EXPECT_EQ(hbar.box.t, 2000);
  EXPECT_EQ(below.t, 2120);
  EXPECT_EQ(below.h, 6000 - 2120);

  std::vector<SplitterControl*> d{&docked};
  clsSplitter second;
  second.Init(&client, &b, &d, nullptr, &hbar, 0, "");
  second.SetHSplitterPos(1500);
  EXPECT_EQ(docked.h, 2880 + 500);
  EXPECT_EQ(hbar.box.t, 2000);  // a bar not aligned to the bottom stays
}

}  // namespace
}  // namespace ostrel::viewer
