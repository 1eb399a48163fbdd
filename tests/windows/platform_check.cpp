// Checks of the Windows platform layer against the real system: process
// starts and their command lines, waiting and time limits, wide paths, the
// file writers, the browser search, the listener's exclusive port, random
// bytes, the outgoing client. Run under wine by tests/e2e/windows.test.js.
// Prints one line per check, "ok NAME" or "FAIL NAME: why", and exits with the number of failures.
//
// The program is also its own child: the --child-* modes below are what the
// checks start.
// shellapi.h needs windows.h first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fetch_cases.h"
#include "http/server.h"
#include "platform/platform.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int failures = 0;

void report(const std::string& name, bool ok, const std::string& why = "") {
  if (!ok) ++failures;
  std::printf("%s %s%s%s\n", ok ? "ok" : "FAIL", name.c_str(), ok ? "" : ": ",
              ok ? "" : why.c_str());
  std::fflush(stdout);
}

fs::path self() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return fs::path(std::wstring(buf, n));
}

// This process's arguments as Windows splits its command line.
std::vector<std::string> ownArgs() {
  int n = 0;
  wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(platform::utf8(fs::path(w[i])));
  LocalFree(w);
  return out;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& a : v) out += "[" + a + "]";
  return out;
}

bool waitFor(const std::function<bool()>& test, std::chrono::milliseconds limit) {
  auto end = Clock::now() + limit;
  while (!test()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// What the checks start. Returns the exit status.
int child(const std::vector<std::string>& args) {
  const std::string& mode = args[1];
  if (mode == "--child-args") {
    // Everything after the file name, as this process received it.
    std::string out;
    for (size_t i = 3; i < args.size(); ++i) out += args[i] + '\0';
    return platform::writeFile(platform::pathOf(args[2]), out, false) ? 2 : 0;
  }
  if (mode == "--child-exit") return std::stoi(args[2]);
  if (mode == "--child-sleep") {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(args[2])));
    return 0;
  }
  if (mode == "--child-show") {
    // How the shell started us: the window state asked for, and the target
    // by its long name.
    STARTUPINFOW si{};
    GetStartupInfoW(&si);
    int show = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : -1;
    std::wstring arg = platform::pathOf(args[3]).native();
    std::wstring full(MAX_PATH * 4, L'\0');
    full.resize(GetLongPathNameW(arg.c_str(), full.data(), static_cast<DWORD>(full.size())));
    std::string text = std::to_string(show) + "\n" + platform::utf8(fs::path(full));
    // Written aside and moved into place, so that the waiting check never
    // reads the file half written.
    fs::path out = platform::pathOf(args[2]);
    fs::path part = out;
    part += ".part";
    if (platform::writeFile(part, text, false)) return 2;
    return platform::replaceFile(part, out) ? 2 : 0;
  }
  if (mode == "--child-touch") {
    std::this_thread::sleep_for(4000ms);
    return platform::writeFile(platform::pathOf(args[2]), "x", true) ? 2 : 0;
  }
  return 9;
}

// A fresh folder of its own under the temporary folder, with a Hebrew name.
fs::path workDir() {
  fs::path dir =
      platform::tempDir() / platform::pathOf("בדיקה-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(dir);
  return dir;
}

void checkCommandLines(const fs::path& dir) {
  const std::vector<std::vector<std::string>> cases = {
      {"plain", "--app=http://127.0.0.1:47893/", "--window-size=1400,900"},
      {"spaces", R"(--user-data-dir=C:\Users\דוד כהן\AppData\Local\Pardelo\window)", "a b"},
      {"empty", "", "", "x"},
      {"quotes", R"(a"b)", R"(" --evil)", R"(https://x.org/a" --renderer-cmd-prefix="calc)"},
      {"backslashes", R"(\)", R"(\\)", R"(C:\dir\)", R"(C:\my dir\)", R"(a\"b)", R"(a\\" b)"},
      {"white", "\t", " lead", "trail ", "two  spaces"},
      {"hebrew", "שלום", "לוח (2).nelka", "😀 אמוג'י"},
  };
  for (const auto& c : cases) {
    fs::path out = dir / platform::pathOf("args-" + c[0]);
    std::vector<std::string> argv = {platform::utf8(self()), "--child-args", platform::utf8(out)};
    argv.insert(argv.end(), c.begin() + 1, c.end());
    int status = platform::runWait(argv, 20s);
    std::vector<std::string> got;
    std::string text = readFile(out);
    for (size_t b = 0, e; (e = text.find('\0', b)) != std::string::npos; b = e + 1)
      got.push_back(text.substr(b, e - b));
    std::vector<std::string> want(c.begin() + 1, c.end());
    report("command line keeps arguments: " + c[0], status == 0 && got == want,
           "status " + std::to_string(status) + ", got " + joined(got));
  }
}

void checkProcesses(const fs::path& dir) {
  std::string me = platform::utf8(self());

  int status = platform::runWait({me, "--child-exit", "7"}, 20s);
  report("runWait gives the exit status", status == 7, std::to_string(status));

  auto t0 = Clock::now();
  status = platform::runWait({me, "--child-sleep", "30000"}, 400ms);
  auto took = Clock::now() - t0;
  report("runWait ends a program at its time limit", status == platform::kTimedOut && took < 10s,
         std::to_string(status) + " after " +
             std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) +
             " ms");

  fs::path marker = dir / "started";
  t0 = Clock::now();
  bool started = platform::start({me, "--child-touch", platform::utf8(marker)});
  took = Clock::now() - t0;
  report(
      "start does not wait", started && took < 3000ms,
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) + " ms");
  report("start runs the program", waitFor([&] { return fs::exists(marker); }, 15s));

  std::string missing = platform::utf8(dir / "missing.exe");
  report("start of a missing program fails", !platform::start({missing}));
  report("runWait of a missing program gives -1", platform::runWait({missing}, 5s) == -1);

  // A bare name is looked up in PATH's folders, with .exe added.
  std::wstring oldPath = platform::pathOf(platform::env("PATH")).native();
  std::wstring path = L"C:\\nowhere;\"" + self().parent_path().native() + L"\"";
  SetEnvironmentVariableW(L"PATH", path.c_str());
  std::string bare = platform::utf8(self().stem());
  status = platform::runWait({bare, "--child-exit", "5"}, 20s);
  report("a bare name is found on PATH", status == 5, std::to_string(status));
  SetEnvironmentVariableW(L"PATH", L"C:\\nowhere");
  report("a bare name not on PATH is not started", platform::runWait({bare}, 5s) == -1);
  SetEnvironmentVariableW(L"PATH", oldPath.c_str());
}

bool setDefault(const std::wstring& key, const std::wstring& value) {
  HKEY h;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h,
                      nullptr) != ERROR_SUCCESS)
    return false;
  bool ok =
      RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  RegCloseKey(h);
  return ok;
}

// The shell hand-off, through a file type registered for the moment that
// opens with this program: the target must reach it whole and be asked to
// show, not to hide. A plain name goes through rundll32; one with letters the
// code page lacks (Hebrew where the system is set to another language, as
// under wine here) must arrive just as whole.
void checkShellOpen(const fs::path& dir) {
  // The merged class view: wine has no per-user classes of its own.
  const std::wstring ext = L".melvoracheck";
  const std::wstring type = L"Melvora.Check";
  fs::path out = dir / "shown";
  std::wstring command =
      L"\"" + self().native() + L"\" --child-show \"" + out.native() + L"\" \"%1\"";
  if (!setDefault(ext, type) || !setDefault(type + L"\\shell\\open\\command", command))
    return report("a file type can be registered", false);

  fs::path plain = platform::tempDir() / ("melvora check " + std::to_string(GetCurrentProcessId()));
  fs::create_directories(plain);
  for (const fs::path& target :
       {plain / "board (2).melvoracheck", dir / platform::pathOf("לוח שבת.melvoracheck")}) {
    std::string name = platform::utf8(target.filename());
    fs::remove(out);
    platform::writeFile(target, "x", false);
    platform::shellOpen(platform::utf8(target));
    bool arrived = waitFor([&] { return fs::exists(out); }, 30s);
    std::string text = readFile(out);
    size_t nl = text.find('\n');
    std::string show = text.substr(0, nl);
    std::string got = nl == std::string::npos ? "" : text.substr(nl + 1);
    report("shellOpen hands the file to its program: " + name,
           arrived && got == platform::utf8(target), arrived ? got : "nothing started");
    report("... asking it to show its window: " + name, show == std::to_string(SW_SHOWNORMAL),
           show);
  }
  fs::remove_all(plain);
  RegDeleteTreeW(HKEY_CLASSES_ROOT, ext.c_str());
  RegDeleteTreeW(HKEY_CLASSES_ROOT, type.c_str());
}

void checkPaths(const fs::path& dir) {
  for (std::string text : {"C:\\Users\\דוד\\Documents\\מלבורה", "😀 and ü", "plain"}) {
    fs::path p = platform::pathOf(text);
    report("utf8 and pathOf round trip: " + text, platform::utf8(p) == text);
  }
  report("pathOf gives UTF-16", platform::pathOf("שלום").native() == L"\u05e9\u05dc\u05d5\u05dd");

  fs::path file = dir / platform::pathOf("לוח.json");
  std::error_code ec = platform::writeFile(file, "{\"a\":1}", true);
  report("writeFile makes a Hebrew-named file", !ec && readFile(file) == "{\"a\":1}", ec.message());
  ec = platform::writeFile(file, "other", true);
  report("exclusive writeFile refuses an existing file", ec == std::errc::file_exists,
         ec.message());
  report("... and leaves it alone", readFile(file) == "{\"a\":1}");
  ec = platform::writeFile(file, "new", false);
  report("writeFile replaces the content", !ec && readFile(file) == "new", ec.message());

  fs::path tmp = dir / platform::pathOf("לוח.json.tmp");
  platform::writeFile(tmp, "swapped", false);
  ec = platform::replaceFile(tmp, file);
  report("replaceFile moves over an existing file",
         !ec && readFile(file) == "swapped" && !fs::exists(tmp), ec.message());

  // A reader opened through the C runtime holds the old file without sharing
  // its deletion, as readers of the board do; the replace waits it out.
  platform::writeFile(tmp, "after the reader", false);
  FILE* reader = _wfopen(file.c_str(), L"rb");
  std::thread closer([reader] {
    std::this_thread::sleep_for(150ms);
    if (reader) std::fclose(reader);
  });
  ec = platform::replaceFile(tmp, file);
  closer.join();
  report("replaceFile waits out a reader holding the old file",
         reader && !ec && readFile(file) == "after the reader", ec.message());

  // Device names are no files: refused at once, never "taken" (a caller
  // looking for a free name would count up for ever).
  for (std::string name :
       {"con.nelka", "Aux.txt.nelka", "NUL", "com9.json", "lpt¹.csv", "CON .txt", "conin$"}) {
    for (bool exclusive : {true, false}) {
      ec = platform::writeFile(dir / platform::pathOf(name), "x", exclusive);
      report("writeFile refuses the device name " + name + (exclusive ? " (exclusive)" : ""),
             ec == std::errc::invalid_argument, ec.message());
    }
  }
  for (std::string name :
       {"console.nelka", "COM10.nelka", "com1 (2).nelka", "nul-board.json", "auxiliary"}) {
    ec = platform::writeFile(dir / platform::pathOf(name), "x", true);
    report("writeFile takes the plain name " + name,
           !ec && readFile(dir / platform::pathOf(name)) == "x", ec.message());
  }

  ec = platform::writeFile(dir / "no-such-folder" / "x.json", "x", false);
  report("a failed write gives the system's text",
         ec == std::errc::no_such_file_or_directory && !ec.message().empty(), ec.message());
  report("syncFolder has nothing to do", !platform::syncFolder(dir));
}

void checkFolders() {
  for (auto [name, dir] :
       {std::pair{"roaming data", platform::roamingDataDir()},
        std::pair{"local data", platform::localDataDir()},
        std::pair{"documents", platform::documentsDir()}, std::pair{"home", platform::homeDir()},
        std::pair{"temp", platform::tempDir()}})
    report(std::string(name) + " folder is absolute", dir.is_absolute(), platform::utf8(dir));
  // The end-to-end test points the Documents known folder at a Hebrew name.
  std::string want = platform::env("EXPECT_DOCUMENTS");
  if (!want.empty())
    report("documents is the known folder", platform::utf8(platform::documentsDir()) == want,
           platform::utf8(platform::documentsDir()));
  report("local data is not roaming data", platform::localDataDir() != platform::roamingDataDir());
}

void checkBrowser(const fs::path& dir) {
  const wchar_t* vars[] = {L"ProgramFiles(x86)", L"ProgramFiles", L"LocalAppData"};
  std::vector<fs::path> bases;
  for (const wchar_t* v : vars) {
    bases.push_back(dir / v);
    SetEnvironmentVariableW(v, bases.back().c_str());
  }
  auto edgeIn = [](const fs::path& base) {
    return base / "Microsoft" / "Edge" / "Application" / "msedge.exe";
  };
  auto place = [&](const fs::path& base) {
    fs::create_directories(edgeIn(base).parent_path());
    platform::writeFile(edgeIn(base), "", false);
  };
  report("no Edge anywhere gives nothing", platform::browserPath().empty(),
         platform::utf8(platform::browserPath()));
  place(bases[2]);
  report("Edge under LocalAppData is found", platform::browserPath() == edgeIn(bases[2]),
         platform::utf8(platform::browserPath()));
  place(bases[0]);
  report("ProgramFiles(x86) comes first", platform::browserPath() == edgeIn(bases[0]),
         platform::utf8(platform::browserPath()));
  SetEnvironmentVariableW(vars[0], L"");
  report("an empty variable is skipped", platform::browserPath() == edgeIn(bases[2]),
         platform::utf8(platform::browserPath()));
  for (const wchar_t* v : vars) SetEnvironmentVariableW(v, nullptr);
}

void checkListener() {
  auto first = http::listen("127.0.0.1", 0);
  if (!first) return report("a listener can be had", false);
  int port = first->port();
  report("a second listener on a held port is refused", !http::listen("127.0.0.1", port));
  first.reset();
  report("the port is free again once closed", http::listen("127.0.0.1", port).has_value());
}

void checkRandom() {
  unsigned char a[24] = {}, b[24] = {}, zero[24] = {};
  bool ok = platform::randomBytes(a, sizeof a) && platform::randomBytes(b, sizeof b);
  report("random bytes differ between draws",
         ok && std::memcmp(a, b, sizeof a) != 0 && std::memcmp(a, zero, sizeof a) != 0);
}

// The outgoing client on WinHTTP, through the same cases as libcurl's.
void checkFetch() {
  for (const auto& c : fetchcases::cases()) {
    std::string why = c.run();
    report("fetch: " + c.name, why.empty(), why);
  }
}

}  // namespace

int main() {
  std::vector<std::string> args = ownArgs();
  if (args.size() >= 2 && args[1].starts_with("--child-")) return child(args);

  fs::path dir = workDir();
  checkCommandLines(dir);
  checkProcesses(dir);
  checkShellOpen(dir);
  checkPaths(dir);
  checkFolders();
  checkBrowser(dir);
  checkListener();
  checkRandom();
  checkFetch();
  std::error_code ec;
  fs::remove_all(dir, ec);
  std::printf("%d failed\n", failures);
  return failures;
}
