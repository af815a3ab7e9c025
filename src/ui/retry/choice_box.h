// The native engine's questions: a box with a message and the five answers
// Yes, No, Cancel, No to All and Yes to All, modal to the dialog window.
#pragma once

#include <string>

namespace qm::ui {

enum class ChoiceBoxAnswer { Yes, No, Cancel, NoToAll, YesToAll };
enum class ChoiceBoxIcon { Error, Question };

// Callable from any thread; Cancel when the box cannot be shown.
ChoiceBoxAnswer AskChoice(const std::string& caption, const std::string& text, ChoiceBoxIcon icon);

}  // namespace qm::ui
