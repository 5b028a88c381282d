#pragma once
// What tests that touch the file system share: a scratch directory of their
// own, reading and writing whole files byte for byte, and environment
// variables put back afterwards.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace eluvir::testing_support {

namespace fs = std::filesystem;

/// A fresh directory for one test, removed with everything in it afterwards.
/// With `enter`, it is the current directory until then.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view tag, bool enter = false) {
    std::string pattern =
        (fs::temp_directory_path() / ("eluvir-" + std::string(tag) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = fs::canonical(pattern);
    if (enter) {
      oldCwd_ = fs::current_path();
      fs::current_path(path_);
    }
  }
  ~ScratchDir() {
    std::error_code ec;
    if (oldCwd_) fs::current_path(*oldCwd_, ec);
    // A test may have taken permissions away; give them back so all goes.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const fs::path& name) const { return path_ / name; }

 private:
  fs::path path_;
  std::optional<fs::path> oldCwd_;
};

inline std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The names in a directory, sorted: what a test compares to see that no
/// temporary file was left.
inline std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline void writeBytes(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// An environment variable set for one test and put back afterwards.
class EnvVar {
 public:
  explicit EnvVar(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
  }
  EnvVar(const char* name, const std::string& value) : EnvVar(name) { set(value); }
  ~EnvVar() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;
  void set(const std::string& value) { ::setenv(name_, value.c_str(), 1); }
  void unset() { ::unsetenv(name_); }
  const std::optional<std::string>& old() const { return old_; }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

/// The current directory changed for as long as the object lives.
class CurrentDir {
 public:
  explicit CurrentDir(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~CurrentDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
  }
  CurrentDir(const CurrentDir&) = delete;
  CurrentDir& operator=(const CurrentDir&) = delete;

 private:
  std::filesystem::path old_;
};

/// What a FileSizeLimit does with SIGXFSZ: ignores it while it lasts, as
/// the programs do (for a test of a piece that runs without their signal
/// handling), or leaves it to the handling in force (for a test of that).
enum class LimitSignal { ignored, asItIs };

/// A limit on the size of the files this process writes, for as long as it
/// lives: a write past it fails with EFBIG as a write to a full disk fails
/// with ENOSPC, where SIGXFSZ is ignored.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes, LimitSignal signal = LimitSignal::ignored)
      : ignores_(signal == LimitSignal::ignored) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    if (ignores_) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      ::sigaction(SIGXFSZ, &ignore, &oldAction_);
    }
    struct rlimit limit = old_;
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    if (ignores_) ::sigaction(SIGXFSZ, &oldAction_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  bool ignores_;
  struct rlimit old_ {};
  struct sigaction oldAction_ {};
};

/// A pseudo-terminal that nobody types into: reading its terminal end would
/// wait for ever. `name()` is that end (/dev/pts/N); empty when none can be
/// had.
class QuietTerminal {
 public:
  QuietTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    if (const char* n = ::ptsname(master_)) name_ = n;
  }
  ~QuietTerminal() {
    if (master_ >= 0) ::close(master_);
  }
  QuietTerminal(const QuietTerminal&) = delete;
  QuietTerminal& operator=(const QuietTerminal&) = delete;
  const std::string& name() const { return name_; }

 private:
  int master_ = -1;
  std::string name_;
};

}  // namespace eluvir::testing_support
