/*
 * Runs the PDF renderer as a child process that reads the spooled job and writes the PDF to a
 * descriptor of the caller's. renderPdf rewinds the spool, starts the child with a pipe as its
 * standard error, and hands both to RendererWatch, which waits for the end while collecting notes
 * and checking for a stall. The exit status then decides whether those notes are returned or
 * become the reason in a printer error.
 */
#include "platform/devices/pdf_renderer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/devices/printer_target.h"
#include "platform/os/bounded_write.h"
#include "platform/os/child_process.h"
#include "platform/os/owned_fd.h"
#include "platform/os/programs.h"

namespace quendle::platform {

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// How often the renderer's progress through the job is looked at.
constexpr milliseconds kProgressCheck{100};
// What is kept of the renderer's standard error: its notes are a line or two.
constexpr std::size_t kMostNoteBytes = 1 << 16;

// The codes the renderer ends with for a failure it can tell.
bool isPrinterCode(int status) {
    switch (status) {
        case code::kDeviceTimeout:
        case code::kDeviceFault:
        case code::kOutOfPaper:
        case code::kDeviceIoError:
        case code::kDeviceUnavailable:
            return true;
        default:
            return false;
    }
}

// A final newline adds no empty line: "a\nb\n" gives two lines, and so does "a\nb".
std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The renderer at work: what it says is kept, and how far it has read the
// job is watched through the spool's shared file offset.
class RendererWatch {
public:
    // The notes pipe is made non-blocking so that it can be read until empty without hanging the
    // watch.
    RendererWatch(const PdfRendering& rendering, ChildProcess& renderer, int notes, int spool,
                  off_t jobSize)
        : rendering_(rendering),
          renderer_(renderer),
          notes_(notes),
          spool_(spool),
          jobSize_(jobSize) {
        ::fcntl(notes_, F_SETFL, O_NONBLOCK);
    }

    // Returns what the renderer wrote on standard error once it has ended.
    std::string untilEnd() {
        // The limit runs from the last progress, not from the start, so a long job may take many
        // times stallLimit as long as its offset keeps advancing.
        auto deadline = SteadyClock::now() + rendering_.stallLimit;
        off_t taken = 0;
        for (;;) {
            pollfd watched[2] = {{renderer_.exitWatch(), POLLIN, 0}, {notes_, POLLIN, 0}};
            auto wait =
                std::min<SteadyClock::duration>(deadline - SteadyClock::now(), kProgressCheck);
            // The wait is rounded up, as a remainder under a millisecond would otherwise become 0
            // and spin; a deadline already past is held at 0, since a negative timeout would wait
            // for ever. Once the pipe has ended it is left out, because it would wake every poll
            // at once.
            int ready = ::poll(
                watched, notesOpen_ ? 2 : 1,
                std::max(0, static_cast<int>(std::chrono::ceil<milliseconds>(wait).count())));
            if (ready < 0 && errno != EINTR) break;
            if (notesOpen_ && watched[1].revents != 0) readNotes();
            if (watched[0].revents != 0) break;
            off_t at = ::lseek(spool_, 0, SEEK_CUR);
            if (at > taken) {
                taken = at;
                deadline = SteadyClock::now() + rendering_.stallLimit;
            } else if (SteadyClock::now() >= deadline) {
                // Tells a renderer that has read the whole job but does not end from one that
                // stopped reading. An empty job counts as read from the start, 0 >= 0.
                throw stalled(taken >= jobSize_
                                  ? "did not end within " + durationText(rendering_.stallLimit) +
                                        " of its input"
                                  : "took nothing for " + durationText(rendering_.stallLimit));
            }
        }
        renderer_.endWithin(milliseconds(0));
        if (renderer_.running()) renderer_.endWithin(rendering_.stallLimit);
        // Collects what was written between the last poll and the end.
        while (notesOpen_ && readNotes()) {
        }
        return said_;
    }

private:
    // Reads what is there; false when nothing more is to come now.
    bool readNotes() {
        char block[4096];
        ssize_t n = ::read(notes_, block, sizeof block);
        // Zero means that no writer is left; -1, as from an empty pipe, leaves it open for a later
        // try.
        if (n == 0) notesOpen_ = false;
        if (n <= 0) return false;
        said_.append(block, static_cast<std::size_t>(n));
        // The oldest bytes go first, since renderPdf takes the last line as the reason for a
        // failure.
        if (said_.size() > kMostNoteBytes) said_.erase(0, said_.size() - kMostNoteBytes);
        return true;
    }

    // Stops the renderer before untilEnd throws the error returned here.
    Error stalled(const std::string& text) {
        renderer_.stop();
        return printerError(code::kDeviceTimeout, rendering_.target, "PDF renderer " + text,
                            ETIMEDOUT);
    }

    const PdfRendering& rendering_;
    ChildProcess& renderer_;
    int notes_;
    int spool_;
    off_t jobSize_;
    bool notesOpen_ = true;
    std::string said_;
};

}  // namespace

fs::path pdfRendererPath() {
    return (executableDirectory() / QUENDLE_PDF_RENDERER).lexically_normal();
}

std::vector<std::string> renderPdf(const PdfRendering& rendering, int spool, int output) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw printerError(code::kDeviceUnavailable, rendering.target, errno);
    }
    OwnedFd notes(ends[0]);
    // The renderer shares the spool's file offset: it is rewound before the
    // renderer starts, never while it reads.
    off_t jobSize = ::lseek(spool, 0, SEEK_END);
    if (jobSize < 0 || ::lseek(spool, 0, SEEK_SET) != 0) {
        // Saved first, as close may overwrite errno.
        int err = errno;
        ::close(ends[1]);
        throw printerError(code::kDeviceFault, rendering.target, err);
    }
    fs::path program = pdfRendererPath();
    std::vector<std::string> argv{program.string(), "--paper", std::string(rendering.paper.name)};
    if (rendering.skipEmpty) argv.emplace_back("--skip-empty");
    ChildProcess renderer;
    // The parent's copy of the write end is closed right after the start, whether or not it
    // worked: while it stayed open, the pipe would never report its end.
    int err = renderer.start(argv, {.input = spool, .output = output, .error = ends[1]});
    ::close(ends[1]);
    if (err != 0) {
        throw printerError(code::kDeviceUnavailable, rendering.target,
                           "cannot run " + program.string() + ": " + std::strerror(err), err);
    }
    std::vector<std::string> said =
        linesOf(RendererWatch(rendering, renderer, notes.get(), spool, jobSize).untilEnd());
    int status = renderer.status();
    // Still running, killed by a signal, or an exit code outside the printer's own: the notes
    // cannot be relied on to explain these, so the status is told instead.
    if (renderer.running() || !WIFEXITED(status) ||
        (WEXITSTATUS(status) != 0 && !isPrinterCode(WEXITSTATUS(status)))) {
        throw printerError(code::kDeviceFault, rendering.target, "PDF renderer " + endText(status),
                           EIO);
    }
    if (WEXITSTATUS(status) != 0) {
        // The exit code is passed on as the error's code, with the last note as its text.
        std::string why = said.empty() ? "PDF renderer " + endText(status) : said.back();
        throw printerError(WEXITSTATUS(status), rendering.target, why, 0);
    }
    return said;
}

}  // namespace quendle::platform
