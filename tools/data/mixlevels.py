#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The levels of recordings of the game's output (48 kHz 16-bit stereo raw,
# as tools/data/record-mix makes them): the median and loudest 100 ms RMS and
# the peak, in dBFS, and how many samples stand at full scale (clipped).
#
#   mixlevels.py FILE.raw...                 prints a line per file
#   mixlevels.py --plot OUT.png A.raw B.raw [C.raw D.raw ...]
#       also draws, one panel per pair, A (grey) under B (blue): the
#       100 ms RMS over time, 0 to -48 dBFS, the -20..-16 dBFS band shaded
import array
import math
import struct
import sys
import zlib

RATE = 48000
WINDOW = RATE // 10


def levels(path):
    samples = array.array("h")
    with open(path, "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder != "little":
        samples.byteswap()
    rms = []
    step = WINDOW * 2
    for at in range(0, len(samples) - step + 1, step):
        chunk = samples[at:at + step]
        power = sum(v * v for v in chunk) / len(chunk)
        rms.append(20 * math.log10(max(math.sqrt(power), 1e-3) / 32768))
    peak = max((abs(v) for v in samples), default=0) / 32768
    clipped = sum(1 for v in samples if v >= 32767 or v <= -32767)
    return rms, peak, clipped


def median(values):
    s = sorted(values)
    return s[len(s) // 2] if s else float("-inf")


def png(path, width, height, pixels):
    rows = b"".join(b"\0" + bytes(pixels[y * width * 3:(y + 1) * width * 3]) for y in range(height))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def plot(path, pairs):
    # One pixel column per 100 ms window; per panel 240 rows for 0 to -48
    # dBFS, lines every 6 dB; panels apart by a black line.
    panel, db_per_row = 240, 48 / 240
    width = max(max(len(a), len(b)) for a, b in pairs)
    height = len(pairs) * (panel + 1) - 1
    pix = bytearray([255] * width * height * 3)
    def put(x, y, c):
        if 0 <= x < width and 0 <= y < height:
            pix[(y * width + x) * 3:(y * width + x) * 3 + 3] = bytes(c)
    for p, (before, after) in enumerate(pairs):
        top = p * (panel + 1)
        for y in range(panel):
            db = -y * db_per_row
            for x in range(width):
                if -20 <= db <= -16:
                    put(x, top + y, (225, 245, 225))
                if y % 30 == 0 or x % 100 == 0:
                    put(x, top + y, (210, 210, 210))
        if p:
            for x in range(width):
                put(x, top - 1, (0, 0, 0))
        for series, colour in ((before, (150, 150, 150)), (after, (30, 80, 220))):
            last = None
            for x, db in enumerate(series):
                row = min(panel - 1, max(0, int(-db / db_per_row)))
                low, high = (row, row) if last is None else (min(row, last), max(row, last))
                for y in range(low, high + 1):
                    put(x, top + y, colour)
                last = row
    png(path, width, height, pix)


def main(argv):
    out = None
    if argv and argv[0] == "--plot":
        out, argv = argv[1], argv[2:]
    series = []
    for path in argv:
        rms, peak, clipped = levels(path)
        series.append(rms)
        print(f"{path}: {len(rms) / 10:.1f} s, median {median(rms):.1f} dBFS, loudest {max(rms):.1f} dBFS, "
              f"peak {peak:.2f} ({20 * math.log10(max(peak, 1e-9)):.1f} dBFS), {clipped} samples at full scale")
    if out:
        plot(out, [(series[i], series[i + 1]) for i in range(0, len(series) - 1, 2)])


main(sys.argv[1:])
