/*
 * Checks metric and label names and hashes label sets. Both name checks share CheckNameStart and
 * differ in one character, the colon, which metric names may hold. HashLabels folds label after
 * label into a seed through HashLabelStep, so the result depends on their order.
 */
#include "core/metrics_labels.h"

namespace metrics {
namespace {

uint64_t Fnv1a(std::string_view text) {
  uint64_t h = 0xcbf29ce484222325ull;
  // unsigned char keeps bytes from 0x80 up from being sign-extended into the upper bits of h.
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

bool IsAlnumOrUnderscore(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

uint64_t Combine(uint64_t seed, uint64_t h) { return seed ^ (h + 0x9e3779b9ull + (seed << 6) + (seed >> 2)); }

}  // namespace

bool CheckNameStart(std::string_view name) {
  if (name.empty()) return false;
  if (name[0] >= '0' && name[0] <= '9') return false;
  // "_x" passes, "__x" does not.
  return !(name.size() >= 2 && name[0] == '_' && name[1] == '_');
}

bool CheckMetricName(std::string_view name) {
  if (!CheckNameStart(name)) return false;
  for (char c : name)
    if (!IsAlnumOrUnderscore(c) && c != ':') return false;
  return true;
}

bool CheckLabelName(std::string_view name) {
  if (!CheckNameStart(name)) return false;
  for (char c : name)
    if (!IsAlnumOrUnderscore(c)) return false;
  return true;
}

// The name goes in before the value, so {a=1} and {1=a} take different paths.
uint64_t HashLabelStep(uint64_t seed, std::string_view name, std::string_view value) {
  seed = Combine(seed, Fnv1a(name));
  return Combine(seed, Fnv1a(value));
}

uint64_t HashLabels(const Labels& labels) {
  // Starting from 0 makes an empty set hash to 0.
  uint64_t seed = 0;
  for (const auto& [name, value] : labels) seed = HashLabelStep(seed, name, value);
  return seed;
}

}  // namespace metrics
