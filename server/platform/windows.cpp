// Windows side of the platform layer. Every path and text crosses the Win32
// API as UTF-16 (the W functions), so names in any script work whatever the
// system's code page; the rest of the server sees UTF-8.
#include "platform/platform.h"

// winsock2.h must come before windows.h, and windows.h before the others.
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <bcrypt.h>
#include <objbase.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <thread>

#include "platform/cmdline.h"
#include "platform/win32.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

using KnownFolderFn = HRESULT(WINAPI*)(const GUID&, DWORD, HANDLE, PWSTR*);
using TaskFreeFn = void(WINAPI*)(void*);
using MessageBoxFn = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);
using ShellExecuteFn = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);
using CoInitializeFn = HRESULT(WINAPI*)(void*, DWORD);
using CoUninitializeFn = void(WINAPI*)();

struct ShellCalls {
  KnownFolderFn knownFolder;
  TaskFreeFn taskFree;
  MessageBoxFn messageBox;
  ShellExecuteFn shellExecute;
  CoInitializeFn coInitialize;
  CoUninitializeFn coUninitialize;
};

const ShellCalls& shellCalls() {
  static const ShellCalls calls = {
      entry<KnownFolderFn>(L"shell32.dll", "SHGetKnownFolderPath"),
      entry<TaskFreeFn>(L"ole32.dll", "CoTaskMemFree"),
      entry<MessageBoxFn>(L"user32.dll", "MessageBoxW"),
      entry<ShellExecuteFn>(L"shell32.dll", "ShellExecuteExW"),
      entry<CoInitializeFn>(L"ole32.dll", "CoInitializeEx"),
      entry<CoUninitializeFn>(L"ole32.dll", "CoUninitialize"),
  };
  return calls;
}

constexpr GUID kDocuments = {
    0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
constexpr GUID kRoamingAppData = {
    0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
constexpr GUID kLocalAppData = {
    0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};

// A known folder of the current user (no flags, no user token), or an empty
// path. The text the shell returns is ours to release, even on failure.
fs::path knownFolder(const GUID& id) {
  const ShellCalls& calls = shellCalls();
  if (!calls.knownFolder || !calls.taskFree) return {};
  PWSTR text = nullptr;
  HRESULT hr = calls.knownFolder(id, 0, nullptr, &text);
  fs::path result;
  if (SUCCEEDED(hr) && text && *text) result = fs::path(std::wstring(text));
  if (text) calls.taskFree(text);
  return result;
}

fs::path wideEnv(const wchar_t* name) {
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(name, value.data(), n);
  value.resize(n);
  return fs::path(value);
}

bool isFile(const fs::path& p) {
  DWORD attr = GetFileAttributesW(p.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

fs::path systemFolder() {
  wchar_t buf[MAX_PATH];
  UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  return n > 0 && n < MAX_PATH ? fs::path(std::wstring(buf, n))
                               : fs::path(L"C:\\Windows\\System32");
}

fs::path windowsFolder() {
  wchar_t buf[MAX_PATH];
  UINT n = GetWindowsDirectoryW(buf, MAX_PATH);
  return n > 0 && n < MAX_PATH ? fs::path(std::wstring(buf, n)) : fs::path(L"C:\\Windows");
}

// The program's full path: as given when it names a folder, else the first
// match in the PATH folders (".exe" added when it has no extension). The
// current folder and the program's own folder are never searched, so that
// nothing planted there is started instead.
fs::path programPath(const std::string& name) {
  fs::path p = pathOf(name);
  if (p.has_parent_path()) return p;
  if (!p.has_extension()) p += L".exe";
  std::wstring list = wideEnv(L"PATH").native();
  size_t begin = 0;
  while (begin < list.size()) {
    size_t end = std::min(list.find(L';', begin), list.size());
    std::wstring dir = list.substr(begin, end - begin);
    std::erase(dir, L'"');
    if (!dir.empty() && isFile(fs::path(dir) / p)) return fs::path(dir) / p;
    begin = end + 1;
  }
  return {};
}

// Starts argv without a console window and without handing it any of our
// handles: a child must not keep our listening socket (or anything else) open
// after we end, and gets no input or output. `show` is the state the program
// is asked to show its first window in; without it the program decides.
// Returns the process handle, or null.
HANDLE launch(const std::vector<std::string>& argv, std::optional<WORD> show) {
  if (argv.empty()) return nullptr;
  fs::path program = programPath(argv[0]);
  if (program.empty()) return nullptr;
  std::vector<std::string> args = argv;
  args[0] = utf8(program);
  auto line = commandLine(args);
  if (!line) return nullptr;
  std::wstring wline = wide(*line);

  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (show) {
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = *show;
  }
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.c_str(), wline.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &si, &pi))
    return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

// Whether the system's ANSI code page can carry the text. rundll32 converts
// its command line to that code page before url.dll sees it, so letters
// outside it (Hebrew on a system set to another language) would arrive as
// question marks. A system whose code page is UTF-8 refuses the question
// (lost stays false), and rightly so: it carries everything.
bool fitsANSI(const std::wstring& text) {
  BOOL lost = FALSE;
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr, &lost);
  return !lost;
}

// Hands the target to the shell in UTF-16, on a thread of its own with COM
// set up the way the shell wants it; nothing waits for it and no error is
// shown.
void shellExecuteWide(std::wstring target) {
  std::thread([target = std::move(target)] {
    const ShellCalls& calls = shellCalls();
    if (!calls.shellExecute) return;
    bool com =
        calls.coInitialize &&
        SUCCEEDED(calls.coInitialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpFile = target.c_str();
    info.nShow = SW_SHOWNORMAL;
    calls.shellExecute(&info);
    if (com && calls.coUninitialize) calls.coUninitialize();
  }).detach();
}

}  // namespace

std::string utf8(const fs::path& p) { return narrow(p.native()); }
fs::path pathOf(std::string_view text) { return fs::path(wide(text)); }

std::string env(const char* name) { return utf8(wideEnv(wide(name).c_str())); }

fs::path homeDir() {
  fs::path home = wideEnv(L"USERPROFILE");
  if (!home.empty()) return home;
  fs::path drive = wideEnv(L"HOMEDRIVE");
  fs::path rest = wideEnv(L"HOMEPATH");
  if (drive.empty() || rest.empty()) return {};
  return fs::path(drive.native() + rest.native());
}

fs::path tempDir() {
  wchar_t buf[MAX_PATH + 2];
  DWORD n = GetTempPathW(MAX_PATH + 2, buf);
  if (n == 0 || n > MAX_PATH + 1) return windowsFolder() / L"Temp";
  std::wstring dir(buf, n);
  if (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  return fs::path(dir);
}

fs::path roamingDataDir() {
  fs::path dir = knownFolder(kRoamingAppData);
  return dir.empty() ? wideEnv(L"APPDATA") : dir;
}

fs::path localDataDir() {
  fs::path dir = knownFolder(kLocalAppData);
  return dir.empty() ? wideEnv(L"LOCALAPPDATA") : dir;
}

fs::path documentsDir() { return knownFolder(kDocuments); }

bool randomBytes(void* buf, std::size_t n) {
  auto* p = static_cast<unsigned char*>(buf);
  while (n > 0) {
    ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(n, 1u << 30));
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, p, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      return false;
    p += chunk;
    n -= chunk;
  }
  return true;
}

void messageBox(const std::string& caption, const std::string& text) {
  // MB_OK | MB_ICONINFORMATION | MB_RIGHT | MB_RTLREADING: the texts are Hebrew.
  constexpr UINT kFlags = 0x00180040;
  if (auto box = shellCalls().messageBox)
    box(nullptr, wide(text).c_str(), wide(caption).c_str(), kFlags);
}

fs::path browserPath() {
  for (const wchar_t* var : {L"ProgramFiles(x86)", L"ProgramFiles", L"LocalAppData"}) {
    fs::path base = wideEnv(var);
    if (base.empty()) continue;
    fs::path edge = base / L"Microsoft" / L"Edge" / L"Application" / L"msedge.exe";
    if (GetFileAttributesW(edge.c_str()) != INVALID_FILE_ATTRIBUTES) return edge;
  }
  return {};
}

std::vector<std::string> browserExtraArgs() { return {}; }

// Hidden means no console window. The program's own windows show as it
// likes: an Edge window started with a hidden show state would never appear.
bool start(const std::vector<std::string>& argv) {
  HANDLE process = launch(argv, std::nullopt);
  if (!process) return false;
  CloseHandle(process);
  return true;
}

int runWait(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  // What is waited for works out of sight (Edge printing to a file).
  HANDLE process = launch(argv, SW_HIDE);
  if (!process) return -1;
  auto ms = std::clamp<std::chrono::milliseconds::rep>(limit.count(), 0, INFINITE - 1);
  int status = -1;
  if (WaitForSingleObject(process, static_cast<DWORD>(ms)) == WAIT_OBJECT_0) {
    DWORD code;
    if (GetExitCodeProcess(process, &code)) status = static_cast<int>(code);
  } else {
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
    status = kTimedOut;
  }
  CloseHandle(process);
  return status;
}

void shellOpen(const std::string& target) {
  std::wstring wtarget = wide(target);
  if (!fitsANSI(wtarget)) return shellExecuteWide(std::move(wtarget));
  // rundll32 shows no window of its own, but url.dll hands its show state on
  // to the program that opens the target: a hidden one would open the folder
  // or file out of sight. So it is started to show normally.
  HANDLE process =
      launch({utf8(systemFolder() / L"rundll32.exe"), "url.dll,FileProtocolHandler", target},
             SW_SHOWNORMAL);
  if (process) CloseHandle(process);
}

void showInFolder(const fs::path& file) {
  start({utf8(windowsFolder() / L"explorer.exe"), "/select,", utf8(file)});
}

std::error_code writeFile(const fs::path& file, std::string_view bytes, bool exclusive) {
  if (isDeviceName(utf8(file.filename()))) return std::make_error_code(std::errc::invalid_argument);
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         exclusive ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS)
      return std::make_error_code(std::errc::file_exists);
    return winError(err);
  }
  std::error_code ec;
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0 && !ec) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, p, chunk, &written, nullptr)) {
      ec = lastError();
    } else {
      p += written;
      left -= written;
    }
  }
  if (!ec && !FlushFileBuffers(h)) ec = lastError();
  if (!CloseHandle(h) && !ec) ec = lastError();
  if (ec) DeleteFileW(file.c_str());
  return ec;
}

std::error_code replaceFile(const fs::path& from, const fs::path& to) {
  // A reader (the C runtime opens files so) or a virus scanner that has the
  // old file open without sharing its deletion makes the move fail for as long
  // as it holds it. Such holds last moments, so the move is tried again for
  // about a second before its error counts.
  constexpr int kTries = 50;
  for (int tries = 1;; ++tries) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return {};
    DWORD err = GetLastError();
    bool held =
        err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION;
    if (!held || tries == kTries) return winError(err);
    Sleep(20);
  }
}

std::error_code syncFolder(const fs::path&) { return {}; }

std::chrono::year_month_day localDate(std::chrono::system_clock::time_point when) {
  __time64_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  _localtime64_s(&local, &t);
  return std::chrono::year(local.tm_year + 1900) / (local.tm_mon + 1) / local.tm_mday;
}

void prepareListener(std::uintptr_t socketHandle) {
  // SO_EXCLUSIVEADDRUSE keeps every other socket off the port while ours is
  // bound to it. SO_REUSEADDR is never set: on Windows it would let another
  // program bind the same port over ours and take its connections.
  auto s = static_cast<SOCKET>(socketHandle);
  BOOL on = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  keepFromChildren(socketHandle);
}

void keepFromChildren(std::uintptr_t handle) {
  SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0);
}

}  // namespace platform
