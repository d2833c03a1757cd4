// The orbital file and the text groups: a round trip through the file
// (4 + 16 N + 16 N^2 bytes) and through the printed groups fed back as
// input, with the order lists applied; reading refuses an empty path, a
// missing file, a file of another N or length and a bad order list without
// writing any record; a read-only file is read; a save into a missing
// directory says so in one line and leaves nothing; a write that fails
// (file size limit) leaves the previous file as it was and no temporary
// file behind. The four-component file (4 + 8 n + 16 n^2 bytes) round trip
// with an order list, read-only, and its refusals (".", another n).
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kernel_fixture.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop_expect.hpp"
#include "scf/hartree_fock/orbital_file.hpp"

namespace qv {
namespace {

class OrbitalFile : public Kernels {
 protected:
  void SetUp() override {
    Kernels::SetUp();
    ASSERT_FALSE(scratch_.path().empty());
    dir_ = scratch_.path();
    put("Ca", full(n_, n_, 0.3));
    put("Cb", full(n_, n_, 1.1));
    put("ea", {-1.0, -0.5, 0.25});
    put("eb", {-0.9, -0.4, 0.35});
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  static std::string contents(const std::string& file) {
    std::ifstream f(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  int files() const {
    int count = 0;
    DIR* d = opendir(dir_.c_str());
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++count;
    closedir(d);
    return count;
  }
  const int n_ = 3;
  test::ScratchDir scratch_{"qv_orbitals"};
  std::string dir_;
};

TEST_F(OrbitalFile, FileRoundTripWithOrderLists) {
  const std::string f = path("w.orb");
  saveCnn(f.c_str(), "Ca", "Cb", "ea", "eb", n_);
  struct stat st;
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 4 + 16 * 3 + 16 * 9);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const int32_t order[3] = {2, 0, 1};
  disk_write("oa", 0, order, sizeof order);
  ASSERT_EQ(inpvec(f.c_str(), "Ra", "Rb", "ra", "rb", "oa", nullptr, n_), 0);
  const auto Ca = get("Ca", 9), Ra = get("Ra", 9), ra = get("ra", 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ra[i], get("ea", 3)[order[i]]);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(Ra[i * 3 + p], Ca[order[i] * 3 + p]);
  }
  EXPECT_EQ(get("Rb", 9), get("Cb", 9));
  EXPECT_EQ(get("rb", 3), get("eb", 3));
}

TEST_F(OrbitalFile, ReadOnlyFileRestarts) {
  const std::string f = path("w.orb");
  saveCnn(f.c_str(), "Ca", "Ca", "ea", "ea", n_);
  chmod(f.c_str(), 0400);
  ASSERT_EQ(inpvec(f.c_str(), "Ra", "Rb", "ra", "rb", nullptr, nullptr, n_), 0);
  EXPECT_EQ(get("Rb", 9), get("Ca", 9));  // a closed-shell save holds the alpha set twice
}

TEST_F(OrbitalFile, BadFilesAreRefusedBeforeAnyRecordIsWritten) {
  const std::string f = path("w.orb");
  saveCnn(f.c_str(), "Ca", "Cb", "ea", "eb", n_);
  put("Ra", std::vector<double>(16, 7.0));
  EXPECT_EQ(inpvec("", "Ra", "Rb", "ra", "rb", nullptr, nullptr, n_), 1);
  EXPECT_EQ(inpvec(path("missing").c_str(), "Ra", "Rb", "ra", "rb", nullptr, nullptr, n_), 1);
  EXPECT_EQ(inpvec(f.c_str(), "Ra", "Rb", "ra", "rb", nullptr, nullptr, 4), 1);  // another N
  const int32_t bad[3] = {0, 0, 1};
  disk_write("ob", 0, bad, sizeof bad);
  EXPECT_EQ(inpvec(f.c_str(), "Ra", "Rb", "ra", "rb", nullptr, "ob", n_), 1);
  // One byte more than N = 3 needs.
  {
    std::ofstream out(f, std::ios::binary | std::ios::app);
    out.put('x');
  }
  EXPECT_EQ(inpvec(f.c_str(), "Ra", "Rb", "ra", "rb", nullptr, nullptr, n_), 1);
  EXPECT_EQ(get("Ra", 16), std::vector<double>(16, 7.0));
  EXPECT_EQ(disk_inquire("ra"), 0);
}

// Each refusal says what is wrong with the file, in a table of damaged files
// (the size for N = 3 is 4 + 16 3 + 16 9 = 196 bytes).
TEST_F(OrbitalFile, RefusalsSayWhatIsWrong) {
  const std::string good = path("good.orb");
  saveCnn(good.c_str(), "Ca", "Cb", "ea", "eb", n_);
  const std::string all = contents(good);
  ASSERT_EQ(all.size(), 196u);
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  };
  std::string nan_file = all;
  const double nan = std::nan("");
  for (size_t at = 4; at + 8 <= nan_file.size(); at += 8) nan_file.replace(at, 8, reinterpret_cast<const char*>(&nan), 8);
  std::string one_nan = all;
  one_nan.replace(4 + 8 * 5, 8, reinterpret_cast<const char*>(&nan), 8);  // a coefficient of the alpha set
  // Finite values no SCF saves: a huge coefficient, a huge energy (beyond
  // 1e6, whose squares overflow in the orthogonalisation).
  std::string huge_c = all;
  const double huge = 3.7e200, far = -2e7;
  huge_c.replace(4 + 8 * 3 + 8 * 4, 8, reinterpret_cast<const char*>(&huge), 8);  // alpha orbital 2, coefficient 2
  std::string huge_e = all;
  huge_e.replace(4 + 8 * 3 + 8 * 9 + 8 * 2, 8, reinterpret_cast<const char*>(&far), 8);  // beta energy 3
  std::string other_n = all;
  const int32_t four = 4;
  other_n.replace(0, 4, reinterpret_cast<const char*>(&four), 4);
  ASSERT_EQ(mkdir(path("dir.orb").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(path("fifo.orb").c_str(), 0600), 0);
  const struct {
    std::string file;
    std::string why;
  } cases[] = {
      {path("missing.orb"), "No such file or directory"},
      {write("short.orb", all.substr(0, 100)), "size 100 bytes where 196 are needed for 3 functions"},
      {write("long.orb", all + "x"), "size 197 bytes where 196 are needed for 3 functions"},
      {write("othern.orb", other_n), "holds 4 functions where 3 are needed"},
      {path("dir.orb"), "is a directory"},
      {path("fifo.orb"), "not a regular file"},  // refused at once, never waited on
      {write("nan.orb", nan_file), "holds values that are not finite"},
      {write("onenan.orb", one_nan), "holds values that are not finite"},
      {write("hugec.orb", huge_c),
       "coefficient 2 of alpha orbital 2 is 3.7e+200; allowed a finite number of at most 1e+06 in size"},
      {write("hugee.orb", huge_e),
       "the energy of beta orbital 3 is -2e+07; allowed a finite number of at most 1e+06 hartree"},
      {"", "no file is named"},
  };
  put("Ra", std::vector<double>(9, 7.0));
  for (const auto& c : cases) {
    char why[kVecWhyBytes] = {};
    EXPECT_EQ(inpvec(c.file.c_str(), "Ra", "Rb", "ra", "rb", nullptr, nullptr, n_, why), 1) << c.file;
    EXPECT_EQ(std::string(why), c.why) << c.file;
  }
  EXPECT_EQ(get("Ra", 9), std::vector<double>(9, 7.0));  // nothing written
  EXPECT_EQ(disk_inquire("ra"), 0);
  // A relative name: the reason names the directory it was taken from.
  char why[kVecWhyBytes] = {};
  EXPECT_EQ(inpvec("no-such-file.orb", "Ra", "Rb", "ra", "rb", nullptr, nullptr, n_, why), 1);
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(std::string(why), std::string("No such file or directory (relative to ") + here + ")");
  // The four-component reader gives its reasons the same way.
  EXPECT_EQ(inpvec4(path("dir.orb").c_str(), "X4", "x4", nullptr, 3, why), 1);
  EXPECT_EQ(std::string(why), "is a directory");
}

// A save that fails stops the run with the path and the system's reason;
// the probe of the input says so before any work.
TEST_F(OrbitalFile, SaveIntoAMissingDirectoryStops) {
  const std::string f = path("nowhere/w.orb");
  QV_EXPECT_STOP(saveCnn(f.c_str(), "Ca", "Cb", "ea", "eb", n_),
                 " orbitals not saved to '" + f + "': No such file or directory\n");
  int error = 0;
  EXPECT_FALSE(orbital_file_writable(f.c_str(), &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_TRUE(orbital_file_writable(path("w.orb").c_str(), &error));
  EXPECT_TRUE(orbital_file_writable(".", &error));
  EXPECT_TRUE(orbital_file_writable("", &error));
  EXPECT_EQ(files(), 0);  // the probe leaves nothing behind
}

TEST_F(OrbitalFile, FailedWriteKeepsThePreviousFile) {
  const std::string f = path("w.orb");
  saveCnn(f.c_str(), "Ca", "Cb", "ea", "eb", n_);
  const std::string before = contents(f);
  put("Ca", full(n_, n_, 2.5));
  // Writes past 100 bytes fail (EFBIG): the new file cannot be completed.
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 100;
  auto handler = std::signal(SIGXFSZ, SIG_IGN);
  auto save_small = [&] {
    setrlimit(RLIMIT_FSIZE, &small);
    saveCnn(f.c_str(), "Ca", "Cb", "ea", "eb", n_);
  };
  QV_EXPECT_STOP(save_small(), " orbitals not saved to '" + f + "': File too large\n");
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(contents(f), before);
  EXPECT_EQ(files(), 1);  // no temporary file left behind
}

TEST_F(OrbitalFile, TextGroupsFedBackAsInput) {
  testing::internal::CaptureStdout();
  saveCnn(".", "Ca", "Cb", "ea", "eb", n_);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("ce>$ca\nce> N=3\nce> e(1)=-1.000000000000000e+00 C(1)=\nce> ", 0), 0u) << out;
  EXPECT_NE(out.find("ce>$cb\n"), std::string::npos);
  // The deck: the printed lines without their prefix.
  std::string deck;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = out.find('\n', at);
    std::string line = out.substr(at, end - at);
    if (line.rfind("ce>", 0) == 0) line = line.substr(3);
    deck += line + "\n";
    at = end + 1;
  }
  const std::string file = path("deck.in");
  std::ofstream(file) << deck;
  ASSERT_NE(std::freopen(file.c_str(), "r", stdin), nullptr);
  ASSERT_EQ(inpvec(".", "Ra", "Rb", "ra", "rb", nullptr, nullptr, n_), 0);
  const auto Ca = get("Ca", 9), Cb = get("Cb", 9), Ra = get("Ra", 9), Rb = get("Rb", 9);
  for (int k = 0; k < 9; ++k) {
    EXPECT_NEAR(Ra[k], Ca[k], 1e-15 * std::fabs(Ca[k]) + 1e-300);
    EXPECT_NEAR(Rb[k], Cb[k], 1e-15 * std::fabs(Cb[k]) + 1e-300);
  }
  // A closed-shell save prints "ca" only; read back, beta equals alpha.
  testing::internal::CaptureStdout();
  saveCnn(".", "Ca", "Ca", "ea", "ea", n_);
  const std::string closed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(closed.find("$cb"), std::string::npos);
  std::string deck2;
  for (std::size_t at = 0; at < closed.size();) {
    const std::size_t end = closed.find('\n', at);
    deck2 += closed.substr(at + 3, end - at - 3) + "\n";
    at = end + 1;
  }
  std::ofstream(file) << deck2;
  ASSERT_NE(std::freopen(file.c_str(), "r", stdin), nullptr);
  ASSERT_EQ(inpvec(".", "Ra", "Rb", "ra", "rb", nullptr, nullptr, n_), 0);
  EXPECT_EQ(get("Rb", 9), get("Ra", 9));
  // A group of another N is refused.
  ASSERT_NE(std::freopen(file.c_str(), "r", stdin), nullptr);
  EXPECT_EQ(inpvec(".", "Ra", "Rb", "ra", "rb", nullptr, nullptr, 4), 1);
}

TEST_F(OrbitalFile, SpinorFileRoundTrip) {
  // Three spinors of three complex coefficients: 18 doubles; energies 3.
  std::vector<double> c(18);
  for (int k = 0; k < 18; ++k) c[k] = 0.125 * (k - 7);
  put("C4", c);
  put("e4", {-2.0, -1.0, 0.5});
  const std::string f = path("s.orb");
  saveC4nn(f.c_str(), "C4", "e4", 3);
  EXPECT_EQ(contents(f).size(), 4u + 8u * 3 + 16u * 9);
  chmod(f.c_str(), 0400);
  const int32_t order[3] = {2, 0, 1};
  disk_write("o4", 0, order, sizeof order);
  ASSERT_EQ(inpvec4(f.c_str(), "R4", "r4", "o4", 3), 0);
  const auto r = get("R4", 18), e = get("r4", 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(e[i], (std::vector<double>{-2.0, -1.0, 0.5})[order[i]]);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(r[6 * i + k], c[6 * order[i] + k]) << i << " " << k;
  }
  EXPECT_EQ(inpvec4(f.c_str(), "X4", "x4", nullptr, 2), 1);  // another n
  EXPECT_EQ(inpvec4(".", "X4", "x4", nullptr, 3), 1);         // the printed form is not read
  EXPECT_EQ(inpvec4("", "X4", "x4", nullptr, 3), 1);
  EXPECT_EQ(disk_inquire("X4"), 0);
  testing::internal::CaptureStdout();
  saveC4nn(".", "C4", "e4", 3);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("ce>$vector\nce> e(1)=-2.000000000000000e+00 C(1)=\nce> -8.750000000000000e-01 "
                      "-7.500000000000000e-01 -6.250000000000000e-01",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("ce>$end\n"), std::string::npos);
}

}  // namespace
}  // namespace qv
