// The dd1 map T of the pair variables and its first-order compositions:
// pair sums, the per-atom solve of blocks and angles, the derived blocks,
// the diagonal quantities F = C + (I - P)^2 and the pair update. Layouts in
// dm_dd1_vectors.hpp; scratch from the arena, released before return.
#pragma once
#include <cstdint>

namespace qv {

// T = T(d); P and ang (start value in) the solve at d.
void dm_tadd1(double* T, double* P, double* ang, const double* d, const double* target, const double* bond,
              const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
              const int32_t* codes, int n);
// The atomic stage alone: P and ang solved at d.
void dm_atdd1(double* ang, double* P, const double* d, const double* target, const double* axes, const double* xyz,
              const double* atomw, const int32_t* codes, int n);
// Jv (m pair vectors) = (dT/dd) v for m directions, with the changes of the
// blocks dP (m h) and angles dphi (m n1); dP null: both kept in scratch.
void dm_taxdd1(double* Jv, double* dP, double* dphi, const double* v, const double* d, const double* P,
               const double* ang, const double* bond, const double* axes, const double* xyz, const double* atomw,
               const double* pairw, const double* consts, const int32_t* codes, int n, int m);
// w = (dT/dd)^T y.
void dm_taydd1(double* w, const double* y, const double* d, const double* P, const double* ang, const double* bond,
               const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
               const int32_t* codes, int n);

// w (m pair vectors, adds) += the derivatives of (dT/dd)^T y along the m
// directions v of d, the atomic stage following; target is not read.
void dm_tayxdd1(double* w, const double* y, const double* v, const double* d, const double* P, const double* ang,
                const double* target, const double* bond, const double* axes, const double* xyz, const double* atomw,
                const double* pairw, const double* consts, const int32_t* codes, int n, int m);

// W (3n pair vectors, adds) += the coordinate derivatives of (dT/dd)^T y at
// fixed d, the atomic stage following; dbond (3n bond vectors) null: bond
// values held; target is not read.
void dm_taydd1x(double* W, const double* y, const double* d, const double* P, const double* ang,
                const double* target, const double* bond, const double* dbond, const double* axes, const double* xyz,
                const double* atomw, const double* pairw, const double* consts, const int32_t* codes, int n);

// The atomic stage along one direction v of d: dphi (n1), dP (h, may be
// null) and the change of the derived blocks dC (h, may be null).
void dm_atxdd1(double* dphi, double* dP, double* dC, const double* v, const double* ang, const double* P,
               const double* d, const double* axes, const double* xyz, const double* atomw, const int32_t* codes,
               int n);
// w += the pair-vector gradient of yP . P + yphi . phi.
void dm_atydd1(double* w, const double* yphi, const double* yP, const double* ang, const double* P, const double* d,
               const double* axes, const double* xyz, const double* atomw, const int32_t* codes, int n);
// The 3n coordinate derivatives of the atomic stage at fixed d: dphi (3n n1)
// and dP (3n h) (both in scratch when dP is null) and dC (3n h).
void dm_atdd1x(double* dphi, double* dP, double* dC, const double* ang, const double* P, const double* d,
               const double* axes, const double* xyz, const double* atomw, const int32_t* codes, int n);
// g (3n) += the coordinate gradient of yP . P + yphi . phi at fixed d.
void dm_atdd1g(double* g, const double* yphi, const double* yP, const double* ang, const double* P, const double* d,
               const double* axes, const double* xyz, const double* atomw, const int32_t* codes, int n);

// g (3n) += the coordinate gradient of y . T at fixed d and bond values, the
// atomic stage following the coordinates; target is not read.
void dm_tadd1g(double* g, const double* y, const double* d, const double* ang, const double* P, const double* target,
               const double* bond, const double* axes, const double* xyz, const double* atomw, const double* pairw,
               const double* consts, const int32_t* codes, int n);
// H (packed 3n x 3n) += the coordinate Hessian of y . T at fixed d and bond
// values, the atomic stage following the coordinates; target is not read.
void dm_tadd1h(double* H, const double* y, const double* d, const double* ang, const double* P, const double* target,
               const double* bond, const double* axes, const double* xyz, const double* atomw, const double* pairw,
               const double* consts, const int32_t* codes, int n);
// dT (3n pair vectors, written): the coordinate derivatives of T at fixed d,
// the atomic stage following, with dphi (3n n1) and dP (3n h) (both in
// scratch when dP is null); dbond (3n bond vectors) null: bond values held.
void dm_tadd1x(double* dT, double* dphi, double* dP, const double* d, const double* ang, const double* P,
               const double* target, const double* bond, const double* dbond, const double* axes, const double* xyz,
               const double* atomw, const double* pairw, const double* consts, const int32_t* codes, int n);
// q (bond layout, written) = the bond-value gradient of y . T, P and ang held.
void dm_tadd1p(double* q, const double* y, const double* d, const double* P, const double* ang, const double* bond,
               const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
               const int32_t* codes, int n);

// Q (3n bond vectors, cleared first) = the coordinate derivatives of the q
// of dm_tadd1p, the atomic stage following; dbond (3n bond vectors) null:
// bond values held.
void dm_tadd1px(double* Q, const double* y, const double* d, const double* P, const double* ang, const double* bond,
                const double* dbond, const double* axes, const double* xyz, const double* atomw, const double* pairw,
                const double* consts, const int32_t* codes, int n);
// H (packed 3n x 3n) += the coordinate Hessian of yP . P + yphi . phi at
// fixed d; target is not read.
void dm_atdd1h(double* H, const double* yphi, const double* yP, const double* ang, const double* P, const double* d,
               const double* target, const double* axes, const double* xyz, const double* atomw,
               const int32_t* codes, int n);

// The map on given atomic blocks P and angles (no solve): T = T(d).
void dm_tbdd1(double* T, const double* d, const double* P, const double* ang, const double* bond, const double* axes,
              const double* xyz, const double* atomw, const double* pairw, const double* consts, const int32_t* codes,
              int n);
// Jv = its change along (v, dP, dphi); a null part of the direction is zero.
void dm_txbdd1(double* Jv, const double* v, const double* dP, const double* dphi, const double* d, const double* P,
               const double* ang, const double* bond, const double* axes, const double* xyz, const double* atomw,
               const double* pairw, const double* consts, const int32_t* codes, int n);
// dT (3n pair vectors, written): its coordinate derivatives, P and ang held.
void dm_tbdd1x(double* dT, const double* d, const double* P, const double* ang, const double* bond, const double* axes,
               const double* xyz, const double* atomw, const double* pairw, const double* consts,
               const int32_t* codes, int n);

}  // namespace qv
