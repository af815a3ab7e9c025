// Creating the window control of a registered design class.
#pragma once

#include <memory>
#include <string>

#include "ui/controls/window_control.h"

namespace qm::ui {

// The control for a design class; every registered class has one.
std::unique_ptr<WindowControl> CreateWindowControl(const std::string& className, const std::string& name,
                                                   ControlHost& host);

// The makers of each family of controls (one file each).
std::unique_ptr<WindowControl> MakeTextControl(const std::string& cls, const std::string& name, ControlHost& host);
std::unique_ptr<WindowControl> MakeButtonControl(const std::string& cls, const std::string& name, ControlHost& host);
std::unique_ptr<WindowControl> MakeEditControl(const std::string& cls, const std::string& name, ControlHost& host);
std::unique_ptr<WindowControl> MakeListControl(const std::string& cls, const std::string& name, ControlHost& host);
std::unique_ptr<WindowControl> MakeRangeControl(const std::string& cls, const std::string& name, ControlHost& host);
std::unique_ptr<WindowControl> MakePaintedControl(const std::string& cls, const std::string& name, ControlHost& host);
std::unique_ptr<WindowControl> MakePageControl(const std::string& cls, const std::string& name, ControlHost& host);
std::unique_ptr<WindowControl> MakeTreeControl(const std::string& cls, const std::string& name, ControlHost& host);
std::unique_ptr<WindowControl> MakeFolderControl(const std::string& cls, const std::string& name, ControlHost& host);
std::unique_ptr<WindowControl> MakeHtmlControl(const std::string& cls, const std::string& name, ControlHost& host);

}  // namespace qm::ui
