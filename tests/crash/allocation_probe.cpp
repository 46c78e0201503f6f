// Seen from a program, what the refuse_allocations library refuses: asks
// for eight allocations in a row and writes one character for each, 1 when
// it was given and 0 when it was refused.
#include <unistd.h>

#include <cstdlib>

int main() {
  char seen[8];
  for (char& c : seen) {
    void* block = std::malloc(16);
    c = block != nullptr ? '1' : '0';
    std::free(block);
  }
  return write(STDOUT_FILENO, seen, sizeof seen) == sizeof seen ? 0 : 1;
}
