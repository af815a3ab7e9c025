/*
 * Builds the text of the properties file as name, value and "$ex" triples. The first two triples
 * depend on whether the run is a patch. Then come the run's properties, with folders that no
 * longer exist replaced on removal. Last come the script variables whose names are not Windows
 * Installer property names. IsInstallerPropertyName matches names without regard to case against a
 * set built from the list.
 */
#include "msi/properties_file.h"

#include <unordered_set>

#include "script/text.h"

namespace qm::msi {

namespace {

// Windows Installer's own properties, in the order the package's authoring
// tool lists them (some twice).
const std::vector<std::string_view> kInstallerPropertyNames = {
    "MSIDISABLEEEUI", "MSIUNINSTALLSUPERSEDEDCOMPONENTS", "MSIRESTARTMANAGERCONTROL",
    "MSIARPSETTINGSIDENTIFIER", "MsiLogging", "MsiLogFileLocation", "MsiSystemRebootPending",
    "MsiRunningElevated", "MsiRestartManagerSessionKey", "MSIDISABLERMRESTART", "MSIRMSHUTDOWN",
    "MSIUSEREALADMINDETECTION", "MinorUpdateTargetRTM", "MSIDISABLELUAPATCHING",
    "MSIENFORCEUPGRADECOMPONENTRULES", "MSIPATCHREMOVE", "MsiPatchRemovalList", "MsiUISourceResOnly",
    "MsiUIHideCancel", "MsiUIProgressOnly", "ACTION", "ALLUSERS", "ARPAUTHORIZEDCDFPREFIX",
    "ARPCOMMENTS", "ARPCONTACT", "ARPINSTALLLOCATION", "ARPNOMODIFY", "ARPNOREMOVE", "ARPNOREPAIR",
    "ARPPRODUCTICON", "ARPREADME", "ARPSIZE", "ARPINSTALLLOCATION", "ARPSYSTEMCOMPONENT",
    "ARPURLINFOABOUT", "ARPURLUPDATEINFO", "AVAILABLEFREEREG", "CCP_DRIVE", "DEFAULTUIFONT",
    "DISABLEADVTSHORTCUTS", "DISABLEMEDIA", "DISABLEROLLBACK", "EXECUTEACTION", "EXECUTEMODE",
    "FASTOEM", "INSTALLLEVEL", "LIMITUI", "LOGACTION", "MEDIAPACKAGEPATH", "MSINODISABLEMEDIA",
    "MSIENFORCEUPGRADECOMPONENTRULES", "PRIMARYFOLDER", "PRIVILEGED", "PROMPTROLLBACKCOST", "REBOOT",
    "REBOOTPROMPT", "ROOTDRIVE", "SEQUENCE", "SHORTFILENAMES", "TRANSFORMS", "TRANSFORMSATSOURCE",
    "TRANSFORMSSECURE", "DATE", "TIME", "ADDDEFAULT", "ADDLOCAL", "ADDSOURCE", "ADVERTISE",
    "COMPADDLOCAL", "COMPADDSOURCE", "FILEADDDEFAULT", "FILEADDLOCAL", "FILEADDSOURCE",
    "MSIPATCHREMOVE", "PATCH", "REINSTALL", "REINSTALLMODE", "REMOVE", "ALPHA", "BORDERSIDE",
    "BORDERTOP", "CAPTIONHEIGHT", "COLORBITS", "INTEL", "INTEL64", "MSIAMD64", "PHYSICALMEMORY",
    "SCREENX", "SCREENY", "TEXTHEIGHT", "VIRTUALMEMORY", "AFTERREBOOT", "COSTINGCOMPLETE", "INSTALLED",
    "MSICHECKCRCS", "MSIUIHIDECANCEL", "MSIUIPROGRESSONLY", "MSIUISOURCERESONLY", "NOCOMPANYNAME",
    "NOUSERNAME", "OUTOFDISKSPACE", "OUTOFNORBDISKSPACE", "PRESELECTED", "PRIMARYVOLUMEPATH",
    "PRIMARYVOLUMESPACEAVAILABLE", "PRIMARYVOLUMESPACEREMAINING", "PRIMARYVOLUMESPACEREQUIRED",
    "PRODUCTLANGUAGE", "REPLACEINUSEFILES", "RESUME", "ROLLBACKDISABLED", "UILEVEL", "UPDATESTARTED",
    "UPGRADINGPRODUCTCODE", "VERSIONMSI", "ADMINPROPERTIES", "COMPANYNAME", "LOGONUSER",
    "MSIHIDDENPROPERTIES", "PIDKEY", "PRODUCTID", "USERLANGUAGEID", "USERNAME", "USERSID",
    "ADMINTOOLSFOLDER", "APPDATAFOLDER", "COMMONAPPDATAFOLDER", "COMMONFILES64FOLDER",
    "COMMONFILESFOLDER", "DESKTOPFOLDER", "FAVORITESFOLDER", "FONTSFOLDER", "LOCALAPPDATAFOLDER",
    "MYPICTURESFOLDER", "PERSONALFOLDER", "PROGRAMFILES64FOLDER", "PROGRAMFILESFOLDER",
    "PROGRAMMENUFOLDER", "SENDTOFOLDER", "STARTMENUFOLDER", "STARTUPFOLDER", "SYSTEM16FOLDER",
    "SYSTEM64FOLDER", "SYSTEMFOLDER", "TEMPFOLDER", "TEMPLATEFOLDER", "WINDOWSFOLDER", "WINDOWSVOLUME",
    "PATCHNEWPACKAGECODE", "PATCHNEWSUMMARYCOMMENTS", "PATCHNEWSUMMARYSUBJECT", "ARPHELPLINK",
    "ARPHELPTELEPHONE", "DISKPROMPT", "ISADMINPACKAGE", "LEFTUNI", "MANUFACTURER", "MediaSourceDir",
    "MSIINSTANCEGUID", "MSINEWINSTANCE", "PIDTEMPLATE", "PRODUCTCODE", "PRODUCTNAME", "PRODUCTSTATE",
    "PRODUCTVERSION", "UPGRADECODE", "ADMINUSER", "COMPUTERNAME", "MSINTPRODUCTTYPE",
    "MSINTSUITEBACKOFFICE", "MSINTSUITEDATACENTER", "MSINTSUITEENTERPRISE", "MSINTSUITESMALLBUSINESS",
    "MSINTSUITESMALLBUSINESSRESTRICTED", "MSINTSUITEWEBSERVER", "MSINTSUITEPERSONAL",
    "MSINETASSEMBLYSUPPORT", "MSIWIN32ASSEMBLYSUPPORT", "OLEADVTSUPPORT", "REDIRECTEDDLLSUPORT",
    "REMOTEADMINTS", "SERVICEPACKLEVEL", "SERVICEPACKLEVELMINOR", "SHAREDWINDOWS", "SHELLADVTSUPPORT",
    "SYSTEMLANGUAGEID", "TERMINALSERVER", "TTCSUPPORT", "VERSION9X", "VERSIONDATABASE", "VERSIONNT",
    "VERSIONNT64", "WINDOWSBUILD", "ORIGINALDATABASE", "SourceDir", "SRCDIR",
    "CLEANUPUNINSTALLROLLBACK", "CLIENTPROCESSID", "CLIENTUILEVEL", "CURRENTDIRECTORY", "DATABASE",
    "SUPPORTDIR", "ORIGINALDATABASE", "PACKAGECODE", "PACKAGECODECHANGING", "SOURCEDIRPRODUCT",
    "VERSIONMSI",
};

// "X:\..." : a path on a drive.
bool IsDrivePath(std::string_view value) {
  // Needs at least three characters, an ASCII letter, then ":" and "\": "c:\x" qualifies, but "C:"
  // and "\\server\share" do not.
  return value.size() >= 3 && value[1] == ':' && value[2] == '\\' &&
         ((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z'));
}

void Triple(std::string& text, std::string_view name, std::string_view value) {
  // The name is written as is; only the value's line breaks are escaped.
  text.append(name).append("\r\n");
  // CR LF is replaced before a lone LF, so "a" CR LF "b" gives one "$NEWLINE$", not two; a lone CR
  // stays in the line.
  text.append(ReplaceAll(ReplaceAll(value, "\r\n", "$NEWLINE$"), "\n", "$NEWLINE$")).append("\r\n");
  // Every triple ends with this line, including one whose value is empty.
  text.append("$ex\r\n");
}

}  // namespace

// Duplicates stay, in list order.
const std::vector<std::string_view>& InstallerPropertyNames() { return kInstallerPropertyNames; }

bool IsInstallerPropertyName(std::string_view name) {
  // Built once, on the first call; the views point at string literals, so they stay valid for the
  // program's life.
  static const std::unordered_set<std::string_view, NoCaseHash, NoCaseEqual> names(kInstallerPropertyNames.begin(),
                                                                                   kInstallerPropertyNames.end());
  return names.count(name) != 0;
}

std::string PropertiesFileText(const PropertiesFileInput& input) {
  std::string text;
  // A patch gets the setup folder under both names and no media path; other runs get the data
  // folder and the media path.
  if (input.patch) {
    Triple(text, "SourceDir", input.setupFolder);
    Triple(text, "SRCDIREX", input.setupFolder);
  } else {
    Triple(text, "SourceDir", input.dataFolder);
    Triple(text, "MEDIAPACKAGEPATH", input.mediaPath);
  }
  for (const auto& [name, value] : input.properties) {
    // A removal must not stop on a folder the installation no longer has.
    bool gone = input.uninstall && IsDrivePath(value) && input.pathExists && !input.pathExists(value);
    Triple(text, name, gone ? input.dataFolder : value);
  }
  // Variables follow the properties; a name present in both is written twice, while a variable
  // named like an installer property (in any case) is left out.
  for (const auto& [name, value] : input.variables)
    if (!IsInstallerPropertyName(name)) Triple(text, name, value);
  return text;
}

}  // namespace qm::msi
