"""Gauss-Legendre quadrature for the reference scripts, so that their grids depend on no numerical
library. Standard library only.
"""

import math


def gauss_legendre(n):
    """Nodes and weights (x, w) of n-point Gauss-Legendre quadrature on [-1, 1]: Newton on P_n from
    the Tricomi start cos(pi (i + 3/4) / (n + 1/2)), w = 2 / ((1 - x^2) P_n'(x)^2)."""
    nodes = []
    for i in range(n):
        x = math.cos(math.pi * (i + 0.75) / (n + 0.5))
        for _ in range(100):
            p0, p1 = 1.0, x
            for k in range(2, n + 1):
                p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
            dp = n * (x * p1 - p0) / (x * x - 1.0)
            dx = p1 / dp
            x -= dx
            if abs(dx) < 1e-16:
                break
        nodes.append((x, 2.0 / ((1.0 - x * x) * dp * dp)))
    return nodes
