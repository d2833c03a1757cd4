// External energy command: a shell command written here computes a model
// energy in closed form from the coordinates it reads,
//   E = sum_a z_a |r_a|^2 / 2 + kappa |r_1 - r_2|^2 / 2   (spring only for N >= 2),
// and the stored energy, gradient and packed Hessian are checked against the
// same closed form worked out in the test. Each test runs in a fresh
// temporary directory, the command's working directory.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "control/drivers.hpp"
#include "runtime/record_store.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop_expect.hpp"

namespace {

using Values = std::vector<double>;

constexpr double kKappa = 2.0;  // spring constant of the model, hartree/bohr^2
constexpr double kScriptTol = 1e-13;

// The model command: copies its input to seen.txt, writes 1 + 3N numbers,
// and the packed Hessian at level 2.
constexpr const char* kHarmonic = R"(#!/bin/sh
cat > seen.txt
awk -v kappa=2 '
NR == 1 { level = $1 }
NR == 3 { n = $1 }
NR > 3 { a = NR - 4; z[a] = $1; x[3*a] = $2; x[3*a+1] = $3; x[3*a+2] = $4 }
function spring(i, j) {
  if (n < 2 || i >= 6 || j >= 6 || i % 3 != j % 3) return 0
  return int(i / 3) == int(j / 3) ? kappa : -kappa
}
END {
  e = 0
  for (i = 0; i < 3 * n; i++) e += 0.5 * z[int(i / 3)] * x[i] * x[i]
  if (n >= 2) for (k = 0; k < 3; k++) e += 0.5 * kappa * (x[k] - x[3+k]) ^ 2
  printf "%.17g\n", e
  for (i = 0; i < 3 * n; i++) {
    g = z[int(i / 3)] * x[i]
    for (j = 0; j < 3 * n; j++) g += spring(i, j) * x[j]
    printf "%.17g ", g
  }
  printf "\n"
  if (level == 2) for (i = 0; i < 3 * n; i++) for (j = 0; j <= i; j++)
    printf "%.17g\n", (i == j ? z[int(i / 3)] : 0) + spring(i, j)
}' seen.txt
)";

struct Molecule {
  std::vector<int> z;
  Values xyz;
  int charge;
  int mult;
};

double model_energy(const Molecule& m) {
  double e = 0;
  for (size_t i = 0; i < m.xyz.size(); ++i) e += 0.5 * m.z[i / 3] * m.xyz[i] * m.xyz[i];
  if (m.z.size() >= 2)
    for (int k = 0; k < 3; ++k) e += 0.5 * kKappa * (m.xyz[k] - m.xyz[3 + k]) * (m.xyz[k] - m.xyz[3 + k]);
  return e;
}

Values model_gradient(const Molecule& m) {
  Values g(m.xyz.size());
  for (size_t i = 0; i < g.size(); ++i) g[i] = m.z[i / 3] * m.xyz[i];
  if (m.z.size() >= 2)
    for (int k = 0; k < 3; ++k) {
      g[k] += kKappa * (m.xyz[k] - m.xyz[3 + k]);
      g[3 + k] -= kKappa * (m.xyz[k] - m.xyz[3 + k]);
    }
  return g;
}

// Packed lower triangle, row i holding columns 0 to i.
Values model_hessian(const Molecule& m) {
  const int n3 = static_cast<int>(m.xyz.size());
  Values h;
  for (int i = 0; i < n3; ++i)
    for (int j = 0; j <= i; ++j) {
      double v = i == j ? m.z[i / 3] : 0.0;
      if (m.z.size() >= 2 && i < 6 && j < 6 && i % 3 == j % 3) v += i / 3 == j / 3 ? kKappa : -kKappa;
      h.push_back(v);
    }
  return h;
}

void store_molecule(const Molecule& mol) {
  const int n = static_cast<int>(mol.z.size());
  const int64_t size = qv::mol_size(n, 1, qv::kMolMaxBond, qv::kMolLabelBytes);
  std::vector<double> buf(static_cast<size_t>((size + 7) / 8), 0.0);
  auto* m = reinterpret_cast<qv::MoleculeBlock*>(buf.data());
  m->natom = m->nbase = n;
  m->nfrag = m->ncell = 1;
  m->maxbond = qv::kMolMaxBond;
  m->labellen = qv::kMolLabelBytes;
  m->size = static_cast<int32_t>(size);
  qv::mol_mem(m);
  for (int a = 0; a < n; ++a) m->z[a] = mol.z[a];
  std::memcpy(m->xyz, mol.xyz.data(), mol.xyz.size() * sizeof(double));
  m->fragcharge[0] = mol.charge;
  m->fragmult[0] = mol.mult;
  qv::wrmol("Molecule", m);
}

Values record_values(const char* record, int64_t n) {
  Values v(static_cast<size_t>(n));
  qv::disk_read(record, 0, v.data(), n * 8);
  return v;
}

std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void spit(const std::string& path, const std::string& text, mode_t mode = 0644) {
  {
    std::ofstream f(path);
    f << text;
  }
  chmod(path.c_str(), mode);
}

const Molecule kWaterLike{{8, 1}, {0, 0, 0.25, 1.5, -0.5, 2}, -1, 2};
const Molecule kThree{{6, 1, 1}, {0.1, -0.2, 0.3, 1.1, 0.4, -0.6, -0.9, 0.8, 1.7}, 0, 1};
const Molecule kOne{{3}, {0.5, -1.5, 2.5}, 0, 2};

class Script : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::memm(nullptr, 64u << 20, 0);
    char path[] = "";
    qv::disk_open(path, -16);
    ASSERT_NE(getcwd(home_, sizeof home_), nullptr);
    ASSERT_FALSE(scratch_.path().empty());
    dir_ = scratch_.path();
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    command("harmonic.sh", kHarmonic);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(home_), 0);
    unsetenv("energy");
    qv::disk_close();
  }

  // Writes an executable command and names it in "energy".
  void command(const char* name, const std::string& text) {
    spit(name, text, 0755);
    setenv("energy", (dir_ + "/" + name).c_str(), 1);
  }

  // The working directory's files.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    DIR* d = opendir(dir_.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    return names;
  }
  // Files of the form z<digits>.in or z<digits>.out.
  int exchange_files() const {
    int k = 0;
    for (const std::string& f : files())
      if (f[0] == 'z' && (f.ends_with(".in") || f.ends_with(".out"))) ++k;
    return k;
  }

  static std::string run(int level) {
    testing::internal::CaptureStdout();
    qv::Script(level);
    return testing::internal::GetCapturedStdout();
  }

  char home_[4096];
  qv::test::ScratchDir scratch_{"qv_script"};
  std::string dir_;
};

struct Case {
  int level;
  const Molecule* mol;
};

TEST_F(Script, EnergyGradientAndHessianMatchTheClosedForm) {
  const Case cases[] = {{0, &kWaterLike}, {1, &kWaterLike}, {2, &kWaterLike}, {1, &kThree}, {2, &kThree}, {2, &kOne}};
  for (const Case& c : cases) {
    const Molecule& m = *c.mol;
    const int64_t n3 = static_cast<int64_t>(m.xyz.size());
    SCOPED_TRACE(testing::Message() << "level " << c.level << ", " << m.z.size() << " atoms");
    store_molecule(m);
    // A Hessian record made at input time: levels below 2 leave it alone.
    const Values marker(static_cast<size_t>(n3 * (n3 + 1) / 2), 7.0);
    qv::disk_write("Hessian", 0, marker.data(), static_cast<int64_t>(marker.size()) * 8);

    run(c.level);
    EXPECT_NEAR(record_values("Energy", 1)[0], model_energy(m), kScriptTol);
    // Level 0 still stores the gradient.
    const Values g = record_values("Gradient", n3);
    const Values want_g = model_gradient(m);
    for (int64_t i = 0; i < n3; ++i) EXPECT_NEAR(g[i], want_g[i], kScriptTol) << i;
    const Values h = record_values("Hessian", static_cast<int64_t>(marker.size()));
    const Values want_h = c.level == 2 ? model_hessian(m) : marker;
    for (size_t i = 0; i < h.size(); ++i) EXPECT_NEAR(h[i], want_h[i], kScriptTol) << i;
    EXPECT_EQ(exchange_files(), 0);
    qv::disk_close();
    char path[] = "";
    qv::disk_open(path, -16);
  }
}

TEST_F(Script, InputFileAndReport) {
  store_molecule(kWaterLike);
  const std::string out = run(1);
  EXPECT_EQ(slurp("seen.txt"),
            " 1\n -1 2\n 2\n"
            "   8  0.0000000000000e+00  0.0000000000000e+00  2.5000000000000e-01\n"
            "   1  1.5000000000000e+00 -5.0000000000000e-01  2.0000000000000e+00\n");
  // 8 * 0.0625 / 2 + (2.25 + 0.25 + 4) / 2 + 2 * (2.25 + 0.25 + 3.0625) / 2
  EXPECT_EQ(out, "\n\n Energy=    9.0625000000\n\n");
}

TEST_F(Script, EmptyVariableRunsTheCommandEnergyFromThePath) {
  store_molecule(kOne);
  spit("energy", kHarmonic, 0755);
  setenv("energy", "", 1);
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  setenv("PATH", (dir_ + ":" + saved).c_str(), 1);
  run(0);
  setenv("PATH", saved.c_str(), 1);
  EXPECT_NEAR(record_values("Energy", 1)[0], model_energy(kOne), kScriptTol);
}

TEST_F(Script, StaleFilesOfOurOwnAreReplaced) {
  store_molecule(kOne);
  const std::string pid = std::to_string(getpid());
  spit("z" + pid + ".in", "junk\n");
  spit("z" + pid + ".out", "1 2 3 4\n");
  run(1);
  EXPECT_NEAR(record_values("Energy", 1)[0], model_energy(kOne), kScriptTol);
  EXPECT_EQ(exchange_files(), 0);
}

TEST_F(Script, FailingOrMissingCommandStops) {
  store_molecule(kOne);
  command("fails.sh", "#!/bin/sh\necho 1 2 3 4\nexit 3\n");
  QV_EXPECT_STOP(qv::Script(0), "(^|\n) command failed\n");
  EXPECT_EQ(exchange_files(), 0);
  setenv("energy", "./no-such-command", 1);
  QV_EXPECT_STOP(qv::Script(0), "(^|\n) command failed\n");
  EXPECT_EQ(exchange_files(), 0);
}

TEST_F(Script, ShortOrMissingOutputStops) {
  store_molecule(kWaterLike);
  command("short.sh", "#!/bin/sh\necho -1.0 0.5\n");
  QV_EXPECT_STOP(qv::Script(0), "^ z[0-9]+\\.out holds 2 of the 7 numbers expected\n");
  EXPECT_EQ(exchange_files(), 0);
  // Level 2 without the Hessian: 1 + 3 of 1 + 3 + 6 numbers.
  store_molecule(kOne);
  command("nohess.sh", "#!/bin/sh\necho -1 1 2 3\n");
  QV_EXPECT_STOP(qv::Script(2), "^ z[0-9]+\\.out holds 4 of the 10 numbers expected\n");
  // Text where a number should be ends the reading.
  command("text.sh", "#!/bin/sh\necho -1 1 x 3\n");
  QV_EXPECT_STOP(qv::Script(0), "^ z[0-9]+\\.out holds 2 of the 4 numbers expected\n");
  command("removes.sh", "#!/bin/sh\nrm -f z*.out\n");
  QV_EXPECT_STOP(qv::Script(0), "^ cannot open z[0-9]+\\.out\n");
  EXPECT_EQ(exchange_files(), 0);
}

// "nan", "inf" and a value beyond the doubles are read by %lf as numbers; each
// is refused by its position (1-based over energy, gradient, Hessian), and
// the exchange files are gone.
TEST_F(Script, NumbersThatAreNotFiniteStop) {
  store_molecule(kOne);
  const struct {
    const char* output;
    int level;
    const char* message;
  } cases[] = {
      {"nan 0 0 0", 0, "number 1 of the 4 expected is nan,"},
      {"-1 0 inf 0", 1, "number 3 of the 4 expected is inf,"},
      {"-1 0 0 -infinity", 0, "number 4 of the 4 expected is -inf,"},
      {"-1 0 0 1e999", 0, "number 4 of the 4 expected is inf,"},
      {"-1 0 0 0 1 0 0 1 0 NAN", 2, "number 10 of the 10 expected is nan,"},
  };
  for (const auto& c : cases) {
    command("notfinite.sh", std::string("#!/bin/sh\necho ") + c.output + "\n");
    QV_EXPECT_STOP(qv::Script(c.level), std::string("^ z[0-9]+\\.out: ") + c.message + " not a finite number\n");
    EXPECT_EQ(exchange_files(), 0);
  }
}

// The exchange files are named after the process that runs Script: inside a
// death test that is the child, which plants the link under its own name.
TEST_F(Script, PlantedLinkIsNotFollowed) {
  store_molecule(kOne);
  spit("victim.txt", "keep\n");
  command("marks.sh", "#!/bin/sh\ntouch ran\necho 0 0 0 0\n");
  for (const char* suffix : {".in", ".out"}) {
    SCOPED_TRACE(suffix);
    const std::string regex = std::string("^ cannot create z[0-9]+\\") + suffix + "\n";
    QV_EXPECT_STOP(
        {
          const std::string name = "z" + std::to_string(getpid()) + suffix;
          if (symlink("victim.txt", name.c_str()) != 0) std::abort();
          qv::Script(0);
        },
        regex);
    EXPECT_EQ(slurp("victim.txt"), "keep\n");
    EXPECT_NE(access("ran", F_OK), 0);
    // Only the planted link is left; our own input file is gone.
    int links = 0;
    for (const std::string& f : files()) {
      if (f[0] != 'z') continue;
      struct stat st;
      ASSERT_EQ(lstat(f.c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << f;
      ++links;
      std::remove(f.c_str());
    }
    EXPECT_EQ(links, 1);
  }
}

}  // namespace
