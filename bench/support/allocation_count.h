#pragma once
// Counts every allocation of the process, so a benchmark can show that its loop allocates nothing.
// Linking this replaces the global operator new of the benchmark that calls it.
#include <cstdint>

namespace bench {

// Allocations made through operator new since the program started.
uint64_t Allocations();

}  // namespace bench
