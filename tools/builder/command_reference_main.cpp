// qm_command_reference FILE: writes the command reference (docs/commands.md).
#include <fstream>
#include <iostream>

#include "builder/command_reference_doc.h"

// Writes the whole reference to the one file named. It exits with 2 on wrong usage and with 1 when
// opening or writing fails, which is checked after close.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: qm_command_reference FILE\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << qm::builder::CommandReferenceMarkdown();
  out.close();
  if (!out) {
    std::cerr << "qm_command_reference: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
