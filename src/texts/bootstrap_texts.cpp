#include "texts/bootstrap_texts.h"

#include <atomic>
#include <memory>
#include <utility>

namespace qm {

namespace {

// The built-in English texts, by position (entry 1 first).
const char* const kDefaults[kBootstrapTextCount] = {
    "Please install the common controls update from Microsoft before attempting to install this product.",  // 1
    "Setup resource not found",  // 2
    "Setup resource decompression failure",  // 3
    "Setup database not found",  // 4
    "Runtime error in install: ",  // 5
    "bytes",  // 6
    "KB",  // 7
    "MB",  // 8
    "Attempting to get value of undefined variable ",  // 9
    "Attempting to set value of undefined variable ",  // 10
    "Copying: ",  // 11
    "Unable to copy installation data to local folders",  // 12
    "Downloading Web Media: ",  // 13
    "Unable to download installation data from the web",  // 14
    "Extracting Web Media: ",  // 15
    "Unable to extract installation data downloaded from the web",  // 16
    "Please locate your original setup sources to continue operation",  // 17
    "Original setup sources required to complete operation, sources not found",  // 18
    "General setup failure",  // 19
    "Runtime error in setup script:",  // 20
    "% complete",  // 21
    "bytes received",  // 22
    "Quillmere Wizard",  // 23
    "Quillmere is preparing the Quillmere Wizard which will install this application. Please wait.",  // 24
    "Retry Download?",  // 25
    "Downloading of installation data from the web has failed. Would you like to try again?",  // 26
    " Proxy Information (optional) ",  // 27
    "Proxy &Server:",  // 28
    "Proxy &Port:",  // 29
    "If you choose No, setup will exit. However, you will be able to resume your download from where it left off when you re-run setup.",  // 30
    "&Yes",  // 31
    "&No",  // 32
    "Retry Extraction?",  // 33
    "Extraction of installation data downloaded from the web has failed. What would you like to do?",  // 34
    "&Download a fresh copy of the installation data.",  // 35
    "Try to &extract the existing download data again.",  // 36
    "If you choose Cancel, setup will exit. Your existing download data will be preserved.",  // 37
    "&OK",  // 38
    "&Cancel",  // 39
    "Are you sure you want to cancel?",  // 40
    "Proxy &User:",  // 41
    "Proxy Pass&word:",  // 42
    "Fatal Error",  // 43
    "Error",  // 44
    "Warning",  // 45
    "Message",  // 46
    "Files in Use",  // 47
    "Out of Disk Space",  // 48
    "Downloading of installation data from the web has failed. Please make sure you are connected to the Internet.",  // 49
    "Would you like to:",  // 50
    "Try to &resume the broken download?",  // 51
    "Download a &new copy of the data instead?",  // 52
    "If you choose Cancel, setup will exit. However, you will be able to resume your download from where it left off when you re-run setup.",  // 53
    "",  // 54
    "Locating resource",  // 55
    "Connecting to",  // 56
    "Redirecting to",  // 57
    "Beginning data transfer",  // 58
    "Transferring data",  // 59
    "Finishing data transfer",  // 60
    "Beginning component download",  // 61
    "Installing components",  // 62
    "Finishing component download",  // 63
    "Resuming broken download",  // 64
    "Requesting data",  // 65
    "CLASSID available",  // 66
    "Download data recognized",  // 67
    "Saving download information",  // 68
    "Beginning synchronous operation",  // 69
    "Finishing synchronous operation",  // 70
    "Beginning data upload",  // 71
    "Uploading data",  // 72
    "Finishing data upload",  // 73
    "Protocol CLASSID",  // 74
    "Encoding",  // 75
    "Download data recognized and verified",  // 76
    "Class install location",  // 77
    "Decoding",  // 78
    "Loading data handler",  // 79
    "Content disposition attach",  // 80
    "Download data filtered",  // 81
    "CLSID can instantiate",  // 82
    "COM services unavailable",  // 83
    "Direct bind",  // 84
    "Unrecognized download data",  // 85
    "Detecting proxy information",  // 86
    "Accept ranges",  // 87
    "A previously executed setup still has pending operations on the system. Please restart your computer before attempting to install this product.",  // 88
    "Select Setup Language",  // 89
    "Please select the language to use during the installation:",  // 90
    "",  // 91: read from language tables and not used
    "",  // 92: read from language tables and not used
    "",  // 93: read from language tables and not used
    "",  // 94: read from language tables and not used
    "",  // 95: read from language tables and not used
    "",  // 96: read from language tables and not used
    "",  // 97: read from language tables and not used
    "",  // 98: read from language tables and not used
    "",  // 99: read from language tables and not used
    "",  // 100: read from language tables and not used
    "",  // 101: read from language tables and not used
    "",  // 102: read from language tables and not used
    "",  // 103: read from language tables and not used
    "",  // 104: read from language tables and not used
    "",  // 105: read from language tables and not used
    "",  // 106: read from language tables and not used
    "",  // 107: read from language tables and not used
    "",  // 108: read from language tables and not used
    "",  // 109: read from language tables and not used
    "",  // 110: read from language tables and not used
    "",  // 111: read from language tables and not used
    "Unable to play Flash movie",  // 112
    "Will be &installed on local hard drive",  // 113
    "&Entire feature will be installed on local hard drive",  // 114
    "Entire feature will be &unavailable",  // 115
    "Setup cancelled",  // 116
    "Would you like to try again?",  // 117
    "Unable to create shortcut",  // 118
    "Old file date: ",  // 119
    "Old file version: ",  // 120
    "New file date: ",  // 121
    "New file version: ",  // 122
    "Overwrite",  // 123
    "Would you like to overwrite this file?",  // 124
    "<unknown date>",  // 125
    "<no version information>",  // 126
};

BootstrapTextSet MakeBuiltIn() {
  BootstrapTextSet texts;
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = kDefaults[i];
  return texts;
}

// Readers on any thread load the pointer and keep the set they got alive while
// they copy from it; a publisher swaps in a complete new set, so no reader ever
// sees one half-replaced.
std::atomic<std::shared_ptr<const BootstrapTextSet>>& Current() {
  static std::atomic<std::shared_ptr<const BootstrapTextSet>> current{
      std::make_shared<const BootstrapTextSet>(MakeBuiltIn())};
  return current;
}

}  // namespace

std::string BootstrapText(int number) {
  if (number < 1 || number > kBootstrapTextCount) return {};
  return (*Current().load())[static_cast<size_t>(number - 1)];
}

std::shared_ptr<const BootstrapTextSet> CurrentBootstrapTexts() { return Current().load(); }

void PublishBootstrapTexts(BootstrapTextSet texts) {
  Current().store(std::make_shared<const BootstrapTextSet>(std::move(texts)));
}

void ResetBootstrapTexts() { PublishBootstrapTexts(MakeBuiltIn()); }

std::string BuiltInBootstrapText(int number) {
  if (number < 1 || number > kBootstrapTextCount) return {};
  return kDefaults[number - 1];
}

bool IsUnusedBootstrapText(int number) { return number >= 91 && number <= 111; }

}  // namespace qm
