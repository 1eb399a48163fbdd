// What a program started by the platform layer inherits.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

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

}  // namespace
