// The MMA model. Pair potentials of R = |ri - rj|:
//   r52: u (r - R)^(5/2) for R < r;
//   p4, p7 (a, b) = (30, 4), (50, 7): (b u x^a - a u x^b)/(a - b), x =
//   (Rc^2 - R^2)/g, g = r^2 sqrt(a b/18), Rc^2 = r^2 + g: minimum -u at R = r,
//   curvature 72 u/r^2 there, 0 from Rc on.
// The cell grid has cells one largest cut-off wide and visits each cell with
// itself and 13 of its neighbours, so every pair within the cut-off once.
// Tests: tests/models/mm/force_field/pair_models_test.cpp, decks mm_mma*.
#include "models/mm/force_field/pair_models.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/input_files.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "models/mm/force_field/records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/points.hpp"

namespace qv {

namespace {

constexpr double kTiny = 8.636168555094445e-78;  // 2^-256: coincident atoms stay finite

// Maps one type word to the form and loop codes that inpmma stores in MmaData; mma_energy later
// selects the potential and the pair loop from these codes alone.
struct Word {
  const char* word;
  int form, loop;
};
constexpr Word kWords[] = {{"r52_n2_1", 0, 2}, {"r52_n1_1", 0, 1}, {"p4_n2_1", 2, 2},
                           {"p4_n1_1", 2, 1},  {"p7_n2_1", 1, 2},  {"p7_n1_1", 1, 1}};

// Callers pass the two types in atom order, not sorted, so packed_index has to give the same slot
// for (ti, tj) and (tj, ti).
const double* rec_of(const MmaData* rec, int ti, int tj) {
  return rec->pair[packed_index(ti, tj)];
}

int pmn(double* E, double* gi, double* gj, const double* ri, const double* rj, const double* p, int a, int b) {
  const double d[3] = {ri[0] - rj[0], ri[1] - rj[1], ri[2] - rj[2]};
  const double R2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  // p[8] is the squared cut-off, so distant pairs leave without a square root or a power, and x
  // stays positive below.
  if (R2 >= p[8]) return 0;
  const double x = (p[8] - R2) * p[2];
  const double xa1 = std::pow(x, a - 1), xb1 = std::pow(x, b - 1);
  *E += p[3] * xa1 * x - p[4] * xb1 * x;
  // The factor is 2 dE/d(R^2), which times d gives dE/dri without dividing by R, so coincident
  // atoms need no special case. At R = r, x = 1: for (30, 4) the energy is (4u - 30u)/26 = -u and
  // the two terms of f cancel.
  const double f = p[5] * xa1 - p[6] * xb1;
  for (int k = 0; k < 3; ++k) {
    gi[k] += f * d[k];
    gj[k] -= f * d[k];
  }
  return 1;
}

// The pairs of two cells (same: each atom with the earlier ones of its cell).
void mma_mm(double* E, double* g, const double* r, const int32_t* type, const MmaData* rec, MmaPair f,
            const int32_t* a, const int32_t* b, int na, int nb, bool same) {
  for (int s = 0; s < nb; ++s) {
    const int j = b[s];
    for (int t = 0; t < (same ? s : na); ++t) {
      const int i = a[t];
      f(E, g + 3 * i, g + 3 * j, r + 3 * i, r + 3 * j, rec_of(rec, type[i], type[j]));
    }
  }
}

}  // namespace

int mma_r52ij(double* E, double* gi, double* gj, const double* ri, const double* rj, const double* p) {
  const double d[3] = {ri[0] - rj[0], ri[1] - rj[1], ri[2] - rj[2]};
  const double R2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  // Returning here also keeps t = r - R from going negative, where the square root would give NaN.
  if (R2 >= p[8]) return 0;
  const double R = std::sqrt(R2), t = p[0] - R, s = std::sqrt(t);
  *E += p[1] * t * t * s;
  // dE/dR = -2.5 u t^(3/2), divided by R because d is not normalised. At R = 0 the kTiny term
  // keeps f finite, so f times d = 0 adds zero instead of NaN. With r = u = 1 and R = 0.75, t =
  // 0.25 and s = 0.5, giving E = 0.03125 and f = -0.4167.
  const double f = -2.5 * p[1] * t * s / (R + kTiny);
  for (int k = 0; k < 3; ++k) {
    gi[k] += f * d[k];
    gj[k] -= f * d[k];
  }
  return 1;
}

int mma_p4ij(double* E, double* gi, double* gj, const double* ri, const double* rj, const double* p) {
  return pmn(E, gi, gj, ri, rj, p, 30, 4);
}

int mma_p7ij(double* E, double* gi, double* gj, const double* ri, const double* rj, const double* p) {
  return pmn(E, gi, gj, ri, rj, p, 50, 7);
}

// p[7] is the cut-off that mma_rmax reads and p[8] its square, tested by the pair functions; both
// forms keep them in these slots.
void mma_r52p(double* p) {
  p[7] = p[0];
  p[8] = p[0] * p[0];
}

void mma_pmnp(double* p, int a, int b) {
  const double r = p[0], u = p[1];
  const double g = r * r * std::sqrt(a * b / 18.0);
  p[2] = 1 / g;
  p[3] = b * u / (a - b);
  p[4] = a * u / (a - b);
  p[5] = -2.0 * a * b * u / ((a - b) * g);
  p[6] = p[5];
  p[8] = r * r + g;
  p[7] = std::sqrt(p[8]);
}

// An atomic number the model does not list silently takes the parameters of type 0. The result
// indexes the pair table and the counts in mma_rmax, so it must stay below 8.
void mma_typ(int32_t* type, const int32_t* z, const MmaData* rec, int N) {
  for (int i = 0; i < N; ++i) {
    type[i] = 0;
    for (int k = 0; k < rec->A; ++k)
      if (rec->z[k] == z[i]) {
        type[i] = k;
        break;
      }
  }
}

void mma_rmax(double* rc, const int32_t* type, const MmaData* rec, int N) {
  int count[8] = {};
  for (int i = 0; i < N; ++i) ++count[type[i]];
  *rc = 0;
  for (int i = 0; i < rec->A; ++i)
    for (int j = 0; j <= i; ++j) {
      // A like pair needs two atoms of its type. One atom of type 0 and five of type 1 leave pair
      // (0, 0) out, so its cut-off cannot widen the grid cells for nothing.
      const bool present = i == j ? count[i] >= 2 : count[i] > 0 && count[j] > 0;
      if (present) *rc = std::fmax(*rc, rec_of(rec, i, j)[7]);
    }
}

void mma_n2_1(double* E, double* g, const double* r, const int32_t* type, const MmaData* rec, MmaPair f, int N) {
  *E = 0;
  // The pair functions only accumulate, so the gradient has to be cleared first.
  std::memset(g, 0, 3 * int64_t{N} * sizeof(double));
  for (int i = 1; i < N; ++i)
    for (int j = 0; j < i; ++j) f(E, g + 3 * j, g + 3 * i, r + 3 * j, r + 3 * i, rec_of(rec, type[i], type[j]));
}

void mma_n1_1(double* E, double* g, const double* r, const int32_t* type, const MmaData* rec, MmaPair f, int N) {
  *E = 0;
  std::memset(g, 0, 3 * int64_t{N} * sizeof(double));
  double rc = 0;
  // The cell width must be no less than the cut-off of any pair present, or the neighbour search
  // below would miss interactions.
  mma_rmax(&rc, type, rec, N);
  // No pair of the types present: nothing interacts, and no grid is needed.
  if (rc <= 0 || N < 2) return;
  double lo[3], hi[3];
  r3box(lo, hi, r, N);
  int32_t dims[3];
  const int cells = r3nbox(dims, lo, hi, rc);
  // One allocation holds both tables: N atom indices grouped by cell, then cells + 1 offsets. The
  // atoms of cell c are order[start[c]] up to, not including, order[start[c + 1]], and freeing
  // order releases both.
  int32_t* order = arena_alloc<int32_t>(int64_t{N} + cells + 1);
  int32_t* start = order + N;
  r3mbox(order, start, dims, r, lo, N, rc);
  // Holds one of each two opposite neighbour offsets: (1, -1, 0) is absent because that neighbour
  // reaches this cell through (-1, 1, 0). Adding an opposite would count pairs twice. The cell
  // itself must stay first, as s == 0 marks it below.
  constexpr int kStencil[14][3] = {{0, 0, 0}, {1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {1, 1, 0},
                                   {-1, 1, 0}, {1, 0, 1}, {-1, 0, 1}, {0, 1, 1},  {0, -1, 1},
                                   {1, 1, 1},  {-1, 1, 1}, {1, -1, 1}, {-1, -1, 1}};
  for (int cz = 0; cz < dims[2]; ++cz)
    for (int cy = 0; cy < dims[1]; ++cy)
      for (int cx = 0; cx < dims[0]; ++cx) {
        // x runs fastest; this numbering has to match the one r3mbox used to fill start.
        const int c = cx + dims[0] * (cy + dims[1] * cz);
        const int na = start[c + 1] - start[c];
        if (na == 0) continue;
        for (int s = 0; s < 14; ++s) {
          const int x = cx + kStencil[s][0], y = cy + kStencil[s][1], z = cz + kStencil[s][2];
          // Neighbours outside the box are skipped, not wrapped: the system is not periodic.
          if (x < 0 || y < 0 || z < 0 || x >= dims[0] || y >= dims[1] || z >= dims[2]) continue;
          const int d = x + dims[0] * (y + dims[1] * z);
          const int nb = start[d + 1] - start[d];
          if (nb == 0) continue;
          mma_mm(E, g, r, type, rec, f, order + start[c], order + start[d], na, nb, s == 0);
        }
      }
  arena_free(order);
}

// An empty path reads the model from stdin. Only the master does this; the other processes get the
// record from the broadcast in mma_energy.
void inpmma(const char* path, const char* record) {
  if (!master) return;
  std::printf("\n mm: '%s'\n", path);
  std::fflush(stdout);
  // Opened as the deck is: a FIFO or a device is refused, not waited on.
  int error = 0;
  FILE* file = path[0] ? fopen_regular(path, &error) : stdin;
  if (!file) stopf(" mm file '%s': %s\n", path, file_reason(path, error));
  MmaData rec;
  // Pair slots that are not filled below keep a zero cut-off and so never interact.
  std::memset(static_cast<void*>(&rec), 0, sizeof rec);
  // Without input the model has one type, atomic number 2, with r = u = 1. Later r and u entries
  // default to 0, which switches their pairs off.
  int32_t q[8] = {2, -1, -1, -1, -1, -1, -1, -1};
  double r[36] = {1.0}, u[36] = {1.0};
  char type[32] = "";
  std::rewind(file);
  const bool group = keyword(file, "mm", 1) != 0;
  const int rc = namelist(file, "mm", {{"type", kGroupText, sizeof type, type},
                                       {"q", kGroupInt, 8, q},
                                       {"r", kGroupReal, 36, r, above(0.0)},
                                       {"u", kGroupReal, 36, u}});
  if (file != stdin) std::fclose(file);
  if (rc != 0) stop();
  std::memcpy(rec.type, type, sizeof type);
  const Word* w = nullptr;
  for (const Word& k : kWords)
    if (std::strcmp(k.word, type) == 0) w = &k;
  // Tested before the word: a missing group also leaves the type empty, and would otherwise be
  // reported as a missing type.
  if (!group) stopf(" mm file '%s' holds no $mm group: theory MMA reads its model from one\n", path);
  if (!w)
    stopf(" $mm type='%s': %s (r52_n2_1, r52_n1_1, p4_n2_1, p4_n1_1, p7_n2_1, p7_n1_1)\n", type,
          type[0] != '\0' ? "names no pair form" : "no type given; it names the pair form");
  rec.form = w->form;
  rec.loop = w->loop;
  rec.A = 0;
  // The list ends at the first negative entry: q = 18, 10, -1, 36 gives A = 2 and the 36 is
  // dropped. A negative first entry gives no types, hence zero energy and gradient.
  if (q[0] >= 0) {
    rec.A = 8;
    for (int k = 1; k < 8; ++k)
      if (q[k] < 0) {
        rec.A = k;
        break;
      }
  }
  for (int k = 0; k < 8; ++k) rec.z[k] = k < rec.A ? q[k] : -1;
  // r and u are read in packed order: with two types, entries 0, 1, 2 are the pairs (0, 0), (1,
  // 0), (1, 1).
  for (int k = 0; k < rec.A * (rec.A + 1) / 2; ++k) {
    double* p = rec.pair[k];
    p[0] = r[k];
    p[1] = u[k];
    if (rec.form == 0)
      mma_r52p(p);
    else
      mma_pmnp(p, rec.form == 1 ? 50 : 30, rec.form == 1 ? 7 : 4);
  }
  disk_write(record, 0, &rec, sizeof rec);
}

// Computes the gradient whatever level is passed, since the pair functions add energy and gradient
// together.
void mma_energy(const char* energy, const char* gradient, const char* molecule, int) {
  MoleculeBlock* m = rdmol(1, molecule);
  auto* rec = static_cast<MmaData*>(memm(nullptr, sizeof(MmaData), 1));
  if (master) disk_read(mm_rec::kMma, 0, rec, sizeof *rec);
  // Every process must reach this call. The loop code is tested after it, so all processes judge
  // the same value.
  mpi_message(rec, sizeof *rec, kMsgChar, 0, 'b');
  if (rec->loop != 1 && rec->loop != 2) stopf(" mma: pair loop %d, only 1 or 2\n", rec->loop);
  if (master) {
    const int N = m->natom;
    int32_t* type = arena_alloc<int32_t>(N + 1);
    // The extra element keeps the request non-empty for a molecule without atoms.
    double* g = arena_alloc<double>(3 * int64_t{N} + 1);
    mma_typ(type, m->z, rec, N);
    const MmaPair f = rec->form == 2 ? mma_p4ij : rec->form == 0 ? mma_r52ij : mma_p7ij;
    double E = 0;
    if (rec->loop == 2)
      mma_n2_1(&E, g, m->xyz, type, rec, f, N);
    else
      mma_n1_1(&E, g, m->xyz, type, rec, f, N);
    disk_write(energy, 0, &E, sizeof E);
    disk_write(gradient, 0, g, 3 * int64_t{N} * sizeof(double));
  }
  arena_free(m);
}

}  // namespace qv
