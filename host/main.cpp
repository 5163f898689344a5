#include <cstdio>

// Placeholder until the bench lands.
int main() {
  std::puts("qzbench: not built yet");
  return 1;
}
