#!/usr/bin/python3
"""Reference model of the run-length, static Huffman and adaptive Huffman streams.

Written from the description of the stream formats, independently of the C++ code,
and run once by hand (/usr/bin/python3 codec_model.py) to produce the expected streams
tabled in codec_test.cpp. It is not run by CI.
"""
import hashlib
import sys


def rle(data):
    out = bytearray()
    i, n = 0, len(data)
    while i < n:
        b = data[i]
        if b != 0:
            out.append(b)
            i += 1
            continue
        run = 0
        while i < n and data[i] == 0:
            run += 1
            i += 1
            if run == 256:
                out += b"\x00\xff"
                run = 0
                break
        else:
            if run > 0:
                out += bytes([0, run - 1])
            continue
        # a full run of 256 was written; counting starts afresh at the next byte
    return bytes(out)


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.mask = 0x80
        self.rack = 0

    def bit(self, b):
        if b:
            self.rack |= self.mask
        self.mask >>= 1
        if self.mask == 0:
            self.out.append(self.rack)
            self.rack = 0
            self.mask = 0x80

    def bits(self, code, length):
        for k in range(length - 1, -1, -1):
            self.bit((code >> k) & 1)

    def end(self):
        if self.mask != 0x80:
            self.out.append(self.rack)
        return bytes(self.out)


def huff_counts(data):
    counts = [0] * 256
    for b in data:
        counts[b] += 1
    m = max(counts)
    if m == 0:
        counts[0] = 1
        m = 1
    div = m // 255 + 1
    scaled = []
    for c in counts:
        s = c // div
        if c != 0 and s == 0:
            s = 1
        scaled.append(s)
    return scaled


def huff_table(scaled):
    out = bytearray()
    first = 0
    while first < 255 and scaled[first] == 0:
        first += 1
    while first < 256:
        last = first
        while True:
            # end of the non-zero stretch that starts at last
            while last + 1 < 256 and scaled[last + 1] != 0:
                last += 1
            nxt = last + 1
            while nxt < 256 and scaled[nxt] == 0:
                nxt += 1
            if nxt > 255 or nxt - last > 3:
                break
            last = nxt
        out.append(first)
        out.append(last)
        for v in range(first, last + 1):
            out.append(scaled[v])
        first = nxt
    out.append(0)
    return bytes(out)


def huff_tree(counts257):
    """counts257: counts of nodes 0..256. Returns (children dict, root)."""
    count = list(counts257) + [0] * (514 - 257)
    count[513] = 0xFFFF
    child = {}
    n = 257
    root = None
    while True:
        min1 = min2 = 513
        for i in range(n):
            if count[i] != 0:
                if count[i] < count[min1]:
                    min2 = min1
                    min1 = i
                elif count[i] < count[min2]:
                    min2 = i
        if min2 == 513:
            break
        count[n] = count[min1] + count[min2]
        child[n] = (min1, min2)
        count[min1] = 0
        count[min2] = 0
        root = n
        n += 1
    return child, root


def huff_codes(child, root):
    codes = {}
    stack = [(root, 0, 0)]
    while stack:
        node, code, length = stack.pop()
        if node <= 256:
            codes[node] = (code, length)
        else:
            c0, c1 = child[node]
            stack.append((c0, code << 1, length + 1))
            stack.append((c1, (code << 1) | 1, length + 1))
    return codes


def huff(data):
    scaled = huff_counts(data)
    table = huff_table(scaled)
    child, root = huff_tree(scaled + [1])
    codes = huff_codes(child, root)
    w = BitWriter()
    for b in data:
        w.bits(*codes[b])
    w.bits(*codes[256])
    return table + w.end(), max(l for _, l in codes.values())


class AdaptiveTree:
    def __init__(self):
        # node: [weight, parent, is_leaf, child]
        self.nodes = [[0, 0, 0, 0] for _ in range(515)]
        self.leaf = [-1] * 258
        self.nodes[0] = [2, -1, 0, 1]
        self.nodes[1] = [1, 0, 1, 256]
        self.nodes[2] = [1, 0, 1, 257]
        self.leaf[256] = 1
        self.leaf[257] = 2
        self.next_free = 3

    def add(self, c):
        nd = self.nodes
        L = self.next_free - 1
        nd[L + 1] = list(nd[L])
        nd[L + 1][1] = L
        self.leaf[nd[L + 1][3]] = L + 1
        nd[L][2] = 0
        nd[L][3] = L + 1
        nd[L + 2] = [0, L, 1, c]
        self.leaf[c] = L + 2
        self.next_free += 2

    def swap(self, i, j):
        nd = self.nodes
        for a, b in ((i, j), (j, i)):
            if nd[a][2]:
                self.leaf[nd[a][3]] = b
            else:
                nd[nd[a][3]][1] = b
                nd[nd[a][3] + 1][1] = b
        pi, pj = nd[i][1], nd[j][1]
        nd[i], nd[j] = nd[j], nd[i]
        nd[i][1] = pi
        nd[j][1] = pj

    def rebuild(self):
        nd = self.nodes
        j = self.next_free - 1
        for i in range(self.next_free - 1, -1, -1):
            if nd[i][2]:
                nd[j] = list(nd[i])
                nd[j][0] = (nd[j][0] + 1) // 2
                j -= 1
        i = self.next_free - 2
        while j >= 0:
            w = nd[i][0] + nd[i + 1][0]
            k = j + 1
            while w < nd[k][0]:
                k += 1
            k -= 1
            parent_j = nd[j][1]
            for m in range(j, k):
                nd[m] = nd[m + 1]
            nd[k] = [w, parent_j if k == j else nd[k][1], 0, i]
            # the parent fields are all set again below; the root keeps its own
            if k != j:
                nd[k] = [w, 0, 0, i]
            i -= 2
            j -= 1
        for i in range(self.next_free - 1, -1, -1):
            if nd[i][2]:
                self.leaf[nd[i][3]] = i
            else:
                c = nd[i][3]
                nd[c][1] = i
                nd[c + 1][1] = i

    def update(self, c):
        nd = self.nodes
        if nd[0][0] == 0x8000:
            self.rebuild()
        cur = self.leaf[c]
        while cur != -1:
            nd[cur][0] += 1
            p = cur
            while p > 0 and nd[p - 1][0] < nd[cur][0]:
                p -= 1
            if p != cur:
                self.swap(cur, p)
                cur = p
            cur = nd[cur][1]

    def encode(self, w, c):
        cur = self.leaf[c]
        if cur == -1:
            cur = self.leaf[257]
        bits = []
        while cur != 0:
            bits.append(1 if cur % 2 == 0 else 0)
            cur = self.nodes[cur][1]
        for b in reversed(bits):
            w.bit(b)
        if self.leaf[c] == -1:
            w.bits(c, 8)
            self.add(c)


def ahuff(data):
    t = AdaptiveTree()
    w = BitWriter()
    rebuilds = 0
    for b in data:
        t.encode(w, b)
        if t.nodes[0][0] == 0x8000:
            rebuilds += 1
        t.update(b)
    t.encode(w, 256)
    return w.end(), rebuilds


def lcg_bytes(n, seed):
    """Skewed test bytes from a 32-bit LCG: the same formula is in the C++ tests."""
    out = bytearray()
    x = seed
    for _ in range(n):
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        r = (x >> 16) & 0x7FFF
        # about half the bytes from 4 values, the rest spread over 64
        out.append((r & 3) + 0x41 if r & 0x100 else (r >> 3) & 0x3F)
    return bytes(out)


def fibonacci_input():
    fib = [1, 2]
    while fib[-1] < 10946:
        fib.append(fib[-1] + fib[-2])
    counts = []
    for f in fib:
        parts = 1
        while f // parts > 254:
            parts *= 2
        base, extra = divmod(f, parts)
        counts += [base + (1 if k < extra else 0) for k in range(parts)]
    data = bytearray()
    for value, c in enumerate(counts):
        data += bytes([value]) * c
    return bytes(data), len(counts)


def hx(b):
    return " ".join("%02X" % x for x in b)


if __name__ == "__main__":
    print("RLE")
    for name, d in [("05 00 00 00 07", bytes([5, 0, 0, 0, 7])), ("256 zeros", bytes(256)),
                    ("257 zeros", bytes(257)), ("300 zeros", bytes(300)),
                    ("41 00 00 42", bytes([0x41, 0, 0, 0x42])), ("one zero", bytes(1)),
                    ("empty", b""), ("512 zeros 7", bytes(512) + b"\x07")]:
        print("  %-14s -> %s" % (name, hx(rle(d))))
    print("HUFF")
    for name, d in [("61 61 62", b"aab"), ("empty", b""), ("FF", b"\xff"),
                    ("abracadabra", b"abracadabra"),
                    ("0 1 5 9 200", bytes([0, 1, 5, 9, 200])),
                    ("gaps", bytes([3, 4, 7, 11, 12, 15, 250, 255]))]:
        s, ml = huff(d)
        print("  %-14s -> %s" % (name, hx(s)))
    big = bytes([7]) * 3000000 + bytes([9])
    s, ml = huff(big)
    print("  3e6 x 07 + 09 -> len %d md5 %s head %s" % (len(s), hashlib.md5(s).hexdigest(), hx(s[:12])))
    fibdata, nvals = fibonacci_input()
    s, ml = huff(fibdata)
    print("  fibonacci: %d bytes, %d values, longest code %d, stream %d bytes md5 %s" %
          (len(fibdata), nvals, ml, len(s), hashlib.md5(s).hexdigest()))
    d = lcg_bytes(100000, 1)
    s, ml = huff(d)
    print("  lcg 100000 seed 1: stream %d bytes md5 %s" % (len(s), hashlib.md5(s).hexdigest()))
    print("AHUFF")
    for name, d in [("41", b"A"), ("empty", b""), ("41 41", b"AA"), ("41 42", b"AB"),
                    ("abracadabra", b"abracadabra")]:
        s, _ = ahuff(d)
        print("  %-14s -> %s" % (name, hx(s)))
    for seed in (1, 2):
        d = lcg_bytes(200000, seed)
        s, rb = ahuff(d)
        print("  lcg 200000 seed %d: stream %d bytes, rebuilds %d, md5 %s" %
              (seed, len(s), rb, hashlib.md5(s).hexdigest()))
    d = bytes(range(256)) * 800
    s, rb = ahuff(d)
    print("  0..255 x 800: stream %d bytes, rebuilds %d, md5 %s" % (len(s), rb, hashlib.md5(s).hexdigest()))
