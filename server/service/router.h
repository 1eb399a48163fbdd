// The request front: the one route table, behind the host guard.
#pragma once

#include <functional>

#include "http/message.h"

namespace service {

// The request handler of the whole service: every request must carry one
// Host header equal to the listen address (else 403 kForbidden); it then
// counts as a sign of life and goes to its route. quit ends the process.
// Must be built after the listen address is set and the identity record is
// filled.
http::Handler handler(std::function<void()> quit);

}  // namespace service
