// Keys from the console and the Ctrl-C break: a key is read raw from standard
// input, one key at a time; Ctrl-C (SIGINT, or the byte 3 read as a key)
// ends the program with "^C", a line end and exit status 255.
#pragma once

namespace quendle::exporter {

inline constexpr int kInterruptStatus = 255;

enum class ConsoleKey { Quit, Interrupt, Other, NoMoreKeys };

// Waits for one key on `fd`. Q or q is Quit, byte 3 Interrupt; an escape
// sequence (an arrow, a function key) counts as one key. On a terminal the
// line is raw while waiting and restored afterwards. The end of the input or
// a failed read gives NoMoreKeys.
ConsoleKey readConsoleKey(int fd);

// Makes SIGINT write "^C" and CR LF to `outFd` (and, when `styled`, reset the
// terminal's colours), restore a terminal left raw, and exit with 255.
void installInterruptHandler(int outFd, bool styled);

// "^C" and CR LF, for an interrupt that arrives as a key.
void writeInterruptMark(int outFd);

}  // namespace quendle::exporter
