// The iterations whose energy or residual is not that of the shared
// iteration (amplitude_iteration.hpp): one DIIS step over a ring of vvoo
// (and vo) vectors with its Jacobi update, and the doubles loop around it.
#pragma once

#include <functional>
#include <vector>

namespace qv {

// T and G enter slot *s of the rings T2K, G2K (slots vectors each), *L
// counts the filled slots; row *s of the packed DIIS matrix B (master,
// slots (slots + 1) / 2 doubles) is renewed and r (master, slots doubles)
// receives the coefficients; T and G become their extrapolations, *s
// advances, and T -= G / D with the energies eo, ev. Collective.
void sd_ring_step(const char* T, const char* G, const char* T2K, const char* G2K, const char* eo, const char* ev,
                  double* B, double* r, int slots, int* s, int* L, int No, int Nv);

// The same over the pair (T1, T2) with the singles rings T1K, G1K beside
// the doubles ones: one set of coefficients from the summed singles and
// doubles overlaps (q, master, slots doubles of scratch). Collective.
void sd_ring_step(const char* T1, const char* G1, const char* T1K, const char* G1K, const char* T2, const char* G2,
                  const char* T2K, const char* G2K, const char* eo, const char* ev, double* B, double* q, double* r,
                  int slots, int* s, int* L, int No, int Nv);

// A ring whose DIIS weights grow past kRingStall, or whose residual norm
// falls by less than 1/kRingSlow over kRingWindow times its slots of
// iterations (residual_stalls; the weights are a second sign, read off
// the DIIS solve, not the norms), is extrapolating along slow modes of the
// Jacobi map that more slots than its K resolve: such a ring widens once to
// kRingWide slots of the wide records. CS at 2.60 A in STO-3G: five slots stall at |G| 6e-6
// after 256 iterations; 16 slots converge or stall again by where the ring
// widens (75 iterations from it. 40, none in 256 from it. 26), 24 converge
// from every point tried (it. 12 to 41: 57 to 79 iterations, the
// multipliers 53 to 67). In the rings of every other deck the weights stay
// below 3 and ten iterations take |G| down by 1.6e3 at least (CS: 2.4 at
// it. 19).
inline constexpr double kRingStall = 10.0;
inline constexpr double kRingSlow = 0.3;
inline constexpr int kRingWindow = 2;
inline constexpr int kRingWide = 24;

// The records of a ring that may widen (singles names null for the doubles
// alone): the caller's K slots, after the widening kRingWide slots of the
// records kT1W, kG1W, kT2W, kG2W.
struct SdRing {
  const char *T1K, *G1K, *T2K, *G2K;
  int slots;
  bool wide = false;
  std::vector<double> norms;  // |G| of each iteration so far (master)
};

// Before a ring step, r the last step's coefficients (master, L of them),
// norm this iteration's |G| (master): where the ring is full (L == slots)
// and some |r_k| passes kRingStall or the norms say it crawls, the wide
// records are made, the L vectors copied into their first slots, the
// ring points at them, *s = L (the next slot free) and the master prints
// one line. Otherwise nothing. Collective.
void sd_ring_widen(SdRing& g, const double* r, double norm, int* s, int L, int No, int Nv);
// Frees the wide records where the ring widened (the newest records then).
void sd_ring_close(const SdRing& g);

// At most maxit iterations of: residual() writes G for the current X; the
// master prints line with it, e, |X|, |G| (e = energy(), *E = *Eref + e), or
// with it, |G| when energy is empty; converged when thr >= |G|; else the
// ring step over T2K, G2K (slots vectors each, allocated by the caller). A
// run that reaches maxit says so in one line naming what. Collective.
void sd_doubles_loop(const std::function<void()>& residual, const std::function<double()>& energy, const char* X,
                     const char* G, const char* T2K, const char* G2K, const char* eo, const char* ev, double thr,
                     int slots, int No, int Nv, int maxit, const double* Eref, double* E, const char* line,
                     const char* what);

// The work records of the singles-doubles iterations over (T1, T2): the
// residuals G1, G2, the intermediates A (and B where the caller has it) and
// the Q blocks, then the DIIS ring of `slots` vectors. Freed in reverse order
// of creation by sd_free_singles_doubles_work.
struct SdWork {
  const char *G1, *G2, *A, *B, *Qoo, *Qvv, *Qvo, *Qoooo, *Qvooo, *Qvvoo;
};
void sd_alloc_singles_doubles_work(const SdWork& w, int No, int Nv, int slots);
void sd_free_singles_doubles_work(const SdWork& w);

}  // namespace qv
