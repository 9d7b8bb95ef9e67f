/*
 * Keeps one pointer to the active system layer; SetOs replaces it for every later TheOs() call.
 */
#include "runtime/os.h"

namespace {
Os* current = nullptr;
}

Os& TheOs() { return *current; }

void SetOs(Os& os) { current = &os; }
