// The board store: one interface, with SQLite (one file, the default) and
// PostgreSQL (one database shared by several site processes) behind it.
// Every call is one transaction; every failure is a sentence for the log,
// never shown to the user as it is. Safe to call from many threads at once.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace site {

// How many revisions of a board are kept, the newest.
inline constexpr int kKeptRevisions = 20;

// A board as get gives it: its current revision with the source and record
// of that revision. A new board is revision 0, with empty `src` and `data`.
struct Board {
  std::string keyHash;
  std::int64_t rev = 0;
  std::string src;
  std::string data;
  std::int64_t at = 0;      // when that revision was written (seconds since 1970)
  std::int64_t readAt = 0;  // when the board was last marked read
};

struct RevisionInfo {
  std::int64_t rev = 0;
  std::string src;
  std::int64_t at = 0;
};

// What a put came to: the new revision, or, for a stale base, the board's
// current one with `stale` set. `missing` when the board is not there.
struct PutResult {
  std::int64_t rev = 0;
  bool stale = false;
  bool missing = false;
};

template <class T>
using StoreResult = std::expected<T, std::string>;

class Store {
 public:
  virtual ~Store() = default;

  // Adds a board at revision 0; false when the identifier is taken.
  virtual StoreResult<bool> create(std::string_view id, std::string_view keyHash,
                                   std::int64_t now) = 0;
  // The board with its current revision, or nothing.
  virtual StoreResult<std::optional<Board>> get(std::string_view id) = 0;
  // Notes that the board was read at `now`. Callers mark a board at most
  // once a day (by its readAt), so that reading stays a read.
  virtual StoreResult<void> markRead(std::string_view id, std::int64_t now) = 0;
  // The stored key hash of a board, or nothing.
  virtual StoreResult<std::optional<std::string>> keyOf(std::string_view id) = 0;
  // Stores a new revision: the current one plus one, in one transaction with
  // the board's row, dropping revisions beyond the newest kKeptRevisions.
  // With a base other than the current revision nothing changes and the
  // result is stale.
  virtual StoreResult<PutResult> put(std::string_view id, std::string_view src,
                                     std::string_view data, std::optional<std::int64_t> base,
                                     std::int64_t now) = 0;
  // Removes the board and its revisions; false when it was not there.
  virtual StoreResult<bool> remove(std::string_view id) = 0;
  // The kept revisions, newest first.
  virtual StoreResult<std::vector<RevisionInfo>> revisions(std::string_view id) = 0;
  // One kept revision, or nothing.
  virtual StoreResult<std::optional<Board>> revision(std::string_view id, std::int64_t rev) = 0;
  // Housekeeping: removes the boards never written within `unwrittenAge`
  // seconds of their creation and those not read for `unreadAge` seconds.
  // Gives how many went.
  virtual StoreResult<std::int64_t> sweep(std::int64_t now, std::int64_t unwrittenAge,
                                          std::int64_t unreadAge) = 0;
};

// Opens the store a --db text names: "sqlite:PATH" (the file is made when
// missing) or a PostgreSQL connection URI ("postgresql://..." or
// "postgres://..."). The schema is made when missing. `connections` bounds
// the connections kept open at once.
StoreResult<std::unique_ptr<Store>> openStore(std::string_view spec, int connections);

StoreResult<std::unique_ptr<Store>> openSQLite(const std::string& path, int connections);
StoreResult<std::unique_ptr<Store>> openPostgres(const std::string& uri, int connections);

}  // namespace site
