// Fixtures of the grid tests: molecules written as records, a small orbital
// basis and an s-type fit basis from a library text, the Grid of the default
// input, and a promolecular density in the fit basis (normalised Gaussians,
// Z electrons per atom).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "dft/xc/functional_names.hpp"
#include "dft/grids/grid_record.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "support/scratch_dir.hpp"

namespace qv::test {

constexpr double kPi = std::numbers::pi;

// Uncontracted sets: the orbital basis up to d functions (p on H), the fit
// basis of s functions only.
inline const char* const kGridLibrary =
    "$basis\n"
    " 1 4\n  0 1\n   3.0 1.0\n  0 1\n   0.8 1.0\n  0 1\n   0.2 1.0\n  1 1\n   0.8 1.0\n"
    " 6 9\n  0 1\n   50.0 1.0\n  0 1\n   10.0 1.0\n  0 1\n   2.5 1.0\n  0 1\n   0.6 1.0\n  0 1\n   0.15 1.0\n"
    "  1 1\n   5.0 1.0\n  1 1\n   1.0 1.0\n  1 1\n   0.25 1.0\n  2 1\n   0.8 1.0\n"
    " 8 9\n  0 1\n   80.0 1.0\n  0 1\n   15.0 1.0\n  0 1\n   3.5 1.0\n  0 1\n   0.9 1.0\n  0 1\n   0.22 1.0\n"
    "  1 1\n   8.0 1.0\n  1 1\n   1.6 1.0\n  1 1\n   0.35 1.0\n  2 1\n   1.2 1.0\n"
    "$end\n"
    "$fit\n"
    " 1 2\n  0 1\n   1.0 1.0\n  0 1\n   0.3 1.0\n"
    " 6 4\n  0 1\n   40.0 1.0\n  0 1\n   8.0 1.0\n  0 1\n   1.5 1.0\n  0 1\n   0.3 1.0\n"
    " 8 4\n  0 1\n   60.0 1.0\n  0 1\n   12.0 1.0\n  0 1\n   2.2 1.0\n  0 1\n   0.45 1.0\n"
    "$end\n";

struct Atom {
  int z;
  double x, y, z_;
};

// Water and benzene, bohr.
inline std::vector<Atom> water() { return {{8, 0.0, 0.0, 0.2217}, {1, 0.0, 1.4309, -0.8867}, {1, 0.0, -1.4309, -0.8867}}; }
inline std::vector<Atom> benzene() {
  std::vector<Atom> a;
  const double rc = 1.39 / 0.529177210903, rh = (1.39 + 1.09) / 0.529177210903;
  for (int k = 0; k < 6; ++k) a.push_back({6, rc * std::cos(k * kPi / 3), rc * std::sin(k * kPi / 3), 0.0});
  for (int k = 0; k < 6; ++k) a.push_back({1, rh * std::cos(k * kPi / 3), rh * std::sin(k * kPi / 3), 0.0});
  return a;
}

// Rigid motion: rotation R (rows) then a shift.
inline std::vector<Atom> moved(const std::vector<Atom>& in, const double R[9], const double shift[3]) {
  std::vector<Atom> out = in;
  for (size_t i = 0; i < in.size(); ++i) {
    const double p[3] = {in[i].x, in[i].y, in[i].z_};
    double q[3];
    for (int r = 0; r < 3; ++r) q[r] = R[3 * r] * p[0] + R[3 * r + 1] * p[1] + R[3 * r + 2] * p[2] + shift[r];
    out[i].x = q[0];
    out[i].y = q[1];
    out[i].z_ = q[2];
  }
  return out;
}

// Rotation by angle t about the unit axis n, as rows.
inline void rotation(double R[9], const double n[3], double t) {
  const double c = std::cos(t), s = std::sin(t), v = 1 - c;
  const double x = n[0], y = n[1], z = n[2];
  const double M[9] = {c + x * x * v,     x * y * v - z * s, x * z * v + y * s, y * x * v + z * s, c + y * y * v,
                       y * z * v - x * s, z * x * v - y * s, z * y * v + x * s, c + z * z * v};
  std::memcpy(R, M, sizeof M);
}

// Writes the molecule record (master only) from the atoms.
inline void write_molecule(const char* record, const std::vector<Atom>& atoms) {
  if (!master) return;
  const int n = static_cast<int>(atoms.size());
  AtomEntry* e = arena_alloc<AtomEntry>(n > 0 ? n : 1);
  std::memset(e, 0, (n > 0 ? n : 1) * sizeof *e);
  for (int i = 0; i < n; ++i) {
    e[i].xyz[0] = atoms[i].x;
    e[i].xyz[1] = atoms[i].y;
    e[i].xyz[2] = atoms[i].z_;
    e[i].z = atoms[i].z;
    e[i].fragmult = 1;
    for (int s = 0; s < kMolMaxBond; ++s) e[i].bonds[s] = -1;
  }
  MoleculeBlock* m = mol_conv(e, n, n);
  for (int i = 0; i < n; ++i) m->charge[i] = m->z[i];  // neutral nuclei
  wrmol(record, m);
  arena_free(m);
}

// Writes "Basis" and "Basis2" for the molecule record (master only).
inline void write_bases(const char* molecule = "Molecule") {
  if (!master) return;
  const ScratchDir dir("qv_grid_lib");
  const std::string name = dir.write("grid.lib", kGridLibrary);
  int32_t nucleus = -1;
  std::fflush(stdout);
  inpbas(name.c_str(), "basis", "Basis", molecule, "Nbasis", nullptr, 137.0359895, &nucleus, 0, 0, 0, -1);
  inpbas(name.c_str(), "fit", "Basis2", molecule, "Nfit", nullptr, 137.0359895, &nucleus, 0, 0, 0, -1);
}

// The Grid of the default input (type NEW): 56, 64, 72 shells for H, C-Ne,
// Na-Ar, scale 5, every shell (1202, 302), axes zero; written as "Grid"
// (master only). accuracy: fine and coarse; nadd: shells added to every
// atom, like the input key "nadd".
inline void write_default_grid(const std::vector<Atom>& atoms, double fine = 1e-8, double coarse = 1e-5,
                               int type = -1, int nadd = 0) {
  if (!master) return;
  static const int32_t degree[kGridLevels] = {7, 11, 17, 23, 29, 35, 41, 47, 53, 59, 65,
                                              71, 77, 83, 89, 95, 101, 107, 113, 119, 125, 131};
  static const int32_t npoint[kGridLevels] = {26,   50,   110,  194,  302,  434,  590,  770,  974,  1202, 1454,
                                              1730, 2030, 2354, 2702, 3074, 3470, 3890, 4334, 4802, 5294, 5810};
  const int n = static_cast<int>(atoms.size());
  std::vector<int32_t> nr(n), natpt(2 * n);
  std::vector<double> axes(9 * n, 0.0), rscale(n, 5.0);
  int nshell = 0;
  for (int i = 0; i < n; ++i) {
    const int z = atoms[i].z;
    nr[i] = nadd + (z <= 2 ? 56 : z <= 10 ? 64 : 72);
    nshell += nr[i];
    natpt[2 * i] = natpt[2 * i + 1] = 5810 * nr[i];
  }
  std::vector<int32_t> pairs(2 * nshell);
  for (int s = 0; s < nshell; ++s) {
    pairs[2 * s] = 1202;
    pairs[2 * s + 1] = 302;
  }
  std::vector<int32_t*> shell(n);
  for (int i = 0, first = 0; i < n; first += nr[i], ++i) shell[i] = pairs.data() + 2 * first;
  GridBlock g{};
  g.accuracy[0] = fine;
  g.accuracy[1] = coarse;
  g.cutoff[0] = 0.01 * fine;
  g.cutoff[1] = 0.01 * coarse;
  g.type = type;
  g.natom = n;
  g.nshell = nshell;
  g.ngrid[0] = g.ngrid[1] = 5810 * nshell;
  for (int l = 0; l < kGridLevels; ++l) {
    g.degree[l] = degree[l];
    g.npoint[l] = npoint[l];
  }
  g.nlevel = kGridLevels;
  g.use43 = 1;
  g.nr = nr.data();
  g.axes = axes.data();
  g.rscale = rscale.data();
  g.shell = shell.data();
  g.natpt = natpt.data();
  wrgrid(rec::kGridRecord, &g);
}

// Coefficients of the promolecular density in the fit basis: each atom's Z
// electrons spread over its s functions in the proportions 1 : 2 : 3 : 4
// (outermost last), every function normalised to its own integral.
inline std::vector<double> promolecule(const BasisBlock* fit, const MoleculeBlock* mol) {
  std::vector<double> c(fit->nbf, 0.0);
  for (int a = 0; a < fit->natom; ++a) {
    const AtomicBasisBlock* b = fit->atoms[a];
    double total = 0.0;
    for (int s = 0; s < b->ns; ++s) total += s + 1;
    for (int s = 0; s < b->ns; ++s) {
      double integral = 0.0;  // of sum_p c1 exp(-a_p r^2)
      for (int p = 0; p < b->np; ++p) integral += b->c1[p * b->ns + s] * std::pow(kPi / b->exps[p], 1.5);
      c[fit->fatom[a] + b->fshell[s]] = std::abs(mol->z[a]) * (s + 1) / total / integral;
    }
  }
  return c;
}

// D = C C^T / scale over `orbitals` columns of fixed pseudo-random values:
// positive densities on every point, off-diagonal elements everywhere.
inline std::vector<double> density_matrix(int nbf, int orbitals, unsigned seed, double scale) {
  std::vector<double> C(nbf * orbitals);
  uint64_t s = seed;
  for (auto& c : C) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    c = static_cast<double>(s >> 11) / 9007199254740992.0 - 0.3;
  }
  std::vector<double> D(nbf * (nbf + 1) / 2);
  for (int i = 0, k = 0; i < nbf; ++i)
    for (int j = 0; j <= i; ++j, ++k) {
      double t = 0.0;
      for (int o = 0; o < orbitals; ++o) t += C[i * orbitals + o] * C[j * orbitals + o];
      D[k] = t / scale;
    }
  return D;
}

// The named functional with the floors the drivers use (zero[0] = 2^-17);
// *known is false when the name is not one.
inline FunctionalDescriptor named_functional(const char* name, bool* known = nullptr) {
  FunctionalDescriptor f{};
  f.zero[0] = 7.62939453125e-06;  // 2^-17
  f.rho_floor = kRhoFloor;
  const int status = xcname(&f, name);
  if (known != nullptr) *known = status == 0;
  return f;
}

// A 1 GiB arena, a 256 MiB store in memory, and the records of a molecule:
// "Molecule", both bases, and the Grid of the default input (fine and coarse
// accuracies, partition type).
inline void open_molecule(const std::vector<Atom>& atoms, double fine, double coarse, int type) {
  memm(nullptr, uint64_t{1} << 30, 0);
  char path[] = "";
  disk_open(path, -256);
  write_molecule("Molecule", atoms);
  write_bases();
  write_default_grid(atoms, fine, coarse, type, 0);
}

}  // namespace qv::test
