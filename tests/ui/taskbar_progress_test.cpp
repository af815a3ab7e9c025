#include "ui/progress/taskbar_progress.h"

#include <gtest/gtest.h>

namespace qm::ui {
namespace {

TEST(TaskbarProgress, ModeNamesTheState) {
  const struct {
    const char* mode;
    TaskbarState state;
  } cases[] = {
      {"MARQUEE", TaskbarState::Indeterminate}, {"ERROR", TaskbarState::Error}, {"PAUSE", TaskbarState::Paused},
      {"", TaskbarState::Normal},               {"NORMAL", TaskbarState::Normal},
      // The comparisons are exact.
      {"marquee", TaskbarState::Normal},        {"Error", TaskbarState::Normal},
  };
  for (const auto& c : cases) EXPECT_EQ(TaskbarStateOfMode(c.mode), c.state) << c.mode;
}

TEST(TaskbarProgress, ValueComesFromTheRefreshOrTheScriptsOwnValues) {
  const struct {
    const char* what;
    const char* mode;
    const char* custom;  // CUSTOM_TASKBAR_PROGRESS_ENABLED
    const char* percent;
    const char* max;
    TaskbarState state;
    bool hasValue;
    std::uint64_t completed, total;
  } cases[] = {
      {"the refresh's position and maximum", "", "", "", "", TaskbarState::Normal, true, 2684354560, 5368709120},
      {"a marquee has no value", "MARQUEE", "", "", "", TaskbarState::Indeterminate, false, 0, 0},
      {"an error bar keeps its value", "ERROR", "", "", "", TaskbarState::Error, true, 2684354560, 5368709120},
      {"the script's values", "", "true", "30", "40", TaskbarState::Normal, true, 30, 40},
      {"the script's values that are no numbers are ignored", "PAUSE", "TRUE", "x", "40", TaskbarState::Paused,
       false, 0, 0},
      {"negative values show as none", "", "TRUE", "-5", "40", TaskbarState::Normal, true, 0, 40},
  };
  for (const auto& c : cases) {
    TVariableManager vars;
    vars.Put("PROGRESSMODE", c.mode);
    vars.Put("CUSTOM_TASKBAR_PROGRESS_ENABLED", c.custom);
    vars.Put("CUSTOM_TASKBAR_PROGRESS_PERCENT", c.percent);
    vars.Put("CUSTOM_TASKBAR_PROGRESS_MAX", c.max);
    TaskbarProgress got = TaskbarProgressFor(vars, ProgressValues{"Copying", 0, 5368709120, 2684354560});
    EXPECT_EQ(got.state, c.state) << c.what;
    EXPECT_EQ(got.hasValue, c.hasValue) << c.what;
    if (!c.hasValue) continue;
    EXPECT_EQ(got.completed, c.completed) << c.what;
    EXPECT_EQ(got.total, c.total) << c.what;
  }
}

TEST(TaskbarProgress, PauseRemembersTheModeOnceAndPutsItBack) {
  TVariableManager vars;
  vars.Put("PROGRESSMODE", "MARQUEE");
  TaskbarPause pause;
  EXPECT_EQ(pause.Off(vars), TaskbarState::Indeterminate) << "off without on changes nothing";
  EXPECT_EQ(vars.Get("PROGRESSMODE"), "MARQUEE");

  EXPECT_EQ(pause.On(vars, false), TaskbarState::Paused);
  EXPECT_EQ(vars.Get("PROGRESSMODE"), "PAUSE");
  EXPECT_EQ(pause.On(vars, true), TaskbarState::Error) << "a second box while paused";
  EXPECT_EQ(vars.Get("PROGRESSMODE"), "ERROR");
  EXPECT_TRUE(pause.Active());
  EXPECT_EQ(pause.Off(vars), TaskbarState::Indeterminate) << "the mode before the first box comes back";
  EXPECT_EQ(vars.Get("PROGRESSMODE"), "MARQUEE");
  EXPECT_FALSE(pause.Active());
}

}  // namespace
}  // namespace qm::ui
