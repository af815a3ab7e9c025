// quillbuild: builds a setup from its readable source.
//
//   quillbuild SOURCE -o OUTDIR --stub STUB.exe --zyr ZYR.lib [--base NAME]
//   quillbuild SOURCE --script-only FILE
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "builder/build.h"
#include "builder/diagnostics.h"

namespace {

constexpr const char* kUsage =
    "usage: quillbuild SOURCE -o OUTDIR --stub STUB.exe --zyr ZYR.lib [--base NAME]\n"
    "       quillbuild SOURCE --script-only FILE\n"
    "\n"
    "Builds a setup from its source: OUTDIR receives NAME.exe (the stub with the\n"
    "compiled script appended), NAME.res (the support files), zyr.lib and the\n"
    "project's optional files. NAME defaults to \"setup\". With --script-only, only\n"
    "the compiled script is written, to FILE.\n";

int Usage(const std::string& problem) {
  std::cerr << "quillbuild: " << problem << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  qm::builder::BuildOptions o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string& target) {
      if (i + 1 >= argc) return false;
      target = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "-o" || arg == "--output") {
      ok = value(o.outputFolder);
    } else if (arg == "--stub") {
      ok = value(o.stub);
    } else if (arg == "--zyr") {
      ok = value(o.zyr);
    } else if (arg == "--base") {
      ok = value(o.base);
    } else if (arg == "--script-only") {
      ok = value(o.scriptOnly);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else if (o.source.empty()) {
      o.source = arg;
    } else {
      return Usage("more than one source given");
    }
    if (!ok) return Usage(arg + " needs a value");
  }
  if (o.source.empty()) return Usage("no source given");
  if (o.scriptOnly.empty()) {
    if (o.outputFolder.empty()) return Usage("no output folder given (-o)");
    if (o.stub.empty()) return Usage("no stub given (--stub)");
    if (o.zyr.empty()) return Usage("no archive library given (--zyr)");
  }

  try {
    qm::builder::Build(o);
  } catch (const qm::builder::SourceError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "quillbuild: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
