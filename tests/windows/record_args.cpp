// A recording stand-in for msedge.exe, put where the program looks for Edge
// in a wine prefix by tests/e2e/installer.test.js. Each start writes its
// arguments (UTF-8, each followed by a NUL) to a file of its own in the
// folder "rec" beside the executable, named by the time and the process id
// so that a listing sorts the starts by time ("<time>-<pid>-msedge"), the
// same records the Linux tests' shell stand-ins make. Nothing else happens:
// no window opens.
// shellapi.h needs windows.h first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/platform.h"

int main() {
  namespace fs = std::filesystem;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return 1;
  std::string record;
  for (int i = 1; i < argc; ++i) record += platform::utf8(fs::path(argv[i])) + '\0';

  wchar_t self[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  fs::path dir = fs::path(std::wstring(self, n)).parent_path() / L"rec";
  fs::create_directories(dir);
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  unsigned long long ticks =
      (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  char name[64];
  std::snprintf(name, sizeof name, "%020llu-%lu-msedge", ticks, GetCurrentProcessId());
  fs::path part = dir / (std::string(name) + ".part");
  if (platform::writeFile(part, record, true)) return 1;
  return platform::replaceFile(part, dir / name) ? 1 : 0;
}
