// How the program's words reach its user. The console program writes them on
// standard output. The windowed one shows its failure report in a message box,
// and its messages too when it has no standard output to write them to (when
// started from Explorer or a shortcut); with a redirected standard output they
// go there, as from the console program.
#pragma once

#include <cstddef>
#include <string_view>

// One message line, in the console code page: written on StandardOutput and
// ended with CR LF, or shown in an error box captioned "charset". Every
// message tells of a run that failed.
void ShowMessage(std::string_view message);

// The failure report, finished (its line ends CR LF): written straight to the
// standard output handle in one call, or shown in an "Application Error" box.
void ShowReport(const char* text, std::size_t size);
