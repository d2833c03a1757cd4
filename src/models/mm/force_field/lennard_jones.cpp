// The reduced Lennard-Jones cluster. Pair gradient by the first atom
// de/dr_i = -12 (R^-14 - R^-8)(r_i - r_j). Block pairs (G <= F, blocks of
// eight atoms) are dealt cyclically over the processes; the sum over
// processes is the only communication.
// Tests: tests/models/mm/force_field/lennard_jones_test.cpp, decks mm_lj*.
#include "models/mm/force_field/lennard_jones.hpp"

#include <cstring>

#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr int kBlock = 8;

// e of the pair and its gradient by the first atom, added to gi, taken from gj.
void pair(double* E, double* gi, double* gj, const double* ri, const double* rj) {
  const double d[3] = {ri[0] - rj[0], ri[1] - rj[1], ri[2] - rj[2]};
  const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const double r6 = 1 / (r2 * r2 * r2);
  *E += r6 * r6 - 2 * r6;
  const double f = -12 * (r6 * r6 - r6) / r2;
  for (int k = 0; k < 3; ++k) {
    gi[k] += f * d[k];
    gj[k] -= f * d[k];
  }
}

}  // namespace

void en612ii(double* E, double* g, const double* r, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) pair(E, g + 3 * j, g + 3 * i, r + 3 * j, r + 3 * i);
}

void en612ij(double* E, double* gA, double* gB, const double* rA, const double* rB, int nA, int nB) {
  for (int b = 0; b < nB; ++b)
    for (int a = 0; a < nA; ++a) pair(E, gA + 3 * a, gB + 3 * b, rA + 3 * a, rB + 3 * b);
}

void En612(const char* energy, const char* gradient, const char* molecule, int) {
  MoleculeBlock* m = rdmol(1, molecule);
  const int N = m->natom;
  double* g = arena_alloc<double>(3 * int64_t{N} + 1);
  std::memset(g, 0, 3 * int64_t{N} * sizeof(double));
  double E = 0;
  const double* r = m->xyz;
  int64_t c = 0;
  for (int F = 0; F < N; F += kBlock) {
    const int nF = N - F < kBlock ? N - F : kBlock;
    for (int G = 0; G <= F; G += kBlock, ++c) {
      if (c % Nproc != Iproc) continue;
      if (G == F)
        en612ii(&E, g + 3 * F, r + 3 * F, nF);
      else
        en612ij(&E, g + 3 * G, g + 3 * F, r + 3 * G, r + 3 * F, kBlock, nF);
    }
  }
  mpi_message(&E, 1, kMsgDouble, 0, '+');
  mpi_message(g, 3 * int64_t{N}, kMsgDouble, 0, '+');
  if (master) {
    disk_write(energy, 0, &E, sizeof E);
    disk_write(gradient, 0, g, 3 * int64_t{N} * sizeof(double));
  }
  arena_free(m);
}

}  // namespace qv
