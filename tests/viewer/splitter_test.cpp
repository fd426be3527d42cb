// The splitter's layout over plain rectangles, and its limits, dragging and saved position
// over controls kept by the test.
#include "viewer/splitter.h"

#include "platform/ui/prompter.h"
#include "services/clsRegistry.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace ostrel::viewer {

// Layouts in failure messages (found by gtest beside the type).
std::ostream& operator<<(std::ostream& out, const SplitterLayout& layout) {
  const auto rect = [&out](const SplitterPane& pane) {
    out << "{" << pane.rect.left << "," << pane.rect.top << "," << pane.rect.width << ","
        << pane.rect.height << (pane.alignedToBottom ? ",bottom" : "") << "}";
  };
  out << "before ";
  for (const SplitterPane& pane : layout.before) rect(pane);
  out << " bar ";
  rect(layout.bar);
  out << " after ";
  for (const SplitterPane& pane : layout.after) rect(pane);
  return out;
}

namespace {

using test_support::ScopedEnv;
using test_support::TempDir;

SplitterPane pane(int32_t left, int32_t top, int32_t width, int32_t height,
                  bool alignedToBottom = false) {
  return {{left, top, width, height}, alignedToBottom};
}

// A layout in a 9000 x 6000 container.
SplitterLayout layout(std::vector<SplitterPane> before, SplitterPane bar,
                      std::vector<SplitterPane> after, int32_t gapAfter = 0,
                      bool barIsPictureBox = true) {
  return {std::move(before), std::move(after), bar, barIsPictureBox, 9000, 6000, gapAfter};
}

// A layout, the bar's position given to it and the layout it gives back (nothing: invalid).
struct LayoutCase {
  const char* name;
  SplitterLayout from;
  int32_t position;
  std::optional<SplitterLayout> to;
};

// A control's place kept by the test, read and set by the splitter.
SplitterControl control(SplitterRect& place, bool alignedToBottom = false) {
  return {[&place] { return place; }, [&place](const SplitterRect& v) { place = v; },
          alignedToBottom};
}

std::vector<SplitterControl> controls(std::initializer_list<SplitterRect*> places) {
  std::vector<SplitterControl> result;
  for (SplitterRect* place : places) result.push_back(control(*place));
  return result;
}

struct Bar {
  SplitterBar bar() {
    return {control(box), [this] { return container; }};
  }
  SplitterRect box;
  SplitterSize container{9000, 6000};
};

struct Client {
  SplitterClient client() {
    return {[this] { return visible; }, [this] { ++pumps; }};
  }
  bool visible = false;
  int pumps = 0;
};

class SplitterTest : public ::testing::Test {
protected:
  void init(std::string key = "") {
    m_splitter.OnSplitterReposition = [this] { ++m_events; };
    m_splitter.Init(m_client.client(), controls({&m_tree}), controls({&m_list, &m_html}),
                    m_bar.bar(), std::nullopt, 0, std::move(key));
  }

  TempDir m_tmp{"ostrel-splitter"};
  ScopedEnv m_config{"XDG_CONFIG_HOME", m_tmp.path()};
  ui::RecordingPrompter m_recorder;
  ui::ScopedPrompter m_scope{m_recorder};
  SplitterRect m_tree{0, 0, 4485, 5000};
  Bar m_bar{{4485, 0, 120, 5000}};
  SplitterRect m_list{4605, 0, 4395, 5000};
  SplitterRect m_html{4605, 0, 4395, 5000};
  Client m_client;
  clsSplitter m_splitter;
  int m_events = 0;
};

// The limits: 350 from the first before control's left edge, and container width - bar width
// - 350 - gap.
TEST_F(SplitterTest, VerticalLimits) {
  init();
  m_tree.left = 100;
  struct Case {
    int32_t x;
    bool valid;
  } cases[] = {{449, false}, {450, true}, {8530, true}, {8531, false}, {-5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(m_splitter.IsValidVSplitterPos(c.x), c.valid);
  }
  m_splitter.Init({}, {}, {}, {}, {}, 1000, "");
  EXPECT_TRUE(m_splitter.IsValidVSplitterPos(7530));
  EXPECT_FALSE(m_splitter.IsValidVSplitterPos(7531));
}

// A valid position sizes the before controls, moves the bar and places the after controls
// after it up to the container's edge; then the event.
TEST_F(SplitterTest, SetPositionLaysOutBothGroups) {
  init();
  m_splitter.SetVSplitterPos(3000);
  EXPECT_EQ(m_tree.width, 3000);
  EXPECT_EQ(m_bar.box.left, 3000);
  EXPECT_EQ(m_list.left, 3120);
  EXPECT_EQ(m_list.width, 9000 - 3120);
  EXPECT_EQ(m_html.left, 3120);
  EXPECT_EQ(m_html.width, 9000 - 3120);
  EXPECT_EQ(m_events, 1);
  EXPECT_GE(m_client.pumps, 1);
}

// Dragging closer than 350 to the tree's left edge or past the right limit leaves the bar at
// its last valid position and raises no event.
TEST_F(SplitterTest, DragOutsideLimitsLeavesTheBar) {
  init();
  m_splitter.verticalBarMouseDown(MouseButton::Left, 60);
  m_splitter.verticalBarMouseMove(true, 60 - 1000);  // to 3485
  EXPECT_EQ(m_bar.box.left, 3485);
  EXPECT_EQ(m_events, 1);
  m_splitter.verticalBarMouseMove(true, -3200);  // to 285: too close
  EXPECT_EQ(m_bar.box.left, 3485);
  m_splitter.verticalBarMouseMove(true, 6000);  // to 9485: past the right limit
  EXPECT_EQ(m_bar.box.left, 3485);
  EXPECT_EQ(m_events, 1);
  m_splitter.verticalBarMouseMove(true, 15);  // from the second move the edge follows the pointer
  EXPECT_EQ(m_bar.box.left, 3500);
  m_splitter.verticalBarMouseUp();
  m_splitter.verticalBarMouseMove(true, 500);
  EXPECT_EQ(m_bar.box.left, 3500);
}

// Only the left button starts a drag; a move without the button held does nothing.
TEST_F(SplitterTest, OtherButtonsDoNotDrag) {
  init();
  m_splitter.verticalBarMouseDown(MouseButton::Other, 60);
  m_splitter.verticalBarMouseMove(true, 1060);
  EXPECT_EQ(m_bar.box.left, 4485);
  m_splitter.verticalBarMouseDown(MouseButton::Left, 60);
  m_splitter.verticalBarMouseMove(false, 1060);
  EXPECT_EQ(m_bar.box.left, 4485);
  EXPECT_EQ(m_events, 0);
}

// Narrowing the container past the bar moves it to the largest valid position; a container
// too narrow for any leaves the layout as it was.
TEST_F(SplitterTest, ResizeKeepsTheBarWithinLimits) {
  init();
  m_bar.container.width = 12000;
  m_splitter.clientResized();
  EXPECT_EQ(m_bar.box.left, 4485);
  EXPECT_EQ(m_list.width, 12000 - 4605);
  m_bar.container.width = 4000;
  m_splitter.clientResized();
  EXPECT_EQ(m_bar.box.left, 4000 - 120 - 350);
  EXPECT_EQ(m_tree.width, 3530);
  EXPECT_EQ(m_list.width, 4000 - 3650);
  const int eventsBefore = m_events;
  m_bar.container.width = 700;
  m_splitter.clientResized();
  EXPECT_EQ(m_bar.box.left, 3530);
  EXPECT_EQ(m_events, eventsBefore);
}

// Init lays out at once only when the client is visible.
TEST_F(SplitterTest, InitLaysOutWhenVisible) {
  m_bar.container.width = 4000;
  init();
  EXPECT_EQ(m_bar.box.left, 4485);
  m_client.visible = true;
  init();
  EXPECT_EQ(m_bar.box.left, 3530);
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
  Bar nextBar{{4485, 0, 120, 5000}};
  next.Init(m_client.client(), controls({&m_tree}), controls({}), nextBar.bar(), std::nullopt, 0,
            key);
  next.clientActivated();
  EXPECT_EQ(nextBar.box.left, 2500);
  EXPECT_TRUE(next.restored());
  ASSERT_TRUE(registry.PutNumber(RegistryRoot::CurrentUser, key, "VSplitterLeft", 4000));
  next.clientActivated();
  EXPECT_EQ(nextBar.box.left, 2500);

  ASSERT_TRUE(registry.PutNumber(RegistryRoot::CurrentUser, key, "VSplitterLeft", 99999));
  clsSplitter third;
  Bar thirdBar{{4485, 0, 120, 5000}};
  third.Init(m_client.client(), controls({&m_tree}), controls({}), thirdBar.bar(), std::nullopt, 0,
             key);
  third.clientActivated();
  EXPECT_EQ(thirdBar.box.left, 4485);
  EXPECT_TRUE(m_recorder.messages().empty());
}

// With an empty settings key nothing is read or written.
TEST_F(SplitterTest, EmptyKeyNeitherReadsNorWrites) {
  const std::string key = GetRegKeyPath("MAIN\\XMLViewForm", "");
  clsRegistry registry;
  ASSERT_TRUE(registry.PutNumber(RegistryRoot::CurrentUser, key, "VSplitterLeft", 2000));
  init("");
  m_splitter.clientActivated();
  EXPECT_EQ(m_bar.box.left, 4485);
  m_splitter.SetVSplitterPos(3000);
  m_splitter.clientQueryUnload();
  EXPECT_EQ(registry.GetValueAsNumber(RegistryRoot::CurrentUser, key, "VSplitterLeft", -1), 2000);
}

// The horizontal bar: before controls take the height above it; an after control aligned to
// the bottom grows by what the bar rose, others move below it.
TEST_F(SplitterTest, HorizontalBar) {
  SplitterRect top{0, 0, 9000, 3000};
  Bar hbar{{0, 3000, 9000, 120}};
  SplitterRect below{0, 3120, 9000, 2880};
  SplitterRect docked{0, 3120, 9000, 2880};
  m_splitter.Init(m_client.client(), controls({&top}), controls({&below}), std::nullopt, hbar.bar(),
                  0, "");
  EXPECT_FALSE(m_splitter.IsValidHSplitterPos(349));
  EXPECT_TRUE(m_splitter.IsValidHSplitterPos(6000 - 120 - 350));
  EXPECT_FALSE(m_splitter.IsValidHSplitterPos(6000 - 120 - 349));
  m_splitter.SetHSplitterPos(2000);
  EXPECT_EQ(top.height, 2000);
  EXPECT_EQ(hbar.box.top, 2000);
  EXPECT_EQ(below.top, 2120);
  EXPECT_EQ(below.height, 6000 - 2120);

  clsSplitter second;
  second.Init(m_client.client(), controls({&top}), std::vector{control(docked, true)}, std::nullopt,
              hbar.bar(), 0, "");
  second.SetHSplitterPos(1500);
  EXPECT_EQ(docked.height, 2880 + 500);
  EXPECT_EQ(hbar.box.top, 2000);  // a bar not aligned to the bottom stays
}

// The vertical layout over plain places: the before controls reach the bar, the after controls
// start after it and reach the container's edge less the gap; tops and heights stay; a position
// outside the limits gives nothing.
TEST(SplitterLayoutTest, Vertical) {
  const SplitterPane tree = pane(0, 0, 4485, 5000);
  const SplitterPane bar = pane(4485, 0, 120, 5000);
  const SplitterPane list = pane(4605, 0, 4395, 5000);
  const LayoutCase cases[] = {
      {"both groups", layout({tree}, bar, {list, list}), 3000,
       layout({pane(0, 0, 3000, 5000)}, pane(3000, 0, 120, 5000),
              {pane(3120, 0, 5880, 5000), pane(3120, 0, 5880, 5000)})},
      {"tops and heights kept",
       layout({pane(100, 40, 4385, 900)}, pane(4485, 30, 120, 800),
              {pane(4605, 20, 4395, 700, true)}),
       5000,
       layout({pane(100, 40, 4900, 900)}, pane(5000, 30, 120, 800),
              {pane(5120, 20, 3880, 700, true)})},
      {"margin from the first before control", layout({pane(100, 0, 4385, 5000)}, bar, {list}), 449,
       std::nullopt},
      {"at the margin", layout({pane(100, 0, 4385, 5000), pane(2000, 0, 10, 10)}, bar, {list}), 450,
       layout({pane(100, 0, 350, 5000), pane(2000, 0, -1550, 10)}, pane(450, 0, 120, 5000),
              {pane(570, 0, 8430, 5000)})},
      {"negative", layout({tree}, bar, {list}), -5, std::nullopt},
      {"largest", layout({tree}, bar, {list}), 8530,
       layout({pane(0, 0, 8530, 5000)}, pane(8530, 0, 120, 5000), {pane(8650, 0, 350, 5000)})},
      {"past the largest", layout({tree}, bar, {list}), 8531, std::nullopt},
      {"largest with a gap", layout({tree}, bar, {list}, 1000), 7530,
       layout({pane(0, 0, 7530, 5000)}, pane(7530, 0, 120, 5000), {pane(7650, 0, 350, 5000)},
              1000)},
      {"past the largest with a gap", layout({tree}, bar, {list}, 1000), 7531, std::nullopt},
      {"no before controls", layout({}, bar, {list}), 350,
       layout({}, pane(350, 0, 120, 5000), {pane(470, 0, 8530, 5000)})},
      {"no before controls, too close", layout({}, bar, {list}), 349, std::nullopt},
      {"no after controls", layout({tree}, bar, {}), 2000,
       layout({pane(0, 0, 2000, 5000)}, pane(2000, 0, 120, 5000), {})},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isValidVerticalPosition(c.from, c.position), c.to.has_value());
    EXPECT_EQ(layOutVertically(c.from, c.position), c.to);
  }
  EXPECT_EQ(largestVerticalPosition(layout({tree}, bar, {list}, 1000)), 9000 - 120 - 350 - 1000);
}

// The horizontal layout: the before controls reach the bar; an after control aligned to the
// bottom grows by what the bar rose, and the bar moves then only as a picture box aligned to the
// bottom; any other after control puts the bar at y and starts below it. The bar's top is read as
// it stands when each after control is placed.
TEST(SplitterLayoutTest, Horizontal) {
  const SplitterPane top = pane(0, 0, 9000, 3000);
  const SplitterPane bar = pane(0, 3000, 9000, 120);
  const SplitterPane barAtBottom = pane(0, 3000, 9000, 120, true);
  const SplitterPane below = pane(0, 3120, 9000, 2880);
  const SplitterPane docked = pane(0, 3120, 9000, 2880, true);
  const LayoutCase cases[] = {
      {"below moves", layout({top}, bar, {below}), 2000,
       layout({pane(0, 0, 9000, 2000)}, pane(0, 2000, 9000, 120), {pane(0, 2120, 9000, 3880)})},
      {"below with a gap", layout({top}, bar, {below}, 500), 2000,
       layout({pane(0, 0, 9000, 2000)}, pane(0, 2000, 9000, 120), {pane(0, 2120, 9000, 3380)},
              500)},
      {"docked grows, the bar stays", layout({top}, bar, {docked}), 1500,
       layout({pane(0, 0, 9000, 1500)}, bar, {pane(0, 3120, 9000, 4380, true)})},
      {"docked shrinks, the bar stays", layout({top}, bar, {docked}), 4000,
       layout({pane(0, 0, 9000, 4000)}, bar, {pane(0, 3120, 9000, 1880, true)})},
      {"docked under a docked picture box", layout({top}, barAtBottom, {docked}), 1500,
       layout({pane(0, 0, 9000, 1500)}, pane(0, 1500, 9000, 120, true),
              {pane(0, 3120, 9000, 4380, true)})},
      {"docked under a docked frame", layout({top}, barAtBottom, {docked}, 0, false), 1500,
       layout({pane(0, 0, 9000, 1500)}, barAtBottom, {pane(0, 3120, 9000, 4380, true)}, 0, false)},
      {"docked, then below", layout({top}, bar, {docked, below}), 1500,
       layout({pane(0, 0, 9000, 1500)}, pane(0, 1500, 9000, 120),
              {pane(0, 3120, 9000, 4380, true), pane(0, 1620, 9000, 4380)})},
      {"below, then docked", layout({top}, bar, {below, docked}), 1500,
       layout({pane(0, 0, 9000, 1500)}, pane(0, 1500, 9000, 120),
              {pane(0, 1620, 9000, 4380), pane(0, 3120, 9000, 2880, true)})},
      {"no after controls", layout({top}, bar, {}), 1500,
       layout({pane(0, 0, 9000, 1500)}, pane(0, 1500, 9000, 120), {})},
      {"margin from the first before control", layout({pane(0, 200, 9000, 2800)}, bar, {below}),
       549, std::nullopt},
      {"no before controls, too close", layout({}, bar, {below}), 349, std::nullopt},
      {"largest", layout({top}, bar, {below}), 6000 - 120 - 350,
       layout({pane(0, 0, 9000, 5530)}, pane(0, 5530, 9000, 120), {pane(0, 5650, 9000, 350)})},
      {"past the largest", layout({top}, bar, {below}), 6000 - 120 - 349, std::nullopt},
      {"past the largest with a gap", layout({top}, bar, {below}, 100), 6000 - 120 - 449,
       std::nullopt},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isValidHorizontalPosition(c.from, c.position), c.to.has_value());
    EXPECT_EQ(layOutHorizontally(c.from, c.position), c.to);
  }
  EXPECT_EQ(largestHorizontalPosition(layout({top}, bar, {below}, 100)), 6000 - 120 - 350 - 100);
}

}  // namespace
}  // namespace ostrel::viewer
