// A test fixture that makes the arena before each test and checks after it
// that the kernels gave back every byte they took.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/arena.hpp"

namespace qv::test {

template <class Base>
class ArenaTest : public Base {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 25, 0);
    memm(&free_at_start, 0, 'm');
  }
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start);
  }
  uint64_t free_at_start = 0;
};

}  // namespace qv::test
