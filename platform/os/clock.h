// Local date and time, behind an interface so that tests can fix it.
#pragma once

#include <chrono>

namespace quendle::platform {

struct DateTime {
    int year = 1980;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;
    // How long until now() shows another second, so that a program showing
    // the time need wake no more often.
    virtual std::chrono::milliseconds untilNextSecond() const = 0;
};

class SystemClock : public Clock {
public:
    DateTime now() const override;
    std::chrono::milliseconds untilNextSecond() const override;
};

// Stands still until set: its next second is a whole second away.
class FixedClock : public Clock {
public:
    explicit FixedClock(DateTime at) : at_(at) {}
    DateTime now() const override { return at_; }
    std::chrono::milliseconds untilNextSecond() const override { return std::chrono::seconds{1}; }
    void set(DateTime at) { at_ = at; }

private:
    DateTime at_;
};

}  // namespace quendle::platform
