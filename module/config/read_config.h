// CReadConfig: the module's store for persistent settings, exported from the
// module. One object opens one key (Software\<vendor>\<path> in the user's or
// the machine-wide hive) and reads and writes named values in sections below it.
#ifndef QZ_CONFIG_READ_CONFIG_H
#define QZ_CONFIG_READ_CONFIG_H

#include <cstdint>
#include <list>
#include <string>

#if defined(_WIN32)
#define QZ_CLASS_EXPORT __declspec(dllexport)
#else
#define QZ_CLASS_EXPORT __attribute__((visibility("default")))
#endif

namespace qz::registry {
class Key;
}

class QZ_CLASS_EXPORT CReadConfig {
 public:
  CReadConfig();
  CReadConfig(const CReadConfig& other);
  CReadConfig& operator=(const CReadConfig& other);
  ~CReadConfig();

  void SetCompany(const char* company);
  void Create(const char* path, int32_t machineWide);
  int32_t Valid();
  void Subset(const char* subset);
  void Flush();

  uint32_t GetProfileIntA(const char* section, const char* key, int32_t fallback);
  int32_t WriteProfileInt(const char* section, const char* key, int32_t value);
  std::string GetProfileStringA(const char* section, const char* key, const char* fallback);
  int32_t WriteProfileStringA(const char* section, const char* key, const char* value);
  uint32_t GetProfileArray(const char* section, const char* key, uint32_t& count, uint8_t** data);
  int32_t WriteProfileArray(const char* section, const char* key, uint32_t count,
                            const uint8_t* data);
  void RegFree(uint8_t* data);
  void GetProfileStrings(const char* section, const char* key, std::list<std::string>& list);
  int32_t WriteProfileStrings(const char* section, const char* key,
                              const std::list<std::string>& list);

 private:
  char path_[256] = {};
  char vendor_[256] = {};
  char subset_[256] = {};
  qz::registry::Key* key_ = nullptr;
  std::string company_;
  bool readOnly_ = false;
  int32_t machineWide_ = 0;
};

#endif
