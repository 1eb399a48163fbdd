// The PostgreSQL store: the same tables as the SQLite one, for a maker whose
// site runs as several processes on one database. Records are kept in text
// columns (never jsonb, which would reorder their members), stored out of
// line without compression so that a read hands the bytes straight back.
// A put locks its board's row (SELECT ... FOR UPDATE), so that puts from
// every process take turns and each revision number is given once.

#include <libpq-fe.h>

#include <array>
#include <charconv>

#include "makersite/pool.h"
#include "makersite/store.h"

namespace site {
namespace {

// The advisory lock is known by its number alone, so every process has to use the same one. It
// belongs to the session: if a statement fails before the unlock, closing the connection releases
// it. The column written stays 0 until the first put, which is how sweep finds boards never
// written. No foreign key ties revs to boards, so the statements that delete boards must delete
// their revisions too.
const char* kSchema = R"(
SELECT pg_advisory_lock(72600141);
CREATE TABLE IF NOT EXISTS boards (
  id text PRIMARY KEY,
  key text NOT NULL,
  rev bigint NOT NULL,
  created bigint NOT NULL,
  written bigint NOT NULL,
  readat bigint NOT NULL
);
CREATE TABLE IF NOT EXISTS revs (
  id text NOT NULL,
  rev bigint NOT NULL,
  src text NOT NULL,
  at bigint NOT NULL,
  data text NOT NULL,
  PRIMARY KEY (id, rev)
);
ALTER TABLE revs ALTER COLUMN data SET STORAGE EXTERNAL;
SELECT pg_advisory_unlock(72600141);
)";

// The statements every connection prepares, by name.
const std::array<std::pair<const char*, const char*>, 12> kStatements{{
    {"create",
     "INSERT INTO boards (id, key, rev, created, written, readat) VALUES ($1, $2, 0, $3, 0, $3) "
     "ON CONFLICT DO NOTHING"},
    {"get",
     "SELECT b.key, b.rev, b.readat, r.src, r.data, r.at FROM boards b "
     "LEFT JOIN revs r ON r.id = b.id AND r.rev = b.rev WHERE b.id = $1"},
    {"markread", "UPDATE boards SET readat = $2 WHERE id = $1"},
    {"keyof", "SELECT key FROM boards WHERE id = $1"},
    {"lock", "SELECT rev FROM boards WHERE id = $1 FOR UPDATE"},
    {"setrev", "UPDATE boards SET rev = $2, written = $3 WHERE id = $1"},
    {"addrev", "INSERT INTO revs (id, rev, src, at, data) VALUES ($1, $2, $3, $4, $5)"},
    {"droprevs", "DELETE FROM revs WHERE id = $1 AND rev <= $2"},
    {"remove", "WITH r AS (DELETE FROM revs WHERE id = $1) DELETE FROM boards WHERE id = $1"},
    {"revs", "SELECT rev, src, at FROM revs WHERE id = $1 ORDER BY rev DESC"},
    {"rev", "SELECT src, data, at FROM revs WHERE id = $1 AND rev = $2"},
    {"sweep",
     "WITH gone AS (DELETE FROM boards WHERE (written = 0 AND created < $1) OR readat < $2 "
     "RETURNING id), r AS (DELETE FROM revs WHERE id IN (SELECT id FROM gone)) "
     "SELECT count(*) FROM gone"},
}};

// One result, cleared when it goes.
class Result {
 public:
  // Takes ownership of the result; copying is deleted so that it is cleared once. libpq accepts a
  // null result here: its status reads as a fatal error, and clearing it does nothing.
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  // A query that finds no rows still counts as ok, so callers test rows() separately to tell "not
  // there" from a failure.
  bool ok() const {
    auto s = PQresultStatus(r_);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  }
  int rows() const { return PQntuples(r_); }
  // A null column comes back as an empty string, because libpq gives an empty value of length 0
  // for it.
  std::string text(int row, int col) const {
    return std::string(PQgetvalue(r_, row, col),
                       static_cast<std::size_t>(PQgetlength(r_, row, col)));
  }
  bool isNull(int row, int col) const { return PQgetisnull(r_, row, col); }
  std::int64_t number(int row, int col) const {
    // Stays 0 when there are no digits to parse, as with a null column. get relies on this for a
    // board without revisions.
    std::int64_t v = 0;
    const char* p = PQgetvalue(r_, row, col);
    std::from_chars(p, p + PQgetlength(r_, row, col), v);
    return v;
  }
  // libpq gives the row count as text, and an empty text for commands that have none, which reads
  // as 0 here.
  std::int64_t affected() const {
    std::int64_t v = 0;
    const char* p = PQcmdTuples(r_);
    std::from_chars(p, p + std::char_traits<char>::length(p), v);
    return v;
  }

 private:
  PGresult* r_;
};

// One database session with its prepared statements. ready() must have succeeded before script()
// or run() is called, since conn_ is null until then and run() refers to statements by name.
class Connection {
 public:
  explicit Connection(std::string uri) : uri_(std::move(uri)) {}
  ~Connection() {
    if (conn_) PQfinish(conn_);
  }

  // Connects, or connects again after the server went away.
  StoreResult<void> ready() {
    // PQstatus gives the state libpq last saw and does not ask the server.
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) return {};
    if (conn_) PQfinish(conn_);
    // A failed connection object is kept, because error() reads its message from it. The next
    // ready() or the destructor frees it.
    conn_ = PQconnectdb(uri_.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) return std::unexpected(error());
    // Prepared statements live and die with their session, so a new connection has to prepare them
    // all again.
    for (auto [name, sql] : kStatements) {
      // No parameter types are given, so the server infers them from the columns. That lets run()
      // send numbers as text.
      Result r(PQprepare(conn_, name, sql, 0, nullptr));
      if (!r.ok()) return std::unexpected(error());
    }
    return {};
  }

  // Used for BEGIN, COMMIT and ROLLBACK, which take no parameters and return no rows.
  StoreResult<void> script(const char* sql) {
    Result r(PQexec(conn_, sql));
    if (!r.ok()) return std::unexpected(error());
    return {};
  }

  // Runs a prepared statement with its parameters as texts.
  template <class... Args>
  Result run(const char* name, const Args&... args) {
    // The copies give each value a terminating zero, which a string_view need not have and which
    // libpq needs for parameters in text form. They also have to outlive the call below, as values
    // only points into them.
    std::array<std::string, sizeof...(Args)> owned{toText(args)...};
    std::array<const char*, sizeof...(Args)> values;
    std::array<int, sizeof...(Args)> lengths;
    for (std::size_t i = 0; i < owned.size(); ++i) {
      values[i] = owned[i].data();
      lengths[i] = static_cast<int>(owned[i].size());
    }
    // All zeros means text form for every parameter. The last argument of the call asks for text
    // results too, which Result::number depends on to parse digits.
    std::array<int, sizeof...(Args)> formats{};
    return Result(PQexecPrepared(conn_, name, static_cast<int>(owned.size()), values.data(),
                                 lengths.data(), formats.data(), 0));
  }

  // libpq keeps the message of the latest operation on the connection, so this must be called
  // before another command runs on it.
  std::string error() const {
    std::string e = conn_ ? PQerrorMessage(conn_) : "no connection";
    while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
    return "postgresql: " + e;
  }

 private:
  static std::string toText(std::string_view s) { return std::string(s); }
  static std::string toText(std::int64_t n) { return std::to_string(n); }

  std::string uri_;
  PGconn* conn_ = nullptr;
};

// Each operation borrows one connection through with(). All but put run a single statement, which
// PostgreSQL treats as its own transaction; put needs several and opens one explicitly.
class PostgresStore : public Store {
 public:
  StoreResult<void> open(const std::string& uri, int connections) {
    // The tables come first: the connections prepare statements on them.
    PGconn* first = PQconnectdb(uri.c_str());
    // Holds a copy of the message, since PQfinish below frees the connection's own text.
    std::string trouble;
    if (PQstatus(first) != CONNECTION_OK) {
      trouble = PQerrorMessage(first);
    } else {
      // PQexec stops at the first failing statement and returns its result, so one check covers
      // the whole script.
      Result r(PQexec(first, kSchema));
      if (!r.ok()) trouble = PQerrorMessage(first);
    }
    PQfinish(first);
    if (!trouble.empty()) return std::unexpected("postgresql: " + trouble);
    for (int i = 0; i < connections; ++i) {
      auto conn = std::make_unique<Connection>(uri);
      // Every connection is opened at the start, so one that fails makes the whole open fail
      // rather than a later request.
      if (auto ok = conn->ready(); !ok) return ok;
      pool_.add(std::move(conn));
    }
    return {};
  }

  StoreResult<bool> create(std::string_view id, std::string_view keyHash,
                           std::int64_t now) override {
    return with([&](Connection& c) -> StoreResult<bool> {
      Result r = c.run("create", id, keyHash, now);
      if (!r.ok()) return std::unexpected(c.error());
      // A taken identifier hits ON CONFLICT DO NOTHING, which is no error but affects 0 rows, so
      // the result is false.
      return r.affected() == 1;
    });
  }

  StoreResult<std::optional<Board>> get(std::string_view id) override {
    return with([&](Connection& c) -> StoreResult<std::optional<Board>> {
      Result r = c.run("get", id);
      if (!r.ok()) return std::unexpected(c.error());
      if (r.rows() == 0) return std::optional<Board>();
      // The columns come in a different order from Board's fields: readat is column 2 but goes
      // last. At revision 0 the LEFT JOIN finds no revision row, so src, data and at arrive as
      // nulls and become "", "" and 0.
      return Board{r.text(0, 0), r.number(0, 1), r.text(0, 3),
                   r.text(0, 4), r.number(0, 5), r.number(0, 2)};
    });
  }

  StoreResult<void> markRead(std::string_view id, std::int64_t now) override {
    return with([&](Connection& c) -> StoreResult<void> {
      // An unknown board updates no rows and still counts as success.
      Result r = c.run("markread", id, now);
      if (!r.ok()) return std::unexpected(c.error());
      return {};
    });
  }

  StoreResult<std::optional<std::string>> keyOf(std::string_view id) override {
    return with([&](Connection& c) -> StoreResult<std::optional<std::string>> {
      Result r = c.run("keyof", id);
      if (!r.ok()) return std::unexpected(c.error());
      if (r.rows() == 0) return std::optional<std::string>();
      return r.text(0, 0);
    });
  }

  StoreResult<PutResult> put(std::string_view id, std::string_view src, std::string_view data,
                             std::optional<std::int64_t> base, std::int64_t now) override {
    return with([&](Connection& c) -> StoreResult<PutResult> {
      if (auto ok = c.script("BEGIN"); !ok) return std::unexpected(ok.error());
      // putIn may return early from any step. Ending the transaction is left to this method, so
      // every such path passes through the lines below.
      auto result = putIn(c, id, src, data, base, now);
      bool keep = result && !result->stale && !result->missing;
      // The rollback also ends a transaction that a failed statement aborted, and releases the row
      // lock, so the connection does not go back with a transaction still open.
      auto end = c.script(keep ? "COMMIT" : "ROLLBACK");
      // Without a successful commit the new revision must not be reported. A failed rollback is
      // ignored, as the result already says that nothing was stored.
      if (keep && !end) return std::unexpected(end.error());
      return result;
    });
  }

  StoreResult<bool> remove(std::string_view id) override {
    return with([&](Connection& c) -> StoreResult<bool> {
      Result r = c.run("remove", id);
      if (!r.ok()) return std::unexpected(c.error());
      // The count is that of the outer DELETE on boards; the revisions deleted in the WITH part do
      // not add to it.
      return r.affected() == 1;
    });
  }

  StoreResult<std::vector<RevisionInfo>> revisions(std::string_view id) override {
    return with([&](Connection& c) -> StoreResult<std::vector<RevisionInfo>> {
      Result r = c.run("revs", id);
      if (!r.ok()) return std::unexpected(c.error());
      std::vector<RevisionInfo> out;
      for (int i = 0; i < r.rows(); ++i)
        out.push_back({r.number(i, 0), r.text(i, 1), r.number(i, 2)});
      return out;
    });
  }

  StoreResult<std::optional<Board>> revision(std::string_view id, std::int64_t rev) override {
    return with([&](Connection& c) -> StoreResult<std::optional<Board>> {
      Result r = c.run("rev", id, rev);
      if (!r.ok()) return std::unexpected(c.error());
      if (r.rows() == 0) return std::optional<Board>();
      // Only the revision's own row is read, so the key hash is left empty and readAt is 0;
      // callers must not take either as the board's.
      return Board{"", rev, r.text(0, 0), r.text(0, 1), r.number(0, 2), 0};
    });
  }

  StoreResult<std::int64_t> sweep(std::int64_t now, std::int64_t unwrittenAge,
                                  std::int64_t unreadAge) override {
    return with([&](Connection& c) -> StoreResult<std::int64_t> {
      // Ages become cutoff times. With now at 1,000,000 and an unwrittenAge of 86,400, unwritten
      // boards created before 913,600 go, and one created exactly then stays.
      Result r = c.run("sweep", now - unwrittenAge, now - unreadAge);
      if (!r.ok()) return std::unexpected(c.error());
      // The statement ends in a SELECT of one row, so the number of boards removed is that row's
      // value; affected() would count the row itself.
      return r.number(0, 0);
    });
  }

 private:
  // Runs the work on a pooled connection, connecting it again first when
  // the server was lost since its last use.
  template <class Work>
  auto with(Work work) -> decltype(work(std::declval<Connection&>())) {
    auto c = pool_.borrow();
    // Reconnecting happens only here, before the work begins, so a transaction inside the work can
    // never be spread over two sessions.
    if (auto ok = c->ready(); !ok) return std::unexpected(ok.error());
    return work(*c);
  }

  StoreResult<PutResult> putIn(Connection& c, std::string_view id, std::string_view src,
                               std::string_view data, std::optional<std::int64_t> base,
                               std::int64_t now) {
    // Taking the row lock and reading the revision in one statement keeps the number current until
    // the transaction ends. A second put on the same board waits here.
    Result lock = c.run("lock", id);
    if (!lock.ok()) return std::unexpected(c.error());
    if (lock.rows() == 0) return PutResult{.missing = true};
    std::int64_t current = lock.number(0, 0);
    // With a base of 4 and a current revision of 5 the caller gets 5 back, marked stale. Without a
    // base, the put builds on whatever is current.
    if (base && *base != current) return PutResult{.rev = current, .stale = true};
    std::int64_t rev = current + 1;
    // The newest revision to drop. Going from 25 to 26 gives 6, so 7 to 26 remain, which is 20. Up
    // to revision 20 this is 0 or less and nothing is dropped, as stored revisions start at 1.
    std::int64_t oldest = rev - kKeptRevisions;
    Result set = c.run("setrev", id, rev, now);
    if (!set.ok()) return std::unexpected(c.error());
    // The time goes before the data, following the statement's column order.
    Result add = c.run("addrev", id, rev, src, now, data);
    if (!add.ok()) return std::unexpected(c.error());
    Result drop = c.run("droprevs", id, oldest);
    if (!drop.ok()) return std::unexpected(c.error());
    return PutResult{.rev = rev};
  }

  Pool<Connection> pool_;
};

}  // namespace

StoreResult<std::unique_ptr<Store>> openPostgres(const std::string& uri, int connections) {
  auto store = std::make_unique<PostgresStore>();
  // A count of zero or less still opens one connection, as every operation needs one to borrow.
  if (auto ok = store->open(uri, std::max(1, connections)); !ok) return std::unexpected(ok.error());
  return store;
}

}  // namespace site
