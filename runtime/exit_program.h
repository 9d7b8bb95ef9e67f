#pragma once

// Ends the process with the status, after dropping any pending output error
// and closing StandardOutput so its last bytes reach the console. Any other
// stream still open loses what waits in its buffer.
[[noreturn]] void ExitProgram(int status);
