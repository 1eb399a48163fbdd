/*
 * Keeps print jobs in a map behind one mutex, and lets each add() expire old entries, so no timer
 * is needed.
 */
#include "outputs/jobs.h"

#include "shell/token.h"

namespace outputs {
namespace {

constexpr auto kJobLife = std::chrono::hours(2);

}  // namespace

JobTable::JobTable(std::function<JobClock::time_point()> now) : now_(std::move(now)) {}

std::string JobTable::add(std::optional<std::string> data,
                          std::optional<std::vector<std::string>> parts) {
  std::string id = shell::newID();
  std::lock_guard hold(lock_);
  // Read under the lock, so with the default steady clock no stored job is stamped later than this
  // one.
  auto now = now_();
  std::erase_if(jobs_, [&](const auto& entry) { return now - entry.second->made > kJobLife; });
  jobs_[id] = std::make_shared<const Job>(Job{std::move(data), std::move(parts), now});
  return id;
}

std::shared_ptr<const Job> JobTable::get(const std::string& id) const {
  std::lock_guard hold(lock_);
  auto it = jobs_.find(id);
  return it == jobs_.end() ? nullptr : it->second;
}

JobTable& jobs() {
  static JobTable table;
  return table;
}

}  // namespace outputs
