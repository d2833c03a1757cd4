// The potential report files: one file or two by the pattern, points in
// angstrom, a molecule without points skipped with the next one found at its
// place, and the patterns refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "param/potential_report.hpp"
#include "param/property_vector.hpp"

namespace qv {
namespace {

// A file that cannot be opened gives an empty string rather than an error, so a report that was
// not written shows up as a failed search below.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// One run is written through four patterns: a file each for reference and residual, both in one
// file, a conversion other than %s and %d, and a directory that does not exist. The two refusals
// print a message and return, so one capture holds all the output.
TEST(PotentialReport, FilesByPattern) {
  // Molecule 0: two atoms, no points; molecule 1: one atom, two points.
  std::vector<int32_t> z0 = {1, 1}, z1 = {8};
  std::vector<double> x0 = {0, 0, 0, 0, 0, 1.4}, x1 = {0, 0, 0}, pts = {1, 0, 0, 0, 2, 0}, pw = {1, 1},
                      g0(6), g1(3), q0(2), q1(1);
  MoleculeBlock m[2]{};
  m[0].natom = 2;
  m[0].z = z0.data();
  m[0].xyz = x0.data();
  m[1].natom = 1;
  m[1].z = z1.data();
  m[1].xyz = x1.data();
  TrainingMolecule t[2]{};
  t[0].N = 2;
  t[0].kind = 1;
  t[1].N = 1;
  t[1].kind = 1;
  t[1].w = 2;
  t[1].points = pts.data();
  t[1].pw = pw.data();
  const MoleculeBlock* mols[2] = {&m[0], &m[1]};
  const char* names[2] = {"h2", "o"};
  const int64_t R0 = property_layout(t[0], 0, 0).R, R1 = property_layout(t[1], 0, 0).R;
  std::vector<double> ref(R0 + R1, 0.0), res(R0 + R1, 0.0);
  // The vectors of the molecules follow each other, so molecule 1 starts at R0; section 19 holds
  // its potential, one value a point.
  const int64_t v = R0 + property_layout(t[1], 0, 0).at[19];
  ref[v] = 0.25;
  ref[v + 1] = -0.5;
  res[v] = 0.125;
  res[v + 1] = 0.0625;
  FitRun run;
  run.nmol = 2;
  run.molecules = mols;
  run.tm = t;
  run.names = names;
  run.reference = ref.data();
  run.residual = res.data();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qv_fesp_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  testing::internal::CaptureStdout();
  // %d becomes 0 for the reference values and 1 for the residual.
  param_fesp((dir.string() + "/%s_%d.esp").c_str(), run);
  param_fesp((dir.string() + "/%s.esp").c_str(), run);
  param_fesp((dir.string() + "/%s_%x").c_str(), run);
  param_fesp((dir.string() + "/none/%s").c_str(), run);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string a = slurp(dir / "o_0.esp"), b = slurp(dir / "o_1.esp"), both = slurp(dir / "o.esp");
  EXPECT_FALSE(std::filesystem::exists(dir / "h2_0.esp"));
  // The first point lies at x = 1 bohr, printed as 0.52917725 angstrom; 0.25 is ref[v].
  EXPECT_NE(a.find("   0   0.52917725   0.00000000   0.00000000 u= 0.2500000000"), std::string::npos) << a;
  EXPECT_NE(a.find("u=-0.5000000000"), std::string::npos) << a;
  EXPECT_NE(b.find("u= 0.0625000000"), std::string::npos) << b;
  // Without %d the same text goes into one file, reference first, then residual.
  EXPECT_EQ(both, a + b);
  EXPECT_NE(out.find(" n=2"), std::string::npos);
  EXPECT_NE(out.find("takes one %s and one %d only"), std::string::npos) << out;
  EXPECT_NE(out.find("cannot be opened for writing"), std::string::npos) << out;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qv
