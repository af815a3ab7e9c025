/*
 * Reads the shell-integration values that follow a "|" in the shortcut commands' parameters,
 * records them per shortcut file into a process-wide, mutex-guarded set of lists, and reads or
 * sets the link-flags field in the header of a saved shortcut file. RecordShortcutExtras is the
 * entry point: it calls ReadShortcutExtras, builds the shortcut and target paths, hands the
 * no-pin-on-install flag to the caller's callback, and then calls Record. The lists are only ever
 * read through Snapshot and PinList, which return copies taken under the same lock.
 */
#include "system/shortcut_extras.h"

#include <cstring>

#include "commands/command_context.h"
#include "script/text.h"

namespace qm {

namespace {

// The shell link header: its size (76) and class identifier
// {00021401-0000-0000-C000-000000000046}, then the link flags.
constexpr unsigned char kLinkHeader[20] = {0x4C, 0x00, 0x00, 0x00, 0x01, 0x14, 0x02, 0x00, 0x00, 0x00,
                                           0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// The four bytes at offsets 20 to 23 hold the link flags, least significant byte first.
constexpr size_t kLinkFlagsOffset = 20;

// Parameters are numbered from 1. With k = 0, k - 1 wraps to the largest size_t, which fails the
// bounds check, so the result is empty just as it is for a parameter past the end.
std::string Parameter(const std::vector<std::string>& parameters, size_t k) {
  return k - 1 < parameters.size() ? parameters[k - 1] : std::string();
}

// An absent or empty extra is passed to IsTrue as the text "FALSE", so a parameter without a "|"
// never sets a flag.
bool ExtraFlag(const std::vector<std::string>& parameters, size_t k) {
  std::string extra = SplitShortcutParameter(Parameter(parameters, k)).second;
  return IsTrue(extra.empty() ? "FALSE" : extra);
}

// The size check guarantees that the four flag bytes exist. The memcmp compares only the first 20
// bytes, which are the header size and the class identifier.
bool IsLinkFile(const std::string& data) {
  return data.size() >= kLinkFlagsOffset + 4 && std::memcmp(data.data(), kLinkHeader, sizeof kLinkHeader) == 0;
}

}  // namespace

// Only the first "|" splits, so "a|b|c" gives "a" and "b|c".
std::pair<std::string, std::string> SplitShortcutParameter(const std::string& parameter) {
  size_t bar = parameter.find('|');
  if (bar == std::string::npos) return {parameter, std::string()};
  return {parameter.substr(0, bar), parameter.substr(bar + 1)};
}

// Parameter 3 carries two meanings: its part before the "|" is the folder that
// RecordShortcutExtras uses, and its extra is the no-pin-on-install flag. Below Windows 7 the
// exclude flag and the identifier keep their default values of false and empty.
ShortcutExtras ReadShortcutExtras(const std::vector<std::string>& parameters, bool windows7OrLater) {
  ShortcutExtras extras;
  extras.preventPinning = ExtraFlag(parameters, 1);
  extras.noPinOnInstall = ExtraFlag(parameters, 3);
  extras.runAsAdministrator = ExtraFlag(parameters, 6);
  if (windows7OrLater) {
    extras.excludeFromNewInstall = ExtraFlag(parameters, 7);
    extras.applicationId = SplitShortcutParameter(Parameter(parameters, 8)).second;
  }
  extras.pinFlags = SplitShortcutParameter(Parameter(parameters, 9)).second;
  return extras;
}

// noPinOnInstall is not stored here because RecordShortcutExtras routes it to the pin-option
// queue. An empty identifier or empty pin flags add no entry. A pin entry looks like
// "C:\Menu\App.lnk|7|C:\App\app.exe".
void ShellIntegrationLists::Record(const std::string& shortcutFile, const std::string& target,
                                   const ShortcutExtras& extras) {
  std::lock_guard<std::mutex> hold(lock_);
  if (extras.preventPinning) state_.preventPinning.push_back(shortcutFile);
  if (extras.runAsAdministrator) state_.runAs.push_back(shortcutFile);
  if (extras.excludeFromNewInstall) state_.exclude.push_back(shortcutFile);
  if (!extras.applicationId.empty()) state_.identifiers.emplace_back(shortcutFile, extras.applicationId);
  if (!extras.pinFlags.empty()) state_.pins.push_back(shortcutFile + "|" + extras.pinFlags + "|" + target);
}

ShellIntegrationState ShellIntegrationLists::Snapshot() const {
  std::lock_guard<std::mutex> hold(lock_);
  return state_;
}

std::vector<std::string> ShellIntegrationLists::PinList() const {
  std::lock_guard<std::mutex> hold(lock_);
  return state_.pins;
}

void ShellIntegrationLists::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  state_ = {};
}

// A function-local static, so it is constructed on first use, with initialisation that is
// thread-safe under C++11, and it lives until the process exits.
ShellIntegrationLists& ShellIntegration() {
  static ShellIntegrationLists lists;
  return lists;
}

void RecordShortcutExtras(const TVariableManager& vars, const std::vector<std::string>& parameters,
                          const std::string& name, bool windows7OrLater, ShellIntegrationLists& lists,
                          const std::function<void(const std::string&, const std::string&)>& queuePinOption) {
  // The folder is the raw part of parameter 3 before the "|"; only the combined .lnk path is
  // normalised.
  ShortcutExtras extras = ReadShortcutExtras(parameters, windows7OrLater);
  std::string folder = SplitShortcutParameter(Parameter(parameters, 3)).first;
  std::string shortcutFile = NormalisePath(vars, folder + "\\" + name + ".lnk");
  std::string target = NormalisePath(vars, SplitShortcutParameter(Parameter(parameters, 1)).first);
  // The callback runs before Record, and it gets the folder as written rather than the normalised
  // path. A null callback skips the queue without any error.
  if (extras.noPinOnInstall && queuePinOption) queuePinOption(folder, name);
  lists.Record(shortcutFile, target, extras);
}

// The file is changed in place. The bits are ORed in, so bits already set stay set. Example: flags
// 0x81 with kLinkRunAsUser gives 0x2081, written as the bytes 81 20 00 00.
bool SetLinkFileFlag(std::string& linkFile, uint32_t flag) {
  std::optional<uint32_t> flags = LinkFileFlags(linkFile);
  if (!flags) return false;
  uint32_t value = *flags | flag;
  for (size_t i = 0; i < 4; ++i) linkFile[kLinkFlagsOffset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return true;
}

// Each byte is cast to unsigned char before the shift so that bytes of 0x80 or more do not
// sign-extend into the higher bits.
std::optional<uint32_t> LinkFileFlags(const std::string& linkFile) {
  if (!IsLinkFile(linkFile)) return std::nullopt;
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i)
    value |= static_cast<uint32_t>(static_cast<unsigned char>(linkFile[kLinkFlagsOffset + i])) << (8 * i);
  return value;
}

}  // namespace qm
