// The operating system behind one small interface. Nothing else in the server
// includes an operating-system header; posix.cpp and windows.cpp each implement
// all of this for their system.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

// Paths are kept as std::filesystem::path; text crossing into JSON or pages is
// UTF-8. These two convert without loss on both systems (wide paths on Windows).
std::string utf8(const std::filesystem::path& p);
std::filesystem::path pathOf(std::string_view utf8Text);

// An environment variable's value, empty when it is unset.
std::string env(const char* name);

// The user's folders, or an empty path when the system gives no answer.
std::filesystem::path roamingDataDir();
std::filesystem::path localDataDir();
std::filesystem::path documentsDir();
std::filesystem::path homeDir();
std::filesystem::path tempDir();

// Fills buf with bytes from the system's cryptographic source. Returns false
// only when the source fails, which the caller treats as fatal.
bool randomBytes(void* buf, std::size_t n);

// Shows a modal message with the given caption and text, and returns when the
// user has closed it.
void messageBox(const std::string& caption, const std::string& text);

// The browser that opens the program's windows: its full path, or empty.
std::filesystem::path browserPath();

// Extra arguments the browser needs on this system after the program's own
// (on Linux, --no-sandbox when running as root).
std::vector<std::string> browserExtraArgs();

// Starts a program from an argument vector (never through a shell), with no
// console, no input or output and no other inherited descriptor or handle, and does not wait for it
// (a browser window it opens shows as usual). argv[0] is the program; it is looked up on PATH when
// it has no folder part. Returns false when the program could not be started.
bool start(const std::vector<std::string>& argv);

// Starts a program like start() and waits for it at most `limit`; a program
// still running then is killed, together with the programs it started itself
// (on Linux its process group). Returns its exit status; -1 when it could not
// be started or ended without one (a crash); kTimedOut when it was killed at
// the limit.
inline constexpr int kTimedOut = -2;
int runWait(const std::vector<std::string>& argv, std::chrono::milliseconds limit);

// Hands a web address, file or folder to the system's shell, which opens it
// with the program registered for it. Failures are ignored.
void shellOpen(const std::string& target);

// Shows the file selected in its folder. Failures are ignored.
void showInFolder(const std::filesystem::path& file);

// Writes bytes to the file and flushes them to the disk before returning
// (fsync / FlushFileBuffers). With `exclusive` the file must not exist yet, and
// an existing one gives std::errc::file_exists (a generic error code, on every
// system); otherwise it is created or emptied. New files are the user's
// alone (mode 0600 on POSIX systems): the board holds the key of its remote
// link, and its daily copies and backups hold it too. When a
// step after opening fails, the file is removed, since this call made or
// emptied it. Returns the first failure, or no error.
std::error_code writeFile(const std::filesystem::path& file, std::string_view bytes,
                          bool exclusive);

// Moves `from` over `to` in one step, replacing any file there.
std::error_code replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes the folder's list of names to the disk, so that a file just created
// or renamed in it survives a power cut. Nothing to do where the file system
// does this by itself (Windows).
std::error_code syncFolder(const std::filesystem::path& dir);

// The calendar date of the moment in the system's local time zone.
std::chrono::year_month_day localDate(std::chrono::system_clock::time_point when);

// Prepares a listening socket before bind: the port must be refused while
// another socket listens on it, yet be free at once for a restart while old
// connections linger.
// The socket is also kept from programs the process starts.
void prepareListener(std::uintptr_t socketHandle);

// Marks a socket so that programs the process starts do not inherit it.
void keepFromChildren(std::uintptr_t socketHandle);

// Whether Windows gives a file name (UTF-8, without folder) to a device: CON,
// PRN, AUX, NUL, CONIN$, CONOUT$, COM0 to COM9 and LPT0 to LPT9 (with the
// superscripts 1 to 3 too), whatever follows a dot and with spaces before
// it, in any case. Opening such a "file" reaches the device and no file is
// ever made. The same answer on every system, so that a name saved here can
// be copied to Windows.
bool isDeviceName(std::string_view fileName);

}  // namespace platform
