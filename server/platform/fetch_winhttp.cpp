// fetch on WinHTTP (Windows). winhttp.dll is bound on first use from the
// system folder, like the shell's DLLs.
// clang-format off
#include <windows.h>
#include <winhttp.h>
// clang-format on

#include <algorithm>
#include <cwchar>
#include <memory>
#include <optional>

#include "platform/fetch.h"
#include "platform/win32.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// The WinHTTP calls as pointers looked up at run time. Their types come from the header's
// declarations, so every call through the table is still checked by the compiler.
struct WinHttp {
  decltype(&::WinHttpOpen) open;
  decltype(&::WinHttpConnect) connect;
  decltype(&::WinHttpOpenRequest) openRequest;
  decltype(&::WinHttpSetTimeouts) setTimeouts;
  decltype(&::WinHttpSetOption) setOption;
  decltype(&::WinHttpSendRequest) sendRequest;
  decltype(&::WinHttpReceiveResponse) receiveResponse;
  decltype(&::WinHttpQueryHeaders) queryHeaders;
  decltype(&::WinHttpQueryDataAvailable) dataAvailable;
  decltype(&::WinHttpReadData) readData;
  decltype(&::WinHttpCloseHandle) closeHandle;
  // One missing entry rules out the whole table, so fetch tests this once and then calls through
  // the pointers without further checks.
  bool ok() const {
    return open && connect && openRequest && setTimeouts && setOption && sendRequest &&
           receiveResponse && queryHeaders && dataAvailable && readData && closeHandle;
  }
};

const WinHttp& winHttp() {
  // Filled by the first call and kept for the life of the process; other threads calling meanwhile
  // wait until it is complete.
  static const WinHttp calls = [] {
    const wchar_t* dll = L"winhttp.dll";
    return WinHttp{
        entry<decltype(&::WinHttpOpen)>(dll, "WinHttpOpen"),
        entry<decltype(&::WinHttpConnect)>(dll, "WinHttpConnect"),
        entry<decltype(&::WinHttpOpenRequest)>(dll, "WinHttpOpenRequest"),
        entry<decltype(&::WinHttpSetTimeouts)>(dll, "WinHttpSetTimeouts"),
        entry<decltype(&::WinHttpSetOption)>(dll, "WinHttpSetOption"),
        entry<decltype(&::WinHttpSendRequest)>(dll, "WinHttpSendRequest"),
        entry<decltype(&::WinHttpReceiveResponse)>(dll, "WinHttpReceiveResponse"),
        entry<decltype(&::WinHttpQueryHeaders)>(dll, "WinHttpQueryHeaders"),
        entry<decltype(&::WinHttpQueryDataAvailable)>(dll, "WinHttpQueryDataAvailable"),
        entry<decltype(&::WinHttpReadData)>(dll, "WinHttpReadData"),
        entry<decltype(&::WinHttpCloseHandle)>(dll, "WinHttpCloseHandle"),
    };
  }();
  return calls;
}

// unique_ptr skips this for a null handle. In fetch the handles close in reverse order of their
// making: request, connection, then session.
struct Close {
  void operator()(void* h) const { winHttp().closeHandle(h); }
};
using Handle = std::unique_ptr<void, Close>;

// WinHTTP's own error numbers are not in the system's message table.
std::string failure(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
      return "timed out";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "could not resolve host";
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "could not connect";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "connection failed";
    case ERROR_WINHTTP_SECURE_FAILURE:
      return "TLS failure";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "not an HTTP reply";
    default:
      // WinHTTP's numbers lie from 12000 to 12999: 12005 becomes "WinHTTP error 12005", while 5
      // goes to the system's table.
      return code >= 12000 && code < 13000 ? "WinHTTP error " + std::to_string(code)
                                           : winError(code).message();
  }
}

// What is left of the exchange's time, at least one millisecond (WinHTTP
// reads 0 as "no limit").
int remaining(Clock::time_point deadline) {
  // The cast drops fractions, so 0.4 ms left counts as 0 and is raised to 1, as is a deadline
  // already past. The result therefore never shows that time is up; fetch compares the clock
  // itself.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 1, 0x7fffffff));
}

}  // namespace

std::expected<FetchReply, std::string> fetch(const FetchAsk& ask) {
  std::optional<URLParts> url = splitURL(ask.url);
  if (!url) return std::unexpected("address not accepted");
  for (const auto& [name, value] : ask.headers)
    if (!headerAccepted(name, value)) return std::unexpected("header not accepted");
  const WinHttp& w = winHttp();
  if (!w.ok()) return std::unexpected("no HTTP client");
  // Fixed before the session is opened, so the setup below counts against the limit too.
  Clock::time_point deadline = Clock::now() + ask.limit;

  // No user agent of the program's own: a null agent sends none.
  Handle session(w.open(nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                        WINHTTP_NO_PROXY_BYPASS, 0));
  // Windows versions before 8.1 do not know the automatic proxy setting; the older default setting
  // is tried before giving up.
  if (!session)
    session.reset(w.open(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                         WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return std::unexpected(failure(GetLastError()));
  Handle connection(
      w.connect(session.get(), wide(url->host).c_str(), static_cast<INTERNET_PORT>(url->port), 0));
  if (!connection) return std::unexpected(failure(GetLastError()));
  Handle request(w.openRequest(connection.get(), wide(ask.method).c_str(), wide(url->path).c_str(),
                               nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                               url->secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request) return std::unexpected(failure(GetLastError()));
  // A 3xx reply thus reaches the caller with its own status. The options must be in place before
  // the request is sent.
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  w.setOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
  // No cookie is stored or added, and a 401 comes back as an ordinary reply instead of starting a
  // login.
  DWORD plain = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_AUTHENTICATION;
  w.setOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &plain, sizeof plain);

  // WinHTTP bounds each step, not the exchange: every step gets what is left.
  // The wait for the reply's header has a limit of its own.
  auto bound = [&] {
    // The four values are for name lookup, connecting, sending and receiving. With a limit of 8000
    // ms and 3000 spent, each becomes 5000.
    int left = remaining(deadline);
    w.setTimeouts(request.get(), left, left, left, left);
    DWORD header = static_cast<DWORD>(left);
    w.setOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &header, sizeof header);
  };
  std::wstring headers;
  // headerAccepted has refused line breaks in names and values, so each pair makes exactly one
  // line.
  for (const auto& [name, value] : ask.headers) headers += wide(name + ": " + value) + L"\r\n";
  bound();
  // The parameter is not const, but WinHTTP only reads the bytes being sent.
  auto body = const_cast<char*>(ask.body.data());
  auto size = static_cast<DWORD>(ask.body.size());
  // The length -1 lets WinHTTP measure the header text up to its NUL. The body goes along whole in
  // this call, so its own size and the total are the same number, which also becomes the
  // Content-Length.
  if (!w.sendRequest(request.get(),
                     headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                     static_cast<DWORD>(-1L), size ? body : WINHTTP_NO_REQUEST_DATA, size, size, 0))
    return std::unexpected(failure(GetLastError()));
  // Sending has used up some of the time, so the wait for the reply gets a smaller share.
  bound();
  if (!w.receiveResponse(request.get(), nullptr)) return std::unexpected(failure(GetLastError()));
  // The steps inside one call can together take longer than the bound each was given; a reply that
  // comes too late is treated as none.
  if (Clock::now() >= deadline) return std::unexpected(failure(ERROR_WINHTTP_TIMEOUT));

  FetchReply reply;
  DWORD status = 0, length = sizeof status;
  // The number flag makes WinHTTP write a DWORD in place of text, so length must hold the size of
  // one.
  if (!w.queryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &status, &length, WINHTTP_NO_HEADER_INDEX))
    return std::unexpected(failure(GetLastError()));
  reply.status = static_cast<int>(status);

  // A body shorter than its stated length was broken off, even when the
  // client reads the early end as the end.
  wchar_t stated[32] = L"";
  // Counted in bytes, not characters, as the query expects.
  DWORD statedSize = sizeof stated;
  // Stays empty when the reply states no length, as with a chunked body; the end of the data is
  // then taken as the true end.
  std::optional<unsigned long long> promised;
  if (w.queryHeaders(request.get(), WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                     stated, &statedSize, WINHTTP_NO_HEADER_INDEX))
    promised = std::wcstoull(stated, nullptr, 10);

  std::string piece;
  for (;;) {
    // Asking what has arrived first makes the read return what is there
    // instead of waiting for a full buffer.
    bound();
    DWORD ready = 0, got = 0;
    // The status has already arrived, so from here on a failure or the deadline ends the loop with
    // what was read, not with an error.
    if (Clock::now() >= deadline || !w.dataAvailable(request.get(), &ready)) {
      reply.whole = false;
      break;
    }
    if (ready > 0) {
      // Bounds the buffer whatever amount is announced: 200000 waiting bytes take at least four
      // turns.
      piece.resize(std::min<DWORD>(ready, 64 * 1024));
      if (!w.readData(request.get(), piece.data(), static_cast<DWORD>(piece.size()), &got)) {
        reply.whole = false;
        break;
      }
    }
    // Reached with nothing ready, when no read was made, or after a read that gave nothing; both
    // mean the end. With 500 bytes promised and 300 received, whole becomes false.
    if (got == 0) {
      reply.whole = !promised || *promised == reply.body.size();
      break;
    }
    // The body never exceeds maxBody, so this cannot wrap. A piece that fills the room exactly is
    // kept, and the next turn finds out whether more follows.
    size_t room = ask.maxBody - reply.body.size();
    if (got > room) {
      reply.body.append(piece.data(), room);
      reply.whole = false;
      break;
    }
    reply.body.append(piece.data(), got);
  }
  return reply;
}

}  // namespace platform
