/*
 * Runs the whole setup on one thread. Startup::Run fills a single Session step by step: it writes
 * compatibility marks, works out the program's path and folders, loads the language table appended
 * to zyr.lib, parses the command line, and creates a fresh support folder. It then shows the
 * start-up windows, reads the script appended after the program's stub, extracts the .res archive,
 * copies the .msi and .msp packages, preloads the script's dialogs, runs the interpreter and
 * deletes the support folder. A step that returns Stop::Exit has already shown its message and set
 * the exit code. An exception becomes a message (none when silent) and exit code 11.
 */
#include "bootstrap/startup.h"

#include <windows.h>

#include <memory>

#include "archive/zyr_client.h"
#include "bootstrap/command_line.h"
#include "bootstrap/dialog_system.h"
#include "bootstrap/engine_services.h"
#include "bootstrap/language_platform_win32.h"
#include "bootstrap/language_table.h"
#include "bootstrap/startup_windows.h"
#include "bootstrap/stub_size.h"
#include "bootstrap/temp_handoff.h"
#include "bootstrap/win32_engine_host.h"
#include "script/interpreter.h"
#include "script/script_error.h"
#include "script/script_loader.h"
#include "script/trace_log.h"
#include "texts/bootstrap_texts.h"
#include "ui/host/wizard_dialogs.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/text.h"

namespace qm {

namespace {

// Shown when nothing is appended past the stub (exit code 13); it is fixed English and is not read
// from the language table.
constexpr const char* kNoScriptText = "For internal use only";

// --- Step 1: compatibility marks -----------------------------------------------

void WriteRegistryMarks(const std::string& programPath) {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!::GetVersionExA(&version)) return;
  // Packs the version as major * 100 + minor, so 6.1 gives 601 and 6.0 gives 600. From 601 on, the
  // IsHostApp value is written under the program's file name. On exactly 600, a DWORD named by the
  // full program path is written instead. Earlier versions get nothing, and every registry failure
  // is ignored.
  DWORD v = version.dwMajorVersion * 100 + version.dwMinorVersion;
  win32::RegKey key;
  if (v >= 601) {
    std::string subkey = "Applications\\" + ExtractFileName(programPath);
    // The data is just the terminating null (size 1), which stores an empty REG_SZ.
    if (key.Create(HKEY_CLASSES_ROOT, subkey.c_str(), KEY_SET_VALUE) == ERROR_SUCCESS)
      ::RegSetValueExA(key.get(), "IsHostApp", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
  } else if (v == 600) {
    const char* subkey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Persisted";
    DWORD data = 32;
    if (key.Create(HKEY_CURRENT_USER, subkey, KEY_SET_VALUE) == ERROR_SUCCESS)
      ::RegSetValueExA(key.get(), programPath.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  }
}

// --- Step 2: where the program runs ------------------------------------------------

std::string ProgramPath() {
  // The ANSI call replaces each character the code page cannot hold with '?'. Since '?' can never
  // appear in a real Windows path, finding one means the ANSI path cannot be opened as it stands.
  char ansi[MAX_PATH * 2] = {};
  ::GetModuleFileNameA(nullptr, ansi, sizeof ansi);
  std::string path = ansi;
  if (path.find('?') == std::string::npos) return path;
  // Characters outside the code page: the short form of the Unicode path has none.
  wchar_t wide[MAX_PATH * 2] = {}, shortPath[MAX_PATH * 2] = {};
  ::GetModuleFileNameW(nullptr, wide, MAX_PATH * 2);
  // If no short name can be had (for example when short names are turned off on the volume), the
  // ANSI path with its '?' marks is returned unchanged.
  if (::GetShortPathNameW(wide, shortPath, MAX_PATH * 2)) return win32::Narrow(shortPath);
  return path;
}

// GetTempPathA is limited to 260 characters so the 261-byte buffer always keeps its terminator.
// The folder is created because the TEMP setting may name a folder that does not exist yet.
std::string TemporaryFolder() {
  char buffer[261] = {};
  ::GetTempPathA(260, buffer);
  std::string folder = WithTrailingBackslash(buffer);
  win32::ForceDirectories(folder);
  return folder;
}

// --- Step 3: language table ---------------------------------------------------------

void ReadAppendedLanguageTable(const std::string& programFolder, const std::string& tempFolder) {
  // The table is whatever zyr.lib holds past its loaded image size. For example, a 300,000-byte
  // file with a 250,000-byte image yields the last 50,000 bytes. Any failure on the way returns
  // quietly and leaves the built-in texts in place.
  std::string library = programFolder + "zyr.lib";
  auto file = win32::ReadWholeFile(library);
  if (!file) return;
  uint64_t imageSize = 0;
  {
    win32::Library loaded = win32::Library::Load(library.c_str());
    if (!loaded) return;
    // The headers of the loaded image: the section table as the loader mapped it.
    auto base = reinterpret_cast<const char*>(loaded.get());
    auto size = StubSize(std::string_view(base, 4096));
    if (!size) return;
    // The library is released when this block ends, before the table is handed off or parsed.
    imageSize = *size;
  }
  if (file->size() <= imageSize) return;
  std::string table = file->substr(imageSize);
  // Frees the whole-file copy, so only the table's bytes stay in memory.
  file.reset();
  // The user's language name picks which block of the table wins (see ApplyLanguageTable). The
  // table is applied only if it could be written to the temporary folder first.
  Win32Locale locale;
  if (HandOffThroughFile(tempFolder, "lang", ".loc", table))
    ReadLanguageTable(table, UserLanguageName(locale, LocaleSource::Item::Language));
}

// --- Step 5: support folder ----------------------------------------------------------

// The first temporary folder + "zyr" + N that can be created new. Creating it is the
// test, so two setups started together never share a folder, and a file that
// happens to carry the name is skipped like a folder.
std::string CreateSupportFolder(const std::string& tempFolder) {
  // Tries zyr1, zyr2 and so on up to zyr99999. For example, if zyr1 and zyr2 exist, "<temp>zyr3\"
  // is returned. Access denied is skipped like an existing name. Any other error stops the search
  // with a ScriptError, which Run shows as a runtime error with exit code 11.
  for (unsigned n = 1; n < 100000; ++n) {
    std::string folder = tempFolder + "zyr" + std::to_string(n);
    if (::CreateDirectoryA(folder.c_str(), nullptr)) return folder + "\\";
    DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS && error != ERROR_ACCESS_DENIED)
      throw ScriptError("Cannot create the support folder \"" + folder + "\": " + win32::ErrorText(error));
  }
  throw ScriptError("Cannot create a support folder in \"" + tempFolder + "\"");
}

class Startup {
 public:
  int Run();

 private:
  // Exit means the step has already shown its message and set session_.exitCode. The caller then
  // only closes the windows and returns that code.
  enum class Stop { None, Exit };
  Stop StartUpWindows();
  Stop LoadScript();
  Stop ExtractResources();
  void CopyPackages();
  void PreloadDialogs();
  void RunScript();
  void RemoveSupportFolder();
  void ShowMessage(const std::string& text, HWND owner);
  void CloseWindows();

  Session session_;
  Win32EngineHost host_;
  std::unique_ptr<SplashWindow> splash_;
  std::unique_ptr<PreparingWindow> preparing_;
  // Members are destroyed in reverse order, so preparing_ and splash_ (which hold GDI+ pictures
  // and GDI bitmaps) go before gdiplus_ shuts GDI+ down.
  std::unique_ptr<GdiplusSession> gdiplus_;
  CompiledScript script_;
  std::unique_ptr<DialogSystem> dialogs_;
};

// A null owner gives a message box with no owner window, as used before any window exists or after
// the windows are closed.
void Startup::ShowMessage(const std::string& text, HWND owner) {
  if (session_.silent) return;
  ::MessageBoxA(owner, text.c_str(), MessageCaption(session_).c_str(), MB_OK | MB_ICONERROR);
}

// Always returns Stop::None. In a silent run, or with start-up windows turned off, the three
// pointers stay null, and every later use checks them. GDI+ is started before the preparing window
// so that it can decode its PNG.
Startup::Stop Startup::StartUpWindows() {
  Trace().Write("  <SetupSplash>");
  if (session_.silent || session_.noStartupWindows) return Stop::None;
  gdiplus_ = std::make_unique<GdiplusSession>();
  splash_ = std::make_unique<SplashWindow>();
  preparing_ = std::make_unique<PreparingWindow>();
  preparing_->Create(BootstrapText(text_id::kWizardCaption), BootstrapText(text_id::kPreparing),
                     session_.supportFolder + "quillmere.png");
  std::string bitmap = session_.programFolder + "setup.bmp";
  // setup.bmp beside the program is optional. When it is missing or cannot be shown, the preparing
  // window is centred on its own instead of placed under the splash.
  if (win32::FileExists(bitmap) && splash_->Show(bitmap))
    preparing_->PlaceBelow(splash_->Bounds());
  else
    preparing_->Center();
  preparing_->Show();
  return Stop::None;
}

// The script is everything after the stub, whose size comes from the program's headers in its
// first 4096 bytes. For example, in a 1,200,000-byte program with a 1,000,000-byte stub, the
// 200,000 bytes from offset 1,000,000 are the script.
Startup::Stop Startup::LoadScript() {
  Trace().Write("    <StubSize>");
  // Only the headers and the script are read: the script is held once, however big.
  auto headers = win32::ReadFilePart(session_.programPath, 0, 4096);
  long long programSize = win32::FileSize(session_.programPath);
  if (!headers || programSize < 0) throw ScriptError("Cannot read \"" + session_.programPath + "\"");
  auto stubSize = StubSize(*headers);
  if (!stubSize) throw ScriptError("\"" + session_.programPath + "\" is not a program file");
  // A program made of the stub alone carries no script: it exits with code 13 rather than failing.
  if (*stubSize >= static_cast<unsigned long long>(programSize)) {
    ShowMessage(kNoScriptText, preparing_ ? preparing_->Handle() : nullptr);
    session_.exitCode = 13;
    return Stop::Exit;
  }
  Trace().Write("    </StubSize>");
  Trace().Write("    <StubData>");
  // SIZE_MAX reads on to the end of the file.
  auto text = win32::ReadFilePart(session_.programPath, *stubSize, SIZE_MAX);
  if (!text) throw ScriptError("Cannot read \"" + session_.programPath + "\"");
  // The script is written as zyr.tmp in the support folder before it is parsed; if that write
  // fails, the run stops.
  if (!HandOffThroughFile(session_.supportFolder, "zyr", ".tmp", *text))
    throw ScriptError("Cannot write the setup script to \"" + session_.supportFolder + "zyr.tmp\"");
  Trace().Write("    </StubData>");
  Trace().Write("    <GlobalLists>");
  script_ = ParseScript(std::move(*text));
  Trace().Write("    </GlobalLists>");
  return Stop::None;
}

// The archive is the program's folder + base name + ".res", so setup.exe looks for setup.res. A
// missing archive gives exit code 14 and a failed extraction gives 15, each with a message from
// the language table.
Startup::Stop Startup::ExtractResources() {
  Trace().Write("    <ExtractArchive>");
  HWND owner = preparing_ ? preparing_->Handle() : nullptr;
  std::string archive = session_.programFolder + session_.baseName + ".res";
  if (!win32::FileExists(archive)) {
    ShowMessage(BootstrapText(text_id::kResourceNotFound), owner);
    session_.exitCode = 14;
    return Stop::Exit;
  }
  if (!archive::ExtractResources(archive, session_.supportFolder).ok) {
    ShowMessage(BootstrapText(text_id::kDecompressionFailure), owner);
    session_.exitCode = 15;
    return Stop::Exit;
  }
  Trace().Write("    </ExtractArchive>");
  // Extraction may replace the preparing window's image file, so the picture is read again. This
  // happens only if a picture was showing.
  if (preparing_ && preparing_->ShowsImage()) preparing_->ReloadImage();
  return Stop::None;
}

// The packages are copied only when present beside the program, and a failed copy is ignored.
// Read-only is cleared on the target first so an earlier copy can be overwritten. It is cleared
// again afterwards because CopyFileA carries the source's attributes over to the copy.
void Startup::CopyPackages() {
  Trace().Write("    <ResourcePath>");
  for (const char* ext : {".msi", ".msp"}) {
    std::string from = session_.programFolder + session_.baseName + ext;
    std::string to = session_.supportFolder + session_.baseName + ext;
    if (!win32::FileExists(from)) continue;
    ::SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (::CopyFileA(from.c_str(), to.c_str(), FALSE)) ::SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  Trace().Write("    </ResourcePath>");
  session_.dataFolder = session_.programFolder + "data\\";
}

// Only enabled "Display Dialog" commands are preloaded. Each one is keyed by its command index as
// decimal text, and its form file is named by its first parameter. For example, command 7 with
// "Welcome" gives key "7" and <support>Welcome.dfm. This must run after ExtractResources, which
// puts the .dfm files into the support folder.
void Startup::PreloadDialogs() {
  Trace().Write("    <Dialogs>");
  std::vector<size_t> dialogs;
  for (size_t i = 0; i < script_.CommandCount(); ++i)
    if (script_.CommandName(i) == "Display Dialog" && !script_.IsDisabled(i)) dialogs.push_back(i);
  if (preparing_) {
    // The bar runs from 0 to the number of dialogs and starts at 1. Each preload then steps it by
    // one.
    preparing_->SetRange(static_cast<int>(dialogs.size()));
    preparing_->SetPosition(1);
  }
  dialogs_ = ui::CreateWizardDialogs(session_);
  dialogs_->Initialise(session_.supportFolder);
  for (size_t index : dialogs) {
    std::string name = script_.CommandParameter(index, 1);
    dialogs_->Preload(std::to_string(index), session_.supportFolder + name + ".dfm");
    if (preparing_) preparing_->Step();
    if (splash_ && splash_->Visible()) splash_->Repaint();
  }
  Trace().Write("    </Dialogs>");
  // The start-up windows close here, before the script runs and shows its own dialogs.
  CloseWindows();
  Trace().Write("  </SetupSplash>");
}

void Startup::CloseWindows() {
  if (preparing_) preparing_->Close();
  if (splash_) splash_->Close();
}

// The services and the interpreter refer to each other, so the services are attached only after
// the interpreter is built. After a normal run the compiled script is freed by replacing it with
// an empty one.
void Startup::RunScript() {
  Trace().Write("  <RunScript>");
  TVariableManager& vars = Variables();
  EngineServices services(vars, session_);
  Interpreter interpreter(script_, vars, session_, host_, services, BuildCommandTable());
  services.Attach(interpreter);
  Interpreter::Outcome outcome = interpreter.Run();
  if (outcome == Interpreter::Outcome::CompileFailed) return;  // its step stays open in the trace
  services.FinishRun();
  Trace().Write("  </RunScript>");
  Trace().Write("  <Free>");
  script_ = CompiledScript();
  Trace().Write("  </Free>");
}

// Deletes the support folder and everything extracted or copied into it, then closes the root
// element that Run opened in the trace.
void Startup::RemoveSupportFolder() {
  Trace().Write("  <CachedSupportDir>");
  if (win32::FolderExists(session_.supportFolder)) win32::DeleteTree(session_.supportFolder, 3);
  Trace().Write("  </CachedSupportDir>");
  Trace().Write("</Quillmere>");
}

int Startup::Run() {
  // Trace output is kept as UTF-16, and ANSI text is widened through the Windows code page.
  Trace().SetWiden([](std::string_view ansi) {
    std::wstring wide = win32::Widen(ansi);
    return std::u16string(wide.begin(), wide.end());
  });
  session_.programPath = ProgramPath();
  try {
    // Failing to write the compatibility marks must not stop the setup, so anything thrown there
    // is ignored.
    WriteRegistryMarks(session_.programPath);
  } catch (...) {
  }
  session_.programFolder = ExtractFileDir(session_.programPath);
  session_.baseName = ExtractFileBaseName(session_.programPath);
  session_.tempFolder = TemporaryFolder();
  // The language table is read before any message can be shown, so even the support-folder error
  // below uses the translated texts.
  ReadAppendedLanguageTable(session_.programFolder, session_.tempFolder);

  const char* commandLine = ::GetCommandLineA();
  session_.commandLineTail = CommandLineTail(commandLine);
  std::vector<std::string> args = SplitCommandLine(commandLine);
  // The first argument is the program itself, so only the rest is parsed as options.
  if (!args.empty()) args.erase(args.begin());
  CommandLineOptions options = ParseCommandLine(args);
  session_.silent = options.silent;
  session_.noStartupWindows = options.noStartupWindows;
  session_.policyPath = options.policyPath;
  session_.wrapperPath = options.wrapperPath;
  session_.sourcesPath = options.sourcesPath;
  session_.commandLineAssignments = options.assignments;
  Trace().SetFile(options.traceFile);
  Variables().SetCommandLineAssignments(options.assignments);
  Variables().SetSilent(session_.silent);

  Trace().Write("<Quillmere>");
  host_.PreloadMsi();
  Trace().Write("    <SupportDir>");
  try {
    session_.supportFolder = CreateSupportFolder(session_.tempFolder);
  } catch (const std::exception& e) {
    // No window exists yet, so the message has no owner and the exit code is 11.
    ShowMessage(BootstrapText(text_id::kRuntimeErrorInInstall) + e.what(), nullptr);
    return 11;
  }
  session_.msiPath = session_.supportFolder + session_.baseName + ".msi";
  Trace().Write("    </SupportDir>");

  StartUpWindows();
  try {
    // The second step runs only when the first did not ask to stop.
    if (LoadScript() == Stop::Exit || ExtractResources() == Stop::Exit) {
      CloseWindows();
      return session_.exitCode;
    }
    CopyPackages();
    PreloadDialogs();
    RunScript();
  } catch (const std::exception& e) {
    CloseWindows();
    // A silent run shows no message: the trace keeps the reason.
    Trace().Write(BootstrapText(text_id::kRuntimeErrorInInstall) + e.what());
    ShowMessage(BootstrapText(text_id::kRuntimeErrorInInstall) + e.what(), nullptr);
    session_.exitCode = 11;
  } catch (...) {
    CloseWindows();
    // Anything thrown that is not a std::exception has no text, so a fixed one is shown instead,
    // and nothing is written to the trace.
    ShowMessage(BootstrapText(text_id::kRuntimeErrorInInstall) + "Unknown failure", nullptr);
    session_.exitCode = 11;
  }
  RemoveSupportFolder();
  // A run stopped in favour of another instance reports 0, whatever exit code was set.
  if (session_.singleInstanceStop) return 0;
  return session_.exitCode;
}

}  // namespace

// One Startup, and with it one Session, per call.
int RunSetup() {
  Startup startup;
  return startup.Run();
}

}  // namespace qm
