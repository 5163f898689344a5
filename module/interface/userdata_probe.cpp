// Test helper: stores or fetches the module's user data in a process of its own.
//   userdata_probe MODULE save HEX   prints the result of SaveQZUserData
//   userdata_probe MODULE load SIZE  prints the result of LoadQZUserData and the
//                                    SIZE-byte buffer (filled with ee before) in hex
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "module/interface/qzmode.h"
#include "platform/modules/shared_library.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  std::string error;
  const auto module = qz::modules::SharedLibrary::Open(argv[1], &error);
  if (!module) {
    std::fprintf(stderr, "%s\n", error.c_str());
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
    auto save = module->Function<PFN_SaveQZUserData>("SaveQZUserData");
    if (save) result = save(bytes.data(), static_cast<unsigned>(bytes.size()));
    bytes.clear();
  } else if (verb == "load") {
    bytes.assign(std::strtoul(argv[3], nullptr, 10), 0xee);
    auto load = module->Function<PFN_LoadQZUserData>("LoadQZUserData");
    if (load) result = load(bytes.data(), static_cast<unsigned>(bytes.size()));
  }
  std::printf("%d ", result);
  for (uint8_t b : bytes) std::printf("%02x", b);
  std::printf("\n");
  return result < 0 ? 2 : 0;
}
