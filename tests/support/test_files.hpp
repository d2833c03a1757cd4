// Restricts a joined test program to the cases of some of its files: several
// small programs of an area are linked as one (one link, shared unity groups),
// and each of their ctest tests names the files of the program it stands for
// in QV_TEST_FILES (paths relative to tests/, separated by ':'). The filter
// is set before sharding, so GTEST_TOTAL_SHARDS splits only those cases.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace qv_test {

// A case belongs to a listed file when its file ends in that path at a
// folder boundary (the compiler may see the file by a relative path).
inline bool listed_file(std::string_view file, std::string_view files) {
  while (!files.empty()) {
    const std::size_t colon = files.find(':');
    const std::string_view entry = files.substr(0, colon);
    files = colon == std::string_view::npos ? std::string_view{} : files.substr(colon + 1);
    if (entry.empty() || entry.size() > file.size()) continue;
    if (file.substr(file.size() - entry.size()) != entry) continue;
    if (entry.size() == file.size() || file[file.size() - entry.size() - 1] == '/') return true;
  }
  return false;
}

// Call after InitGoogleTest. False, reported on one line: QV_TEST_FILES and
// an explicit filter were both given (which one was meant is unknown), or
// it names no file of the program.
inline bool restrict_to_files() {
  const char* files = std::getenv("QV_TEST_FILES");
  if (files == nullptr) return true;
  // A threadsafe death test's child runs its one case by an explicit filter.
  if (!GTEST_FLAG_GET(internal_run_death_test).empty()) return true;
  if (GTEST_FLAG_GET(filter) != "*") {
    std::fprintf(stderr, "QV_TEST_FILES=%s and --gtest_filter=%s given together: give one of them\n", files,
                 GTEST_FLAG_GET(filter).c_str());
    return false;
  }
  std::string filter;
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const ::testing::TestInfo& info = *suite.GetTestInfo(t);
      if (!listed_file(info.file(), files)) continue;
      if (!filter.empty()) filter += ':';
      filter += std::string(info.test_suite_name()) + '.' + info.name();
    }
  }
  // A misspelt file would otherwise pass by running nothing.
  if (filter.empty()) {
    std::fprintf(stderr, "QV_TEST_FILES=%s names no file of this program's cases\n", files);
    return false;
  }
  GTEST_FLAG_SET(filter, filter);
  return true;
}

}  // namespace qv_test
