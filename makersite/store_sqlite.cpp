// The SQLite store: one file in write-ahead-log mode, every change flushed
// to the disk before it is acknowledged (synchronous=FULL). Readers run side
// by side on connections of their own; writers take turns on a lock of this
// process, and BEGIN IMMEDIATE makes another process wait its turn too.

#include <sqlite3.h>

#include <mutex>

#include "makersite/pool.h"
#include "makersite/store.h"

namespace site {
namespace {

// Each board has one row in boards, and revs holds a row for each kept revision, found by id and
// rev. rev and written are 0 from creation until the first put, so written = 0 marks a board that
// was never written; sweep relies on that. IF NOT EXISTS lets the text run again on a file that
// already has its tables.
const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS boards (
  id TEXT PRIMARY KEY,
  key TEXT NOT NULL,
  rev INTEGER NOT NULL,
  created INTEGER NOT NULL,
  written INTEGER NOT NULL,
  readat INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS revs (
  id TEXT NOT NULL,
  rev INTEGER NOT NULL,
  src TEXT NOT NULL,
  at INTEGER NOT NULL,
  data TEXT NOT NULL,
  PRIMARY KEY (id, rev)
);
)";

class Connection {
 public:
  explicit Connection(sqlite3* db) : db_(db) {}
  ~Connection() {
    // Statements go first: sqlite3_close_v2 keeps a handle alive as long as an unfinalized
    // statement belongs to it.
    for (auto& [sql, st] : statements_) sqlite3_finalize(st);
    sqlite3_close_v2(db_);
  }
  sqlite3* db() { return db_; }

  // A prepared statement, made once per connection; reset and unbound.
  StoreResult<sqlite3_stmt*> statement(const char* sql) {
    // Found by the text, not by the pointer, so the strings sweep builds anew on each call still
    // meet their cached statement. Every distinct text adds an entry for the life of the
    // connection, so values belong in bindings, not in the SQL.
    for (auto& [text, st] : statements_)
      if (text == sql) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return st;
      }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
      return std::unexpected(std::string("sqlite: ") + sqlite3_errmsg(db_));
    statements_.push_back({sql, st});
    return st;
  }

  std::string error() const { return std::string("sqlite: ") + sqlite3_errmsg(db_); }

  bool exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

 private:
  sqlite3* db_;
  std::vector<std::pair<std::string, sqlite3_stmt*>> statements_;
};

void bind(sqlite3_stmt* st, int i, std::string_view text) {
  // SQLITE_STATIC makes SQLite keep the pointer instead of a copy, so the text must stay alive and
  // unchanged until the statement has been stepped and reset.
  sqlite3_bind_text(st, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}
void bind(sqlite3_stmt* st, int i, std::int64_t n) { sqlite3_bind_int64(st, i, n); }

template <class... Args>
void bindAll(sqlite3_stmt* st, Args... args) {
  // The comma fold runs left to right: the first argument goes to the first question mark, the
  // second to the next, so the order of arguments must follow the SQL.
  int i = 0;
  (bind(st, ++i, args), ...);
}

std::string column(sqlite3_stmt* st, int i) {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  // A NULL column becomes an empty string, which get needs for a board without revisions. Taking
  // the length from SQLite keeps zero bytes inside the text.
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, i))) : std::string();
}

// Runs a statement that returns no rows; false on failure.
template <class... Args>
bool run(Connection& c, const char* sql, Args... args) {
  auto st = c.statement(sql);
  if (!st) return false;
  bindAll(*st, args...);
  int rc = sqlite3_step(*st);
  // The reset ends the statement's hold on the database. The message of a failed step stays on the
  // connection, so callers can read error() right after a false.
  sqlite3_reset(*st);
  return rc == SQLITE_DONE;
}

class SQLiteStore : public Store {
 public:
  explicit SQLiteStore(std::string path) : path_(std::move(path)) {}

  StoreResult<void> open(int connections) {
    for (int i = 0; i < connections; ++i) {
      sqlite3* db = nullptr;
      int rc = sqlite3_open_v2(path_.c_str(), &db,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                               nullptr);
      // The Connection takes the handle before rc is looked at: a failed open usually still yields
      // a handle, which carries the message and has to be closed.
      auto conn = std::make_unique<Connection>(db);
      if (rc != SQLITE_OK) return std::unexpected(conn->error());
      sqlite3_busy_timeout(db, 10000);
      // The WAL mode and the tables live in the file, so the first connection sets them up for
      // all. The synchronous setting belongs to a connection and is repeated for each.
      if (i == 0 && (!conn->exec("PRAGMA journal_mode=WAL") || !conn->exec(kSchema)))
        return std::unexpected(conn->error());
      if (!conn->exec("PRAGMA synchronous=FULL")) return std::unexpected(conn->error());
      pool_.add(std::move(conn));
    }
    return {};
  }

  StoreResult<bool> create(std::string_view id, std::string_view keyHash,
                           std::int64_t now) override {
    // Locked before borrowing, here and in the other writers, so that a writer waiting its turn
    // does not keep a connection from the readers.
    std::lock_guard hold(writeLock_);
    auto c = pool_.borrow();
    if (!run(*c,
             "INSERT INTO boards (id, key, rev, created, written, readat) "
             "VALUES (?, ?, 0, ?, 0, ?) ON CONFLICT DO NOTHING",
             id, keyHash, now, now))
      return std::unexpected(c->error());
    // An id already taken inserts nothing and counts 0 changes: the result is false, not an error,
    // and the existing board keeps its key.
    return sqlite3_changes(c->db()) == 1;
  }

  StoreResult<std::optional<Board>> get(std::string_view id) override {
    auto c = pool_.borrow();
    // The LEFT JOIN still yields a row for a board at rev 0, which has no entry in revs; src and
    // data then come out empty and at is 0. Board wants readat last, so the column numbers below
    // are not in order.
    auto st = c->statement(
        "SELECT b.key, b.rev, b.readat, r.src, r.data, r.at FROM boards b "
        "LEFT JOIN revs r ON r.id = b.id AND r.rev = b.rev WHERE b.id = ?");
    if (!st) return std::unexpected(st.error());
    bindAll(*st, id);
    int rc = sqlite3_step(*st);
    std::optional<Board> board;
    if (rc == SQLITE_ROW)
      board = Board{column(*st, 0), sqlite3_column_int64(*st, 1), column(*st, 3),
                    column(*st, 4), sqlite3_column_int64(*st, 5), sqlite3_column_int64(*st, 2)};
    // Reset only after the columns were copied, since it invalidates them; without it the open
    // read would linger on the pooled connection.
    sqlite3_reset(*st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return std::unexpected(c->error());
    return board;
  }

  StoreResult<void> markRead(std::string_view id, std::int64_t now) override {
    std::lock_guard hold(writeLock_);
    auto c = pool_.borrow();
    // An unknown id changes no row and still counts as success. readat moves only here after
    // creation; put leaves it alone.
    if (!run(*c, "UPDATE boards SET readat = ? WHERE id = ?", now, id))
      return std::unexpected(c->error());
    return {};
  }

  StoreResult<std::optional<std::string>> keyOf(std::string_view id) override {
    auto c = pool_.borrow();
    auto st = c->statement("SELECT key FROM boards WHERE id = ?");
    if (!st) return std::unexpected(st.error());
    bindAll(*st, id);
    int rc = sqlite3_step(*st);
    std::optional<std::string> key;
    if (rc == SQLITE_ROW) key = column(*st, 0);
    sqlite3_reset(*st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return std::unexpected(c->error());
    return key;
  }

  StoreResult<PutResult> put(std::string_view id, std::string_view src, std::string_view data,
                             std::optional<std::int64_t> base, std::int64_t now) override {
    std::lock_guard hold(writeLock_);
    auto c = pool_.borrow();
    // IMMEDIATE takes the write lock before putIn reads the revision, so no other process can
    // change it between that check and the update.
    if (!c->exec("BEGIN IMMEDIATE")) return std::unexpected(c->error());
    auto result = putIn(*c, id, src, data, base, now);
    // Stale and missing are ordinary results found before anything was written; the rollback
    // merely ends the transaction. After an error it also undoes the steps already done.
    if (!result || result->stale || result->missing) {
      c->exec("ROLLBACK");
      return result;
    }
    if (!c->exec("COMMIT")) {
      // Copied first, because the ROLLBACK would replace the connection's message.
      auto err = c->error();
      c->exec("ROLLBACK");
      return std::unexpected(err);
    }
    return result;
  }

  StoreResult<bool> remove(std::string_view id) override {
    std::lock_guard hold(writeLock_);
    auto c = pool_.borrow();
    if (!c->exec("BEGIN IMMEDIATE")) return std::unexpected(c->error());
    bool ok = run(*c, "DELETE FROM revs WHERE id = ?", id) &&
              run(*c, "DELETE FROM boards WHERE id = ?", id);
    // Counts the last DELETE alone, the one on boards: 1 when the board existed, 0 when not,
    // however many revisions went before it.
    bool was = sqlite3_changes(c->db()) == 1;
    if (!ok || !c->exec("COMMIT")) {
      auto err = c->error();
      c->exec("ROLLBACK");
      return std::unexpected(err);
    }
    return was;
  }

  StoreResult<std::vector<RevisionInfo>> revisions(std::string_view id) override {
    auto c = pool_.borrow();
    auto st = c->statement("SELECT rev, src, at FROM revs WHERE id = ? ORDER BY rev DESC");
    if (!st) return std::unexpected(st.error());
    bindAll(*st, id);
    std::vector<RevisionInfo> out;
    int rc;
    while ((rc = sqlite3_step(*st)) == SQLITE_ROW)
      out.push_back({sqlite3_column_int64(*st, 0), column(*st, 1), sqlite3_column_int64(*st, 2)});
    sqlite3_reset(*st);
    // The loop also ends on an error, and then the rows gathered so far are dropped rather than
    // passed off as the full list.
    if (rc != SQLITE_DONE) return std::unexpected(c->error());
    return out;
  }

  StoreResult<std::optional<Board>> revision(std::string_view id, std::int64_t rev) override {
    auto c = pool_.borrow();
    auto st = c->statement("SELECT src, data, at FROM revs WHERE id = ? AND rev = ?");
    if (!st) return std::unexpected(st.error());
    bindAll(*st, id, rev);
    int rc = sqlite3_step(*st);
    std::optional<Board> out;
    if (rc == SQLITE_ROW)
      out = Board{"", rev, column(*st, 0), column(*st, 1), sqlite3_column_int64(*st, 2)};
    sqlite3_reset(*st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return std::unexpected(c->error());
    return out;
  }

  StoreResult<std::int64_t> sweep(std::int64_t now, std::int64_t unwrittenAge,
                                  std::int64_t unreadAge) override {
    std::lock_guard hold(writeLock_);
    auto c = pool_.borrow();
    // With now 1000, unwrittenAge 100 and unreadAge 500, this picks boards created before 900 and
    // never written, and any board last read before 500.
    const char* gone = "SELECT id FROM boards WHERE (written = 0 AND created < ?) OR readat < ?";
    std::string revsSql = std::string("DELETE FROM revs WHERE id IN (") + gone + ")";
    std::string boardsSql = std::string("DELETE FROM boards WHERE id IN (") + gone + ")";
    if (!c->exec("BEGIN IMMEDIATE")) return std::unexpected(c->error());
    std::int64_t n = 0;
    // Revisions must go first: both deletes choose their ids from boards, so once the boards were
    // gone their revisions could no longer be found.
    bool ok = run(*c, revsSql.c_str(), now - unwrittenAge, now - unreadAge) &&
              run(*c, boardsSql.c_str(), now - unwrittenAge, now - unreadAge);
    n = sqlite3_changes(c->db());
    if (!ok || !c->exec("COMMIT")) {
      auto err = c->error();
      c->exec("ROLLBACK");
      return std::unexpected(err);
    }
    return n;
  }

 private:
  StoreResult<PutResult> putIn(Connection& c, std::string_view id, std::string_view src,
                               std::string_view data, std::optional<std::int64_t> base,
                               std::int64_t now) {
    auto st = c.statement("SELECT rev FROM boards WHERE id = ?");
    if (!st) return std::unexpected(st.error());
    bindAll(*st, id);
    int rc = sqlite3_step(*st);
    std::int64_t current = rc == SQLITE_ROW ? sqlite3_column_int64(*st, 0) : 0;
    sqlite3_reset(*st);
    if (rc == SQLITE_DONE) return PutResult{.missing = true};
    if (rc != SQLITE_ROW) return std::unexpected(c.error());
    // With base 3 and the board at 4, the put is refused and the caller learns the 4. Without a
    // base the new revision goes on top of whatever is there.
    if (base && *base != current) return PutResult{.rev = current, .stale = true};
    std::int64_t rev = current + 1;
    // The last step prunes: if kKeptRevisions were 3, writing revision 5 would delete those up to
    // 2 and leave 3, 4 and 5.
    if (!run(c, "UPDATE boards SET rev = ?, written = ? WHERE id = ?", rev, now, id) ||
        !run(c, "INSERT INTO revs (id, rev, src, at, data) VALUES (?, ?, ?, ?, ?)", id, rev, src,
             now, data) ||
        !run(c, "DELETE FROM revs WHERE id = ? AND rev <= ?", id,
             rev - static_cast<std::int64_t>(kKeptRevisions)))
      return std::unexpected(c.error());
    return PutResult{.rev = rev};
  }

  std::string path_;
  Pool<Connection> pool_;
  std::mutex writeLock_;
};

}  // namespace

StoreResult<std::unique_ptr<Store>> openSQLite(const std::string& path, int connections) {
  auto store = std::make_unique<SQLiteStore>(path);
  // At least one connection is needed, since the first one also creates the tables.
  if (auto ok = store->open(std::max(1, connections)); !ok) return std::unexpected(ok.error());
  return store;
}

}  // namespace site
