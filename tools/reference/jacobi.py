"""Cyclic Jacobi rotations for the small symmetric eigenproblems of the reference scripts.

Written here so that the reference values depend on no numerical library.
"""

import math


def jacobi(a):
    """Eigenvalues (in the order the rotations leave them) and the eigenvector matrix v of the
    symmetric matrix a: column i of v (v[k][i], k = 0..n-1) belongs to value i."""
    n = len(a)
    a = [row[:] for row in a]
    v = [[1.0 if i == j else 0.0 for j in range(n)] for i in range(n)]
    for _ in range(100):
        off = math.fsum(a[i][j] ** 2 for i in range(n) for j in range(i))
        if off < 1e-30 * max(1.0, math.fsum(a[i][i] ** 2 for i in range(n))):
            break
        for p in range(n):
            for q in range(p + 1, n):
                if abs(a[p][q]) < 1e-300:
                    continue
                theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q])
                t = math.copysign(1.0, theta) / (abs(theta) + math.sqrt(theta * theta + 1.0))
                c = 1.0 / math.sqrt(t * t + 1.0)
                s = t * c
                for k in range(n):
                    akp, akq = a[k][p], a[k][q]
                    a[k][p], a[k][q] = c * akp - s * akq, s * akp + c * akq
                for k in range(n):
                    apk, aqk = a[p][k], a[q][k]
                    a[p][k], a[q][k] = c * apk - s * aqk, s * apk + c * aqk
                for k in range(n):
                    vkp, vkq = v[k][p], v[k][q]
                    v[k][p], v[k][q] = c * vkp - s * vkq, s * vkp + c * vkq
    return [a[i][i] for i in range(n)], v


def jacobi_ascending(a):
    """Eigenvalues in ascending order and the eigenvectors as a list of columns, in that order."""
    values, v = jacobi(a)
    n = len(a)
    order = sorted(range(n), key=lambda i: values[i])
    return [values[i] for i in order], [[v[k][i] for k in range(n)] for i in order]
