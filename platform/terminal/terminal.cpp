#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/os/descriptor_io.h"
#include "platform/screen/cp437.h"
#include "platform/screen/line_drawing.h"
#include "platform/screen/palette.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
// term.h names every capability as a macro; these clash with names used here.
#undef bell
#undef columns
#undef lines

namespace quendle::platform {

namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

struct TerminalColours {
    short foreground;
    short background;
    bool bold;     // bright foreground on a terminal of fewer than 16 colours
    bool reverse;  // light background on a terminal without colours
};

// The attribute's colours on a terminal of `colours` colours. A background of
// 8 to 15 (the PC's blink bit) shows as background & 7. Without colours the
// highlights and bars (any background lighter than blue) are reverse video,
// so that they stay apart from the text around them.
TerminalColours coloursFor(std::uint8_t attribute, int colours) {
    int foreground = attribute & 15;
    int pcBackground = (attribute >> 4) & 7;
    bool bright = foreground >= 8;
    auto base = static_cast<short>(palette::terminalHue(foreground));
    auto background = static_cast<short>(palette::terminalHue(pcBackground));
    if (colours >= 16) {
        return {static_cast<short>(bright ? base + 8 : base), background, false, false};
    }
    return {base, background, bright, colours < 8 && pcBackground > palette::kBlue};
}

// A cell whose text is in its own background colour is hidden, and is drawn
// blank: a terminal without colours (or a mouse selection) would show it.
bool hidden(Cell cell) {
    return (cell.attr & 15) == ((cell.attr >> 4) & 7);
}

// xterm's "meta sends Escape": on, its setting saved, while the card screen
// is shown; off and the saved setting back (where the terminal keeps one)
// when it goes.
constexpr std::string_view kMetaSendsEscapeOn = "\033[?1036s\033[?1036h";
constexpr std::string_view kMetaSendsEscapeOff = "\033[?1036l\033[?1036r";

// SGR for the attribute, as written straight to the terminal on page 0.
std::string sgrFor(std::uint8_t attribute, int colours) {
    if (colours < 8) return "\033[0m";
    auto c = coloursFor(attribute, colours);
    int foreground = c.foreground >= 8 ? 90 + c.foreground - 8 : 30 + c.foreground;
    return "\033[0;" + std::string(c.bold ? "1;" : "") + std::to_string(foreground) + ";" +
           std::to_string(40 + c.background) + "m";
}

struct Size {
    int rows = 0;
    int columns = 0;
    bool fitsScreen() const {
        return rows >= Terminal::kMinRows && columns >= Terminal::kMinColumns;
    }
    // The screen rows shown: all 25, or on a terminal of 24 rows all but the
    // top row or, where the page can spare it, the bottom row.
    int shownRows() const { return std::min(rows, kRows); }
    int firstRow(bool bottomRowGoes) const {
        return rows >= kRows || bottomRowGoes ? 1 : kRows - rows + 1;
    }
};

Size terminalSize() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        return {ws.ws_row, ws.ws_col};
    }
    return {tigetnum("lines"), tigetnum("cols")};
}

// To the terminal, which may have gone: a failure leaves nothing to tell.
void writeOut(std::string_view bytes) {
    platform::writeAll(STDOUT_FILENO, bytes);
}

void writeOut(const char* bytes, std::size_t length) {
    writeOut({bytes, length});
}

// xterm's window operation that resizes the text area to rows and columns.
std::string resizeRequest(int rows, int columns) {
    return "\033[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
}

// What the signal handlers and the exit hook need to put the terminal back:
// plain data, set up before any handler can run.
struct RestoreState {
    termios original{};
    char leaveCurses[256] = {};  // attributes off, normal cursor, normal screen
    std::size_t leaveCursesLength = 0;
    volatile sig_atomic_t active = 0;
    volatile sig_atomic_t inCurses = 0;
    volatile sig_atomic_t coloursWritten = 0;  // an SGR went out straight on page 0
    int resizePipe[2] = {-1, -1};
    // The terminal was asked to grow to this size; while it has that size,
    // it is asked for its old one back.
    volatile sig_atomic_t grownRows = 0;
    volatile sig_atomic_t grownColumns = 0;
    char shrinkBack[32] = {};
    std::size_t shrinkBackLength = 0;
};

RestoreState restore;

// Async-signal-safe: only write(), ioctl() and tcsetattr().
void restoreTerminal() {
    if (!restore.active) return;
    if (restore.inCurses) writeOut(restore.leaveCurses, restore.leaveCursesLength);
    if (restore.coloursWritten) writeOut("\033[0m", 4);
    winsize ws{};
    if (restore.grownRows != 0 && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 &&
        ws.ws_row == restore.grownRows && ws.ws_col == restore.grownColumns) {
        writeOut(restore.shrinkBack, restore.shrinkBackLength);
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &restore.original);
    restore.inCurses = 0;
    restore.coloursWritten = 0;
    restore.grownRows = 0;
}

int collectLeaveCurses(int c) {
    if (restore.leaveCursesLength < sizeof restore.leaveCurses) {
        restore.leaveCurses[restore.leaveCursesLength++] = static_cast<char>(c);
    }
    return c;
}

// A string capability of the terminal set up, or none.
const char* capability(const char* name) {
    char* value = tigetstr(name);
    return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

void collectCapability(const char* name) {
    if (const char* value = capability(name)) tputs(value, 1, collectLeaveCurses);
}

// Sets the locale's character set for the terminal's text; true when it is
// UTF-8. A UTF-8 locale that is named but not installed is taken as C.UTF-8.
bool useLocaleCharacters() {
    if (std::setlocale(LC_CTYPE, "") == nullptr) {
        std::string name;
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* value = std::getenv(variable);
            if (value != nullptr && *value != '\0') {
                name = value;
                break;
            }
        }
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        bool utf8 =
            name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
        if (utf8 && std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) return true;
        std::setlocale(LC_CTYPE, "C");
    }
    return std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
}

// The characters of the locale's single-byte set from 0x80 on, for typed keys.
std::array<char32_t, 128> localeUpperHalf() {
    std::array<char32_t, 128> characters{};
    for (std::size_t i = 0; i < characters.size(); ++i) {
        char byte = static_cast<char>(0x80 + i);
        wchar_t wide = 0;
        std::mbstate_t state{};
        if (std::mbrtowc(&wide, &byte, 1, &state) == 1) characters[i] = static_cast<char32_t>(wide);
    }
    return characters;
}

// Terminals open with 24 rows as often as not: the one that takes window
// operations grows by a row (and shows the whole screen once it says so with
// SIGWINCH); the others keep theirs, and the top row is left out.
void askForAllRows(Size size) {
    int columns = std::max(size.columns, kColumns);
    std::string back = resizeRequest(size.rows, size.columns);
    std::copy(back.begin(), back.end(), restore.shrinkBack);
    restore.shrinkBackLength = back.size();
    restore.grownRows = kRows;
    restore.grownColumns = columns;
    writeOut(resizeRequest(kRows, columns));
}

std::string terminalType() {
    const char* type = std::getenv("TERM");
    return type ? type : "";
}

// Keys as they are typed: no signals from Ctrl-C or Ctrl-\, no flow control
// from Ctrl-S and Ctrl-Q, CR as CR, no echo, byte by byte.
void makeRaw(termios& modes) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
    modes.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
}

int waitingMilliseconds(SteadyClock::time_point now, SteadyClock::time_point until) {
    if (until <= now) return 0;
    return static_cast<int>(std::chrono::ceil<milliseconds>(until - now).count());
}

}  // namespace

// Signal handlers and the exit hook, installed for the Terminal's lifetime.
class Terminal::ProcessHooks {
public:
    ProcessHooks() {
        if (::pipe2(restore.resizePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
            throw TerminalError(std::string("Cannot watch the terminal's size: ") +
                                std::strerror(errno));
        }
        static bool exitHookInstalled = false;
        if (!exitHookInstalled) {
            std::atexit(restoreTerminal);
            exitHookInstalled = true;
        }
        struct sigaction resize {};
        resize.sa_handler = onResize;
        sigemptyset(&resize.sa_mask);
        resize.sa_flags = SA_RESTART;
        ::sigaction(SIGWINCH, &resize, &previous_[SIGWINCH]);
        for (int sig : kFatal) takeOver(sig, false);
        for (int sig : kFaults) takeOver(sig, true);
    }

    ~ProcessHooks() {
        for (int sig : installed_) ::sigaction(sig, &previous_[sig], nullptr);
        ::sigaction(SIGWINCH, &previous_[SIGWINCH], nullptr);
        ::close(restore.resizePipe[0]);
        ::close(restore.resizePipe[1]);
        restore.resizePipe[0] = restore.resizePipe[1] = -1;
    }

    ProcessHooks(const ProcessHooks&) = delete;
    ProcessHooks& operator=(const ProcessHooks&) = delete;

    static int resizeFd() { return restore.resizePipe[0]; }

    static void drainResizes() {
        char buffer[64];
        while (::read(restore.resizePipe[0], buffer, sizeof buffer) > 0) {
        }
    }

private:
    // Signals that end the program by default; a handler someone else set stays.
    static constexpr int kFatal[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                                     SIGABRT, SIGXCPU, SIGXFSZ, SIGSYS};
    // Faults end the program whoever handles them, so they are always taken
    // and passed on to the previous handler.
    static constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

    void takeOver(int sig, bool always) {
        struct sigaction current {};
        ::sigaction(sig, nullptr, &current);
        bool plain = (current.sa_flags & SA_SIGINFO) == 0;
        bool ignored = plain && current.sa_handler == SIG_IGN;
        bool byDefault = plain && current.sa_handler == SIG_DFL;
        if (ignored || (!always && !byDefault)) return;
        struct sigaction fatal {};
        fatal.sa_sigaction = onFatal;
        sigemptyset(&fatal.sa_mask);
        fatal.sa_flags = SA_SIGINFO;
        ::sigaction(sig, &fatal, &previous_[sig]);
        installed_[installedCount_++] = sig;
    }

    static void onResize(int) {
        int saved = errno;
        char byte = 'w';
        [[maybe_unused]] auto n = ::write(restore.resizePipe[1], &byte, 1);
        errno = saved;
    }

    // Puts the terminal back, then lets the signal take its course: a fault
    // comes again when the instruction is retried, anything else is raised.
    static void onFatal(int sig, siginfo_t* info, void*) {
        restoreTerminal();
        ::sigaction(sig, &previous_[sig], nullptr);
        bool retried = (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL) &&
                       info != nullptr && info->si_code > 0;
        if (!retried) ::raise(sig);
    }

    static inline struct sigaction previous_[NSIG] = {};
    int installed_[std::size(kFatal) + std::size(kFaults)] = {};
    std::size_t installedCount_ = 0;
};

// Full-screen mode on the alternate screen: drawing cells, colours, the cursor.
class Terminal::Curses {
public:
    Curses(int colours, bool utf8) : colours_(colours) {
        screen_ = newterm(nullptr, stdout, stdin);
        if (screen_ == nullptr) {
            throw TerminalError("Cannot set up the terminal for full-screen use.");
        }
        set_term(screen_);
        makeGlyphs(utf8);
        // Input is read byte by byte elsewhere, so curses never looks at it;
        // curses keeps the raw modes as its own and sets them on every return.
        raw();
        noecho();
        nonl();
        typeahead(-1);
        leaveok(stdscr, FALSE);
        termios modes{};
        if (::tcgetattr(STDIN_FILENO, &modes) == 0) {
            makeRaw(modes);
            ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
            def_prog_mode();
        }
        // Until it has once come back from endwin, ncurses flushes its
        // output after every cursor move: a page went out in some sixty small
        // writes. Suspended and back before anything is drawn, each frame goes
        // out in a few buffer-sized writes. Colours start after that, so that
        // coming back does not reset the terminal's palette.
        endwin();
        doupdate();
        useColour_ = colours_ >= 8 && has_colors() && start_color() == OK;
        if (!useColour_) colours_ = 0;
    }

    ~Curses() {
        suspend();
        delscreen(screen_);
    }

    Curses(const Curses&) = delete;
    Curses& operator=(const Curses&) = delete;

    // Back to the normal screen and the terminal's normal modes; the next
    // draw comes back.
    void suspend() {
        if (suspended_) return;
        endwin();
        suspended_ = true;
    }

    // Draws the page on view at the top left; `full` repaints every cell of
    // the terminal, as after a resize or on coming back from page 0.
    void draw(const TextScreen& screen, bool full, bool bottomRowGoes) {
        Size size = terminalSize();
        if (full) {
            resize_term(size.rows, size.columns);
            erase();
            clearok(curscr, TRUE);
        }
        suspended_ = false;
        if (!size.fitsScreen()) {
            drawTooSmall(size);
        } else {
            int firstRow = size.firstRow(bottomRowGoes);
            drawPage(screen, firstRow, firstRow + size.shownRows() - 1);
            placeCursor(screen, firstRow, size.shownRows());
        }
        refresh();
    }

    void ring() { beep(); }

private:
    // How each CP437 byte is shown: in a UTF-8 locale as its own glyph; in
    // any other as the same character of the locale's set, else as the
    // terminal's line-drawing character, else as "?".
    struct Glyph {
        wchar_t character = L' ';
        attr_t attributes = A_NORMAL;
    };

    void makeGlyphs(bool utf8) {
        for (int byte = 0; byte < 256; ++byte) {
            auto code = static_cast<std::uint8_t>(byte);
            char32_t unicode = cp437ToUnicode(code);
            Glyph& glyph = glyphs_[byte];
            char vt100 = vt100LineDrawing(code);
            if (utf8 || (unicode >= 0x20 && unicode < 0x7F) || inLocale(unicode)) {
                glyph.character = static_cast<wchar_t>(unicode);
            } else if (vt100 != 0) {
                // The line-drawing character curses sends for the terminal,
                // or its plain stand-in ("-", "|", "+") where it has none.
                chtype drawn = NCURSES_ACS(vt100);
                glyph.character = static_cast<wchar_t>(drawn & A_CHARTEXT);
                glyph.attributes = drawn & A_ATTRIBUTES;
            } else {
                glyph.character = L'?';
            }
        }
    }

    static bool inLocale(char32_t unicode) {
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        return std::wcrtomb(bytes, static_cast<wchar_t>(unicode), &state) !=
               static_cast<std::size_t>(-1);
    }

    void drawPage(const TextScreen& screen, int firstRow, int lastRow) {
        int page = screen.viewPage();
        cchar_t line[kColumns];
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = 1; column <= kColumns; ++column) {
                Cell c = screen.cell(page, row, column);
                Glyph glyph = hidden(c) ? Glyph{} : glyphs_[c.ch];
                wchar_t text[2] = {glyph.character, L'\0'};
                auto [attributes, pair] = renditionFor(c.attr);
                setcchar(&line[column - 1], text, attributes | glyph.attributes, pair, nullptr);
            }
            mvadd_wchnstr(row - firstRow, 0, line, kColumns);
        }
    }

    void placeCursor(const TextScreen& screen, int firstRow, int shownRows) {
        if (!screen.cursorVisible()) {
            curs_set(0);
            return;
        }
        // A tall cursor (the block, scan lines 0 to 7) is the very visible one.
        bool block = screen.cursorStop() - screen.cursorStart() >= 4;
        int previous = curs_set(block ? 2 : 1);
        if (previous == ERR) {
            curs_set(1);
        } else if (block && previous == 0) {
            // "Very visible" alone does not unhide a hidden cursor everywhere
            // (tmux, screen): the normal cursor is shown on the way.
            curs_set(1);
            curs_set(2);
        }
        int row = std::clamp(screen.cursorRow() - firstRow, 0, shownRows - 1);
        move(row, screen.cursorColumn() - 1);
    }

    void drawTooSmall(Size size) {
        attrset(A_NORMAL);
        curs_set(0);
        std::string need = "Quendle needs a terminal of " + std::to_string(kMinColumns) + " x " +
                           std::to_string(kMinRows) + ".";
        std::string have = "This one is " + std::to_string(size.columns) + " x " +
                           std::to_string(size.rows) + ": please make it larger.";
        mvaddnstr(0, 0, need.c_str(), size.columns);
        if (size.rows > 1) mvaddnstr(1, 0, have.c_str(), size.columns);
    }

    std::pair<attr_t, short> renditionFor(std::uint8_t attribute) {
        auto c = coloursFor(attribute, colours_);
        attr_t attributes = (c.bold ? A_BOLD : A_NORMAL) | (c.reverse ? A_REVERSE : A_NORMAL);
        if (!useColour_) return {attributes, 0};
        return {attributes, pairFor(c.foreground, c.background)};
    }

    // Colour pairs are made as they are first needed; a terminal with few
    // pairs falls back to its default colours once they are used up.
    short pairFor(short foreground, short background) {
        short& pair = pairs_[foreground & 15][background & 7];
        if (pair == 0 && nextPair_ < COLOR_PAIRS &&
            init_pair(nextPair_, foreground, background) == OK) {
            pair = nextPair_++;
        }
        return pair;
    }

    SCREEN* screen_;
    int colours_;
    bool useColour_ = false;
    bool suspended_ = false;
    short pairs_[16][8] = {};
    short nextPair_ = 1;
    Glyph glyphs_[256];
};

Terminal::Terminal(TextScreen& screen) : screen_(screen) {
    if (restore.active) throw std::logic_error("a terminal is already in use");
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        throw TerminalError(
            "Quendle needs a terminal: its standard input and output must not be redirected.");
    }
    int setupError = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &setupError) != OK) {
        throw TerminalError("Unknown terminal type \"" + terminalType() +
                            "\": set TERM to the type of this terminal.");
    }
    // NO_COLOR, whatever its value, asks for no colours at all.
    colours_ = std::getenv("NO_COLOR") != nullptr ? 0 : tigetnum("colors");
    bool placesCursor = capability("cup") != nullptr;
    restore.leaveCursesLength = 0;
    collectCapability("sgr0");
    collectCapability("cnorm");
    collectCapability("rmcup");
    for (char c : kMetaSendsEscapeOff) collectLeaveCurses(c);
    Size size = terminalSize();
    del_curterm(cur_term);
    if (!placesCursor) {
        throw TerminalError("Quendle needs a terminal that can place the cursor; \"" +
                            terminalType() + "\" cannot: set TERM to the type of this terminal.");
    }
    if (!size.fitsScreen()) {
        throw TerminalError("The terminal is " + std::to_string(size.columns) + " x " +
                            std::to_string(size.rows) + "; Quendle needs at least " +
                            std::to_string(kMinColumns) + " columns and " +
                            std::to_string(kMinRows) + " rows.");
    }
    if (::tcgetattr(STDIN_FILENO, &restore.original) != 0) {
        throw TerminalError(std::string("Cannot read the terminal's modes: ") +
                            std::strerror(errno));
    }
    utf8_ = useLocaleCharacters();
    if (!utf8_) decoder_.setSingleByteCharacters(localeUpperHalf());
    decoder_.setReading(KeyReading::Commands);

    unsigned char leds = 0;
    consoleLocks_ = ::ioctl(STDIN_FILENO, KDGKBLED, &leds) == 0;
    hooks_ = std::make_unique<ProcessHooks>();
    restore.active = 1;
    if (size.rows < kRows) askForAllRows(size);
    screen_.setObserver(this);
    if (screen_.viewPage() != 0) {
        try {
            enterCurses();
        } catch (...) {
            screen_.setObserver(nullptr);
            restoreTerminal();
            restore.active = 0;
            throw;
        }
    }
}

Terminal::~Terminal() {
    screen_.setObserver(nullptr);
    if (inCurses_) leaveCurses();
    curses_.reset();
    restore.inCurses = 0;
    restoreTerminal();
    restore.active = 0;
    hooks_.reset();
}

// The page is drawn at the next render, before the next key is waited for or
// when the screen is presented: a page put on view and then completed (the
// status line) goes out as one frame.
void Terminal::enterCurses() {
    if (!curses_) curses_ = std::make_unique<Curses>(colours_, utf8_);
    writeOut(kMetaSendsEscapeOn);
    restore.inCurses = 1;
    inCurses_ = true;
    fullDrawDue_ = true;
}

void Terminal::leaveCurses() {
    curses_->suspend();
    writeOut(kMetaSendsEscapeOff);
    inCurses_ = false;
    restore.inCurses = 0;
}

void Terminal::leaveOutBottomRow(int page) {
    bottomRowGoes_.at(static_cast<std::size_t>(page)) = true;
}

void Terminal::setTypingLine(bool typing) {
    decoder_.setReading(typing ? KeyReading::Line : KeyReading::Commands);
}

void Terminal::draw(bool full) {
    fullDrawDue_ = false;
    drawnRevision_ = screen_.revision();
    drawn_ = screen_.picture();
    curses_->draw(screen_, full, bottomRowGoes_[screen_.viewPage()]);
}

void Terminal::render() {
    if (!inCurses_) return;
    if (fullDrawDue_) {
        draw(true);
        return;
    }
    if (drawnRevision_ == screen_.revision()) return;
    if (drawn_ == screen_.picture()) {
        drawnRevision_ = screen_.revision();
        return;
    }
    draw(false);
}

void Terminal::handleResize() {
    ProcessHooks::drainResizes();
    // Away from curses the size is looked at again on coming back.
    if (inCurses_) draw(true);
}

void Terminal::viewPageChanged(int page) {
    if (page == 0) {
        if (inCurses_) leaveCurses();
    } else if (!inCurses_) {
        enterCurses();
    } else {
        render();
    }
}

void Terminal::viewPageCleared(int page, std::uint8_t attribute) {
    if (page != 0 || inCurses_) return;
    std::string clear = sgrFor(attribute, colours_) + "\033[H\033[2J";
    writeOut(clear.data(), clear.size());
    restore.coloursWritten = 1;
}

void Terminal::bell() {
    if (inCurses_) {
        curses_->ring();
    } else {
        writeOut("\a", 1);
    }
}

std::optional<Key> Terminal::read(std::optional<milliseconds> limit) {
    if (!waitForKey(limit, limit.has_value())) return std::nullopt;
    return decoder_.next();
}

bool Terminal::keyWaiting(milliseconds limit) {
    return waitForKey(limit);
}

namespace {

// Keys read while page 0 is on view come raw too; the terminal's normal
// modes are back afterwards.
class RawWhileOnPageZero {
public:
    explicit RawWhileOnPageZero(bool onPageZero) {
        if (!onPageZero || ::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
        termios raw = saved_;
        makeRaw(raw);
        changed_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    ~RawWhileOnPageZero() {
        if (changed_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    RawWhileOnPageZero(const RawWhileOnPageZero&) = delete;
    RawWhileOnPageZero& operator=(const RawWhileOnPageZero&) = delete;

private:
    termios saved_{};
    bool changed_ = false;
};

}  // namespace

bool Terminal::waitForKey(std::optional<milliseconds> limit, bool wakeable) {
    render();
    RawWhileOnPageZero raw(!inCurses_);
    auto start = SteadyClock::now();
    std::optional<SteadyClock::time_point> until;
    if (limit) until = start + *limit;
    for (;;) {
        auto now = SteadyClock::now();
        decoder_.expire(now);
        if (decoder_.hasKey()) return true;
        bool timeUp = until && now >= *until;
        int timeout = until ? waitingMilliseconds(now, *until) : -1;
        if (auto due = decoder_.deadline()) {
            int untilDue = waitingMilliseconds(now, *due);
            timeout = timeout < 0 ? untilDue : std::min(timeout, untilDue);
        }
        bool woken = readInput(timeout, wakeable);
        if (decoder_.hasKey()) return true;
        if (timeUp || woken) return false;
    }
}

bool Terminal::readInput(int timeoutMs, bool wakeable) {
    pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0},
                     {ProcessHooks::resizeFd(), POLLIN, 0},
                     {wakeable ? wakeFd_ : -1, POLLIN, 0}};
    int ready = ::poll(fds, 3, timeoutMs);
    if (ready < 0) {
        if (errno == EINTR) return false;
        throw TerminalError(std::string("Cannot wait for keys: ") + std::strerror(errno));
    }
    if (fds[1].revents != 0) handleResize();
    const bool woken = fds[2].revents != 0;
    if (fds[0].revents == 0) return woken;
    char buffer[256];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
        decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), SteadyClock::now());
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        throw TerminalError("The terminal has gone away.");
    }
    return woken;
}

LockStates Terminal::deviceLocks() const {
    unsigned char flags = 0;
    if (::ioctl(STDIN_FILENO, KDGKBLED, &flags) != 0) return {};
    LockStates states;
    states.num = (flags & K_NUMLOCK) != 0;
    states.caps = (flags & K_CAPSLOCK) != 0;
    states.scroll = (flags & K_SCROLLLOCK) != 0;
    return states;
}

void Terminal::clearScrollLock() {
    unsigned char flags = 0;
    if (::ioctl(STDIN_FILENO, KDGKBLED, &flags) != 0 || (flags & K_SCROLLLOCK) == 0) return;
    // The upper bits hold the default flags and go back as they came.
    ::ioctl(STDIN_FILENO, KDSKBLED, static_cast<unsigned long>(flags & ~K_SCROLLLOCK & 0xFF));
    // On a console Scroll Lock also holds the output; let it flow again.
    ::tcflow(STDOUT_FILENO, TCOON);
}

}  // namespace quendle::platform
