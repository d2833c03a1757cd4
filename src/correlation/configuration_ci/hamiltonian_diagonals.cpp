// Diagonals of the Hamiltonian: each configuration of a class is made from its
// o+f configuration by writing a virtual string into the pads, and its element
// is gci_H. Work is dealt by o+f configuration; a class's block is summed on
// the master, which writes it at the class's offset. Proved against the matrix
// diagonal in tests/correlation/configuration_ci/configuration_matrix_test.cpp.
#include "correlation/configuration_ci/hamiltonian_diagonals.hpp"

#include <algorithm>

#include "correlation/configuration_ci/record_broadcast.hpp"
#include "correlation/configuration_ci/slater_condon.hpp"
#include "correlation/configuration_ci/virtual_strings.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// kind(k) and the strings per o+f configuration of class k; Nv the virtual orbitals.
template <class Kind>
void diagonal(const char* out, const char* one, const char* two, const char* Ko, const int32_t* NTo, int nclass, int m,
              int La, int Lb, int nov, Kind kind) {
  const int Wn = La + Lb, Nv = m - nov;
  const int64_t M = int64_t{m} * (m + 1) / 2;
  int32_t* list = arena_alloc<int32_t>(int64_t{NTo[nclass]} * Wn + Wn + 1);
  int32_t* conf = list + int64_t{NTo[nclass]} * Wn;
  double* h = arena_alloc<double>(M + M * (M + 1) / 2);
  double* R = h + M;
  gci_broadcast(Ko, list, int64_t{NTo[nclass]} * Wn);
  gci_broadcast(one, h, M);
  gci_broadcast(two, R, M * (M + 1) / 2);
  int64_t offset = 0;
  for (int k = 0; k < nclass; ++k) {
    const int kk = kind(k);
    const int64_t D = gci_strings(kk, Nv), G = D * (NTo[k + 1] - NTo[k]);
    double* block = arena_alloc<double>(std::max<int64_t>(G, 1));
    std::fill(block, block + G, 0.0);
    for (int64_t w = NTo[k]; w < NTo[k + 1]; ++w) {
      if (w % Nproc != Iproc) continue;
      std::copy(list + w * Wn, list + (w + 1) * Wn, conf);
      double* at = block + (w - NTo[k]) * D;
      if (!gci_each_string(conf, La, Lb, kk, nov, Nv, [&] { *at++ = gci_H(h, R, conf, conf + La, La, Lb); })) stop();
    }
    mpi_message(block, G, kMsgDouble, 0, '+');
    if (master && G > 0) disk_write(out, 8 * offset, block, 8 * G);
    offset += G;
    arena_free(block);
  }
  arena_free(list);
}

}  // namespace

void gci2_Hn(const char* out, const char* Fm, const char* Rmm, const char* Ko, const int32_t* NTo,
             const ExcitationClass* classes, int Nm, int La, int Lb, int nov, int nclass) {
  diagonal(out, Fm, Rmm, Ko, NTo, nclass, Nm, La, Lb, nov, [&](int k) { return gci_kind(classes[k]); });
}

void gsci2_Hn(const char* out, const char* H, const char* R, const char* Ko, const int32_t* NTo,
              const SpinExcitationClass* classes, int nclass, int ms, int Wn, int nov) {
  // One list: one particle writes the last entry (kind 1), two the last two (kind 3).
  diagonal(out, H, R, Ko, NTo, nclass, ms, Wn, 0, nov, [&](int k) {
    const int t = classes[k].nv;
    return t == 0 ? 0 : t == 1 ? 1 : t == 2 ? 3 : -1;
  });
}

}  // namespace qv
