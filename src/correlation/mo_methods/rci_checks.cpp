// The restricted bench's checks: a density block is the derivative of the
// method's energy by the block element of the same letters, so moving one
// element of the Fock, integral or orbital-energy record (with its images,
// which the real-orbital symmetries make equal) by +-h/2 and rerunning the
// method gives it as a central difference. Images moved together give the
// sum of the equal derivatives, hence the halving. The P blocks are first
// made symmetric over the same images. Every moved element is read before
// and written back after, so the records are as before the check; the
// density records hold what the last rerun wrote, and each check after the
// first reruns the unperturbed method first.
// Tests: tests/decks/correlation/r_bench_water_pt4sdq_v.in (Xvv: each
// diagonal element is its difference), tests/correlation/mo_methods/
// second_order_test.cpp (polyfit1: the mean, exact fits).
#include "correlation/mo_methods/rci_checks.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr double kStep = 1e-4;

void label(const char* s) {
  std::printf("%s\n", s);
  std::fflush(stdout);
}

struct Checks {
  const RciRecords& r;
  const char* method;
  int Nat, No, Nv, k, Ns;
  double* E;  // Ns + 1 doubles: the energies of the reruns
  bool first = true;

  double run() const {
    clear(E, int64_t{Ns} + 1, 0.0);
    rCIEnergy(r, method, E, Nat, No, Nv, k, Ns);
    return E[0];
  }
  // The records of the unperturbed method again, before every check but the first.
  void start() {
    if (!first) run();
    first = false;
  }
  void put(const char* rec, const int64_t* pos, int n, double f) const {
    for (int q = 0; q < n; ++q) disk_write(rec, 8 * pos[q], &f, 8);
  }
  // (E(f + h/2) - E(f - h/2)) / h with the n positions moved together.
  double difference(const char* rec, const int64_t* pos, int n) const {
    double f = 0.0;
    disk_read(rec, 8 * pos[0], &f, 8);
    put(rec, pos, n, f + kStep / 2);
    double d = run() / kStep;
    put(rec, pos, n, f - kStep / 2);
    d -= run() / kStep;
    put(rec, pos, n, f);
    return d;
  }

  // Doo or Dvv: block 0 of the Fock record, element (j, i) with (i, j).
  void one_particle(const char* name, const char* analytic, const char* fock, int n) {
    start();
    const int64_t nn = int64_t{n} * n;
    double* A = arena_alloc<double>(2 * nn);
    double* B = A + nn;
    char text[48];
    disk_read(analytic, 0, A, 8 * nn);
    std::snprintf(text, sizeof text, "%s:", name);
    label(text);
    prmat(A, n, n, 0);
    copy(B, A, nn);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        const int64_t pos[2] = {j + int64_t{n} * i, i + int64_t{n} * j};
        double d = difference(fock, pos, i == j ? 1 : 2);
        if (i != j) d *= 0.5;
        A[pos[0]] = A[pos[1]] = d;
        std::printf("%s(%d,%d)=%12.8lf\n", name, j, i, d);
      }
    finish(name, A, B, n, n, nn, "   ");
    arena_free(A);
  }

  // Xvv: the diagonal only, by the virtual orbital energies of "pt_ev".
  void orbital_energies(const char* name, const char* analytic, const char* ev, int n) {
    start();
    const int64_t nn = int64_t{n} * n;
    double* A = arena_alloc<double>(2 * nn);
    double* B = A + nn;
    char text[48];
    disk_read(analytic, 0, A, 8 * nn);
    std::snprintf(text, sizeof text, "%s:", name);
    label(text);
    prmat(A, n, n, 0);
    copy(B, A, nn);
    clear(A, nn, 0.0);
    for (int a = 0; a < n; ++a) {
      const int64_t pos = a;
      const double d = difference(ev, &pos, 1);
      A[a + int64_t{n} * a] = d;
      std::printf("%s(%d,%d)=%12.8lf\n", name, a, a, d);
    }
    finish(name, A, B, n, n, nn, nullptr);
    arena_free(A);
  }

  // A P block: loop(visit) calls visit(w, x, y, z, p1, p2) for every element
  // (w, x, y, z) at p1 with its image at p2.
  template <class Loop>
  void two_particle(const char* name, const char* analytic, const char* integrals, int64_t size, int rows, int cols,
                    Loop loop) {
    start();
    double* A = arena_alloc<double>(2 * size);
    double* B = A + size;
    char text[48];
    std::snprintf(text, sizeof text, "%s:", name);
    disk_read(analytic, 0, A, 8 * size);
    label(text);
    prmat(A, rows, cols, 0);
    loop([&](int, int, int, int, int64_t p1, int64_t p2) { A[p1] = A[p2] = 0.5 * (A[p1] + A[p2]); });
    label(text);
    prmat(A, rows, cols, 0);
    copy(B, A, size);
    loop([&](int w, int x, int y, int z, int64_t p1, int64_t p2) {
      const int64_t pos[2] = {p1, p2};
      double d = difference(integrals, pos, p1 == p2 ? 1 : 2);
      if (p1 != p2) d *= 0.5;
      A[p1] = A[p2] = d;
      std::printf("%s(%d,%d,%d,%d)=%12.8lf\n", name, w, x, y, z, d);
    });
    finish(name, A, B, rows, cols, size, " ");
    arena_free(A);
  }

  // The numerical block, then its difference from the analytic one (with its
  // largest element unless pad is null).
  static void finish(const char* name, double* A, const double* B, int rows, int cols, int64_t size, const char* pad) {
    char text[48];
    std::snprintf(text, sizeof text, "%s(num):", name);
    label(text);
    prmat(A, rows, cols, 0);
    add(A, B, size, -1.0);
    if (pad != nullptr)
      std::printf("%s(diff):%smax=%12.10lf\n", name, pad, absmax(A, static_cast<int>(size)));
    else
      std::printf("%s(diff):\n", name);
    prmat(A, rows, cols, 0);
    std::fflush(stdout);
  }
};

}  // namespace

void rci_checks(const RciRecords& r, const char* method, int Nat, int No, int Nv, int k, int Ns) {
  const bool mp4 = std::strcmp(method, "MP4") == 0, pt4 = std::strcmp(method, "PT4SDQ_V") == 0;
  if (!mp4 && !pt4) return;
  double* E = arena_alloc<double>(int64_t{Ns} + 1);
  Checks c{r, method, Nat, No, Nv, k, Ns, E};
  const int64_t o = No, v = Nv;
  if (mp4) {
    c.one_particle("Doo", r.Doo, r.Foo, No);
    c.one_particle("Dvv", r.Dvv, r.Fvv, Nv);
  }
  if (pt4) c.orbital_energies("Xvv", r.Xvv, r.ev, Nv);
  if (mp4) {
    auto at = [](int64_t p, int64_t q, int64_t s, int64_t t, int64_t n0, int64_t n1, int64_t n2) {
      return p + n0 * (q + n1 * (s + n2 * t));
    };
    c.two_particle("Pvvoo", r.Pvvoo, r.Rvvoo, v * v * o * o, Nv * Nv, No * No, [&](auto visit) {
      for (int i = 0; i < No; ++i)
        for (int j = 0; j <= i; ++j)
          for (int a = 0; a < Nv; ++a)
            for (int b = 0; b < Nv; ++b) {
              if (j == i && b > a) continue;
              visit(b, a, j, i, at(b, a, j, i, v, v, o), at(a, b, i, j, v, v, o));
            }
    });
    c.two_particle("Pvooo", r.Pvooo, r.Rvooo, v * o * o * o, Nv * No, No * No, [&](auto visit) {
      for (int i = 0; i < No; ++i)
        for (int j = 0; j <= i; ++j)
          for (int kk = 0; kk < No; ++kk)
            for (int a = 0; a < Nv; ++a) visit(a, j, kk, i, at(a, j, kk, i, v, o, o), at(a, i, kk, j, v, o, o));
    });
    c.two_particle("Pvvvo", r.Pvvvo, r.Rvvvo, v * v * v * o, Nv * Nv, Nv * No, [&](auto visit) {
      for (int i = 0; i < No; ++i)
        for (int a = 0; a < Nv; ++a)
          for (int b = 0; b <= a; ++b)
            for (int cc = 0; cc < Nv; ++cc) visit(b, cc, a, i, at(b, cc, a, i, v, v, v), at(a, cc, b, i, v, v, v));
    });
  }
  arena_free(E);
}

void polyfit1(double* c, const double* y, const double* x, int n, int m) {
  const int64_t nm = int64_t{n} * m, mm = int64_t{m} * m;
  double* X = arena_alloc<double>(nm + n + 2 * mm + 3 * m);
  double* r = X + nm;
  double* A = r + n;  // packed, m(m+1)/2 of its m^2
  double* U = A + mm;
  double* lambda = U + mm;
  double* b = lambda + m;
  double* w = b + m;
  for (int64_t j = 0; j < n; ++j) {
    X[j] = 1.0;
    for (int64_t t = 1; t < m; ++t) X[j + n * t] = X[j + n * (t - 1)] * x[j];
  }
  mulmm(X, X, A, m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  mulmv(X, y, b, m, n, kStoreTransposed, 1.0, 0.0);
  label("X:");
  prmat(X, n, m, 0);
  label("A:");
  prmat(A, m, 0, 0);
  label("b:");
  prmat(b, m, 1, 0);
  jacdiag(A, U, lambda, m, 0);
  mulmv(U, b, w, m, m, kStoreTransposed, 1.0, 0.0);
  divn(w, w, lambda, m, 0.0);
  mulmv(U, w, c, m, m, kStoreFull, 1.0, 0.0);
  copy(r, y, n);
  mulmv(X, c, r, n, m, kStoreFull, -1.0, 1.0);
  label("c:");
  prmat(c, m, 1, 0);
  label("r:");
  prmat(r, n, 1, 0);
  arena_free(X);
}

}  // namespace qv
