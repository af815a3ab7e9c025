/*
 * Builds the message box caption from the session's title and branding flag.
 */
#include "script/session.h"

namespace qm {

std::string MessageCaption(const Session& session) {
  if (session.branding) return session.captionTitle;
  if (session.captionTitle.empty()) return "Quillmere Wizard";
  return session.captionTitle + " - Quillmere Wizard";
}

}  // namespace qm
