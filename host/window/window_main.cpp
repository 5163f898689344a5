// qzbench-window: the test bench's window, which qzbench starts when it is
// run without arguments.
#include "host/window/bench_app.h"

int main(int argc, char** argv) {
  return qz::bench::CBenchApp().Run(argc, argv);
}
