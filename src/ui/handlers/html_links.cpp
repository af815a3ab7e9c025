/*
 * Classifies and follows the HTML viewer's links, and schedules its meta refreshes.
 * ClassifyHotSpot picks an action from the URL alone, and FollowHotSpot carries it out, resolving
 * local targets against the viewer's current file. StartMetaRefresh decodes the target, keeps it
 * inside the support folder, and stores origin, target and viewer in the context. It must run
 * before MetaRefreshTimer, which consumes that shared state when the page's timer fires.
 */
#include "ui/handlers/html_links.h"

#include <algorithm>

#include "ui/model/paths.h"

namespace qm::ui {

namespace {

// Longer local targets are cut to this many characters before their extension is read.
constexpr size_t kMaxLinkLength = 255;

// A dot only counts after the last separator: "x\setup.exe" gives ".EXE", while "a.b\run" gives
// "".
std::string Extension(std::string_view path) {
  size_t dot = path.rfind('.');
  size_t sep = path.find_last_of("\\/");
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return {};
  return ToUpper(path.substr(dot));
}

// A link target as a local file path: "file:" URLs become paths, relative
// names resolve against the folder of the page the viewer shows. Network
// (UNC) paths and anything with another scheme are not local.
std::optional<std::string> LocalPath(Control& viewer, std::string_view target) {
  std::string path(target);
  if (StartsWithNoCase(path, "file:")) {
    path.erase(0, 5);
    while (!path.empty() && path[0] == '/') path.erase(0, 1);
    path = ReplaceAll(ReplaceAll(path, "/", "\\"), "|", ":");
  } else {
    path = ReplaceAll(path, "/", "\\");
  }
  // UNC paths ("\\server\...") are rejected.
  if (path.empty() || path.rfind("\\\\", 0) == 0) return std::nullopt;
  bool absolute = path.size() >= 2 && path[1] == ':';
  if (absolute) return path;
  // A path rooted without a drive letter has no folder to resolve against.
  if (path[0] == '\\') return std::nullopt;
  std::string base = ExtractFileDir(viewer.Text("CurrentFile"));
  if (base.empty()) return std::nullopt;
  return WithTrailingBackslash(base) + path;
}

}  // namespace

HotSpotAction ClassifyHotSpot(std::string_view url) {
  HotSpotAction action;
  size_t colon = url.find(':');
  bool local = colon == std::string_view::npos || colon <= 1 || StartsWithNoCase(url, "file:");
  if (local) {
    std::string_view rest = url;
    size_t blank = url.find(' ');
    // A blank is preferred over "?": "setup.exe /s" gives target "setup.exe" and parameters "/s",
    // and "a.exe?x=1" gives parameters "x=1".
    size_t cut = blank != std::string_view::npos ? blank : url.find('?');
    if (cut != std::string_view::npos) {
      action.parameters.assign(url.substr(cut + 1));
      rest = url.substr(0, cut);
    }
    action.target.assign(rest.substr(0, kMaxLinkLength));
    std::string ext = Extension(action.target);
    if (ext == ".WAV")
      action.kind = HotSpotAction::PlaySound;
    else if (ext == ".EXE")
      action.kind = HotSpotAction::StartProgram;
    return action;
  }
  // Only a link that starts with its scheme counts as a web or mail link.
  if (StartsWithNoCase(url, "http:") || StartsWithNoCase(url, "https:") || StartsWithNoCase(url, "mailto:")) {
    action.kind = HotSpotAction::OpenInShell;
    action.target.assign(url);
  }
  return action;
}

bool FollowHotSpot(WizardContext& ctx, Control& viewer, const std::string& url) {
  HotSpotAction action = ClassifyHotSpot(url);
  switch (action.kind) {
    case HotSpotAction::Viewer:
      return false;
    case HotSpotAction::OpenInShell:
      ctx.services.OpenInShell(action.target);
      return true;
    case HotSpotAction::PlaySound:
    // True even when the file is missing or cannot be resolved, so the viewer never follows sound
    // or program links.
    case HotSpotAction::StartProgram: {
      auto path = LocalPath(viewer, action.target);
      if (path && ctx.services.FileExists(*path)) {
        if (action.kind == HotSpotAction::PlaySound)
          ctx.services.PlaySoundFile(*path);
        else
          ctx.services.StartProgram(*path, action.parameters);
      }
      return true;
    }
  }
  return false;
}

std::optional<std::string> MetaRefreshTarget(std::string_view supportFolder, std::string_view url) {
  std::string text;
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%') {
      // A valid "%XX" becomes one byte ("%20" is a blank). Malformed escapes, and ones without two
      // characters following, are copied literally.
      if (i == 0) {  // the decoder gives up on a text that starts with an escape
        text.assign(url);
        break;
      }
      if (i + 2 < url.size()) {
        int high = HexDigitValue(url[i + 1]), low = HexDigitValue(url[i + 2]);
        if (high >= 0 && low >= 0) {
          text += static_cast<char>(high * 16 + low);
          i += 2;
          continue;
        }
      }
    }
    text += url[i];
  }
  if (text.find('/') != std::string::npos) {
    size_t at = FindNoCase(text, "file:///");
    if (at != std::string::npos) {
      text.erase(at, 8);
    } else if ((at = FindNoCase(text, "file://")) != std::string::npos) {
      text.erase(at, 7);
    }
    text = ReplaceAll(ReplaceAll(text, "|", ":"), "/", "\\");
  }
  return ResolveInside(supportFolder, text);
}

void StartMetaRefresh(WizardContext& ctx, Page& page, Control& viewer, int delaySeconds, const std::string& url) {
  auto target = MetaRefreshTarget(ctx.supportFolder, url);
  if (!target || !ctx.services.FileExists(*target)) return;
  ctx.metaRefreshOrigin = viewer.Text("CurrentFile");
  ctx.metaRefreshTarget = *target;
  ctx.metaRefreshViewer = &viewer;
  // The delay is clamped to 0..86400 seconds and turned into milliseconds (5 gives 5000). Zero or
  // negative gives 1 ms rather than 0, the value MetaRefreshTimer passes when it ends the timer.
  int seconds = std::clamp(delaySeconds, 0, 24 * 60 * 60);
  page.SetMetaTimer(std::max(1, seconds * 1000));
}

void MetaRefreshTimer(WizardContext& ctx, Page& page) {
  // Stopped first so the timer fires once. A viewer that has left the origin page is not moved.
  page.SetMetaTimer(0);
  Control* viewer = ctx.metaRefreshViewer;
  if (!viewer || viewer->Text("CurrentFile") != ctx.metaRefreshOrigin) return;
  if (viewer->LoadFromFile(ctx.metaRefreshTarget)) page.Form().Set("Caption", viewer->Text("DocumentTitle"));
}

}  // namespace qm::ui
