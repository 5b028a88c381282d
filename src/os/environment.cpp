/*
 * Wraps getenv in a callable that keeps a variable set to nothing apart from an unset one.
 */
#include "os/environment.h"

#include <cstdlib>

namespace eluvir::os {

EnvLookup processEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

}  // namespace eluvir::os
