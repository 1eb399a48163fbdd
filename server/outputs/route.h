// What the routes of the printed outputs share with the service that serves
// them. The service sits beside this layer, not below it, so start-up hands
// these routes to its route table, and the table hands each route the
// service's own body reader: one rule, and one sentence, for every body.
#pragma once

#include <expected>
#include <functional>
#include <initializer_list>
#include <string>

#include "common/json.h"
#include "http/message.h"

namespace outputs {

// A route's work: the JSON text of its result ("" for none), or a sentence
// for the user.
using Result = std::expected<std::string, std::string>;

// Reads the request body as a record into the members, then runs `check`,
// which decodes what the record holds beyond plain members (lists, nested
// records). Fails with the sentence for an unreadable body when either step
// fails.
using ReadBody = std::function<std::expected<void, std::string>(
    http::Request&, std::initializer_list<common::Member>, const std::function<bool()>& check)>;

}  // namespace outputs
