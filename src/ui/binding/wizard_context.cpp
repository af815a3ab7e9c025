#include "ui/binding/wizard_context.h"

#include "texts/bootstrap_texts.h"

namespace qm::ui {

namespace {
constexpr int kBytesText = 6;  // "bytes", then "KB" and "MB"
}

std::string UiServices::SizeUnit(int unit) { return BootstrapText(kBytesText + unit); }

}  // namespace qm::ui
