// Death-test helpers for the fatal stop: the reason goes to standard output,
// so the child sends its standard output to standard error, where
// GoogleTest's death tests look for the message.
//
// A death test's child is a fork of the test process as it stands (the
// "fast" style): it runs only its statement up to the stop, and no test
// program starts a thread. "threadsafe" starts the program again in the child
// and runs the case up to the statement, 30 to 80 ms of processor time a
// child under the sanitizers: only a case that needs a fresh process image
// (no draws, timers or arena left by earlier cases) asks for it. The child
// ends by _exit or abort, so the leak check at exit stays the parent's alone.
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
