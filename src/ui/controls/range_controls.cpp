// Controls with a position in a range: progress bars, track bars and up-down
// buttons (the common controls), and the animation control.
#include <algorithm>

#include "ui/controls/control_factory.h"
#include "win32/library_search.h"

namespace qm::ui {

namespace {

// Common controls take positions as 32-bit integers.
int Clamp32(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX)); }

class RangeControl : public WindowControl {
 public:
  RangeControl(std::string cls, std::string name, ControlHost& host, std::int64_t defaultMax)
      : WindowControl(std::move(cls), std::move(name), host), defaultMax_(defaultMax) {}

  PropertyRead Get(std::string_view property) override {
    if (EqualsNoCase(property, "Min") && !HasStored("Min")) return PropertyRead::Of("0");
    if (EqualsNoCase(property, "Max") && !HasStored("Max")) return PropertyRead::Of(std::to_string(defaultMax_));
    if (EqualsNoCase(property, "Position")) return PropertyRead::Of(std::to_string(Position()));
    return WindowControl::Get(property);
  }

  bool Set(std::string_view property, std::string_view value) override {
    if (EqualsNoCase(property, "Min") || EqualsNoCase(property, "Max") || EqualsNoCase(property, "Position")) {
      auto number = ParseInt64(value);
      if (!number) return false;
      if (EqualsNoCase(property, "Position")) {
        SetPosition(*number);
      } else {
        Control::Set(property, std::to_string(*number));
        ApplyRange();
      }
      return true;
    }
    return WindowControl::Set(property, value);
  }

 protected:
  bool TextIsWindowText() const override { return false; }
  std::int64_t Min() { return Number("Min", 0); }
  std::int64_t Max() { return Number("Max", defaultMax_); }
  // The bag holds the position (the window follows it).
  std::int64_t Position() { return ParseInt64(Stored("Position")).value_or(0); }
  virtual void SetPosition(std::int64_t position) {
    Control::Set("Position", std::to_string(std::clamp(position, std::min(Min(), Max()), std::max(Min(), Max()))));
    ApplyPosition();
  }
  virtual void ApplyRange() = 0;
  virtual void ApplyPosition() = 0;

  std::int64_t defaultMax_;
};

class ProgressBar : public RangeControl {
 public:
  ProgressBar(std::string cls, std::string name, ControlHost& host)
      : RangeControl(std::move(cls), std::move(name), host, 100) {}

  bool Set(std::string_view property, std::string_view value) override {
    if (EqualsNoCase(property, "Style")) {
      Control::Set(property, value);
      ApplyStyle();
      return true;
    }
    return RangeControl::Set(property, value);
  }

 protected:
  HWND CreateHandle(const RECT& bounds) override {
    DWORD style = 0;
    if (Flag("Smooth")) style |= PBS_SMOOTH;
    if (EqualsNoCase(Text("Orientation"), "pbVertical")) style |= PBS_VERTICAL;
    hwnd_ = MakeWindow(PROGRESS_CLASSA, style, 0, bounds);
    ApplyRange();
    ApplyStyle();
    return hwnd_;
  }

  void ApplyRange() override {
    if (!hwnd_) return;
    ::SendMessageA(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(Clamp32(Min())), Clamp32(Max()));
    ApplyPosition();
  }
  void ApplyPosition() override {
    if (hwnd_) ::SendMessageA(hwnd_, PBM_SETPOS, static_cast<WPARAM>(Clamp32(Position())), 0);
  }

 private:
  void ApplyStyle() {
    if (!hwnd_) return;
    bool marquee = EqualsNoCase(Text("Style"), "pbstMarquee");
    LONG style = ::GetWindowLongA(hwnd_, GWL_STYLE);
    bool has = (style & PBS_MARQUEE) != 0;
    if (marquee != has) ::SetWindowLongA(hwnd_, GWL_STYLE, marquee ? style | PBS_MARQUEE : style & ~PBS_MARQUEE);
    if (marquee)
      ::SendMessageA(hwnd_, PBM_SETMARQUEE, TRUE, 100);
    else if (has)
      ::SendMessageA(hwnd_, PBM_SETMARQUEE, FALSE, 0), ApplyRange();
  }
};

class TrackBar : public RangeControl {
 public:
  TrackBar(std::string cls, std::string name, ControlHost& host)
      : RangeControl(std::move(cls), std::move(name), host, 10) {}
  bool TakesFocus() const override { return true; }

  bool OnScroll(WPARAM) override {
    std::int64_t position = ::SendMessageA(hwnd_, TBM_GETPOS, 0, 0);
    if (position != Position()) {
      Control::Set("Position", std::to_string(position));
      Fire("OnChange");
    }
    return true;
  }

 protected:
  HWND CreateHandle(const RECT& bounds) override {
    DWORD style = TBS_AUTOTICKS;
    if (EqualsNoCase(Text("Orientation"), "trVertical")) style |= TBS_VERT;
    hwnd_ = MakeWindow(TRACKBAR_CLASSA, style, 0, bounds);
    ApplyRange();
    if (hwnd_)
      ::SendMessageA(hwnd_, TBM_SETTICFREQ, static_cast<WPARAM>(std::max<std::int64_t>(Number("Frequency", 1), 1)), 0);
    return hwnd_;
  }

  void SetPosition(std::int64_t position) override {
    std::int64_t before = Position();
    RangeControl::SetPosition(position);
    // The form library's track bar reports every change of its position.
    if (Position() != before) Fire("OnChange");
  }

  void ApplyRange() override {
    if (!hwnd_) return;
    ::SendMessageA(hwnd_, TBM_SETRANGEMIN, FALSE, Clamp32(Min()));
    ::SendMessageA(hwnd_, TBM_SETRANGEMAX, TRUE, Clamp32(Max()));
    ApplyPosition();
  }
  void ApplyPosition() override {
    if (hwnd_) ::SendMessageA(hwnd_, TBM_SETPOS, TRUE, Clamp32(Position()));
  }
};

class UpDown : public RangeControl {
 public:
  UpDown(std::string cls, std::string name, ControlHost& host)
      : RangeControl(std::move(cls), std::move(name), host, 100) {}

  bool OnNotify(NMHDR* header, LRESULT& result) override {
    if (header->code != UDN_DELTAPOS) return false;
    auto* change = reinterpret_cast<NMUPDOWN*>(header);
    std::int64_t next =
        std::clamp<std::int64_t>(change->iPos + change->iDelta, std::min(Min(), Max()), std::max(Min(), Max()));
    Control::Set("Position", std::to_string(next));
    Fire("OnChanging");
    result = 0;
    return true;
  }

  bool OnScroll(WPARAM) override {
    Fire("OnClick");
    return true;
  }

 protected:
  HWND CreateHandle(const RECT& bounds) override {
    DWORD style = UDS_ARROWKEYS | UDS_SETBUDDYINT | UDS_NOTHOUSANDS;
    if (EqualsNoCase(Text("Orientation"), "udHorizontal")) style |= UDS_HORZ;
    if (Flag("Wrap")) style |= UDS_WRAP;
    hwnd_ = MakeWindow(UPDOWN_CLASSA, style, 0, bounds);
    ApplyRange();
    return hwnd_;
  }

  void OnHostShown() override {
    // The associated edit is created after the up-down when the design lists
    // it later; attach it once everything exists.
    if (!hwnd_ || buddyDone_) return;
    buddyDone_ = true;
    std::string associate = Text("Associate");
    for (Control* sibling : Parent() ? Parent()->Children() : std::vector<Control*>{})
      if (EqualsNoCase(sibling->Name(), associate))
        if (auto* window = dynamic_cast<WindowControl*>(sibling); window && window->Handle()) {
          ::SendMessageA(hwnd_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(window->Handle()), 0);
          ApplyPosition();
        }
  }

  void ApplyRange() override {
    if (!hwnd_) return;
    ::SendMessageA(hwnd_, UDM_SETRANGE32, static_cast<WPARAM>(Clamp32(Min())), Clamp32(Max()));
    ApplyPosition();
  }
  void ApplyPosition() override {
    if (hwnd_) ::SendMessageA(hwnd_, UDM_SETPOS32, 0, Clamp32(Position()));
  }

 private:
  bool buddyDone_ = false;
};

// The animation control plays a system animation or an AVI file; a missing
// animation is no error.
class Animate : public WindowControl {
 public:
  using WindowControl::WindowControl;

  bool Set(std::string_view property, std::string_view value) override {
    if (EqualsNoCase(property, "Active")) {
      bool active = false;
      if (!ParseEditorBool(value, active)) return false;
      Control::Set(property, EditorBool(active));
      if (!hwnd_) return true;
      if (active) {
        int repetitions = static_cast<int>(Number("Repetitions", 0));
        ::SendMessageA(hwnd_, ACM_PLAY, static_cast<WPARAM>(repetitions > 0 ? repetitions : -1), MAKELONG(0, 0xFFFF));
      } else {
        ::SendMessageA(hwnd_, ACM_STOP, 0, 0);
      }
      return true;
    }
    return WindowControl::Set(property, value);
  }

 protected:
  bool TextIsWindowText() const override { return false; }

  HWND CreateHandle(const RECT& bounds) override {
    hwnd_ = MakeWindow(ANIMATE_CLASSA, ACS_TRANSPARENT | ACS_CENTER, 0, bounds);
    if (!hwnd_) return hwnd_;
    static constexpr std::pair<std::string_view, int> kCommon[] = {
        {"aviFindFolder", 150}, {"aviFindFile", 151},    {"aviFindComputer", 152}, {"aviCopyFiles", 160},
        {"aviCopyFile", 161},   {"aviRecycleFile", 162}, {"aviEmptyRecycle", 163}, {"aviDeleteFile", 164},
    };
    std::string common = Text("CommonAVI");
    std::string file = Text("FileName");
    if (!file.empty()) {
      ::SendMessageA(hwnd_, ACM_OPENA, 0, reinterpret_cast<LPARAM>(file.c_str()));
    } else {
      for (const auto& [name, id] : kCommon)
        if (EqualsNoCase(name, common)) {
          HMODULE shell = win32::LoadSystemLibrary("shell32.dll");
          ::SendMessageA(hwnd_, ACM_OPENA, reinterpret_cast<WPARAM>(shell),
                         reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(id)));
        }
    }
    return hwnd_;
  }
};

}  // namespace

std::unique_ptr<WindowControl> MakeRangeControl(const std::string& cls, const std::string& name, ControlHost& host) {
  if (cls == "TTrackBar") return std::make_unique<TrackBar>(cls, name, host);
  if (cls == "TUpDown") return std::make_unique<UpDown>(cls, name, host);
  if (cls == "TAnimate") return std::make_unique<Animate>(cls, name, host);
  return std::make_unique<ProgressBar>(cls, name, host);
}

}  // namespace qm::ui
