/*
 * Implements "Set Access Control". Parameters 12-16 choose the object kind, the object name is
 * translated and normalised (registry keys get the root names the security calls take), and
 * SecuredObject::Open reads the object's list through the SecurityService. One mode then runs,
 * checked in this order: grant, reset, remove. Each change to the list is followed by a WriteList
 * call. IsNt decides the trustee forms and the masks.
 */
#include "system/access_control.h"

#include <array>

#include "commands/command_context.h"
#include "script/text.h"

namespace qm {

namespace {

// Registry roots: every spelling a script may use, and the name the security
// calls know the root by.
struct RootName {
  std::string_view spelling;
  std::string_view name;
};
// Searched in order with a case-insensitive compare against the root part of the key.
constexpr RootName kRegistryRoots[] = {
    {"LOCAL_MACHINE", "MACHINE"},   {"HKLM", "MACHINE"},          {"MACHINE", "MACHINE"},
    {"HKU", "USERS"},               {"USERS", "USERS"},           {"CURRENT_USER", "CURRENT_USER"},
    {"HKCU", "CURRENT_USER"},       {"USER", "CURRENT_USER"},     {"CURRENT_CONFIG", "CONFIG"},
    {"HKCC", "CONFIG"},             {"CONFIG", "CONFIG"},         {"CLASSES_ROOT", "CLASSES_ROOT"},
    {"HKCR", "CLASSES_ROOT"},       {"CLASSES", "CLASSES_ROOT"},
};

// Rights of the access levels (Windows NT family).
constexpr AccessGrant kReadExecute{0x001200A9, kObjectInheritAce | kContainerInheritAce};
constexpr AccessGrant kFullAccess{0x001F01FF, kObjectInheritAce | kContainerInheritAce};
// READ_CONTROL | PRINTER_ACCESS_USE
constexpr AccessGrant kPrinterUse{0x00020008, 0};
// STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE
constexpr AccessGrant kPrinterAdminister{0x000F000C, 0};
// STANDARD_RIGHTS_REQUIRED | JOB_ACCESS_ADMINISTER, for the printer's documents
constexpr AccessGrant kPrinterJobs{0x000F0010, kObjectInheritAce | kInheritOnlyAce};
// The 95 family's share-level rights.
constexpr AccessGrant kRead95{0x81, kObjectInheritAce | kContainerInheritAce};
constexpr AccessGrant kFull95{0xB7, kObjectInheritAce | kContainerInheritAce};
// Same mask as kFull95 but without inheritance flags, and used for both printer levels.
constexpr AccessGrant kPrinter95{0xB7, 0};

// The account the 95 family uses for everyone.
constexpr std::string_view kEveryone95 = "*";

// Parameters of "Set Access Control".
enum Param : size_t {
  kObjectName = 1,
  kEveryoneFlag = 2,
  kCurrentUserFlag = 3,
  kAuthenticatedFlag = 4,
  kAccountFlag = 5,
  kAccountName = 6,
  kLevel0Flag = 7,
  kLevel1Flag = 8,
  kGrantMode = 9,
  kResetFlag = 10,
  kRemoveFlag = 11,
  // Same parameter as the Printer kind flag, which is last in kKindFlags. So printer masks are
  // used exactly when the chosen kind is Printer.
  kPrinterFlag = 16,
};
constexpr int kObjectNameText = 1;
constexpr int kAccountNameText = 2;

// The kind flags (parameters 12-16) in the order they are looked at.
constexpr std::array<std::pair<size_t, SecurityObjectKind>, 5> kKindFlags{{
    {12, SecurityObjectKind::File},
    {13, SecurityObjectKind::Share},
    {14, SecurityObjectKind::RegistryKey},
    {15, SecurityObjectKind::Service},
    {16, SecurityObjectKind::Printer},
}};

// True when the path-expanded text is "TRUE" in any case or "-1"; empty or any other text is
// false.
bool Flag(const CommandContext& ctx, size_t k) { return IsTrue(ctx.PathExpanded(k)); }

// A flag names an object kind; with several set, the last in the order above wins.
std::optional<SecurityObjectKind> ChosenKind(const CommandContext& ctx) {
  std::optional<SecurityObjectKind> kind;
  // Example: with flags 12 and 14 both TRUE, the kind ends as RegistryKey. With none set, the
  // result is nullopt and the command does nothing.
  for (auto [param, k] : kKindFlags)
    if (Flag(ctx, param)) kind = k;
  return kind;
}

void SetAccessControl(Interpreter& in, SecurityService& service) {
  CommandContext ctx(in);
  std::optional<SecurityObjectKind> kind = ChosenKind(ctx);
  if (!kind) return;
  std::string name = NormalisePath(ctx.Vars(), ctx.Translated(kObjectName, kObjectNameText));
  if (*kind == SecurityObjectKind::RegistryKey) name = RegistryObjectName(name);
  std::optional<SecuredObject> object = SecuredObject::Open(service, *kind, name);
  // If the list cannot be read, the command ends without writing anything.
  if (!object) return;

  // Grant mode wins, so the reset and remove flags are ignored when it is set.
  if (Flag(ctx, kGrantMode)) {
    bool nt = service.IsNt();
    std::vector<Trustee> trustees;
    if (Flag(ctx, kEveryoneFlag)) trustees.push_back(EveryoneTrustee(nt));
    if (Flag(ctx, kCurrentUserFlag)) trustees.push_back(CurrentUserTrustee());
    // On the 95 family this is the same "*" account as Everyone, so with both flags set that
    // trustee is handled twice.
    if (Flag(ctx, kAuthenticatedFlag)) trustees.push_back(AuthenticatedUsersTrustee(nt));
    if (Flag(ctx, kAccountFlag))
      trustees.push_back(AccountTrustee(NormalisePath(ctx.Vars(), ctx.Translated(kAccountName, kAccountNameText))));
    bool printer = Flag(ctx, kPrinterFlag);
    // Each trustee costs two WriteList calls even with no level flag set; with three trustees that
    // is six. Write results are not checked.
    for (const Trustee& trustee : trustees) {
      // Each level is followed by a write, granted or not.
      if (Flag(ctx, kLevel0Flag)) object->GrantLevel(trustee, 0, printer);
      object->Write();
      // With both level flags set, the level 1 grant comes after level 0, and a grant removes the
      // trustee's entries first, so level 1 is what remains.
      if (Flag(ctx, kLevel1Flag)) object->GrantLevel(trustee, 1, printer);
      object->Write();
    }
  } else if (Flag(ctx, kResetFlag)) {
    // Each state is written on its way, so the object ends with a present, empty
    // list even when it started with none.
    for (void (*step)(AccessList&) : {MakePresent, MakeAbsent, MakePresent, ClearList}) {
      step(object->List());
      object->Write();
    }
  } else if (Flag(ctx, kRemoveFlag)) {
    // Unlike reset, this ends with MakeAbsent as the last state written.
    for (void (*step)(AccessList&) : {MakePresent, MakeAbsent}) {
      step(object->List());
      object->Write();
    }
  }
}

}  // namespace

std::string RegistryObjectName(std::string_view key) {
  std::string_view rest = key;
  if (StartsWithNoCase(rest, "HKEY_")) rest.remove_prefix(5);
  size_t slash = rest.find('\\');
  std::string_view root = rest.substr(0, slash);
  // Example: "HKEY_LOCAL_MACHINE\Software" loses "HKEY_", has root "LOCAL_MACHINE" and path
  // "\Software", and becomes "MACHINE\Software". A key without a backslash is all root with an
  // empty path.
  std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  for (const RootName& r : kRegistryRoots)
    if (EqualsNoCase(root, r.spelling)) return std::string(r.name) + std::string(path);
  // Unknown root: "foo\Bar" becomes "FOO\Bar"; only the root is upper-cased.
  return ToUpper(root) + std::string(path);
}

Trustee AccountTrustee(std::string_view account) {
  // Text that ParseSid accepts is kept as identifier text; anything else is an account name left
  // for Resolve to look up.
  if (ParseSid(account)) return {Trustee::Kind::Sid, std::string(account)};
  return {Trustee::Kind::AccountName, std::string(account)};
}

Trustee EveryoneTrustee(bool nt) {
  return nt ? Trustee{Trustee::Kind::Sid, std::string(kEveryoneSid)}
            : Trustee{Trustee::Kind::AccountName, std::string(kEveryone95)};
}

Trustee AuthenticatedUsersTrustee(bool nt) {
  return nt ? Trustee{Trustee::Kind::Sid, std::string(kAuthenticatedUsersSid)}
            : Trustee{Trustee::Kind::AccountName, std::string(kEveryone95)};
}

Trustee CurrentUserTrustee() { return {Trustee::Kind::CurrentUser, {}}; }

// Any level other than 0 gets the full grants. On NT, printer level 1 yields two grants:
// administer on the printer, and job rights that only its documents inherit.
std::vector<AccessGrant> LevelGrants(int level, bool printer, bool nt) {
  if (!nt) {
    if (printer) return {kPrinter95};
    return {level == 0 ? kRead95 : kFull95};
  }
  if (printer) return level == 0 ? std::vector<AccessGrant>{kPrinterUse} : std::vector{kPrinterAdminister, kPrinterJobs};
  return {level == 0 ? kReadExecute : kFullAccess};
}

std::optional<SecuredObject> SecuredObject::Open(SecurityService& service, SecurityObjectKind kind,
                                                 std::string name) {
  // The list is read once here; later changes stay in memory until Write.
  std::optional<AccessList> list = service.ReadList(kind, name);
  if (!list) return std::nullopt;
  return SecuredObject(service, kind, std::move(name), std::move(*list));
}

bool SecuredObject::GrantLevel(const Trustee& trustee, int level, bool printerMasks) {
  // On failure the list is untouched, and the caller still writes it back as it was.
  std::optional<SidBytes> sid = service_->Resolve(trustee);
  if (!sid) return false;
  Grant(list_, *sid, LevelGrants(level, printerMasks, service_->IsNt()));
  return true;
}

bool SecuredObject::Write() { return service_->WriteList(kind_, name_, list_); }

void RegisterAccessControlCommand(CommandTable& table, SecurityService& service) {
  // The handler keeps only this pointer, so the service must outlive the command table's use of
  // it.
  SecurityService* s = &service;
  table.Add("Set Access Control", [s](Interpreter& in) { SetAccessControl(in, *s); });
}

}  // namespace qm
