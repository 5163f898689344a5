#include "module/config/read_config.h"

// Placeholder until the store lands: every read gives its default, every write fails.
CReadConfig::CReadConfig() = default;
CReadConfig::CReadConfig(const CReadConfig& other) = default;
CReadConfig& CReadConfig::operator=(const CReadConfig& other) = default;
CReadConfig::~CReadConfig() = default;
void CReadConfig::SetCompany(const char*) {}
void CReadConfig::Create(const char*, int32_t) {}
int32_t CReadConfig::Valid() { return 0; }
void CReadConfig::Subset(const char*) {}
void CReadConfig::Flush() {}
uint32_t CReadConfig::GetProfileIntA(const char*, const char*, int32_t fallback) {
  return static_cast<uint32_t>(fallback);
}
int32_t CReadConfig::WriteProfileInt(const char*, const char*, int32_t) { return 0; }
std::string CReadConfig::GetProfileStringA(const char*, const char*, const char* fallback) {
  return fallback ? fallback : "";
}
int32_t CReadConfig::WriteProfileStringA(const char*, const char*, const char*) { return 0; }
uint32_t CReadConfig::GetProfileArray(const char*, const char*, uint32_t& count, uint8_t**) {
  count = 0;
  return 0;
}
int32_t CReadConfig::WriteProfileArray(const char*, const char*, uint32_t, const uint8_t*) {
  return 0;
}
void CReadConfig::RegFree(uint8_t* data) { delete[] data; }
void CReadConfig::GetProfileStrings(const char*, const char*, std::list<std::string>& list) {
  list.clear();
}
int32_t CReadConfig::WriteProfileStrings(const char*, const char*, const std::list<std::string>&) {
  return 0;
}
