// A screen observer that notes when the page on view changes and when the
// page on view is cleared, each with whether an outside command had run by
// then, so a test can tell what the user saw before, during and after it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/screen/text_screen.h"

namespace quendle::test {

class PageEvents : public platform::ScreenObserver {
public:
    struct Event {
        int page;
        std::uint8_t attribute;  // of a clear; 0 for a change of page
        bool afterCommand;
        bool operator==(const Event&) const = default;
    };

    explicit PageEvents(std::function<bool()> commandHasRun)
        : commandHasRun_(std::move(commandHasRun)) {}

    void viewPageChanged(int page) override { views.push_back({page, 0, commandHasRun_()}); }
    void viewPageCleared(int page, std::uint8_t attribute) override {
        clears.push_back({page, attribute, commandHasRun_()});
    }
    void bell() override {}

    std::vector<Event> views;
    std::vector<Event> clears;

private:
    std::function<bool()> commandHasRun_;
};

}  // namespace quendle::test
