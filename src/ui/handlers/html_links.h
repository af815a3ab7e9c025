// Links and refresh pages of the HTML viewer on a wizard page. A link to a
// local sound is played, a link to a local program is started, web and mail
// links go to the shell; anything else the viewer follows itself. A page with
// a meta refresh moves on to another page of the support folder after its
// delay.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/binding/wizard_context.h"
#include "ui/model/page.h"

namespace qm::ui {

// How a clicked link is dealt with.
struct HotSpotAction {
  enum Kind { Viewer, PlaySound, StartProgram, OpenInShell } kind = Viewer;
  std::string target;      // the local path (before resolving) or the URL
  std::string parameters;  // a program link's parameter text
};

// Classifies a link: a local link (no scheme, a drive letter, or "file:")
// loses its parameter text (after the first blank, else after the first "?")
// and is played or started by its extension; a link that starts with
// "http:", "https:" or "mailto:" opens in the shell.
HotSpotAction ClassifyHotSpot(std::string_view url);

// Runs a clicked link on the viewer; true when it was dealt with here.
bool FollowHotSpot(WizardContext& ctx, Control& viewer, const std::string& url);

// Decodes a refresh URL into a path below the support folder: "%XX" escapes
// decoded, a "file://" prefix dropped, "|" and "/" turned into ":" and "\".
// None when the result would leave the support folder.
std::optional<std::string> MetaRefreshTarget(std::string_view supportFolder, std::string_view url);

// A viewer announced a refresh: remember where to go and start the page's timer.
void StartMetaRefresh(WizardContext& ctx, Page& page, Control& viewer, int delaySeconds, const std::string& url);

// The page's refresh timer fired: load the target when the viewer still shows
// the page the refresh came from, and show its title as the page's caption.
void MetaRefreshTimer(WizardContext& ctx, Page& page);

}  // namespace qm::ui
