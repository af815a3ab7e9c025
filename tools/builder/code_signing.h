// Authenticode signing of the built setup program with osslsigncode. The setup
// finds its appended script behind the signature, and Apply Changes keeps the
// signed file itself in the installer cache, so the signature holds there too.
//
// The password never reaches a command line that other users can read: it goes
// to osslsigncode through a pipe ("-readpass -"), read from a file or from the
// environment (QUILLBUILD_SIGN_PASSWORD), and is wiped from memory afterwards.
#pragma once

#include <string>

namespace qm::builder {

// The environment variable that may hold the signing password.
inline constexpr const char* kSignPasswordVariable = "QUILLBUILD_SIGN_PASSWORD";

struct SigningOptions {
  // A PKCS#12 file (".p12", ".pfx") holding certificate and key, or a PEM
  // certificate (chain) whose key is in `key`. Empty: the setup is not signed.
  std::string certificate;
  std::string key;           // PEM private key, for a PEM certificate
  std::string passwordFile;  // the password of the key; else the environment's, if any
  std::string timestampUrl;  // an RFC 3161 time-stamp server; empty: no time stamp
  std::string description;   // shown by Windows as the signed program's name
  std::string program = "osslsigncode";  // found on PATH unless a path is given

  bool enabled() const { return !certificate.empty(); }
};

// Signs the program file in place. Throws a BuildError naming what failed (a
// missing certificate, the tool missing, the tool's own message); the file is
// then left as it was.
void SignProgram(const std::string& file, const SigningOptions& options);

}  // namespace qm::builder
