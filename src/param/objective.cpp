// The fit objective. Each molecule is evaluated on its owner only, with
// derivatives over the parameters that act on it; the owners' rows meet on
// the master, which sums them in molecule order (so that any number of
// processes gives the same sums, bit for bit) and adds the reaction and
// restraint terms. Messages, in order: mode and x, the reference blocks to
// their owners, the per-molecule rows, the residual blocks back.
#include "param/objective.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/sorting.hpp"
#include "param/property_vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

// Kuhn's augmenting path: can range r take an atom, moving others?
bool augment(int r, const std::vector<std::vector<int>>& fits, std::vector<int>& atom_of, std::vector<char>& seen) {
  for (int a : fits[r]) {
    if (seen[a]) continue;
    seen[a] = 1;
    // A taken atom is still usable if its range can move on. If range 0 holds atom 0 but also fits
    // atom 1, and range 1 fits only atom 0, range 0 moves to atom 1 and range 1 gets atom 0. The
    // seen marks stop the recursion from trying an atom twice.
    if (atom_of[a] < 0 || augment(atom_of[a], fits, atom_of, seen)) {
      atom_of[a] = r;
      return true;
    }
  }
  return false;
}

}  // namespace

// Returns 1 when the key ranges can all be met by different atoms at once. For ranges 1-1, 1-1 and
// 8-8, Z = (8, 1, 1) passes while (8, 1) fails, as one atom cannot serve two ranges. A pair of -1
// is no range, and with no ranges at all the answer is 1, even for n = 0.
int param_qcheck(const int32_t* Z, const int32_t* keys, int n) {
  std::vector<std::vector<int>> fits;
  for (int r = 0; r < 4; ++r) {
    const int lo = keys[2 * r], hi = keys[2 * r + 1];
    if (lo == -1 && hi == -1) continue;
    fits.emplace_back();
    for (int a = 0; a < n; ++a) {
      const int z = Z[a] < 0 ? -Z[a] : Z[a];
      if (z >= lo && z <= hi) fits.back().push_back(a);
    }
  }
  std::vector<int> atom_of(n > 0 ? n : 1, -1);
  for (int r = 0; r < static_cast<int>(fits.size()); ++r) {
    std::vector<char> seen(n > 0 ? n : 1, 0);
    if (!augment(r, fits, atom_of, seen)) return 0;
  }
  return 1;
}

// Greedy balancing: each item goes to the process with the least load so far, the lowest rank on a
// tie. Costs 5, 3, 3, 2 on two processes give loads 7 and 6. The loop runs from the end of idx, so
// ivsort has to leave the costs ascending for the largest to be placed first.
void param_sched(double* loads, const double* costs, int32_t* owner, int n, int nproc) {
  std::vector<int32_t> idx(n > 0 ? n : 1), tmp(n > 0 ? n : 1);
  for (int i = 0; i < n; ++i) idx[i] = i;
  ivsort(costs, idx.data(), tmp.data(), n);
  for (int p = 0; p < nproc; ++p) loads[p] = 0;
  for (int k = n - 1; k >= 0; --k) {
    int best = 0;
    for (int p = 1; p < nproc; ++p)
      if (loads[p] < loads[best]) best = p;
    owner[idx[k]] = best;
    loads[best] += costs[idx[k]];
  }
}

// With z the signed distance outside the range, the penalty is a z^2 / (2 sqrt(1 + b z^2)):
// quadratic near the edge and, for b > 0, close to linear far out. For lo = -1, hi = 1, a = 2, b =
// 0 and y = 3, z is 2, phi 4, dphi 4 and d2phi 2. d2phi is written only when dphi is given too.
void param_fp4(double y, double* phi, double* dphi, double* d2phi, const ParameterRestraint& row) {
  *phi = 0;
  if (dphi != nullptr) *dphi = 0;
  if (dphi != nullptr && d2phi != nullptr) *d2phi = 0;
  if (y >= row.lo && y <= row.hi) return;
  const double z = y < row.lo ? y - row.lo : y - row.hi;
  const double e = row.b > 0 ? row.b * z * z : 0, q = 1 / std::sqrt(1 + e), v = e / (1 + e);
  *phi = 0.5 * row.a * z * z * q;
  if (dphi == nullptr) return;
  *dphi = 0.5 * row.a * z * (2 - v) * q;
  // The bracket equals (1 - v)(2 - 3 v), so for positive a the curvature turns negative once b z^2
  // exceeds 2.
  if (d2phi != nullptr) *d2phi = 0.5 * row.a * (2 - 5 * v + 3 * v * v) * q;
}

void param_func(double* F, double* gradient, double* hessian, const double* xin, const FitRun& run, int print) {
  timer("function", '0');
  timer("function", '-');
  // The master's null pointers choose the work for everyone, since the broadcast overwrites mode
  // elsewhere. Every process must make this call, or the messages below find no partner.
  int32_t mode = hessian != nullptr ? 2 : gradient != nullptr ? 1 : 0;
  mpi_message(&mode, 1, kMsgInt32, 0, 'b');
  const int np = run.np, nmol = run.nmol, nfun = run.nfun;
  std::vector<double> x(np > 0 ? np : 1);
  if (master) std::memcpy(x.data(), xin, sizeof(double) * np);
  mpi_message(x.data(), np, kMsgDouble, 0, 'b');
  for (int k = 0; k < run.nfp; ++k) {
    // Numbers are 1-based and signed: 3 writes x[2], -3 writes -x[2], and 0 leaves the parameter
    // as it is.
    const int32_t q = run.numbers[k];
    if (q != 0 && run.params[k].value != nullptr) *run.params[k].value = q > 0 ? x[q - 1] : -x[-q - 1];
  }

  // Sizes and where each molecule's block lies: the master's residual vector
  // at the molecule offsets, another process's own packed store.
  std::vector<int64_t> R(nmol), at(nmol + 1, 0), mine(nmol, -1);
  int64_t own = 0;
  for (int i = 0; i < nmol; ++i) {
    // With null outputs param_fmol serves only to give the length of the block.
    R[i] = param_fmol(nullptr, nullptr, nullptr, run.molecules[i], &run.tm[i], &run.entries[i], run.d1, nullptr,
                      nullptr, nullptr, nullptr, nullptr, 0, 0, run.family, run.s, run.L, 0);
    at[i + 1] = at[i] + R[i];
    if (run.owner[i] == Iproc) {
      mine[i] = own;
      own += R[i];
    }
  }
  std::vector<double> store(master ? 1 : own + 1);
  // Off the master this is valid only for molecules the process owns, as mine is -1 for the
  // others.
  auto block_of = [&](int i) { return master ? run.residual + at[i] : store.data() + mine[i]; };

  // Reference blocks to their owners.
  for (int i = 0; i < nmol; ++i) {
    if (master) {
      if (run.owner[i] == 0)
        std::memcpy(block_of(i), run.reference + at[i], sizeof(double) * R[i]);
      else
        mpi_message(run.reference + at[i], R[i], kMsgDouble, run.owner[i], 's');
    } else if (run.owner[i] == Iproc) {
      mpi_message(block_of(i), R[i], kMsgDouble, 0, 'r');
    }
  }

  std::vector<int32_t> status(nmol, 0);
  std::vector<double> E(nfun + 1, 0.0), J(mode >= 1 ? static_cast<size_t>(nfun) * np + 1 : 1, 0.0),
      g(mode >= 1 ? np + 1 : 1, 0.0), H(mode == 2 ? static_cast<size_t>(np) * (np + 1) / 2 + 1 : 1, 0.0),
      secs(nmol, 0.0);
  // Per molecule: the energy derivative, the gradient and the Hessian rows.
  const int64_t nh = int64_t{np} * (np + 1) / 2;
  // Each process allocates rows for all molecules, so np = 50 and nmol = 1000 take 1275000 doubles
  // for the Hessians alone.
  std::vector<double> dEi(mode >= 1 ? static_cast<size_t>(nmol) * np + 1 : 1, 0.0),
      gi(mode >= 1 ? static_cast<size_t>(nmol) * np + 1 : 1, 0.0),
      Hi(mode == 2 ? static_cast<size_t>(nmol * nh) + 1 : 1, 0.0);
  if (mode >= 1 && print >= 0 && master) std::printf(": %s", cdate());
  double t0 = cputime();
  std::vector<double> values, D, WD;
  std::vector<int32_t> active;
  for (int i = 0; i < nmol; ++i) {
    if (run.owner[i] != Iproc) continue;
    if (print > 1 && master) std::printf("\"%s\"\n", run.names[i]);
    const MoleculeBlock* mol = run.molecules[i];
    active.clear();
    // A parameter is active when at least one of its fit parameters can match the molecule's
    // atoms. The break enters it once, and the ascending order keeps active[a] >= active[b] for b
    // <= a in the Hessian loop.
    for (int q = 0; q < np; ++q)
      for (const int32_t* k = run.lists[q]; k < run.lists[q + 1]; ++k)
        if (param_qcheck(mol->z, run.params[*k].keys, mol->natom) != 0) {
          active.push_back(q);
          break;
        }
    const int nact = static_cast<int>(active.size());
    const bool derivs = mode >= 1 && nact > 0;
    values.assign(R[i], 0.0);
    D.assign(derivs ? R[i] * nact : 1, 0.0);
    param_fmol(values.data(), derivs ? D.data() : nullptr, &status[i], mol, &run.tm[i], &run.entries[i], run.d1,
               run.block, run.params, run.numbers, run.lists, active.data(), nact, run.nfp, run.family, run.s, run.L,
               print > 0 ? print - 1 : 0);
    double* r = block_of(i);
    // The block held the reference until now; it becomes model minus reference in place.
    for (int64_t p = 0; p < R[i]; ++p) r[p] = values[p] - r[p];
    if (derivs) {
      double* dE = dEi.data() + static_cast<size_t>(i) * np;
      double* gr = gi.data() + static_cast<size_t>(i) * np;
      double* Hr = mode == 2 ? Hi.data() + i * nh : nullptr;
      // Row 0 of D belongs to the energy; it is kept unweighted for the reactions.
      for (int k = 0; k < nact; ++k) dE[active[k]] = D[k];
      // param_wmol weights in place, so it gets a copy: the gradient is the weighted D times r,
      // and the Hessian pairs weighted with plain D, leaving out second derivatives of the values.
      WD = D;
      param_wmol(WD.data(), &run.entries[i], &run.tm[i], nact, run.s, run.L);
      for (int64_t p = 0; p < R[i]; ++p)
        for (int k = 0; k < nact; ++k) gr[active[k]] += WD[p * nact + k] * r[p];
      if (mode == 2)
        for (int64_t p = 0; p < R[i]; ++p)
          for (int a = 0; a < nact; ++a)
            for (int b = 0; b <= a; ++b) Hr[packed_index(active[a], active[b])] += WD[p * nact + a] * D[p * nact + b];
    }
    const double t1 = cputime();
    secs[i] = t1 - t0;
    t0 = t1;
    if (master && print >= 0) std::printf(".");
  }
  if (master && print >= 0) {
    std::printf("\n");
    std::fflush(stdout);
  }
  mpi_message(status.data(), nmol, kMsgInt32, 0, '+');
  // One owner writes each row, so these sums only gather.
  if (mode >= 1) {
    mpi_message(dEi.data(), static_cast<int64_t>(nmol) * np, kMsgDouble, 0, '+');
    mpi_message(gi.data(), static_cast<int64_t>(nmol) * np, kMsgDouble, 0, '+');
  }
  if (mode == 2) mpi_message(Hi.data(), nmol * nh, kMsgDouble, 0, '+');
  mpi_message(secs.data(), nmol, kMsgDouble, 0, '+');
  for (int i = 0; i < nmol; ++i) {
    if (run.owner[i] == 0) continue;
    if (master)
      mpi_message(run.residual + at[i], R[i], kMsgDouble, run.owner[i], 'r');
    else if (run.owner[i] == Iproc)
      mpi_message(block_of(i), R[i], kMsgDouble, 0, 's');
  }

  if (master) {
    for (int i = 0; mode >= 1 && i < nmol; ++i)
      for (int a = 0; a < np; ++a) g[a] += gi[static_cast<size_t>(i) * np + a];
    for (int i = 0; mode == 2 && i < nmol; ++i)
      for (int64_t a = 0; a < nh; ++a) H[a] += Hi[i * nh + a];
    // Reaction residuals: the signed sums of the members' energy residuals.
    for (int j = 0; j < nfun; ++j)
      for (int m = run.roffset[j]; m < run.roffset[j + 1]; ++m) {
        const int i = run.rmember[m];
        const double c = run.rcoef[m];
        E[j] += c * run.residual[at[i]];
        for (int a = 0; mode >= 1 && a < np; ++a)
          J[static_cast<size_t>(j) * np + a] += c * dEi[static_cast<size_t>(i) * np + a];
      }
    double f = 0;
    // Reaction residuals follow the molecule blocks, so both vectors need Rtot + nfun elements.
    double* rE = run.residual + run.Rtot;
    double* wE = run.wresidual + run.Rtot;
    for (int j = 0; j < nfun; ++j) {
      rE[j] = E[j];
      // A weight of 4 and an error of 0.5 add 0.5 to F and 2 J to the gradient.
      wE[j] = run.rweight[j] * E[j];
      f += 0.5 * wE[j] * E[j];
      if (mode >= 1)
        for (int a = 0; a < np; ++a) g[a] += J[static_cast<size_t>(j) * np + a] * wE[j];
      if (mode == 2)
        for (int a = 0; a < np; ++a)
          for (int b = 0; b <= a; ++b)
            H[packed_index(a, b)] +=
                run.rweight[j] * J[static_cast<size_t>(j) * np + a] * J[static_cast<size_t>(j) * np + b];
    }
    for (int i = 0; i < nmol; ++i) {
      double* wr = run.wresidual + at[i];
      const double* r = run.residual + at[i];
      std::memcpy(wr, r, sizeof(double) * R[i]);
      // The one column here is the residual itself, weighted in the copy so that run.residual
      // stays unweighted for the product below and for the report.
      param_wmol(wr, &run.entries[i], &run.tm[i], 1, run.s, run.L);
      for (int64_t p = 0; p < R[i]; ++p) f += 0.5 * r[p] * wr[p];
    }
    for (int k = 0; k < run.nrow; ++k) {
      const double* a = run.A + static_cast<int64_t>(k) * np;
      double y = 0;
      for (int q = 0; q < np; ++q) y += a[q] * x[q];
      double phi, d1, d2;
      param_fp4(y, &phi, &d1, &d2, run.rows[k]);
      f += phi;
      if (mode >= 1)
        for (int q = 0; q < np; ++q) g[q] += a[q] * d1;
      if (mode == 2)
        for (int q = 0; q < np; ++q)
          for (int p = 0; p <= q; ++p) H[packed_index(q, p)] += a[q] * d2 * a[p];
    }
    *F = f;
    if (gradient != nullptr) std::memcpy(gradient, g.data(), sizeof(double) * np);
    if (hessian != nullptr) std::memcpy(hessian, H.data(), sizeof(double) * np * (np + 1) / 2);
    if (run.seconds != nullptr) std::memcpy(run.seconds, secs.data(), sizeof(double) * nmol);
    if (run.status != nullptr) std::memcpy(run.status, status.data(), sizeof(int32_t) * nmol);
  }
  timer("function", '+');
  if (print >= 0) timer("function", 'r');
}

}  // namespace qv
