#pragma once
// Large generated JSON texts for benchmarks and result comparisons: the same seed gives the same
// bytes on every run.

#include <cstddef>
#include <cstdint>
#include <string>

namespace JsonTest {

// An array of arrays of numbers (integers of every width, shortest and long reals, exponents),
// about bytes long.
std::string NumbersDocument(size_t bytes, uint64_t seed = 1);

// An array of objects whose keys and strings mix ASCII, two- to four-byte UTF-8 and escapes
// (\" \\ \/ \n \t \uXXXX, surrogate pairs), about bytes long.
std::string EscapedStringsDocument(size_t bytes, uint64_t seed = 2);

// FNV-1a of the bytes, to compare long texts by a constant.
uint64_t Fnv1a(const void* data, size_t size, uint64_t hash = 0xCBF29CE484222325ull);

}  // namespace JsonTest
