// A directory of a test's own under the system's temporary directory,
// removed with everything in it when the test is done, and, when asked,
// the current directory meanwhile (the one before is current again at the
// end). Every C++ test that works on real files makes its files in one.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace korviden::test_support {

class TemporaryDirectory {
 public:
  enum class Current { kLeave, kEnter };

  /// `purpose` names the directory, for whoever finds one left behind.
  explicit TemporaryDirectory(std::string_view purpose, Current current = Current::kLeave) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    // A name somebody else took is tried again with another number.
    for (;;) {
      path_ = std::filesystem::temp_directory_path() /
              ("korviden-" + std::string(purpose) + "-" + std::to_string(random() % 1000000000));
      if (std::filesystem::create_directory(path_)) break;
    }
    if (current == Current::kEnter) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;  ///< empty unless the directory was entered
};

}  // namespace korviden::test_support
