// quillbuild: builds a setup from its readable source.
//
//   quillbuild SOURCE -o OUTDIR [options]
//   quillbuild SOURCE --script-only FILE [options]
//   quillbuild new NAME
//   quillbuild --version
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "builder/build.h"
#include "builder/diagnostics.h"
#include "builder/scaffold.h"
#include "builder/toolchain.h"

namespace {

// Printed on its own for --help and after the message of every command-line mistake.
constexpr const char* kUsage =
    "usage: quillbuild SOURCE -o OUTDIR [options]\n"
    "       quillbuild SOURCE --script-only FILE [options]\n"
    "       quillbuild new NAME\n"
    "       quillbuild --version\n"
    "\n"
    "Builds a setup from its source: OUTDIR receives NAME.exe (the engine with the\n"
    "compiled script appended), NAME.res (the support files), zyr.lib and the\n"
    "project's optional files. Mistakes are reported as FILE:LINE: message, the\n"
    "script's blocks, labels, expressions and parameters checked as the setup will\n"
    "check them. \"new NAME\" writes a new project into the folder NAME.\n"
    "\n"
    "options:\n"
    "  -o, --output DIR     the output folder\n"
    "  -D NAME[=VALUE]      set a compiler variable, over the source's [variables]\n"
    "                       (NAME alone sets it to TRUE)\n"
    "  --werror             treat warnings as errors\n"
    "  -q, --quiet          no progress and no summary\n"
    "  --base NAME          base name of the setup program and archive (default setup)\n"
    "  --script-only FILE   write only the compiled script, to FILE\n"
    "  --stub FILE          the engine stub (default: the tool chain's)\n"
    "  --zyr FILE           the archive library (default: the tool chain's)\n"
    "  --dialogs DIR        the standard wizard pages (default: the tool chain's)\n"
    "  --no-script-check    do not stop at script errors the setup will reject or\n"
    "                       parameters the check refuses (for testing the engine)\n"
    "  --sign CERT          sign NAME.exe with osslsigncode: CERT is a PKCS#12 file\n"
    "                       (.p12, .pfx) or a PEM certificate with --sign-key\n"
    "  --sign-key KEY       the PEM private key of a PEM certificate\n"
    "  --sign-password-file FILE\n"
    "                       the key's password (else QUILLBUILD_SIGN_PASSWORD)\n"
    "  --timestamp URL      time-stamp the signature at this RFC 3161 server\n"
    "  --version            print the version and the tool chain in use\n";

// Exit status 2 marks a command-line mistake; build failures return 1.
int Usage(const std::string& problem) {
  std::cerr << "quillbuild: " << problem << "\n" << kUsage;
  return 2;
}

void PrintWarnings(const std::vector<qm::builder::Diagnostic>& warnings) {
  for (const qm::builder::Diagnostic& warning : warnings) {
    // A copy carries the "warning: " prefix, so the caller's list stays unchanged.
    qm::builder::Diagnostic shown = warning;
    shown.message = "warning: " + shown.message;
    std::cerr << qm::builder::FormatDiagnostic(shown) << "\n";
  }
}

// "new NAME": the arguments after "new", quiet when -q came before it.
int NewProject(int first, int argc, char** argv, bool quiet) {
  std::string name;
  // The first argument that does not start with "-" is the name; a lone "-" counts as a name,
  // because options need at least two characters.
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-q" || arg == "--quiet") {
      quiet = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg + " for new");
    } else if (name.empty()) {
      name = arg;
    } else {
      return Usage("new takes one project name");
    }
  }
  if (name.empty()) return Usage("new needs a project name");
  try {
    // WriteNewProject returns the names of the files it wrote; they are listed after "created".
    std::vector<std::string> files = qm::builder::WriteNewProject(name);
    if (!quiet) {
      std::cout << "created " << name << ":";
      for (const std::string& file : files) std::cout << " " << file;
      std::cout << "\nbuild it with: quillbuild " << name << "/setup.qms -o " << name << "/out\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "quillbuild: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  {
    // This prescan accepts only -q or --quiet before "new", so "quillbuild -q new x" creates a
    // project while "quillbuild x new" goes to the normal parser and fails there as a second
    // source.
    int i = 1;
    bool quiet = false;
    for (; i < argc && (std::strcmp(argv[i], "-q") == 0 || std::strcmp(argv[i], "--quiet") == 0); ++i) quiet = true;
    if (i < argc && std::strcmp(argv[i], "new") == 0) return NewProject(i + 1, argc, argv, quiet);
  }

  // The tool chain is located before the options are parsed; --stub, --zyr and --dialogs then
  // override its paths.
  qm::builder::Toolchain toolchain = qm::builder::FindToolchain(qm::builder::ProgramFile(argv[0]));
  qm::builder::BuildOptions o;
  bool quiet = false;
  bool version = false;
  std::string dialogs, stub, zyr;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument as the option's value and advances i past it; returns false when the
    // option is the last argument, as in "quillbuild src -o".
    auto value = [&](std::string& target) {
      if (i + 1 >= argc) return false;
      target = argv[++i];
      return true;
    };
    bool ok = true;
    // Help ends the run at once, even if an earlier argument set other options.
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "-o" || arg == "--output") {
      ok = value(o.outputFolder);
    } else if (arg == "--stub") {
      ok = value(stub);
    } else if (arg == "--zyr") {
      ok = value(zyr);
    } else if (arg == "--base") {
      ok = value(o.base);
    } else if (arg == "--dialogs") {
      ok = value(dialogs);
    } else if (arg == "--script-only") {
      ok = value(o.scriptOnly);
    } else if (arg.rfind("-D", 0) == 0) {
      // Both "-DNAME=VALUE" and "-D NAME=VALUE" are accepted; a bare "-D" takes its text from the
      // next argument.
      std::string text = arg.substr(2);
      if (text.empty() && !value(text)) return Usage("-D needs NAME or NAME=VALUE");
      std::string problem;
      auto define = qm::builder::ParseDefine(text, problem);
      if (!define) return Usage("-D " + text + ": " + problem);
      o.defines.push_back(*define);
    } else if (arg == "--werror") {
      o.warningsAsErrors = true;
    } else if (arg == "-q" || arg == "--quiet") {
      quiet = true;
    } else if (arg == "--no-script-check") {
      o.checkScript = false;
    } else if (arg == "--sign") {
      ok = value(o.signing.certificate);
    } else if (arg == "--sign-key") {
      ok = value(o.signing.key);
    } else if (arg == "--sign-password-file") {
      ok = value(o.signing.passwordFile);
    } else if (arg == "--timestamp") {
      ok = value(o.signing.timestampUrl);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else if (o.source.empty()) {
      o.source = arg;
    } else {
      return Usage("more than one source given");
    }
    // A single check after the chain reports a missing value for any option that sets ok.
    if (!ok) return Usage(arg + " needs a value");
  }
  // Options name other files than the tool chain's own.
  if (!stub.empty()) toolchain.stub = stub;
  if (!zyr.empty()) toolchain.zyr = zyr;
  if (!dialogs.empty()) toolchain.dialogs = dialogs;
  // Handled after the overrides, so the version text shows the stub, archive library and dialogs
  // that a build would use.
  if (version) {
    std::cout << qm::builder::VersionText(toolchain);
    return 0;
  }

  if (o.source.empty()) return Usage("no source given");
  // The signing options other than --sign are refused unless --sign is also given.
  if (!o.signing.enabled() && (!o.signing.key.empty() || !o.signing.passwordFile.empty() || !o.signing.timestampUrl.empty()))
    return Usage("--sign-key, --sign-password-file and --timestamp go with --sign");
  if (o.signing.enabled() && !o.scriptOnly.empty()) return Usage("--sign signs a setup program: not with --script-only");
  // The resolved tool chain paths pass into the build options as strings; an empty path stays
  // empty.
  o.stub = toolchain.stub.string();
  o.zyr = toolchain.zyr.string();
  o.dialogsFolder = toolchain.dialogs.string();
  // A script-only build needs no output folder, stub or archive library; a full build needs all
  // three.
  if (o.scriptOnly.empty()) {
    if (o.outputFolder.empty()) return Usage("no output folder given (-o)");
    // The suffix is added to the stub and archive-library messages only when the tool chain's
    // installed flag is set.
    const char* where = toolchain.installed ? " and the tool chain has none installed" : "";
    if (o.stub.empty()) return Usage(std::string("no stub given (--stub)") + where);
    if (o.zyr.empty()) return Usage(std::string("no archive library given (--zyr)") + where);
  }

  std::unique_ptr<qm::builder::TerminalProgress> progress;
  // Progress is shown only when stderr is a terminal and -q was not given; otherwise o.progress
  // stays empty.
  if (!quiet && isatty(STDERR_FILENO)) {
    progress = std::make_unique<qm::builder::TerminalProgress>(stderr);
    // The callback captures the pointer by reference, so it must not be called after
    // progress.reset().
    o.progress = [&progress](std::string_view step, uint64_t done, uint64_t total) {
      progress->Show(step, done, total);
    };
  }
  try {
    qm::builder::BuildSummary summary;
    std::vector<qm::builder::Diagnostic> warnings = qm::builder::Build(o, &summary);
    // The progress display is destroyed before warnings, the summary or errors are written.
    progress.reset();
    PrintWarnings(warnings);
    if (!quiet && o.scriptOnly.empty()) std::cout << qm::builder::FormatSummary(summary) << "\n";
  } catch (const qm::builder::SourceError& e) {
    progress.reset();
    std::cerr << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    progress.reset();
    std::cerr << "quillbuild: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
