// A path that a crash handler reads: the temporary file in the making,
// which a fatal signal, a crash or an ending for want of memory removes.
//
// A handler may interrupt the main flow anywhere (a fault, too) or run on
// a thread of its own, and may neither allocate nor wait. So there are two
// copies: the main flow fills the one not in use and then publishes it, and
// a handler always reads a whole one. A path too long to keep is published
// as none: such a file is left to the next run, which removes it itself.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string_view>

namespace korviden {

template <typename Char, size_t kCapacity>
class CrashPath {
 public:
  /// Called by the main flow only; empty for none.
  void Publish(std::basic_string_view<Char> path) {
    const int next = 1 - published_.load();
    Char* copy = copies_[next];
    const size_t length = path.size() < kCapacity ? path.size() : 0;
    std::copy_n(path.data(), length, copy);
    copy[length] = Char();
    published_.store(next);
  }

  /// The path last published, NUL-terminated; empty for none. Safe in a
  /// signal or crash handler.
  const Char* Current() const { return copies_[published_.load()]; }

 private:
  Char copies_[2][kCapacity] = {};
  std::atomic<int> published_{0};
};

}  // namespace korviden
