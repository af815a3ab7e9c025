/*
 * Signs the built program by running osslsigncode as a child process. SignProgram checks that the
 * certificate and key files exist, reads the password into a Secret that wipes it when destroyed,
 * and builds the tool's argument list. Run spawns the tool, writes the password to its standard
 * input and gathers its standard output and error from one pipe. The tool writes a ".signed" file
 * beside the program, which is renamed over it only when the tool exits with 0 and that file
 * exists. Otherwise the file is removed and a BuildError carries the tool's own message.
 */
#include "builder/code_signing.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "builder/diagnostics.h"
#include "script/secret_text.h"
#include "script/text.h"

extern char** environ;

namespace fs = std::filesystem;

namespace qm::builder {

namespace {

// Holds a password and wipes it when it goes.
class Secret {
 public:
  Secret() = default;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret() { WipeSecret(text_); }
  const std::string& text() const { return text_; }
  bool given() const { return given_; }
  void Set(std::string text) {
    text_ = std::move(text);
    given_ = true;
  }

 private:
  std::string text_;
  bool given_ = false;
};

// The password: the file's first line (its line end dropped), else the
// environment's, else none.
void ReadPassword(const SigningOptions& o, Secret& password) {
  if (!o.passwordFile.empty()) {
    std::ifstream in(o.passwordFile, std::ios::binary);
    if (!in) throw BuildError("signing password file \"" + o.passwordFile + "\" cannot be read");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the first line counts, the text up to the first CR or LF. With neither, find gives npos
    // and substr keeps the whole text. The full read buffer is wiped once the line is copied out.
    size_t end = text.find_first_of("\r\n");
    std::string line = text.substr(0, end);
    WipeSecret(text);
    password.Set(std::move(line));
  } else if (const char* value = std::getenv(kSignPasswordVariable)) {
    password.Set(value);
  }
}

bool IsPkcs12(const std::string& file) {
  std::string extension = ToLower(fs::path(file).extension().string());
  return extension == ".p12" || extension == ".pfx";
}

struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    // O_CLOEXEC keeps the original pipe ends out of the spawned tool; only the dup2'd copies reach
    // it. Without this, the tool would hold the write end of its own input and never see its end.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw BuildError(std::string("cannot make a pipe: ") + std::strerror(errno));
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void CloseWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

// Runs the tool with the password on its standard input; returns its exit status
// and what it printed.
int Run(const std::vector<std::string>& args, const Secret& password, std::string& output) {
  Pipe input, printed;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input.read, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, printed.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, printed.write, STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes the ends the child uses. Then the tool sees end of input after the password,
  // and the read loop below ends once the tool closes its output.
  input.CloseRead();
  printed.CloseWrite();
  // A spawn failure comes back as a negative errno. SignProgram can then tell it from the tool's
  // exit status and name it with strerror.
  if (spawned != 0) return -spawned;
  // A tool that ends before reading its input must not end the builder.
  struct sigaction ignore{}, before{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);
  const std::string& text = password.text();
  // Writes until the whole password is sent. A failed write, such as EPIPE when the tool ended
  // early, stops the loop, and the tool's status then tells what happened.
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(input.write, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  input.CloseWrite();
  ::sigaction(SIGPIPE, &before, nullptr);
  char buffer[4096];
  // Reads everything the tool printed before waiting for it, so a tool that fills the pipe is not
  // left blocked while the builder waits.
  for (ssize_t n; (n = ::read(printed.read, buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
  int status = 0;
  // Retries the wait when a signal interrupts it.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A tool killed by a signal yields 128 plus the signal number, which is never 0 and so counts as
  // a failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

void SignProgram(const std::string& file, const SigningOptions& o) {
  if (!fs::is_regular_file(o.certificate)) throw BuildError("signing certificate \"" + o.certificate + "\" does not exist");
  const bool pkcs12 = IsPkcs12(o.certificate);
  // A PEM certificate carries no key, so a key file is required; a PKCS#12 file holds its own.
  if (!pkcs12 && o.key.empty())
    throw BuildError("signing certificate \"" + o.certificate + "\" is no PKCS#12 file (.p12, .pfx): name its key with --sign-key");
  if (!o.key.empty() && !fs::is_regular_file(o.key)) throw BuildError("signing key \"" + o.key + "\" does not exist");
  Secret password;
  ReadPassword(o, password);

  // The signed copy goes beside the program and is moved over it only on success, so a failure
  // leaves the program as it was.
  const std::string signedFile = file + ".signed";
  std::vector<std::string> args = {o.program, "sign"};
  if (pkcs12) {
    args.insert(args.end(), {"-pkcs12", o.certificate});
  } else {
    args.insert(args.end(), {"-certs", o.certificate, "-key", o.key});
  }
  // "-readpass -" makes the tool read the password from standard input, which Run feeds.
  if (password.given()) args.insert(args.end(), {"-readpass", "-"});
  args.insert(args.end(), {"-h", "sha256"});
  if (!o.description.empty()) args.insert(args.end(), {"-n", o.description});
  if (!o.timestampUrl.empty()) args.insert(args.end(), {"-ts", o.timestampUrl});
  args.insert(args.end(), {"-in", file, "-out", signedFile});

  std::string output;
  int status = Run(args, password, output);
  std::error_code ignored;
  if (status < 0) {
    fs::remove(signedFile, ignored);
    throw BuildError("cannot run " + o.program + " to sign the setup (" + std::strerror(-status) +
                     "); install osslsigncode");
  }
  if (status != 0 || !fs::is_regular_file(signedFile)) {
    fs::remove(signedFile, ignored);
    std::string message = output;
    while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) message.pop_back();
    throw BuildError("signing \"" + fs::path(file).filename().string() + "\" failed" +
                     (message.empty() ? std::string() : ": " + ReplaceAll(message, "\n", "; ")));
  }
  fs::rename(signedFile, file);
}

}  // namespace qm::builder
