// The PDF printer's layout on any printer bytes (card fields carry any byte):
// every run lies on its page and within the carriage, and holds no control
// code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/pages/print_layout.h"

namespace {

using quendle::platform::PrintRun;

class CheckedPages : public quendle::platform::PageSink {
public:
    explicit CheckedPages(int linesPerPage) : linesPerPage_(linesPerPage) {}
    void run(const PrintRun& run) override {
        if (run.line < 0 || run.line >= linesPerPage_ || run.position < 0) std::abort();
        int width = run.condensed ? 7 : 12;
        if (run.text.empty() ||
            run.position + width * static_cast<int>(run.text.size()) > 8 * 120) {
            std::abort();
        }
        for (char c : run.text) {
            auto byte = static_cast<std::uint8_t>(c);
            if (byte < 0x20 || byte == 0x7F) std::abort();
        }
    }
    void endPage() override {}

private:
    int linesPerPage_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int papers[] = {6, 13, 66, 70};
    int linesPerPage = papers[data[0] % 4];
    CheckedPages pages(linesPerPage);
    quendle::platform::PrintLayout layout(linesPerPage, pages);
    layout.feed(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    layout.finish();
    return 0;
}
