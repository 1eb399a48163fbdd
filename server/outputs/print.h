// Print jobs on the page: /api/print makes a job and opens a window that
// prints it, /kit serves the print page of a job.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"
#include "outputs/jobs.h"
#include "outputs/route.h"

namespace outputs {

// The `parts` member of a request (its exact text, empty when absent) as a
// list of texts: nothing for an absent member or null. False when it is
// anything else but a list of strings.
bool readParts(std::string_view raw, std::optional<std::vector<std::string>>& parts);

// The print page of a job: the print page template filled with the job's
// data and parts, each through scriptJSON, or null where the job has none.
std::string kitPage(const Job& job);

// /api/print: {"data": any JSON value, "parts": list of texts} becomes a job
// (made by the process's table), and a window of 1000 x 800 on
// /kit?auto=1&job=ID is opened on a task of its own. Answers {"ok": true}
// without waiting for the window; an unreadable body fails with the reader's
// sentence.
Result printRoute(http::Request& req, const ReadBody& read);

// /kit?job=ID: the print page of the job, or 404 with kJobGone as plain text
// when there is no such job. Any method; the host guard alone stands before it.
http::Reply kitRoute(http::Request& req);

}  // namespace outputs
