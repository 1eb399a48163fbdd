/*
 * Chooses the backend by prefix: "sqlite:boards.db" opens SQLite on "boards.db", a PostgreSQL URI
 * is passed on whole, anything else fails.
 */
#include "makersite/store.h"

namespace site {

StoreResult<std::unique_ptr<Store>> openStore(std::string_view spec, int connections) {
  if (spec.starts_with("sqlite:")) return openSQLite(std::string(spec.substr(7)), connections);
  if (spec.starts_with("postgresql://") || spec.starts_with("postgres://"))
    return openPostgres(std::string(spec), connections);
  return std::unexpected("--db takes sqlite:PATH or a postgresql:// address");
}

}  // namespace site
