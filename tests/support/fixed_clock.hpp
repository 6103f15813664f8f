// A clock that stands still until a test moves it: the tests' twin of SystemClock.
#pragma once

#include "common/clock.hpp"

namespace mx {

class FixedClock final : public Clock {
  public:
    explicit FixedClock(DateTime when) : when_(when) {}
    DateTime Now() const override { return when_; }
    void Set(DateTime when) { when_ = when; }

  private:
    DateTime when_;
};

}  // namespace mx
