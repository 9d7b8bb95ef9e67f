/*
 * Puts the real system in place before CharsetMain asks TheOs() for anything.
 */
#include "app/entry.h"
#include "runtime/os.h"

int main(int argc, char** argv) {
  SetOs(RealOs(argc, argv));
  CharsetMain();
}
