// Start-up of the terminal: runs once per process, after the trace logger's start-up.
#pragma once

namespace zt {

// Tests whether standard output is a terminal, creates StdUI() over standard input and output,
// and makes the colour decision. StdUI() writes through platform::StandardOutput() and flushes
// after every operation; main needs no more than returning normally (or std::exit) to lose nothing.
void InitTerminal();

}  // namespace zt
