#pragma once
// Tests of what a file system refuses, also when they run as root: root's
// powers over file modes and owners laid down for a while, and a small file
// system of its own that fills up for real.

#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#endif

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace eluvir::testing_support {

/// For as long as it lives, the file system treats this process as it
/// treats any owner of files: as root, the capabilities that pass over file
/// modes and owners (chown, DAC override and read search, fowner) are out of
/// its effective set, and come back afterwards. Not root: nothing changes.
class OwnerPermissionsOnly {
 public:
  OwnerPermissionsOnly() {
#ifdef __linux__
    if (::geteuid() != 0) return;
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    for (int cap : {CAP_CHOWN, CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
      lowered[cap / 32].effective &= ~(1u << (cap % 32));
    }
    lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
#endif
  }
  ~OwnerPermissionsOnly() {
#ifdef __linux__
    if (lowered_) ::syscall(SYS_capset, &header_, saved_);
#endif
  }
  OwnerPermissionsOnly(const OwnerPermissionsOnly&) = delete;
  OwnerPermissionsOnly& operator=(const OwnerPermissionsOnly&) = delete;

 private:
#ifdef __linux__
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
#endif
};

/// Runs `body` in a child process that has a file system of `options` (say
/// "size=64k") of its own mounted over `dir`; the child's exit status comes
/// back (what `body` returned, 0 for all well). Nullopt when it cannot be
/// had: not root, not Linux, or no mount namespaces here.
inline std::optional<int> onSmallFileSystem(const std::filesystem::path& dir,
                                            const std::string& options,
                                            const std::function<int()>& body) {
#ifdef __linux__
  if (::geteuid() != 0) return std::nullopt;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    // 100: the file system could not be had; the test is skipped.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      ::_exit(100);
    }
    ::_exit(body());
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (!WIFEXITED(status)) return 99;
  if (WEXITSTATUS(status) == 100) return std::nullopt;
  return WEXITSTATUS(status);
#else
  (void)dir;
  (void)options;
  (void)body;
  return std::nullopt;
#endif
}

}  // namespace eluvir::testing_support
