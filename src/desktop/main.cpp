/*
 * Answers the help and version options on standard output and exits with 0, the first of them on
 * the command line deciding which text is printed.
 */
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <clocale>

#include "desktop/build_version_info.h"

namespace {

void PrintUsage() {
  std::fputs(
      "Usage: orvalis [OPTIONS]...\n"
      "Allowed options:\n"
      "    -h, --help\n"
      "        print this message and exit\n"
      "    --verbose\n"
      "        print diagnostic messages to console\n"
      "    --version\n"
      "        print version info and exit\n",
      stdout);
}

void PrintVersion() {
  CrvDesktop::BuildVersionInfo info = CrvDesktop::GetBuildVersionInfo();
  // Needed before the wide output: %ls converts through the current locale, and the initial "C"
  // locale may reject characters outside ASCII, which makes wprintf fail.
  std::setlocale(LC_ALL, "C.UTF-8");
  std::wprintf(L"BuildVersion: %ls\nBuildDate:%ls\n", info.Version.c_str(), info.Date.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Options are matched exactly, left to right; the first help or version option ends the scan.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      PrintUsage();
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      PrintVersion();
      return 0;
    }
  }
  return 0;
}
