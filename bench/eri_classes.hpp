// Shell-quartet classes of the electron-repulsion benchmarks: the
// contracted cc-pVDZ shells of C, N, O and H (data/basis.lib) on five fixed
// atoms and single normalised primitives of l = 0..5 on four centres; the
// class lists (plain, or with first-derivative sets) built once, no
// screening; and, when libint2 is installed, the same shells as libint2
// shells with the map of its function order onto ours; bench_main, the main
// of both four-index benchmark programs, and finish, the end that every
// class benchmark shares.
#pragma once
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "with_libint2.hpp"
#ifdef QV_BENCH_LIBINT2
#include <malloc.h>
#endif

namespace eri_classes {

using namespace qv;

// Atoms (bohr): C, N, O, H and a second C for classes with d on the fourth centre.
inline constexpr int kAtoms = 5;
inline const int kZ[kAtoms] = {6, 7, 8, 1, 6};
inline const double kXyz[kAtoms][3] = {
    {0.0, 0.0, 0.0}, {2.5, 0.3, -0.4}, {-0.7, 2.2, 1.0}, {1.1, -1.6, 1.9}, {-1.9, -0.8, -1.5}};

inline BasisBlock* basis = nullptr;
inline AtomicBasisBlock* single[4] = {};  // one primitive per l = 0..5 on each centre

struct Class {
  int l[4];
  bool contracted;
  const AtomicBasisBlock* bas[4];
  const double* R[4];
  PrimitivePair *bra = nullptr, *ket = nullptr;
  int32_t nbra = 0, nket = 0;
  int64_t quartets = 0, integrals = 0;
  std::string name;
};
inline std::vector<Class> classes;

inline const char* kLetter = "spdfgh";

// The cc-pVDZ basis of n atoms of charges z at xyz / unit (bohr), in a fresh
// arena of `bytes`.
inline BasisBlock* molecule_basis(int n, const int* z, const double (*xyz)[3], double unit, uint64_t bytes) {
  memm(nullptr, bytes, 0);
  char path[] = "";
  disk_open(path, -64);
  AtomEntry* e = arena_alloc<AtomEntry>(n);
  std::memset(e, 0, sizeof(AtomEntry) * n);
  for (int i = 0; i < n; ++i) {
    for (int d = 0; d < 3; ++d) e[i].xyz[d] = xyz[i][d] / unit;
    e[i].z = z[i];
    e[i].fragmult = 1;
    for (int s = 0; s < kMolMaxBond; ++s) e[i].bonds[s] = -1;
    std::snprintf(e[i].setname, sizeof e[i].setname, "cc-pVDZ");
  }
  MoleculeBlock* m = mol_conv(e, n, n);
  for (int i = 0; i < n; ++i) m->charge[i] = z[i];
  wrmol("Molecule", m);
  int32_t nucleus = -1;
  inpbas(QV_DATA_DIR "/basis.lib", "basis", "Basis", "Molecule", "Nbasis", nullptr, 137.0359895, &nucleus, 0, 0, 0,
         -1);
  return rdbas(1, "Basis", m);
}

inline void load_basis() {
  basis = molecule_basis(kAtoms, kZ, kXyz, 1.0, uint64_t{1} << 31);
  for (int c = 0; c < 4; ++c) {
    std::vector<StagedShell> shells(6);
    for (int l = 0; l <= 5; ++l) {
      std::memset(&shells[l], 0, sizeof(StagedShell));
      shells[l].l = l;
      shells[l].n = 1;
      shells[l].exponent[0] = 0.45 + 0.3 * c + 0.11 * l;
      shells[l].c[0][0] = shells[l].c[2][0] = 1.0;
    }
    single[c] = atbset(shells.data(), 6, 0);
    atbnorm(single[c], 0);
  }
}

// derivative: the lists carry first-derivative sets (setdLL 1, 7; prodxLL).
inline void add_class(int la, int lb, int lc, int ld, bool contracted, bool derivative = false) {
  Class k;
  const int l[4] = {la, lb, lc, ld};
  std::memcpy(k.l, l, sizeof l);
  k.contracted = contracted;
  const int atom[4] = {0, 1, 2, ld <= 1 ? 3 : 4};
  for (int c = 0; c < 4; ++c) {
    k.bas[c] = contracted ? basis->atoms[atom[c]] : single[c];
    k.R[c] = contracted ? basis->xyz + 3 * atom[c] : kXyz[c == 3 ? 4 : c];
  }
  const int e = derivative ? 1 : 0, sets = derivative ? 7 : 1;
  setdLL(&k.bra, &k.nbra, k.bas[0], k.bas[1], k.R[0], k.R[1], 0.0, la, lb, e, sets);
  setdLL(&k.ket, &k.nket, k.bas[2], k.bas[3], k.R[2], k.R[3], 0.0, lc, ld, e, sets);
  if (derivative) {
    prodxLL(k.bra, k.bas[0], k.bas[1], k.R[0], k.R[1], k.nbra, la, lb);
    prodxLL(k.ket, k.bas[2], k.bas[3], k.R[2], k.R[3], k.nket, lc, ld);
  } else {
    prodLL(k.bra, k.bas[0], k.bas[1], k.R[0], k.R[1], k.nbra, la, lb);
    prodLL(k.ket, k.bas[2], k.bas[3], k.R[2], k.R[3], k.nket, lc, ld);
  }
  k.quartets = 1;
  k.integrals = 1;
  for (int c = 0; c < 4; ++c) {
    k.quartets *= k.bas[c]->nsl[l[c]];
    k.integrals *= k.bas[c]->nsl[l[c]] * (2 * l[c] + 1);
  }
  char name[64];
  std::snprintf(name, sizeof name, "%s/(%c%c|%c%c)", contracted ? "contracted" : "primitive", kLetter[la],
                kLetter[lb], kLetter[lc], kLetter[ld]);
  k.name = name;
  classes.push_back(k);
}

// Every class up to (dd|dd) once under the 8-fold symmetry (bra pair >= ket
// pair, each pair's first l >= its second), contracted and primitive.
inline void add_classes_to_dd(bool derivative) {
  std::vector<std::pair<int, int>> pairs;
  for (int a = 0; a <= 2; ++a)
    for (int b = 0; b <= a; ++b) pairs.push_back({a, b});
  for (bool contracted : {true, false})
    for (size_t i = 0; i < pairs.size(); ++i)
      for (size_t j = 0; j <= i; ++j)
        add_class(pairs[i].first, pairs[i].second, pairs[j].first, pairs[j].second, contracted, derivative);
}

#ifdef QV_BENCH_LIBINT2
// libint2's pure functions run m = -l .. l; ours m = 0, +1, -1, +2, -2, ...
inline int libint_index(int l, int k) {
  if (k == 0) return l;
  const int m = (k + 1) / 2;
  return k % 2 == 1 ? l + m : l - m;
}

// The contracted shells of l on a block as segmented libint2 shells; our
// coefficients multiply S_lm r^l exp(-a r^2), libint2's normalised
// primitives, so they are scaled by a^-(2l+3)/4 (libint2 renormalises).
inline std::vector<libint2::Shell> to_libint(const AtomicBasisBlock* b, const double* R, int l) {
  std::vector<libint2::Shell> out;
  for (int s = b->fsl[l]; s < b->fsl[l + 1]; ++s) {
    libint2::svector<double> exps, coefs;
    for (int p = 0; p < b->np; ++p) {
      const double c = b->c1[p * b->ns + s];
      if (c == 0.0) continue;
      exps.push_back(b->exps[p]);
      coefs.push_back(c * std::pow(b->exps[p], -(2 * l + 3) / 4.0));
    }
    libint2::svector<libint2::Shell::Contraction> contr(1);
    contr[0].l = l;
    contr[0].pure = true;
    contr[0].coeff = coefs;
    const std::array<double, 3> origin{R[0], R[1], R[2]};
    out.emplace_back(exps, contr, origin);
  }
  return out;
}

// The four shell lists of a class and its bra and ket shell pairs (a fastest).
struct LibintShells {
  std::vector<libint2::Shell> shells[4];
  std::vector<libint2::ShellPair> bra, ket;
};
inline void libint_shells(const Class& k, LibintShells& c) {
  for (int i = 0; i < 4; ++i) c.shells[i] = to_libint(k.bas[i], k.R[i], k.l[i]);
  const double ln_prec = std::numeric_limits<double>::lowest();
  for (auto& b : c.shells[1])
    for (auto& a : c.shells[0]) c.bra.emplace_back(a, b, ln_prec);
  for (auto& d : c.shells[3])
    for (auto& cc : c.shells[2]) c.ket.emplace_back(cc, d, ln_prec);
}

// libint2's Coulomb engine after libint2::initialize, with its heap use printed.
inline libint2::Engine* libint_engine(int max_l, int deriv) {
  libint2::initialize();
  const size_t before = mallinfo2().uordblks;
  auto* e = new libint2::Engine(libint2::Operator::coulomb, 16, max_l, deriv, 0.0);
  std::printf("libint2 %s engine (l <= %d, derivative order %d): %.1f kB allocated\n", LIBINT_VERSION, max_l, deriv,
              (mallinfo2().uordblks - before) / 1024.0);
  return e;
}
#endif

// libint2's engine where it is installed; otherwise only a name, so that
// finish takes the same arguments in every build.
#ifdef QV_BENCH_LIBINT2
using Engine = libint2::Engine;
#else
struct Engine;
#endif
inline Engine* engine = nullptr;  // the four-index engine of bench_main

// The arena's high-water mark of one call of f above its level (bytes).
template <class F>
double arena_scratch(F f) {
  uint64_t level = 0, high = 0;
  memm(&level, 0, 'v');
  f();
  memm(&high, 0, 'u');
  return static_cast<double>(high - level);
}

// Prints the runs as usual, then the ratio of Quorvel's time to libint2's
// per class (CPU time of the one thread: steadier than wall time on a
// shared machine); where a benchmark times the bare integrals beside its
// contracted form ("integrals/"), their ratio too.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions the median stands for the class.
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
        times_[r.run_name.function_name] = r.GetAdjustedCPUTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-26s %14s %14s %8s %12s %14s %8s\n", "class", "quorvel_ns", "libint2_ns", "ratio", "scratch_kB",
                "integrals_ns", "ratio");
    for (const Class& k : classes) {
      auto q = times_.find("quorvel/" + k.name), l = times_.find("libint2/" + k.name);
      auto v = times_.find("integrals/" + k.name);
      if (q == times_.end()) continue;
      const double lt = l == times_.end() ? 0.0 : l->second, vt = v == times_.end() ? 0.0 : v->second;
      std::printf("%-26s %14.1f %14.1f %8.2f %12.1f %14.1f %8.2f\n", k.name.c_str(), q->second, lt,
                  lt > 0 ? q->second / lt : 0.0, scratch_[k.name] / 1024.0, vt, lt > 0 ? vt / lt : 0.0);
    }
  }
  std::map<std::string, double> scratch_;

 private:
  std::map<std::string, double> times_;
};

// The end of a benchmark program: the registered runs with the ratio table,
// then libint2's engine (null when none was made) and libint2 itself
// released, and the store closed.
inline void finish(RatioReporter& reporter, Engine* e) {
  benchmark::RunSpecifiedBenchmarks(&reporter);
#ifdef QV_BENCH_LIBINT2
  delete e;
  libint2::finalize();
#else
  (void)e;
#endif
  disk_close();
}

// What one benchmark program brings to bench_main.
struct Bench {
  int max_l = 0, deriv = 0;                  // of libint2's engine
  std::function<void(const Class&)> call;      // one Quorvel call of a class (its scratch is measured)
  std::function<void(const Class*)> ours;      // registers the Quorvel runs of a class
  std::function<bool(const Class&)> agrees;    // libint2 set up for the class, same values? (prints why not)
  void (*theirs)(benchmark::State&, const Class*) = nullptr;  // libint2's run of a class
};

// The classes (made before) measured and registered, libint2's runs only for
// classes whose values agree, then everything run with the ratio table.
inline int bench_main(int argc, char** argv, void (*make_classes)(), const Bench& b) {
  benchmark::Initialize(&argc, argv);
  load_basis();
  make_classes();
  RatioReporter reporter;
#ifdef QV_BENCH_LIBINT2
  engine = libint_engine(b.max_l, b.deriv);
#endif
  for (const Class& k : classes) {
    // Scratch of one call: the arena's high-water mark above its level.
    reporter.scratch_[k.name] = arena_scratch([&] { b.call(k); });
    b.ours(&k);
#ifdef QV_BENCH_LIBINT2
    if (b.agrees(k)) benchmark::RegisterBenchmark(("libint2/" + k.name).c_str(), b.theirs, &k);
#endif
  }
  finish(reporter, engine);
  return 0;
}

}  // namespace eri_classes
