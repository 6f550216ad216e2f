#!/usr/bin/env python3
"""Derives the golden values of tests/golden/golden_values.hpp.

Each value is computed here from the library's own arithmetic (its literals
and its order of operations), one IEEE double operation at a time (Python floats are IEEE doubles, math.sqrt is correctly
rounded, math.sin, math.cos and math.pow call the C library), never from the
library's code. The cosine transform inside the table builder is FFTW's own
DCT-II, called through ctypes on arrays placed as the builder places them.

    derive_golden.py            print the header
    derive_golden.py --check F  exit 0 when F is what this script prints,
                                77 when this platform differs from the one
                                F was derived on (the libm and FFTW values
                                would differ), 1 otherwise

Besides the header, a summary on standard error tells, for each plausible
reordering of an operation, how many of the chosen values it would change.
"""

import ctypes
import math
import os
import platform
import sys

PI15 = 3.14159265358979  # the sample-point pi, 0x400921FB54442D11
PI = 3.141592653589793  # the double nearest pi, makeweights only
P00 = 0.707106781186547  # P(0, 0) and the zeroth cosine factor
assert PI15.hex() == "0x1.921fb54442d11p+1"
assert PI.hex() == "0x1.921fb54442d18p+1"
assert P00.hex() == "0x1.6a09e667f3bc8p-1"

sqrt, sin, cos, pw = math.sqrt, math.sin, math.cos, math.pow


# ---- platform ----------------------------------------------------------------

def fftw():
    lib = ctypes.CDLL("libfftw3.so.3")
    lib.fftw_malloc.restype = ctypes.c_void_p
    lib.fftw_malloc.argtypes = [ctypes.c_size_t]
    lib.fftw_free.argtypes = [ctypes.c_void_p]
    lib.fftw_plan_r2r_1d.restype = ctypes.c_void_p
    lib.fftw_plan_r2r_1d.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p,
                                     ctypes.c_int, ctypes.c_uint]
    lib.fftw_execute.argtypes = [ctypes.c_void_p]
    lib.fftw_destroy_plan.argtypes = [ctypes.c_void_p]
    return lib


def platform_identity(lib):
    version = ctypes.string_at(ctypes.addressof(ctypes.c_char.in_dll(lib, "fftw_version")))
    flags = set()
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("flags"):
                flags = set(line.split(":", 1)[1].split())
                break
    # The SIMD that FFTW's planner and the C library's sin, cos and pow
    # choose their code paths by.
    cpu = " ".join(x for x in ("avx", "avx2", "fma") if x in flags)
    return (platform.machine(), os.confstr("CS_GNU_LIBC_VERSION").split()[-1],
            version.decode(), cpu)


# ---- recurrence coefficients -------------------------------------------------

def l2_an(m, l):
    A, B, C, D = float(2 * l + 3), float(2 * l + 1), float(l - m + 1), float(l + m + 1)
    return sqrt((A / B) * (C / D)) * (B / C)


def l2_cn(m, l):
    if l == 0:
        return 0.0
    A, E, C = float(2 * l + 3), float(2 * l - 1), float(l - m + 1)
    D, F, G = float(l + m + 1), float(l - m), float(l + m)
    s = sqrt(((A / E) * (C / D)) * (F / G))
    return -(s * (G / C))


def an_reorderings(m, l):
    A, B, C, D = float(2 * l + 3), float(2 * l + 1), float(l - m + 1), float(l + m + 1)
    return {
        "an: one quotient of products under the root": sqrt((A * C) / (B * D)) * (B / C),
        "an: quotients taken left to right": sqrt(((A / B) * C) / D) * (B / C),
        "an: root times B, then divided by C": (sqrt((A / B) * (C / D)) * B) / C,
        "an: two roots": (sqrt(A / B) * sqrt(C / D)) * (B / C),
        "an: the simplified closed form": sqrt((B * A) / (C * D)),
    }


def cn_reorderings(m, l):
    if l == 0:  # no quotient is formed there
        return {name: 0.0 for name in CN_REORDERINGS}
    A, E, C = float(2 * l + 3), float(2 * l - 1), float(l - m + 1)
    D, F, G = float(l + m + 1), float(l - m), float(l + m)
    return {
        "cn: product grouped from the right": -(sqrt((A / E) * ((C / D) * (F / G))) * (G / C)),
        "cn: (A/E)(F/G) first": -(sqrt(((A / E) * (F / G)) * (C / D)) * (G / C)),
        "cn: one quotient of products": -(sqrt((A * C * F) / (E * D * G)) * (G / C)),
        "cn: root times G, then divided by C": -((sqrt(((A / E) * (C / D)) * (F / G)) * G) / C),
        "cn: the simplified closed form": -sqrt((A * F * G) / (E * C * D)),
    }


CN_REORDERINGS = list(cn_reorderings(1, 2))


def choose_recurrence_entries():
    """A few (m, l) on which every reordering above gives another double."""
    chosen = [(0, 0), (3, 3)]  # sqrt(3); the -0.0 at l = m
    candidates = [(m, l) for l in range(1, 200) for m in range(0, l)]
    for reorderings, value in ((an_reorderings, l2_an), (cn_reorderings, l2_cn)):
        for name in reorderings(1, 2):
            if any(reorderings(m, l)[name] != value(m, l) for m, l in chosen):
                continue
            for m, l in candidates:
                if reorderings(m, l)[name] != value(m, l):
                    chosen.append((m, l))
                    break
    return sorted(set(chosen), key=lambda e: (e[1], e[0]))


# ---- quadrature weights -------------------------------------------------------

def makeweights(bw, descending=False, sine_over_odd=False):
    h = PI / float(4 * bw)
    out = [0.0] * (4 * bw)
    for i in range(2 * bw):
        k = 2 * i + 1
        S = 0.0
        for j in (reversed(range(bw)) if descending else range(bw)):
            odd = 2 * j + 1
            term = (sin(float(k * odd) * h) / float(odd) if sine_over_odd
                    else (1.0 / float(odd)) * sin(float(k * odd) * h))
            S = S + term
        w = (sin(float(k) * h) * S) * (2.0 / float(bw))
        out[i] = w
        out[2 * bw + i] = w * sin(float(k) * h)
    return out


def weight_reorderings(bw):
    return {
        "weights: series summed in descending order": makeweights(bw, descending=True),
        "weights: sine divided by the odd number": makeweights(bw, sine_over_odd=True),
    }


# ---- sample points and P(m, m) ------------------------------------------------

def arccos_eval_pts(n):
    return [((float(i) + float(i) + 1.0) * PI15) / float(2 * n) for i in range(n)]


def eval_pts(n):
    return [cos(t) for t in arccos_eval_pts(n)]


def pmm_factor(m):
    dm = float(m)
    c = sqrt(dm + 0.5)
    i = 0.0
    while i < dm:
        c = sqrt((dm - i / 2.0) / (dm - i)) * c
        i += 1.0
    if m != 0:
        c = c * pw(2.0, -0.5 * dm)
    if m % 2 != 0:
        c = -c
    return c


def pmm_l2(m, theta):
    return pw(sin(theta), float(m)) * pmm_factor(m)


PMM_ORDERS_SMALL = (1, 2, 3, 7)  # at every colatitude of bw 8
PMM_ORDERS_LARGE = (31, 64, 127, 200, 255)  # at four colatitudes of bw 256
PMM_LARGE_POINTS = (100, 256, 300, 411)


def pmm_cases():
    cases = []
    small = arccos_eval_pts(16)
    for m in PMM_ORDERS_SMALL:
        for t in small:
            cases.append((m, t, pmm_l2(m, t)))
    large = arccos_eval_pts(512)
    for m in PMM_ORDERS_LARGE:
        for j in PMM_LARGE_POINTS:
            cases.append((m, large[j], pmm_l2(m, large[j])))
    return cases


# ---- cosine-series table of one order -----------------------------------------

FFTW_REDFT10 = 5
FFTW_ESTIMATE = 1 << 6


def cos_pml_table(lib, bw, m):
    """The builder's steps, with its nine scratch regions of bw doubles in one
    FFTW-aligned block, so that FFTW plans on arrays placed as the library's."""
    n = bw
    block = lib.fftw_malloc(9 * n * 8)
    scratch = (ctypes.c_double * (9 * n)).from_address(block)
    plan = lib.fftw_plan_r2r_1d(n, block + 5 * n * 8, block + 8 * n * 8, FFTW_REDFT10, FFTW_ESTIMATE)
    x, t = eval_pts(n), arccos_eval_pts(n)
    prev = [0.0] * n
    cur = [pmm_l2(m, tj) for tj in t] if m > 0 else [P00] * n
    if m % 2:
        cur = [c / sin(tj) for c, tj in zip(cur, t)]
    s = 1.0 / sqrt(float(n))

    def transform(values):
        for j in range(n):
            scratch[5 * n + j] = values[j]
        lib.fftw_execute(plan)
        y = [scratch[8 * n + k] for k in range(n)]
        y[0] = P00 * y[0]
        return [s * v for v in y]

    y = transform(cur)
    table = [y[k] for k in range(0, m - m % 2 + 1, 2)]
    for j in range(bw - m - 1):
        l = m + j
        an, cn = l2_an(m, l), l2_cn(m, l)
        nxt = [(an * (cur[i] * x[i])) + (cn * prev[i]) for i in range(n)]
        y = transform(nxt)
        top = l + 1 - m % 2
        table += [y[k] for k in range(1 if j % 2 == 0 else 0, top + 1, 2)]
        prev, cur = cur, nxt
    lib.fftw_destroy_plan(plan)
    lib.fftw_free(block)
    return table


TABLE_BW = 8
TABLE_ORDERS = (0, 3)


# ---- output --------------------------------------------------------------------

def hexf(x):
    return x.hex()


def rows(values, per_line, indent="    "):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append(indent + ", ".join(hexf(v) for v in values[i:i + per_line]) + ",")
    return lines


def header(lib):
    machine, libc, version, cpu = platform_identity(lib)
    out = [
        "// Generated by tests/golden/derive_golden.py; do not edit. Each value follows",
        "// the library's own literals and order of operations, one double operation",
        "// at a time, derived apart from the library's code; the values that pass",
        "// through sin, cos, pow or FFTW hold only on the platform named here.",
        "// clang-format off",
        "#ifndef SPHTRANS_GOLDEN_VALUES_HPP",
        "#define SPHTRANS_GOLDEN_VALUES_HPP",
        "",
        "namespace golden {",
        "",
        "struct Platform {",
        "  const char *machine, *libc, *fftw, *cpu;",
        "};",
        'inline constexpr Platform kDerivedOn{"%s", "%s", "%s", "%s"};' % (machine, libc, version, cpu),
        "",
        "// L2_an (m, l) and L2_cn (m, l): square roots and quotients only, the same on",
        "// every IEEE platform.",
        "struct Recurrence {",
        "  int m, l;",
        "  double an, cn;",
        "};",
        "inline constexpr Recurrence kRecurrence[] = {",
    ]
    for m, l in choose_recurrence_entries():
        out.append("    {%d, %d, %s, %s}," % (m, l, hexf(l2_an(m, l)), hexf(l2_cn(m, l))))
    out += ["};", "", "// makeweights (8, weights): all 4bw entries.", "inline constexpr double kWeightsBw8[] = {"]
    out += rows(makeweights(8), 3)
    out += ["};", "", "// Pmm_L2 (m, &theta, 1, &value).", "struct Pmm {", "  int m;", "  double theta, value;",
            "};", "inline constexpr Pmm kPmm[] = {"]
    for m, t, v in pmm_cases():
        out.append("    {%d, %s, %s}," % (m, hexf(t), hexf(v)))
    out.append("};")
    for m in TABLE_ORDERS:
        out += ["", "// CosPmlTableGen (%d, %d, ...): the whole table, rows by degree." % (TABLE_BW, m),
                "inline constexpr double kCosTableBw%dM%d[] = {" % (TABLE_BW, m)]
        out += rows(cos_pml_table(lib, TABLE_BW, m), 3)
        out.append("};")
    out += ["", "}  // namespace golden", "", "#endif  // SPHTRANS_GOLDEN_VALUES_HPP", "// clang-format on", ""]
    return "\n".join(out)


def summary():
    entries = choose_recurrence_entries()
    lines = []
    for reorderings, value in ((an_reorderings, l2_an), (cn_reorderings, l2_cn)):
        for name in reorderings(1, 2):
            hits = sum(reorderings(m, l)[name] != value(m, l) for m, l in entries)
            lines.append("%s: changes %d of %d chosen entries" % (name, hits, len(entries)))
    w = makeweights(8)
    for name, other in weight_reorderings(8).items():
        lines.append("%s: changes %d of %d weights" % (name, sum(a != b for a, b in zip(w, other)), len(w)))
    return "\n".join(lines)


def main(argv):
    lib = fftw()
    text = header(lib)
    if len(argv) == 3 and argv[1] == "--check":
        with open(argv[2]) as f:
            committed = f.read()
        machine, libc, version, cpu = platform_identity(lib)
        here = 'kDerivedOn{"%s", "%s", "%s", "%s"}' % (machine, libc, version, cpu)
        if here not in committed:
            print("derived on another platform than this one (%s): not compared" % here)
            return 77
        if committed != text:
            print("%s is not what derive_golden.py derives here" % argv[2])
            return 1
        print("%s matches the derivation" % argv[2])
        return 0
    sys.stdout.write(text)
    sys.stderr.write(summary() + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
