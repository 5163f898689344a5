// A loadable library with one piece of state: how often Count was called
// since the library was loaded.
namespace {
int calls = 0;
}

extern "C" __attribute__((visibility("default"))) int Count() {
  return ++calls;
}
