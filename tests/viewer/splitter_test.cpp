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
    m_before = {&m_tree};
    m_after = {&m_list, &m_html};
    m_splitter.OnSplitterReposition = [this] { ++m_events; };
    m_splitter.Init(&m_client, &m_before, &m_after, &m_bar, nullptr, 0, std::move(key));
  }

  TempDir m_tmp{"ostrel-splitter"};
  ScopedEnv m_config{"XDG_CONFIG_HOME", m_tmp.path()};
  ui::RecordingPrompter m_recorder;
  ui::ScopedPrompter m_scope{m_recorder};
  Box m_tree{0, 0, 4485, 5000};
  Bar m_bar{4485, 0, 120, 5000};
  Box m_list{4605, 0, 4395, 5000};
  Box m_html{4605, 0, 4395, 5000};
  std::vector<SplitterControl*> m_before;
  std::vector<SplitterControl*> m_after;
  Client m_client;
  clsSplitter m_splitter;
  int m_events = 0;
};

// The limits: 350 from the first before control's left edge, and container width - bar width
// - 350 - gap.
TEST_F(SplitterTest, VerticalLimits) {
  init();
  m_tree.l = 100;
  struct Case {
    int32_t x;
    bool valid;
  } cases[] = {{449, false}, {450, true}, {8530, true}, {8531, false}, {-5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(m_splitter.IsValidVSplitterPos(c.x), c.valid);
  }
  m_splitter.Init(nullptr, nullptr, nullptr, nullptr, nullptr, 1000, "");
  EXPECT_TRUE(m_splitter.IsValidVSplitterPos(7530));
  EXPECT_FALSE(m_splitter.IsValidVSplitterPos(7531));
}

// A valid position sizes the before controls, moves the bar and places the after controls
// after it up to the container's edge; then the event.
TEST_F(SplitterTest, SetPositionLaysOutBothGroups) {
  init();
  m_splitter.SetVSplitterPos(3000);
  EXPECT_EQ(m_tree.w, 3000);
  EXPECT_EQ(m_bar.box.l, 3000);
  EXPECT_EQ(m_list.l, 3120);
  EXPECT_EQ(m_list.w, 9000 - 3120);
  EXPECT_EQ(m_html.l, 3120);
  EXPECT_EQ(m_html.w, 9000 - 3120);
  EXPECT_EQ(m_events, 1);
  EXPECT_GE(m_client.pumps, 1);
}

// Dragging closer than 350 to the tree's left edge or past the right limit leaves the bar at
// its last valid position and raises no event.
TEST_F(SplitterTest, DragOutsideLimitsLeavesTheBar) {
  init();
  m_splitter.verticalBarMouseDown(MouseButton::Left, 60);
  m_splitter.verticalBarMouseMove(true, 60 - 1000);  // to 3485
  EXPECT_EQ(m_bar.box.l, 3485);
  EXPECT_EQ(m_events, 1);
  m_splitter.verticalBarMouseMove(true, -3200);  // to 285: too close
  EXPECT_EQ(m_bar.box.l, 3485);
  m_splitter.verticalBarMouseMove(true, 6000);  // to 9485: past the right limit
  EXPECT_EQ(m_bar.box.l, 3485);
  EXPECT_EQ(m_events, 1);
  m_splitter.verticalBarMouseMove(true, 15);  // from the second move the edge follows the pointer
  EXPECT_EQ(m_bar.box.l, 3500);
  m_splitter.verticalBarMouseUp();
  m_splitter.verticalBarMouseMove(true, 500);
  EXPECT_EQ(m_bar.box.l, 3500);
}

// Only the left button starts a drag; a move without the button held does nothing.
TEST_F(SplitterTest, OtherButtonsDoNotDrag) {
  init();
  m_splitter.verticalBarMouseDown(MouseButton::Other, 60);
  m_splitter.verticalBarMouseMove(true, 1060);
  EXPECT_EQ(m_bar.box.l, 4485);
  m_splitter.verticalBarMouseDown(MouseButton::Left, 60);
  m_splitter.verticalBarMouseMove(false, 1060);
  EXPECT_EQ(m_bar.box.l, 4485);
  EXPECT_EQ(m_events, 0);
}

// Narrowing the container past the bar moves it to the largest valid position; a container
// too narrow for any leaves the layout as it was.
TEST_F(SplitterTest, ResizeKeepsTheBarWithinLimits) {
  init();
  m_bar.cw = 12000;
  m_splitter.clientResized();
  EXPECT_EQ(m_bar.box.l, 4485);
  EXPECT_EQ(m_list.w, 12000 - 4605);
  m_bar.cw = 4000;
  m_splitter.clientResized();
  EXPECT_EQ(m_bar.box.l, 4000 - 120 - 350);
  EXPECT_EQ(m_tree.w, 3530);
  EXPECT_EQ(m_list.w, 4000 - 3650);
  const int eventsBefore = m_events;
  m_bar.cw = 700;
  m_splitter.clientResized();
  EXPECT_EQ(m_bar.box.l, 3530);
  EXPECT_EQ(m_events, eventsBefore);
}

// Init lays out at once only when the client is visible.
TEST_F(SplitterTest, InitLaysOutWhenVisible) {
  m_bar.cw = 4000;
  init();
  EXPECT_EQ(m_bar.box.l, 4485);
  m_client.visible = true;
  init();
  EXPECT_EQ(m_bar.box.l, 3530);
}

// The position is saved when the client is asked to close and restored on the first
// activation only; an out-of-limits saved value is ignored.
TEST_F(SplitterTest, SavedPositionRestoredOnFirstActivationOnly) {
  const std::string key = GetRegKeyPath("MAIN\\XMLViewForm", "");
  init(key);
  m_splitter.SetVSplitterPos(2500);
  m_splitter.clientQueryUnload();
  clsRegistry registry;
  EXPECT_EQ(registry.GetValueAsNumber(RegistryRoot::CurrentUser, key, "VSplitterLeft", -1), 2500);

  clsSplitter next;
  Bar nextBar{4485, 0, 120, 5000};
  std::vector<SplitterControl*> none;
  next.Init(&m_client, &m_before, &none, &nextBar, nullptr, 0, key);
  next.clientActivated();
  EXPECT_EQ(nextBar.box.l, 2500);
  EXPECT_TRUE(next.restored());
  ASSERT_TRUE(registry.PutNumber(RegistryRoot::CurrentUser, key, "VSplitterLeft", 4000));
  next.clientActivated();
  EXPECT_EQ(nextBar.box.l, 2500);

  ASSERT_TRUE(registry.PutNumber(RegistryRoot::CurrentUser, key, "VSplitterLeft", 99999));
  clsSplitter third;
  Bar thirdBar{4485, 0, 120, 5000};
  third.Init(&m_client, &m_before, &none, &thirdBar, nullptr, 0, key);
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
  m_splitter.clientActivated();
  EXPECT_EQ(m_bar.box.l, 4485);
  m_splitter.SetVSplitterPos(3000);
  m_splitter.clientQueryUnload();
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
  m_splitter.Init(&m_client, &b, &a, nullptr, &hbar, 0, "");
  EXPECT_FALSE(m_splitter.IsValidHSplitterPos(349));
  EXPECT_TRUE(m_splitter.IsValidHSplitterPos(6000 - 120 - 350));
  EXPECT_FALSE(m_splitter.IsValidHSplitterPos(6000 - 120 - 349));
  m_splitter.SetHSplitterPos(2000);
  EXPECT_EQ(top.h, 2000);
  EXPECT_EQ(hbar.box.t, 2000);
  EXPECT_EQ(below.t, 2120);
  EXPECT_EQ(below.h, 6000 - 2120);

  std::vector<SplitterControl*> d{&docked};
  clsSplitter second;
  second.Init(&m_client, &b, &d, nullptr, &hbar, 0, "");
  second.SetHSplitterPos(1500);
  EXPECT_EQ(docked.h, 2880 + 500);
  EXPECT_EQ(hbar.box.t, 2000);  // a bar not aligned to the bottom stays
}

}  // namespace
}  // namespace ostrel::viewer
