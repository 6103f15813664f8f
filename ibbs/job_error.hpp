// A job that refuses to go on.
#pragma once

#include <stdexcept>

namespace mx::ibbs {

// The text says what and why: a packet number that does not fit its name, a path the
// tosser cannot carry, a header value out of range, a list that is missing.
class JobError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace mx::ibbs
