// What the routes of the site channel share with the service that serves
// them. The service sits beside this layer, not below it, so start-up hands
// these routes to its route table, and the table hands each route what it
// needs of the service: its body reader (one rule, and one sentence, for
// every body) and the announcements the user has closed.
#pragma once

#include <expected>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "common/json.h"
#include "http/message.h"
#include "platform/fetch.h"

namespace site {

// A route's work: the JSON text of its result, or a sentence for the user.
using Result = std::expected<std::string, std::string>;

// Reads the request body as a record into the members, then runs `check` on
// what was read. Fails with the sentence for an unreadable body when either
// step fails.
using ReadBody = std::function<std::expected<void, std::string>(
    http::Request&, std::initializer_list<common::Member>, const std::function<bool()>& check)>;

// The announcements the user has closed, by identifier, as prefs.json holds
// them; read under the preferences' lock.
using ReadSeen = std::function<std::map<std::string, bool>()>;

// One outgoing exchange (platform::fetch, or a stand-in in the tests).
using Fetch =
    std::function<std::expected<platform::FetchReply, std::string>(const platform::FetchAsk&)>;

}  // namespace site
