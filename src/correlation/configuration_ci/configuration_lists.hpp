// The configuration space of the configuration-list CI: excitation classes,
// their counts, the full, o+f and f lists in their fixed order, and the
// comparison of two configurations for their differing orbitals and phase.
//
// Active orbitals 0 .. Nm-1: o (No, doubly occupied in the reference), f (Nf,
// a full CI of Na alpha and Nb beta electrons), v (Nv, empty). A class fixes
// the holes in o and the particles in v per spin. Inside a class the entries
// follow nested colex counters, outermost to innermost: beta f, alpha f, beta
// holes, alpha holes, beta particles, alpha particles; so the full-list index
// is NT[k] + (o+f index in the class) * P + (beta particle rank) * C(Nv, nv_a)
// + (alpha particle rank), P = C(Nv, nv_a) C(Nv, nv_b).
#pragma once
#include <cstdint>

namespace qv {

// One excitation class: holes in o and particles in v per spin; ext is 2 for
// class 0, 1 for the single classes, 0 for the rest.
struct ExcitationClass {
  int32_t no_a, no_b, nv_a, nv_b, ext;
};
// Spin-orbital class: holes in o and particles in v.
struct SpinExcitationClass {
  int32_t no, nv;
};

inline constexpr int kMaxClasses = 36;
inline constexpr int kMaxSpinClasses = 9;

// Counts the classes of the level (0: 1, 1: 7, 2: 26, else 36 classes), fills
// classes and the running offsets NT, NTo, NTf (nclass + 1 each) and every list
// buffer given (full NT x Wn, of NTo x Wn, f NTf x Wf ints, Wn = 2No+Na+Nb,
// Wf = Na+Nb+4). Returns the configurations of the space in 64 bits, so that a
// caller can refuse one whose NT does not fit 31 bits (NT[] then wrapped).
int64_t gci_conf(int32_t* full, int32_t* of, int32_t* f, int32_t* NT, int32_t* NTo, int32_t* NTf,
                 ExcitationClass* classes, int* nclass, int No, int Nf, int Na, int Nb, int Nv, int level);
// The spin-orbital twin over n = 2No, a = 2Nf spin orbitals, ne f electrons,
// v = 2Nv (levels 0: 1, 1: 4, else 9 classes). Wn = n + ne, Wf = ne + 2.
int64_t gsci_conf(int32_t* full, int32_t* of, int32_t* f, int32_t* NT, int32_t* NTo, int32_t* NTf,
                  SpinExcitationClass* classes, int* nclass, int n, int a, int ne, int v, int level);

// Appends every configuration of one class (f counts no_a+na-nv_a, no_b+nb-nv_b)
// as entries of wa + wb ints: ea (eb) fillers c-1, the o orbitals that are not
// holes (only when No > 0), the f orbitals, the particles, pads c+No+Nf+Nv.
// Returns the entries written.
int64_t gci_list(int32_t* out, int No, int Nf, int Nv, int na, int nb, int no_a, int no_b, int nv_a, int nv_b, int c,
                 int ea, int eb, int wa, int wb);
// Spin-orbital twin: one part of w ints, f count no + ne - nv.
int64_t gsci_list(int32_t* out, int No, int Nf, int Nv, int no, int ne, int nv, int c, int e, int w);

// Compares two ascending lists of n ints: the members of A absent from B into
// outA, those of B absent from A into outB (both ascending), their number and
// the parity of the permutation that lines the differing orbitals up.
void cicmp(const int32_t* A, const int32_t* B, int32_t* outA, int32_t* outB, int* ndiff, int* sign, int n);
// The same, the number of differences as result.
int cicmpn(const int32_t* A, const int32_t* B, int32_t* outA, int32_t* outB, int* sign, int n);
// The same up to two differences; 3 as soon as a third is found (outputs then unspecified).
int cicmp2(const int32_t* A, const int32_t* B, int32_t* outA, int32_t* outB, int* sign, int n);

}  // namespace qv
