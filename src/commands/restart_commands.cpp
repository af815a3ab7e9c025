/*
 * RebootAndResume gathers ALLUSERS, PRODUCTCODE and the session's program and command line into a
 * ResumeRequest. MakeResumeEntry turns that into a registry entry, and the platform writes it.
 * Restart then sets the exit code and ends the run, so it must come last.
 */
#include "commands/restart_commands.h"

#include "commands/run_jobs.h"
#include "script/resume_entry.h"
#include "script/script_error.h"

namespace qm {

namespace {

void Restart(Interpreter& in, ProcessPlatform& platform) {
  bool started = platform.RequestRestart();
  // A refused restart raises no error: the script still ends, and 3010 tells the caller that a
  // restart is still needed.
  in.SetExitCode(started ? restart_exit::kRestartStarted : restart_exit::kRestartNeeded);
  in.EndRun();
}

}  // namespace

ResumeEntry MakeResumeEntry(const ResumeRequest& request) {
  ResumeEntry entry;
  // ALLUSERS alone puts the entry in the machine hive; any command-line assignment keeps it in the
  // current user's hive.
  entry.hive = request.allUsers && !request.hasAssignments ? Hive::LocalMachine : Hive::CurrentUser;
  entry.key = std::string(request.everyLogon ? kResumeEveryLogonKey : kResumeOnceKey);
  entry.name = ResumeValueName(request.productCode);
  entry.data = QuotedCommandLine(request.program, request.commandLine);
  return entry;
}

void RebootComputer(Interpreter& in, ProcessPlatform& platform) { Restart(in, platform); }

void RebootAndResume(Interpreter& in, ProcessPlatform& platform, bool everyLogon) {
  const Session& session = in.GetSession();
  ResumeRequest request;
  request.everyLogon = everyLogon;
  request.allUsers = IsTrue(in.Vars().Get("ALLUSERS"));
  request.productCode = in.Vars().Get("PRODUCTCODE");
  // A wrapper path, when set, is started again in place of the program path.
  request.program = session.wrapperPath.empty() ? session.programPath : session.wrapperPath;
  request.commandLine = session.commandLineTail;
  request.hasAssignments = !session.commandLineAssignments.empty();
  ResumeEntry entry = MakeResumeEntry(request);
  // Without a name the entry would replace the key's default value; without
  // the entry the setup would not come back after the restart.
  if (entry.name.empty())
    throw ScriptError("The product code \"" + request.productCode + "\" cannot name the entry that resumes the setup.");
  if (!platform.WriteRegistryString(entry.hive, entry.key, entry.name, entry.data))
    throw ScriptError("Unable to write the entry that resumes the setup after the restart.");
  Restart(in, platform);
}

}  // namespace qm
