// Where the saved files go when the system names no Documents folder.
#include "shell/folders.h"

#include <gtest/gtest.h>

namespace {

TEST(DocumentsIn, AlwaysAnAbsoluteFolder) {
  struct {
    const char* docs;
    const char* home;
    const char* temp;
    const char* want;
  } cases[] = {
      {"/srv/docs/", "/home/u", "/tmp", "/srv/docs/"},
      {"/srv/a/../docs", "/home/u", "/tmp", "/srv/docs"},
      {"", "/home/u", "/tmp", "/home/u/Documents"},
      {"", "", "/tmp", "/tmp/Documents"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell::documentsIn(c.docs, c.home, c.temp), std::filesystem::path(c.want))
        << c.docs << " | " << c.home;
}

}  // namespace
