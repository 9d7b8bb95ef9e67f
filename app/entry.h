#pragma once

// The whole run, from start-up to the end of the process, on whatever TheOs()
// is at the time.
[[noreturn]] void CharsetMain();
