#pragma once
// The process environment as the choices made at start-up read it: one
// variable at a time, through a lookup that tests replace.

#include <functional>
#include <optional>
#include <string>

namespace eluvir::os {

/// Reads one environment variable (nullopt: not set).
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

/// The lookup of this process's own environment.
EnvLookup processEnvironment();

}  // namespace eluvir::os
