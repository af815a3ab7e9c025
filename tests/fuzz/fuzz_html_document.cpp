// HTML of support pages: the reader, the plain-text view, link classification
// and refresh targets must take any bytes without crashing, and a refresh
// target never leaves the support folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/handlers/html_links.h"
#include "ui/model/html_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  qm::ui::HtmlDocument document = qm::ui::ParseHtml(text);
  for (const auto& block : document.blocks)
    for (const auto& run : block.runs) {
      qm::ui::ClassifyHotSpot(run.link);
      if (run.text.empty()) std::abort();  // runs carry text
    }
  qm::ui::PlainTextDocument(text);
  qm::ui::ClassifyHotSpot(text);
  const std::string support = "C:\\support\\";
  if (auto target = qm::ui::MetaRefreshTarget(support, text)) {
    if (target->compare(0, support.size(), support) != 0) std::abort();
    if (target->find("..") != std::string::npos && target->find("\\..\\") != std::string::npos) std::abort();
  }
  return 0;
}
