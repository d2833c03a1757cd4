// Pair-function plots. Per element pair (Za <= Zb, both typed) with
// R = r0(Za) + r0(Zb):
//   fb(l1 l2 m): qm_fbij(record, K, L, r, R), K = 1, L = 1 for a record
//     without stars, K = sqrt(a1 a2), L = c1 c2 with two, K = 2 a1 a2 /
//     (a1 + a2), L = c1 c2 otherwise, (a, c) the "afb" pairs at l1 and l2;
//   gb(l1 l2 l3 l4 L1 L2 m): qm_evij(record, 1, 0, K, r, R) for L1 + L2 = 0,
//     else qm_fvij(record, L1 + L2, 1, K, Q, r, R) with K = A B / (A + B)
//     (1 without stars), A and B the sums of the "agb" values of the two
//     shells of each side, Q the product of the sides' "qa" values;
//   g6(m, s): qm_f6ij(1, 0, 2 a1 a2 / (a1 + a2), c1 c2, r, R) over the
//     "ag6" pairs, no file when c1 c2 = 0.
// The grid r_k = 2.5 (k + 1) / (250 - k) puts half of its 250 points below
// 2.5 and reaches 625. A pair with an element the block has no type for
// gets its " atoms" line and no file.
// Tests: tests/models/qm/energy/pair_plots_test.cpp.
#include "models/qm/energy/pairs/pair_plots.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/blocks/radial_functions.hpp"
#include "models/qm/parameters/label_lists.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "molecule/molecule_basis/orientation.hpp"
#include "numlib/numerics/sorting.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using namespace qmp;

constexpr int kGrid = 250;
constexpr char kFbN[] = "fb_%02d%02d_%d%d%d_n.dat", kFbM[] = "fb_%02d%02d_%d%d%d_m.dat";
constexpr char kGbN[] = "gb_%02d%02d_%d%d%d%d%d%d%d_n.dat", kGbM[] = "gb_%02d%02d_%d%d%d%d%d%d%d_m.dat";
constexpr char kG6N[] = "g6_%02d%02d_%d%d_n.dat", kG6M[] = "g6_%02d%02d_%d%d_m.dat";

FILE* create(const char* name) {
  FILE* f = std::fopen(name, "w");
  if (!f) stopf(" qm_plot: cannot create %s\n", name);
  return f;
}

template <class F>
void write(const char* name, const double* r, const int32_t* order, int count, F value) {
  FILE* f = create(name);
  for (int k = 0; k < count; ++k) {
    const double x = r[order ? order[k] : k];
    std::fprintf(f, "%12.8lf %12.8lf\n", x, value(x));
  }
  std::fclose(f);
}

double r0(const char* b, int t) { return getd(getp(b, kind::r0), 8 * int64_t{t}); }
double first(const char* b, int byte, int t, int l) { return getd(row(b, byte, t), 16 * int64_t{l}); }
double second(const char* b, int byte, int t, int l) { return getd(row(b, byte, t), 16 * int64_t{l} + 8); }
int L0(const char* b, int t) { return lset(b, t, 0); }

int position(const char* b, int slot, const int* lab, int n) {
  const int count = list_count(b, slot);
  const signed char* list = list_at(b, slot);
  for (int j = 0; j < count; ++j) {
    bool same = true;
    for (int k = 0; k < n && same; ++k) same = list[n * j + k] == lab[k];
    if (same) return j;
  }
  return -1;
}

double qa(const char* b, int t, int x, int y, int z) {
  const int lab[3] = {x, y, z};
  const int j = position(b, 88 + L0(b, t), lab, 3);
  return j < 0 ? 0.0 : getd(row(b, kind::qa, t), 8 * int64_t{j});
}

void fb_files(const char* fmt, const char* b, const double* r, const int32_t* order, int za, int zb, int count) {
  const int ta = type_of(b, za), tb = type_of(b, zb);
  const int slot = 72 + L0(b, ta) + 4 * L0(b, tb);
  const int nl = list_count(b, slot);
  const signed char* list = list_at(b, slot);
  const char* rec = row(b, kind::fb, tri(class_of(b, ta), class_of(b, tb)));
  const double R = r0(b, ta) + r0(b, tb);
  for (int j = 0; j < nl; ++j) {
    const int l1 = list[3 * j], l2 = list[3 * j + 1], m = list[3 * j + 2];
    const char* p = rec + kPairRecordBytes * int64_t{j};
    const double a1 = first(b, kind::afb, ta, l1), c1 = second(b, kind::afb, ta, l1);
    const double a2 = first(b, kind::afb, tb, l2), c2 = second(b, kind::afb, tb, l2);
    const int stars = geti(p, kPfStars);
    const double K = stars == 0 ? 1.0 : stars == 2 ? std::sqrt(a1 * a2) : 2 * a1 * a2 / (a1 + a2);
    const double L = stars == 0 ? 1.0 : c1 * c2;
    char name[64];
    std::snprintf(name, sizeof name, fmt, za, zb, l1, l2, m);
    write(name, r, order, count, [&](double x) {
      double f = 0.0;
      qm_fbij(&f, nullptr, nullptr, p, K, L, x, R);
      return f;
    });
  }
}

void gb_files(const char* fmt, const char* b, const double* r, const int32_t* order, int za, int zb, int count) {
  const int ta = type_of(b, za), tb = type_of(b, zb);
  const int slot = 112 + L0(b, ta) + 4 * L0(b, tb);
  const int nl = list_count(b, slot);
  const signed char* list = list_at(b, slot);
  const char* rec = row(b, kind::gb, tri(class_of(b, ta), class_of(b, tb)));
  const double R = r0(b, ta) + r0(b, tb);
  const char* agb_a = row(b, kind::agb, ta);
  const char* agb_b = row(b, kind::agb, tb);
  for (int j = 0; j < nl; ++j) {
    const signed char* lab = list + 7 * j;
    const char* p = rec + kPairRecordBytes * int64_t{j};
    double K = 1.0;
    if (geti(p, kPfStars) != 0) {
      const double A = getd(agb_a, 8 * lab[0]) + getd(agb_a, 8 * lab[1]);
      const double B = getd(agb_b, 8 * lab[2]) + getd(agb_b, 8 * lab[3]);
      K = A * B / (A + B);
    }
    const double Q = qa(b, ta, lab[0], lab[1], lab[4]) * qa(b, tb, lab[2], lab[3], lab[5]);
    const int nL = lab[4] + lab[5];
    char name[64];
    std::snprintf(name, sizeof name, fmt, za, zb, lab[0], lab[1], lab[2], lab[3], lab[4], lab[5], lab[6]);
    write(name, r, order, count, [&](double x) {
      double f = 0.0;
      if (nL == 0)
        qm_evij(&f, nullptr, nullptr, p, 1, 0, K, x, R);
      else
        qm_fvij(&f, nullptr, nullptr, p, nL, 1, K, Q, x, R, 0);
      return f;
    });
  }
}

void g6_files(const char* fmt, const char* b, const double* r, const int32_t* order, int za, int zb, int count) {
  const int ta = type_of(b, za), tb = type_of(b, zb);
  const double R = r0(b, ta) + r0(b, tb);
  for (int s = 0; s <= L0(b, tb); ++s)
    for (int m = 0; m <= L0(b, ta); ++m) {
      const double a1 = first(b, kind::ag6, ta, m), c1 = second(b, kind::ag6, ta, m);
      const double a2 = first(b, kind::ag6, tb, s), c2 = second(b, kind::ag6, tb, s);
      const double S = c1 * c2;
      if (S == 0.0) continue;
      const double C = 2 * a1 * a2 / (a1 + a2);
      char name[64];
      std::snprintf(name, sizeof name, fmt, za, zb, m, s);
      write(name, r, order, count, [&](double x) {
        double f = 0.0;
        qm_f6ij(&f, nullptr, nullptr, 1, 0, C, S, x, R);
        return f;
      });
    }
}

bool plotted(const char* b, int za, int zb) {
  return type_of(b, za) >= 0 && type_of(b, zb) >= 0 && getp(b, kind::r0) != nullptr;
}

}  // namespace

void qm_plot_fb(const char* fmt, const char* qd, const double* r, const int32_t* order, int za, int zb, int count) {
  if (plotted(qd, za, zb) && getp(qd, kind::fb) && getp(qd, kind::afb)) fb_files(fmt, qd, r, order, za, zb, count);
}
void qm_plot_gb(const char* fmt, const char* qd, const double* r, const int32_t* order, int za, int zb, int count) {
  if (plotted(qd, za, zb) && getp(qd, kind::gb) && getp(qd, kind::agb) && getp(qd, kind::qa))
    gb_files(fmt, qd, r, order, za, zb, count);
}
void qm_plot_g6(const char* fmt, const char* qd, const double* r, const int32_t* order, int za, int zb, int count) {
  if (plotted(qd, za, zb) && getp(qd, kind::ag6)) g6_files(fmt, qd, r, order, za, zb, count);
}

void qm_plot(const char* qd, MoleculeBlock* const* molecules, int n) {
  int64_t nrr = 0;
  for (int i = 0; i < n; ++i) nrr += int64_t{molecules[i]->natom} * (molecules[i]->natom - 1) / 2;
  std::printf("\n Nrr=%d\n", static_cast<int>(nrr));
  std::vector<int32_t> code(static_cast<size_t>(nrr));
  std::vector<double> dist(static_cast<size_t>(nrr));
  int64_t at = 0;
  for (int i = 0; i < n; ++i) {
    const MoleculeBlock* m = molecules[i];
    // Atoms without a charge or beyond the table take part in no pair.
    std::vector<int32_t> z(m->z, m->z + m->natom);
    for (int32_t& x : z)
      if (x < 0 || x > kMaxZ) x = 0;
    mol_rqq(dist.data() + at, code.data() + at, m->xyz, z.data(), m->natom);
    at += int64_t{m->natom} * (m->natom - 1) / 2;
  }
  double grid[kGrid];
  for (int k = 0; k < kGrid; ++k) grid[k] = 2.5 * (k + 1) / (kGrid - k);

  for (int zb = 1; zb <= kMaxZ; ++zb)
    for (int za = 1; za <= zb; ++za) {
      const int c = zb * (zb + 1) / 2 + za;
      std::vector<double> r;
      for (int64_t p = 0; p < nrr; ++p)
        if (code[p] == c) r.push_back(dist[p]);
      const int k = static_cast<int>(r.size());
      if (k == 0) continue;
      std::printf(" atoms %2d,%2d Nrr=%d\n", za, zb, k);
      std::vector<int32_t> order(2 * static_cast<size_t>(k));
      ivsort(r.data(), order.data(), order.data() + k, k);
      qm_plot_fb(kFbN, qd, grid, nullptr, za, zb, kGrid);
      qm_plot_fb(kFbM, qd, r.data(), order.data(), za, zb, k);
      qm_plot_gb(kGbN, qd, grid, nullptr, za, zb, kGrid);
      qm_plot_gb(kGbM, qd, r.data(), order.data(), za, zb, k);
      qm_plot_g6(kG6N, qd, grid, nullptr, za, zb, kGrid);
      qm_plot_g6(kG6M, qd, r.data(), order.data(), za, zb, k);
    }
}

}  // namespace qv
