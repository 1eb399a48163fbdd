// What a program started by the platform layer inherits.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "http/server.h"
#include "platform/platform.h"
#include "temp_folder.h"

namespace {

using Start = TempFolder;

// The descriptors the child shell holds, listed by a program of its own so
// that the listing opens nothing in the shell itself.
std::string childDescriptors(const std::filesystem::path& out) {
  std::string script = "exec > '" + out.string() + "' && ls -1 /proc/$$/fd";
  EXPECT_EQ(platform::runWait({"sh", "-c", script}, std::chrono::seconds(10)), 0);
  std::ifstream in(out);
  std::string all, line;
  while (std::getline(in, line)) all += line + " ";
  return all;
}

TEST_F(Start, ChildSeesOnlyItsThreeStandardDescriptors) {
  // A listening socket of the program's own, a plain socket such as a
  // library might open without close-on-exec, and an open file.
  auto listener = http::listen("127.0.0.1", 0);
  ASSERT_TRUE(listener);
  int plain = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(plain, 0);
  std::ofstream held(dir / "held.txt");
  // The child's descriptor 1 becomes the output file, so 0, 1 and 2 are all
  // it may hold.
  EXPECT_EQ(childDescriptors(dir / "fds.txt"), "0 1 2 ");
  ::close(plain);
}

using RunWait = TempFolder;

// Whether the process is still running: present and not a zombie.
bool running(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

TEST_F(RunWait, ExitStatusCrashMissingProgramAndTimeLimit) {
  using namespace std::chrono_literals;
  EXPECT_EQ(platform::runWait({"sh", "-c", "exit 7"}, 10s), 7);
  EXPECT_EQ(platform::runWait({"sh", "-c", "kill -KILL $$"}, 10s), -1);
  EXPECT_EQ(platform::runWait({(dir / "missing").string()}, 10s), -1);

  // At the limit the program is killed with the helper it started.
  std::string pidFile = (dir / "helper").string();
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(platform::runWait({"sh", "-c", "sleep 60 & echo $! > '" + pidFile + "'; wait"}, 500ms),
            platform::kTimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
  std::string helper;
  std::ifstream(pidFile) >> helper;
  ASSERT_FALSE(helper.empty());
  for (int i = 0; i < 100 && running(helper); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(running(helper)) << "the helper " << helper << " outlived the time limit";
}

}  // namespace
