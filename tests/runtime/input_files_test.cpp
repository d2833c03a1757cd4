// Files read and written: only regular files are read, and a file that
// cannot be written stops the run with its path and the system's reason.
#include "runtime/input_files.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "support/scratch_dir.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

TEST(InputFiles, OnlyRegularFilesAreRead) {
  test::ScratchDir dir("qv_input_files");
  ASSERT_FALSE(dir.path().empty());
  const std::string fifo = dir.path() + "/fifo", plain = dir.path() + "/plain";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::FILE* f = std::fopen(plain.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  int error = 0;
  // A FIFO without a writer is refused at once, not waited on.
  EXPECT_EQ(fopen_regular(fifo.c_str(), &error), nullptr);
  EXPECT_EQ(error, kNotRegularFile);
  EXPECT_STREQ(file_reason(fifo.c_str(), error), "not a regular file");
  EXPECT_EQ(fopen_regular(dir.path().c_str(), &error), nullptr);
  EXPECT_EQ(error, EISDIR);
  f = fopen_regular(plain.c_str(), &error);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}

TEST(InputFiles, FilesThatCannotBeWrittenStop) {
  test::ScratchDir dir("qv_written_files");
  ASSERT_FALSE(dir.path().empty());
  const std::string missing = dir.path() + "/nodir/t.xyz";
  QV_EXPECT_STOP(fopen_written(missing.c_str(), "w", "WALK"),
                 " WALK: cannot write '" + missing + "': No such file or directory\n");
  // The device that is always full: the write fails at the close.
  auto fill = [] {
    std::FILE* f = fopen_written("/dev/full", "w", "DIMER");
    std::fprintf(f, "a structure\n");
    fclose_written(f, "/dev/full", "DIMER");
  };
  QV_EXPECT_STOP(fill(), " DIMER: cannot write '/dev/full': No space left on device\n");
  const std::string good = dir.path() + "/t.xyz";
  std::FILE* f = fopen_written(good.c_str(), "w", "WALK");
  std::fprintf(f, "x\n");
  fclose_written(f, good.c_str(), "WALK");
  struct stat st {};
  ASSERT_EQ(stat(good.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 2);
}

}  // namespace
}  // namespace qv
