// (f | nu k) <-> (f | v k). Every process forms the products of its own
// functions nu; the forward sums go to the owner of k, the backward inputs
// come from it. Batches of k as large as the arena allows on every process;
// within a batch the orbitals of one owner travel in one message per
// partner, exchanged pairwise (fit_blocks.hpp).
// Tests: tests/scf/ri/mo_transforms_test.cpp.
#include "scf/ri/mo_transforms.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/ri/fit_blocks.hpp"

namespace qv {

namespace {

// C_L (L x h, column-major) of the own functions for orbitals first .. first + h - 1.
double* own_coefficients(const char* orbitals, const fit::HalfRecord& r, int first, int h) {
  const int64_t n = r.h.n, L = r.h.L;
  double* CL = arena_alloc<double>(std::max<int64_t>(1, L * h));
  double* C = arena_alloc<double>(std::max<int64_t>(1, n * h));
  if (master && h > 0) disk_read(orbitals, 8 * n * first, C, 8 * n * h);
  mpi_message(C, n * h, kMsgDouble, 0, 'b');
  for (int64_t v = 0; v < h; ++v)
    for (int64_t l = 0; l < L; ++l) CL[l + L * v] = C[v * n + r.own[l]];
  arena_free(C);
  return CL;
}

// The blocks (hm doubles) of orbitals k0 .. k0 + cnt - 1 of a record held
// by their owners, swapped between pairs of processes into X, then use(k,
// block) for every orbital in ascending order.
template <class Use>
void share_blocks(const char* in, double* X, int64_t hm, int k0, int cnt, Use use) {
  const fit::OwnerOrder o = fit::owner_order(k0, cnt);
  for (int s = o.start[Iproc]; s < o.start[Iproc + 1]; ++s)
    disk_read(in, 8 * int64_t{o.orbital[s] / Nproc} * hm, X + s * hm, 8 * hm);
  fit::pairwise_gather(X, fit::slot_offsets(o, hm));
  std::vector<int> slot(cnt);
  for (int s = 0; s < cnt; ++s) slot[o.orbital[s] - k0] = s;
  for (int k = k0; k < k0 + cnt; ++k) use(k, X + slot[k - k0] * hm);
}

}  // namespace

void riRmvo(const char* out, const char* half, const char* orbitals, int first, int no, int h) {
  const fit::HalfRecord r = fit::read_half(half, no);
  const int64_t m = r.h.m, L = r.h.L;
  double* CL = own_coefficients(orbitals, r, first, h);
  disk_alloc(out, 8 * int64_t{h} * m * ((Nproc + no - Iproc - 1) / Nproc));
  const int64_t hm = int64_t{h} * m;
  const int nb = fit::batch_size(m * L + hm, no);
  double* buffer = arena_alloc<double>(std::max<int64_t>(1, int64_t{nb} * (m * L + hm)));
  double* R = buffer + int64_t{nb} * m * L;
  for (int k0 = 0; k0 < no; k0 += nb) {
    const int cnt = std::min(nb, no - k0);
    fit::fill_batch(half, r, buffer, no, k0, cnt);
    const fit::OwnerOrder o = fit::owner_order(k0, cnt);
    std::fill(R, R + cnt * hm, 0.0);
    for (int s = 0; s < cnt && L > 0 && h > 0; ++s)
      mulmm(buffer + int64_t{o.orbital[s] - k0} * m * L, CL, R + s * hm, int(m), int(L), h, 1.0, 0.0, 1, 1, 1);
    fit::pairwise_reduce(R, fit::slot_offsets(o, hm));
    for (int s = o.start[Iproc]; s < o.start[Iproc + 1]; ++s)
      disk_write(out, 8 * int64_t{o.orbital[s] / Nproc} * hm, R + s * hm, 8 * hm);
  }
  arena_free(buffer);
  arena_free(CL);
}

void riPmvo(const char* in, const char* out, const char* templ, const char* orbitals, int first, int no, int h,
            int add) {
  const fit::HalfRecord r = fit::read_half(templ, no);
  const int64_t m = r.h.m, L = r.h.L;
  const bool same = std::strcmp(out, templ) == 0;
  if (!same) {
    int64_t words = r.h.header_bytes() / 4 + L * (r.h.nfs + 1) + L * m * no;
    if (add == 0) disk_alloc(out, 8 * words);
    // Header and fit lists, copied from the template.
    std::vector<int32_t> ints(r.h.header_bytes() / 4);
    disk_read(templ, 0, ints.data(), r.h.header_bytes());
    disk_write(out, 0, ints.data(), r.h.header_bytes());
    ints.resize(r.h.nfs + 1);
    for (int b = 0; b < r.h.nblk; ++b) {
      const int64_t at = r.at[b] - 4 * (int64_t{r.h.nfs} + 1);
      disk_read(templ, at, ints.data(), 4 * (int64_t{r.h.nfs} + 1));
      disk_write(out, at, ints.data(), 4 * (int64_t{r.h.nfs} + 1));
    }
  }
  double* CL = own_coefficients(orbitals, r, first, h);
  const int64_t hm = int64_t{h} * m;
  const int nb = fit::batch_size(m * L + hm, no);
  double* P = arena_alloc<double>(std::max<int64_t>(1, int64_t{nb} * (m * L + hm)));
  double* X = P + int64_t{nb} * m * L;
  std::vector<double> mat;
  for (int k0 = 0; k0 < no; k0 += nb) {
    const int cnt = std::min(nb, no - k0);
    share_blocks(in, X, hm, k0, cnt, [&](int k, const double* Xk) {
      double* Pk = P + int64_t{k - k0} * m * L;
      std::fill(Pk, Pk + m * L, 0.0);
      if (L > 0 && h > 0) mulmm(Xk, CL, Pk, int(m), h, int(L), 1.0, 0.0, 1, -1, 1);
    });
    int64_t l = 0;
    for (int b = 0; b < r.h.nblk; ++b) {
      const int64_t u = r.fits[b].size(), w = r.h.width(b);
      mat.resize(std::max<int64_t>(1, int64_t{no} * u));
      for (int64_t i = 0; i < w; ++i, ++l) {
        if (u == 0 || no == 0) continue;
        const int64_t at = r.at[b] + 8 * i * no * u;
        if (add != 0 || k0 > 0)
          disk_read(out, at, mat.data(), 8 * no * u);
        else
          std::fill(mat.begin(), mat.end(), 0.0);
        for (int k = k0; k < k0 + cnt; ++k) {
          const double* col = P + int64_t{k - k0} * m * L + l * m;
          for (int64_t f = 0; f < u; ++f) mat[k * u + f] += col[r.fits[b][f]];
        }
        disk_write(out, at, mat.data(), 8 * no * u);
      }
    }
  }
  arena_free(P);
  arena_free(CL);
}

void riYPmvo(const char* in, const char* out, const char* templ, const char* orbitals, const char* Y, int first,
             int no, int h) {
  riPmvo(in, out, templ, orbitals, first + no, no, h, 0);
  // Y(nu, first + no + v) += sum_k sum_f X_k(v, f) (f | nu k), over the own nu.
  const fit::HalfRecord r = fit::read_half(templ, no);
  const int64_t m = r.h.m, L = r.h.L, n = r.h.n;
  const int64_t hm = int64_t{h} * m;
  const int nb = fit::batch_size(m * L + hm, no);
  double* YL = arena_alloc<double>(std::max<int64_t>(1, int64_t{h} * L));
  double* buffer = arena_alloc<double>(std::max<int64_t>(1, int64_t{nb} * (m * L + hm)));
  double* X = buffer + int64_t{nb} * m * L;
  std::fill(YL, YL + int64_t{h} * L, 0.0);
  for (int k0 = 0; k0 < no; k0 += nb) {
    const int cnt = std::min(nb, no - k0);
    fit::fill_batch(templ, r, buffer, no, k0, cnt);
    share_blocks(in, X, hm, k0, cnt, [&](int k, const double* Xk) {
      if (L > 0 && h > 0) mulmm(Xk, buffer + int64_t{k - k0} * m * L, YL, h, int(m), int(L), 1.0, 1.0, -1, 1, 1);
    });
  }
  arena_free(buffer);
  double* full = arena_alloc<double>(std::max<int64_t>(1, int64_t{h} * n));
  std::fill(full, full + int64_t{h} * n, 0.0);
  for (int64_t l = 0; l < L; ++l)
    for (int64_t v = 0; v < h; ++v) full[v * n + r.own[l]] = YL[v + h * l];
  mpi_message(full, int64_t{h} * n, kMsgDouble, 0, '+');
  if (master && h > 0) {
    double* old = arena_alloc<double>(int64_t{h} * n);
    disk_read(Y, 8 * (int64_t{first} + no) * n, old, 8 * int64_t{h} * n);
    for (int64_t t = 0; t < int64_t{h} * n; ++t) old[t] += full[t];
    disk_write(Y, 8 * (int64_t{first} + no) * n, old, 8 * int64_t{h} * n);
    arena_free(old);
  }
  arena_free(full);
  arena_free(YL);
}

}  // namespace qv
