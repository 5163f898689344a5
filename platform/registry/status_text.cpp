/*
 * Gives each registry status a short fixed phrase for messages; Status::Error, like a value
 * outside the listed cases, ends at the final return.
 */
#include "platform/registry/registry.h"

namespace qz::registry {

const char* StatusText(Status status) {
  switch (status) {
    case Status::Ok:
      return "success";
    case Status::NotFound:
      return "not found";
    case Status::AccessDenied:
      return "access denied";
    case Status::MoreData:
      return "buffer too small";
    case Status::BadHive:
      return "hive file cannot be parsed";
    case Status::Error:
      break;
  }
  return "error";
}

}  // namespace qz::registry
