// Test helper: stores or fetches the module's user data in a process of its own.
//   userdata_probe MODULE save HEX   prints the result of SaveQZUserData
//   userdata_probe MODULE load SIZE  prints the result of LoadQZUserData and the
//                                    SIZE-byte buffer (filled with ee before) in hex
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "module/interface/qzmode.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  const std::string verb = argv[2];
  int result = -1;
  std::vector<uint8_t> bytes;
  if (verb == "save") {
    const std::string hex = argv[3];
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
      bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    auto save = reinterpret_cast<PFN_SaveQZUserData>(dlsym(module, "SaveQZUserData"));
    if (save) result = save(bytes.data(), static_cast<unsigned>(bytes.size()));
    bytes.clear();
  } else if (verb == "load") {
    bytes.assign(std::strtoul(argv[3], nullptr, 10), 0xee);
    auto load = reinterpret_cast<PFN_LoadQZUserData>(dlsym(module, "LoadQZUserData"));
    if (load) result = load(bytes.data(), static_cast<unsigned>(bytes.size()));
  }
  std::printf("%d ", result);
  for (uint8_t b : bytes) std::printf("%02x", b);
  std::printf("\n");
  dlclose(module);
  return result < 0 ? 2 : 0;
}
