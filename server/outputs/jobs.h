// Print jobs: printable content that a page hands over, kept in memory under
// a random identifier until some later job is made more than two hours after
// it. The print page (/kit) shows a job; the PDF export prints one.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace outputs {

using JobClock = std::chrono::steady_clock;

struct Job {
  std::optional<std::string> data;                // raw JSON, exactly as received
  std::optional<std::vector<std::string>> parts;  // the names of the parts to print
  JobClock::time_point made;
};

// The table of jobs. Every read and write takes its one lock, held only for
// the map work. `now` tells the time (the tests give a clock of their own).
class JobTable {
 public:
  explicit JobTable(std::function<JobClock::time_point()> now = JobClock::now);

  // Removes every job made more than two hours ago, stores this one under a
  // fresh identifier (shell::newID) and gives the identifier.
  std::string add(std::optional<std::string> data, std::optional<std::vector<std::string>> parts);

  // The job, or null when there is none by that identifier. Jobs never
  // change once made, so the job is shared rather than copied (its data may
  // be megabytes) and stays whole even when a sweep removes it meanwhile.
  // Age is not looked at: an old job stays until some add() sweeps it.
  std::shared_ptr<const Job> get(const std::string& id) const;

 private:
  std::function<JobClock::time_point()> now_;
  mutable std::mutex lock_;
  std::map<std::string, std::shared_ptr<const Job>> jobs_;
};

// The process's one table, empty at start.
JobTable& jobs();

}  // namespace outputs
