// The IM loader: the normalised block and the fragment library reach their
// records; a missing library group stores an empty one; an unopenable file
// and a malformed group stop.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "models/mm/force_field/fragment_library.hpp"
#include "models/mm/force_field/im_loader.hpp"
#include "models/mm/force_field/mm_fixture.hpp"
#include "models/mm/force_field/records.hpp"
#include "models/mm/im/im_data.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// One ion off the origin, its charge 0.7 against q = 1 (test values, not physical).
const char* kIon = "$imdata\n@ ion 11 1.0 2.0 3.0 NA x 1 1.0 2.0 4.0 e -1.5 h 0.0 q 1 c 0.7 0.3 1.2 0.8\n$end\n";

// The loader tests allocate from the process arena, which test_arena makes on the first call and
// leaves alone afterwards, so each test can ask for it again.
class ImLoader : public ::testing::Test {
 protected:
  void SetUp() override { test::test_arena(); }
};

// Mode "w" truncates, so a second call in the same directory replaces the text and returns the
// same path. The stop patterns below rely on the file name "im".
std::string write_file(const test::ScratchDir& dir, const std::string& text) {
  const std::string path = dir.path() + "/im";
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return path;
}

TEST_F(ImLoader, StoresTheNormalisedBlockAndTheLibrary) {
  test::ScratchDir dir("qv_im");
  for (const bool with_library : {true, false}) {
    const std::string path = write_file(
        dir, std::string(kIon) + (with_library ? "$mmfrag\n a 1 0.31 A\n a 6 0.76 A\n @ CH4 0 5 8 0\n"
                                                 " 6 2 3 4 5 0 1 2 0 1 0 1 0 1 0\n$end\n"
                                               : ""));
    char store[] = "";
    disk_open(store, -8);
    testing::internal::CaptureStdout();
    // The store has to be open by now, because inpim leaves its results in these two records, and
    // the checks below read them back from there.
    inpim(path.c_str(), mm_rec::kParametersFit, mm_rec::kFragmentsFit);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\n IM: '" + path + "'\n"), std::string::npos) << out;
    EXPECT_NE(out.find(with_library ? " fragm: 1\n" : " fragm: 0\n"), std::string::npos) << out;
    auto b = std::make_unique<ImData>();
    disk_read(mm_rec::kParametersFit, 0, b.get(), kImDataBytes);
    EXPECT_EQ(b->count, 1);
    EXPECT_DOUBLE_EQ(b->frag[0].c[0], 1.0);     // balanced to q
    // The ion's own position is subtracted from its sites: z goes from 3.0 to 0.0 for the atom and
    // from 4.0 to 1.0 for the extra site.
    EXPECT_DOUBLE_EQ(b->frag[0].xa[0][2], 0.0);  // centred
    EXPECT_DOUBLE_EQ(b->frag[0].xs[0][2], 1.0);
    auto* lib = static_cast<MmFragLib*>(memm(nullptr, kFragLibBytes, 1));
    disk_read(mm_rec::kFragmentsFit, 0, lib, kFragLibBytes);
    // Without a library group the record must still exist and hold count 0, so a reader can load
    // it unconditionally.
    EXPECT_EQ(lib->count, with_library ? 1 : 0);
    arena_free(lib);
    disk_close();
  }
}

TEST_F(ImLoader, StopsOnAnUnopenableFileOrAMalformedGroup) {
  test::ScratchDir dir("qv_im");
  const std::string path = write_file(dir, "$imdata\n@ ion 11 0 0 0 NA e -1.5\n$end\n");
  char store[] = "";
  disk_open(store, -8);
  // Nothing was written under the name with the extra "x", so this stop comes from opening the
  // file.
  QV_EXPECT_STOP(inpim((path + "x").c_str(), mm_rec::kParametersFit, mm_rec::kFragmentsFit), "\nfile '.*imx'\\?\n");
  // Here the file opens and its name is reported first, which tells this stop from the one above.
  // The ion line lacks the h, q and c fields that kIon carries.
  QV_EXPECT_STOP(inpim(path.c_str(), mm_rec::kParametersFit, mm_rec::kFragmentsFit), " IM: '.*im'");
  disk_close();
}

}  // namespace
}  // namespace qv
