// Death-test helpers for the fatal stop: the reason goes to standard output,
// so the child sends its standard output to standard error, where
// GoogleTest's death tests look for the message.
#pragma once
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#define QV_EXPECT_STOP(statement, regex)                                   \
  EXPECT_EXIT(                                                             \
      {                                                                    \
        std::fflush(stdout);                                               \
        dup2(2, 1);                                                        \
        statement;                                                         \
      },                                                                   \
      ::testing::ExitedWithCode(1), regex)
