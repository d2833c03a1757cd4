"""Reference values of the Boys function for the tests.

F_n(T) = integral_0^1 u^(2n) exp(-T u^2) du
       = e^-T sum_k (2T)^k / ((2n+1)(2n+3)...(2n+2k+1)),
summed term by term for every order on its own (no recursion between the
orders) in decimal arithmetic with 60 digits, T exact, every term positive;
the sum stops when a term falls below 1e-70 of the total. Each value is then
rounded once to the nearest double. A second, independent sum, the
alternating Taylor series of the integrand sum_k (-T)^k / (k! (2n+2k+1)) in
wider arithmetic (its terms cancel down to e^-T), must agree to 40 digits.
"""
from decimal import Decimal, localcontext

from .common import banner, literal

FAMILY = "boys_reference"
MAX_ORDER = 40

# Both sides of the interval ends 0.4 and 0.9, the branch ends 2m + 36 of
# Fint (36, 116, 122) and 200 of the series, the widest intervals, and a
# point past the table.
POINTS = ["0", "0.001", "0.05", "0.39", "0.4", "0.5", "0.9", "1", "2.5", "5", "7.3", "10", "13.7",
          "16.86", "20", "24.3", "30.1", "35.9", "36", "40", "45.5", "50", "57.34", "60", "66.6",
          "70", "80", "90", "99.9", "100", "110", "115.9", "116", "120", "122", "150", "199.9",
          "200", "250"]


def boys(n, T):
    with localcontext() as ctx:
        ctx.prec = 60
        T = Decimal(T)
        two_t = 2 * T
        term = Decimal(1) / (2 * n + 1)
        total = term
        k = 0
        eps = Decimal("1e-70")
        while True:
            k += 1
            term = term * two_t / (2 * n + 2 * k + 1)
            total += term
            if term < eps * total:
                break
        return (-T).exp() * total


def boys_alternating(n, T):
    with localcontext() as ctx:
        ctx.prec = 140 + int(Decimal(T) * Decimal("0.87"))  # terms peak near e^T: 0.43 T digits, doubled for room
        T = Decimal(T)
        total = Decimal(0)
        power = Decimal(1)  # (-T)^k / k!
        k = 0
        while True:
            term = power / (2 * n + 2 * k + 1)
            total += term
            if k > T and abs(term) < Decimal("1e-120"):
                break
            k += 1
            power = power * (-T) / k
        return total


def files():
    rows = []
    for T in POINTS:
        exact = [boys(n, T) for n in range(MAX_ORDER + 1)]
        for n, f in enumerate(exact):
            if abs(boys_alternating(n, T) - f) > Decimal("1e-40") * f:
                raise SystemExit("boys_reference: the two series disagree at n = %d, T = %s" % (n, T))
        values = [literal(float(f)) for f in exact]
        chunks = [", ".join(values[i:i + 4]) for i in range(0, len(values), 4)]
        rows.append("    {%s,  // T = %s\n     %s}" % (T, T, ",\n     ".join(chunks)))
    text = banner(FAMILY, "F_n(T), n = 0..40, from the series in 60-digit decimal arithmetic.") + """#pragma once

namespace boys_reference {

constexpr int kOrders = %d;
constexpr int kPoints = %d;

// Row: T, then F_0(T) .. F_40(T).
constexpr double kTable[kPoints][1 + kOrders] = {
%s,
};

}  // namespace boys_reference
""" % (MAX_ORDER + 1, len(POINTS), ",\n".join(rows))
    return {"tests/integrals/auxiliary/gen/boys_reference.inc": text}
