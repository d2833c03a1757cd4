// Second-stage transforms between half-transformed records (f | nu k) and
// orbital-distributed records (f | v k): orbital k on process k mod Nproc,
// block k div Nproc of h x m doubles, element (v, f) at v m + f.
// Collective; coefficient records orbital-major (n per orbital), read on
// the master.
#pragma once

namespace qv {

// out(v, f; k) = sum_nu C(nu, first + v) (f | nu k) for v < h, k < no.
void riRmvo(const char* out, const char* half, const char* orbitals, int first, int no, int h);
// out(f; nu, k) (half-transformed layout of the template) = sum_v X_k(v, f)
// C(nu, first + v), at the template's listed fit functions; add != 0 adds
// to the record out, which then exists already.
void riPmvo(const char* in, const char* out, const char* templ, const char* orbitals, int first, int no, int h,
            int add);
// riPmvo over the h orbitals from first + no into the new record out, and
// Y(nu, first + no + v) += sum_k sum_f X_k(v, f) (f | nu k) with (f | nu k)
// from the template (Y orbital-major N x N on the master).
void riYPmvo(const char* in, const char* out, const char* templ, const char* orbitals, const char* Y, int first,
             int no, int h);

}  // namespace qv
