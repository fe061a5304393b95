#!/usr/bin/env python3
"""Writes tuning_word_reference.inc: random generator settings and
frequencies, whole and with fractions, with the step and the tuning word that
binary64 arithmetic gives them. The reference is computed here, outside the
program: Python's floats are IEEE 754 binary64 with rounding to nearest, and
round() of a float rounds half to even, exactly. The script checks each
division against exact rational arithmetic as well.

It also looks for cases that a wider intermediate would get wrong, by
computing with the x87's 64-bit significands in exact rational arithmetic
(each result rounded to 64 bits, then to 53 where it is stored), and adds
them to the table. Run it again only to change the table; the seed keeps the
output the same.

    tests/unit/make_tuning_word_reference.py   # rewrites the .inc beside it
"""
import math
import random
from fractions import Fraction
from pathlib import Path

SEED = 20261222
ROWS_PER_SETTING = 6
SETTINGS = 220
WIDER_CASES = 60          # cases that 64-bit significands get wrong
WIDER_TRIES = 400000      # bound on the search for them
INT64_MIN = -2**63
OUT = Path(__file__).with_name("tuning_word_reference.inc")


def divisor(accum_len):
    return 16777216.0 if accum_len == 24 else 4294967296.0


def ieee_div(a, b):
    """a / b in binary64, as IEEE 754 has it for a zero divisor too."""
    if b == 0.0:
        if a == 0.0 or math.isnan(a):
            return math.nan
        return math.copysign(math.inf, a) * math.copysign(1.0, b)
    return a / b


def rounded(x, bits):
    """A non-zero finite Fraction rounded to `bits` significant bits, to nearest, ties to even."""
    sign = -1 if x < 0 else 1
    x = abs(x)
    e = x.numerator.bit_length() - x.denominator.bit_length()
    if Fraction(2) ** e > x:
        e -= 1
    scale = Fraction(2) ** (bits - 1 - e)
    m = x * scale
    whole = m.numerator // m.denominator
    rest = m - whole
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2 == 1):
        whole += 1
    return sign * Fraction(whole) / scale


def checked_div(a, b):
    """ieee_div, checked against the exact quotient rounded once to 53 bits
    where the quotient is finite, non-zero and in binary64's normal range."""
    q = ieee_div(a, b)
    if math.isfinite(q) and q != 0.0 and abs(q) >= 2.0 ** -1022 and math.isfinite(a) and b != 0.0:
        assert Fraction(q) == rounded(Fraction(a) / Fraction(b), 53), (a, b)
    return q


def word_of(quotient):
    if not math.isfinite(quotient):
        return INT64_MIN
    w = round(quotient)
    return w if -2**63 <= w < 2**63 else INT64_MIN


def step_of(gen_freq, cycle, accum_len):
    return checked_div(checked_div(float(gen_freq), float(cycle)), divisor(accum_len))


def word_at_64_bits(gen_freq, cycle, accum_len, freq):
    """The word a program computing with 64-bit significands produces, as the
    compiled code goes: each quotient rounded to 64 bits in the register,
    then to 53 where it is stored (the step when it is returned, the
    frequency's quotient before nearbyint). None where no division rounds."""
    if cycle == 0 or gen_freq == 0 or freq == 0.0 or not math.isfinite(freq):
        return None
    step = rounded(rounded(Fraction(gen_freq, cycle), 64) / Fraction(divisor(accum_len)), 53)
    w = round(rounded(rounded(Fraction(freq) / step, 64), 53))   # Fraction: half to even
    return w if -2**63 <= w < 2**63 else INT64_MIN


def log_uniform_int(rng, top):
    return int(10 ** rng.uniform(0, math.log10(top)))


def random_settings(rng):
    kind = rng.random()
    if kind < 0.45:   # what generators really have
        gen_freq = rng.choice([20000000, 10000000, 25000000, 50000000, 100000000, 125000000, 180000000,
                               300000000, 33554432, rng.randint(1000000, 500000000)])
        cycle = rng.choice([1, 2, 4, 5, 8, 10, 16, 20, 25, 64, 100, rng.randint(1, 1000)])
        accum_len = rng.choice([32, 32, 24])
    elif kind < 0.75:  # anything a settings file can hold
        gen_freq = rng.randint(-2**31, 2**31 - 1)
        cycle = rng.randint(-2**31, 2**31 - 1)
        accum_len = rng.choice([32, 24, 0, 16, 31, 48, -1, 25, -24, 2**31 - 1])
    elif kind < 0.95:  # a tiny step: words beyond 2^52, where every bit of the quotient counts
        gen_freq = rng.randint(1, 100000) * rng.choice([1, -1, 1, 1])
        cycle = rng.randint(1000000, 2**31 - 1)
        accum_len = rng.choice([32, 24])
    else:             # a zero or infinite step, or none at all
        gen_freq, cycle = rng.choice([(0, rng.randint(1, 100)), (rng.randint(1, 10**8), 0),
                                      (-rng.randint(1, 10**8), 0), (0, 0), (0, -rng.randint(1, 100))])
        accum_len = rng.choice([32, 24])
    return gen_freq, cycle, accum_len


def random_frequency(rng):
    kind = rng.random()
    sign = -1 if rng.random() < 0.15 else 1
    if kind < 0.45:
        return float(max(-2**31, min(2**31 - 1, sign * log_uniform_int(rng, 2**31)))), True
    if kind < 0.9:   # a decimal fraction as a user writes it, read as the nearest binary64
        whole = log_uniform_int(rng, 10**7) - 1
        digits = "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 6)))
        return sign * float(f"{whole}.{digits}"), False
    return rng.choice([0.0, -0.0, 1.0, -1.0, 2147483647.0, -2147483648.0, 0.5, 1.5, 2.5,
                       5e-324, 2.5e-310, -1e-320, 1e-300, 1e300, 1.7976931348623157e308,
                       -1.7976931348623157e308, 4294967296.0, 9.5]), None


def row(gen_freq, cycle, accum_len, freq, whole):
    step = step_of(gen_freq, cycle, accum_len)
    word = word_of(checked_div(freq, step))
    wider = word_at_64_bits(gen_freq, cycle, accum_len, freq)
    return (gen_freq, cycle, accum_len, freq, bool(whole), step, word, None if wider in (None, word) else wider)


def literal(x):
    if math.isnan(x):
        return "kNaN"
    if math.isinf(x):
        return "kInf" if x > 0 else "-kInf"
    return x.hex()


def main():
    rng = random.Random(SEED)
    rows = []
    for _ in range(SETTINGS):
        settings = random_settings(rng)
        for _ in range(ROWS_PER_SETTING):
            freq, whole = random_frequency(rng)
            if whole is None:
                whole = freq == int(freq) if math.isfinite(freq) else False
                whole = whole and -2**31 <= freq < 2**31 and not (freq == 0.0 and math.copysign(1, freq) < 0)
            rows.append(row(*settings, freq, whole))
    found = 0
    for _ in range(WIDER_TRIES):
        if found >= WIDER_CASES:
            break
        gen_freq = rng.randint(1, 2**31 - 1) if rng.random() < 0.5 else rng.randint(1, 100000)
        cycle = rng.randint(1, 2**31 - 1)
        accum_len = rng.choice([32, 24])
        if rng.random() < 0.6:
            freq, whole = float(rng.randint(1, 2**31 - 1)), True
        else:
            freq, whole = rng.randint(1, 2**31 - 1) + rng.randint(1, 999) / 1000, False
        r = row(gen_freq, cycle, accum_len, freq, whole)
        if r[-1] is not None:
            rows.append(r)
            found += 1
    assert found == WIDER_CASES, f"only {found} cases found that 64-bit significands get wrong"

    lines = [
        "// Generated by tests/unit/make_tuning_word_reference.py (seed %d) with" % SEED,
        "// Python's floats, which are binary64; do not edit, run the script again.",
        "// GenFreq, Cycle, AccumLen, frequency, whole hertz, FreqStep, tuning word;",
        "// the comment names the word 64-bit significands give instead.",
    ]
    for gen_freq, cycle, accum_len, freq, whole, step, word, wider in rows:
        word_text = "INT64_MIN" if word == INT64_MIN else f"{word}LL"
        text = (f"{{{gen_freq}, {cycle}, {accum_len}, {literal(freq)}, {'true' if whole else 'false'}, "
                f"{literal(step)}, {word_text}}},")
        if wider is not None:
            text += f"  // 64-bit significands: {wider}"
        lines.append(text)
    OUT.write_text("\n".join(lines) + "\n")
    wrong = sum(1 for r in rows if r[-1] is not None)
    print(f"{OUT}: {len(rows)} cases, {wrong} of them wrong with 64-bit significands")


if __name__ == "__main__":
    main()
