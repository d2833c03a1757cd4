// Runs a test program inside a real process group (under mpiexec). Every
// process runs every test in step; the master reports in full, the others
// only their failures, tagged with their process number.
#include <cstdio>

#include <gtest/gtest.h>

#include "runtime/process.hpp"
#include "support/test_files.hpp"

namespace {

class FailuresOnly : public ::testing::EmptyTestEventListener {
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (!result.failed()) return;
    std::fprintf(stderr, "[process %d] %s:%d: failure\n%s\n", qv::Iproc,
                 result.file_name() ? result.file_name() : "?", result.line_number(), result.summary());
  }
};

}  // namespace

int main(int argc, char** argv) {
  qv::beginp(&argc, &argv);
  ::testing::InitGoogleTest(&argc, argv);
  // Every process decides alike: mpiexec hands each the same environment.
  if (!qv_test::restrict_to_files()) {
    qv::endp();
    return 2;
  }
  if (!qv::master) {
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    listeners.Append(new FailuresOnly);
  }
  const int failed = RUN_ALL_TESTS();
  qv::endp();
  return failed != 0 ? 1 : 0;
}
