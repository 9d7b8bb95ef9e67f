// What both fault shims (tests/fault_shim.cpp for Linux,
// tests/win32/fault_shim.cpp for Windows) make of FAULT_WRITES: a list of
// byte counts, taken in turn. Asks for no memory.
#pragma once

#include <cstddef>
#include <cstdlib>

// The count of the list ("N,M,...") for this turn, starting over after the
// last; -1 when there is no list.
inline long CountOfTurn(const char* list, std::size_t turn) {
  if (list == nullptr || *list == '\0') return -1;
  std::size_t counts = 1;
  for (const char* c = list; *c != '\0'; ++c) counts += *c == ',';
  const char* at = list;
  for (std::size_t i = 0; i < turn % counts; ++i) {
    while (*at != ',') ++at;
    ++at;
  }
  return std::strtol(at, nullptr, 10);
}
