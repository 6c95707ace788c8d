// What our programs write when they cannot go on: a single line on standard error,
// which starts with the program's name.
#ifndef TAVRINEL_TESTS_ERROR_LINE_H
#define TAVRINEL_TESTS_ERROR_LINE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace support {

inline ::testing::AssertionResult IsOneErrorLine(const std::string& err) {
  if (std::count(err.begin(), err.end(), '\n') != 1)
    return ::testing::AssertionFailure() << "not one line: " << err;
  if (err.rfind("tavrinel: ", 0) != 0) return ::testing::AssertionFailure() << "not after \"tavrinel: \": " << err;
  return ::testing::AssertionSuccess();
}

}  // namespace support

#endif
