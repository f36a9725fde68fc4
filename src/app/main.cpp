#include <cstdio>

int main() {
  std::puts("tarn z80 grumpy assembler");
  return 0;
}
