// Local date and time, behind an interface so that tests can fix it.
#pragma once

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
};

class SystemClock : public Clock {
public:
    DateTime now() const override;
};

class FixedClock : public Clock {
public:
    explicit FixedClock(DateTime at) : at_(at) {}
    DateTime now() const override { return at_; }
    void set(DateTime at) { at_ = at; }

private:
    DateTime at_;
};

}  // namespace quendle::platform
