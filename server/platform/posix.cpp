// Linux side of the platform layer.
#include "platform/platform.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <thread>

extern char** environ;

namespace platform {
namespace fs = std::filesystem;

namespace {

fs::path fromEnvOr(const char* name, const fs::path& fallbackUnderHome) {
  std::string v = env(name);
  if (!v.empty()) return fs::path(v);
  fs::path home = homeDir();
  if (home.empty()) return {};
  return home / fallbackUnderHome;
}

// Looks a program name up on PATH the way execvp would; empty when not found.
fs::path onPath(const std::string& name) {
  std::string path = env("PATH");
  size_t begin = 0;
  while (begin <= path.size()) {
    size_t end = path.find(':', begin);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(begin, end - begin);
    if (dir.empty()) dir = ".";
    fs::path candidate = fs::path(dir) / name;
    if (access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) return candidate;
    begin = end + 1;
  }
  return {};
}

// Spawns argv with /dev/null for its standard streams; returns the pid or -1.
// With ownGroup the program leads a new process group, so that it can be
// ended together with whatever it started.
pid_t spawn(const std::vector<std::string>& argv, bool ownGroup = false) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  // A child must not inherit our listening socket, connections or files: a
  // browser that outlives the program would keep the port taken. Sockets are
  // marked close-on-exec too, but a descriptor opened by a library between
  // its creation and that mark must not slip through either.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (ownGroup) {
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
  }
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Percent-encodes a path for a file:// address; only unreserved characters
// and '/' stay as they are, so the result holds no quote or space.
std::string fileURI(const fs::path& p) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : p.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The error of the last failed system call.
std::error_code lastError() { return {errno, std::generic_category()}; }

}  // namespace

std::string utf8(const fs::path& p) { return p.string(); }
fs::path pathOf(std::string_view text) { return fs::path(std::string(text)); }

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

fs::path homeDir() {
  std::string home = env("HOME");
  if (!home.empty()) return home;
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

fs::path tempDir() {
  std::error_code ec;
  fs::path t = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : t;
}

fs::path roamingDataDir() { return fromEnvOr("XDG_CONFIG_HOME", ".config"); }
fs::path localDataDir() { return fromEnvOr("XDG_DATA_HOME", ".local/share"); }

fs::path documentsDir() {
  // user-dirs.dirs holds lines such as XDG_DOCUMENTS_DIR="$HOME/Documents".
  fs::path config = roamingDataDir();
  fs::path home = homeDir();
  if (config.empty() || home.empty()) return {};
  std::ifstream in(config / "user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0) continue;
    size_t end = line.rfind('"');
    if (end <= key.size()) return {};
    std::string value = line.substr(key.size(), end - key.size());
    if (value.rfind("$HOME", 0) == 0) value = home.string() + value.substr(5);
    fs::path dir = fs::path(value).lexically_normal();
    if (!dir.is_absolute() || dir == home.lexically_normal() ||
        dir == (home / "").lexically_normal())
      return {};
    return dir;
  }
  return {};
}

bool randomBytes(void* buf, std::size_t n) {
  auto* p = static_cast<unsigned char*>(buf);
  while (n > 0) {
    ssize_t got = getrandom(p, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

void messageBox(const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  if (!onPath("zenity").empty()) {
    runWait({"zenity", "--info", "--no-markup", "--title=" + caption, "--text=" + text},
            std::chrono::hours(24));
  } else if (!onPath("kdialog").empty()) {
    runWait({"kdialog", "--title", caption, "--msgbox", text}, std::chrono::hours(24));
  }
}

fs::path browserPath() {
  for (const char* name : {"microsoft-edge", "microsoft-edge-stable", "chromium",
                           "chromium-browser", "google-chrome", "google-chrome-stable"}) {
    fs::path p = onPath(name);
    if (!p.empty()) return p;
  }
  return {};
}

std::vector<std::string> browserExtraArgs() {
  // Chromium refuses to start as root without this flag; our users are never
  // root, so the flag (which turns the sandbox off) is only ever added then.
  if (geteuid() == 0) return {"--no-sandbox"};
  return {};
}

bool start(const std::vector<std::string>& argv) {
  pid_t pid = spawn(argv);
  if (pid < 0) return false;
  // Reap the child whenever it ends so that it leaves no zombie behind.
  std::thread([pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

int runWait(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  pid_t pid = spawn(argv, true);
  if (pid < 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      // A browser leaves helper processes of its own; they go with it.
      kill(-pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return kTimedOut;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void shellOpen(const std::string& target) { start({"xdg-open", target}); }

void showInFolder(const fs::path& file) {
  // The desktop's file manager can select the file when it offers ShowItems
  // over D-Bus; otherwise the folder alone is opened.
  if (!onPath("gdbus").empty()) {
    int rc = runWait({"gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1",
                      "--object-path", "/org/freedesktop/FileManager1", "--method",
                      "org.freedesktop.FileManager1.ShowItems", "['" + fileURI(file) + "']", ""},
                     std::chrono::seconds(3));
    if (rc == 0) return;
  }
  shellOpen(file.parent_path().string());
}

std::error_code writeFile(const fs::path& file, std::string_view bytes, bool exclusive) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
  int fd;
  do {
    fd = ::open(file.c_str(), flags, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return lastError();
  std::error_code ec;
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ec = lastError();
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (!ec && ::fsync(fd) != 0) ec = lastError();
  if (::close(fd) != 0 && !ec) ec = lastError();
  if (ec) ::unlink(file.c_str());
  return ec;
}

std::error_code replaceFile(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return lastError();
  return {};
}

std::error_code syncFolder(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return lastError();
  std::error_code ec;
  if (::fsync(fd) != 0) ec = lastError();
  ::close(fd);
  return ec;
}

std::chrono::year_month_day localDate(std::chrono::system_clock::time_point when) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  return std::chrono::year(local.tm_year + 1900) / (local.tm_mon + 1) / local.tm_mday;
}

void prepareListener(std::uintptr_t socketHandle) {
  // SO_REUSEADDR lets a restart bind while connections of the last run sit in
  // TIME_WAIT; Linux still refuses the bind while another socket listens on
  // the port. SO_REUSEPORT is never set: it would let two copies share it.
  int fd = static_cast<int>(socketHandle);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  keepFromChildren(socketHandle);
}

void keepFromChildren(std::uintptr_t handle) {
  int fd = static_cast<int>(handle);
  int flags = fcntl(fd, F_GETFD);
  if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

}  // namespace platform
