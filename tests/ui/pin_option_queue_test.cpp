/*
 * These tests check PinOptionQueue. Add expands $NAME$ variables, joins the folder and the name
 * into a .lnk path, and collapses doubled backslashes. Tick, with a true flag, stamps each queued
 * path that exists and keeps the rest queued. With a false flag it does nothing and returns false.
 * Add and Tick are also driven from two threads.
 */
#include "ui/mainwindow/pin_option_queue.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace qm::ui {
namespace {

TEST(PinOptionQueue, PathsAreExpandedAndNormalised) {
  TVariableManager vars;
  // The value has a doubled backslash inside it and a trailing one. The expected path keeps single
  // backslashes, yet the leading "\\" of the UNC path below survives.
  vars.Put("PROGRAMS", "C:\\Users\\Ann\\Start Menu\\\\Programs\\");
  PinOptionQueue queue;
  queue.Add(vars, "$PROGRAMS$\\Acme", "Widgets");
  queue.Add(vars, "\\\\server\\share", "Tool");
  EXPECT_EQ(queue.Paths(), (std::vector<std::string>{"C:\\Users\\Ann\\Start Menu\\Programs\\Acme\\Widgets.lnk",
                                                     "\\\\server\\share\\Tool.lnk"}));
}

TEST(PinOptionQueue, StampsWhatExistsAndKeepsTheRestForTheNextTick) {
  TVariableManager vars;
  PinOptionQueue queue;
  for (const char* name : {"A", "B", "C"}) queue.Add(vars, "C:\\Links", name);
  std::set<std::string> existing = {"C:\\Links\\A.lnk", "C:\\Links\\C.lnk"};
  std::vector<std::string> stamped;
  auto exists = [&](const std::string& path) { return existing.count(path) > 0; };
  auto stamp = [&](const std::string& path) {
    stamped.push_back(path);
    // A failing stamp is ignored: the path still leaves the queue.
  };

  // A false flag leaves the queue untouched: nothing is stamped and all three paths remain.
  EXPECT_FALSE(queue.Tick(false, exists, stamp)) << "before Windows 8 the timer stops for good";
  EXPECT_TRUE(stamped.empty());
  EXPECT_EQ(queue.Paths().size(), 3u);

  // Only A and C exist. They are stamped in queue order and B stays queued.
  EXPECT_TRUE(queue.Tick(true, exists, stamp));
  EXPECT_EQ(stamped, (std::vector<std::string>{"C:\\Links\\A.lnk", "C:\\Links\\C.lnk"}));
  EXPECT_EQ(queue.Paths(), (std::vector<std::string>{"C:\\Links\\B.lnk"}));

  existing.insert("C:\\Links\\B.lnk");
  EXPECT_TRUE(queue.Tick(true, exists, stamp));
  EXPECT_TRUE(queue.Paths().empty()) << "a shortcut made later is stamped once it exists";
}

TEST(PinOptionQueue, ThreadsQueueWhileATickStamps) {
  TVariableManager vars;
  PinOptionQueue queue;
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) queue.Add(vars, "C:\\Links", "S" + std::to_string(i));
  });
  size_t stamped = 0;
  while (stamped < 200) queue.Tick(true, [](const std::string&) { return true; }, [&](const std::string&) { ++stamped; });
  writer.join();
  EXPECT_EQ(stamped, 200u);
  EXPECT_TRUE(queue.Paths().empty());
}

}  // namespace
}  // namespace qm::ui
