/*
 * Maps the four registry roots between script index, name and signed number text, using one table
 * whose order is the index order.
 */
#include "native/registry_roots.h"

#include "script/text.h"

namespace qm::native {

namespace {

struct RootInfo {
  RegRoot root;
  const char* name;
};

constexpr RootInfo kRoots[] = {
    {RegRoot::ClassesRoot, "HKEY_CLASSES_ROOT"},
    {RegRoot::CurrentUser, "HKEY_CURRENT_USER"},
    {RegRoot::LocalMachine, "HKEY_LOCAL_MACHINE"},
    {RegRoot::Users, "HKEY_USERS"},
};

}  // namespace

std::optional<RegRoot> RootFromIndex(std::string_view index) {
  if (index.size() != 1 || index[0] < '0' || index[0] > '3') return std::nullopt;
  // The digit indexes kRoots directly, so the table's order must stay classes root, current user,
  // local machine, users.
  return kRoots[index[0] - '0'].root;
}

std::string RootName(RegRoot root) {
  for (const RootInfo& r : kRoots)
    if (r.root == root) return r.name;
  return {};
}

std::string RootNumberText(RegRoot root) {
  // The root's bits are read as a signed 32-bit value, so a value with the top bit set prints
  // negative.
  return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(root)));
}

std::optional<RegRoot> RootFromNumberText(std::string_view text) {
  std::optional<int64_t> value = ParseInt64(text);
  if (!value) return std::nullopt;
  for (const RootInfo& r : kRoots)
    if (*value == static_cast<int32_t>(static_cast<uint32_t>(r.root))) return r.root;
  return std::nullopt;
}

// Only "Win32" gives the 32-bit view; every other text, empty included, gives the 64-bit one.
RegView ViewOf(std::string_view bitnessMode) { return bitnessMode == "Win32" ? RegView::Bits32 : RegView::Bits64; }

}  // namespace qm::native
