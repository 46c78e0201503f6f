/*
 * Formats whole numbers with a sign position.
 */
#include "console/number_text.h"

namespace korviden {

std::string NumberText(int64_t value) {
  // Negating as unsigned keeps the lowest int64_t from overflowing.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : value;
  return (value < 0 ? "-" : " ") + std::to_string(magnitude);
}

}  // namespace korviden
