#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora: small FITS files of every kind the reader meets."""
import gzip
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def card(keyword, value=None, comment=None):
    text = keyword.ljust(8) if value is None else keyword.ljust(8) + "= " + value.rjust(20)
    if comment:
        text += " / " + comment
    return text[:80].ljust(80)


def block(data, fill):
    return data + fill * (-len(data) % 2880)


def header(cards):
    return block("".join(c.ljust(80)[:80] for c in cards + ["END"]).encode("ascii"), b" ")


def primary(bitpix, axes, extra=(), simple=True):
    cards = [card("SIMPLE", "T") if simple else card("XTENSION", "'IMAGE   '"), card("BITPIX", str(bitpix)),
             card("NAXIS", str(len(axes)))]
    cards += [card("NAXIS%d" % (i + 1), str(n)) for i, n in enumerate(axes)]
    if not simple:
        cards += [card("PCOUNT", "0"), card("GCOUNT", "1")]
    return cards + list(extra)


FORMATS = {8: "B", 16: "h", 32: "i", 64: "q", -32: "f", -64: "d"}


def pixels(bitpix, values):
    return block(struct.pack(">%d%s" % (len(values), FORMATS[bitpix]), *values), b"\0")


def image_file(bitpix, width, height, values, extra=()):
    return header(primary(bitpix, [width, height], extra)) + pixels(bitpix, values)


OBSERVATION = [card("EXPTIME", "300."), card("CCD-TEMP", "-19.5"), card("IMAGETYP", "'Light Frame'"),
               card("DATE-OBS", "'2024-03-01T21:00:00'"), card("XBINNING", "1")]
LONG = ["NOTE    = 'a long note that goes on past one card and so needs a CONTINUE card &'",
        "CONTINUE  'to end.'"]
HIERARCH = ["HIERARCH ESO DET TEMP = -120.5 / detector", "HIERARCH ESO INS FILT1 NAME = 'R_SPECIAL'"]
ODD = ["EXPTIME  = 30", "COMMENT   free text", "HISTORY   processed", "        blank keyword card"]


def files():
    ramp = list(range(16))
    yield "u16-observation.fits", image_file(16, 4, 4, [v - 32768 for v in ramp],
                                             OBSERVATION + [card("BZERO", "32768"), card("BSCALE", "1")])
    yield "u8.fits", image_file(8, 4, 4, ramp)
    yield "i32-hierarch.fits", image_file(32, 4, 4, ramp, HIERARCH + LONG)
    yield "i64.fits", image_file(64, 4, 4, ramp)
    special = [math.nan, math.inf, -math.inf, -5.0, 70000.0] + [100.0] * 11
    yield "f32-special.fits", image_file(-32, 4, 4, special, ODD)
    yield "f64.fits", image_file(-64, 4, 4, [v / 3 for v in ramp])
    yield "blank-scaled.fits", image_file(16, 4, 4, ramp, [card("BLANK", "3"), card("BSCALE", "2.5"),
                                                           card("BZERO", "-10")])
    yield "cube.fits", header(primary(-32, [2, 2, 3])) + pixels(-32, [float(v) for v in range(12)])
    yield "one-pixel.fits", image_file(16, 1, 1, [7])
    empty_primary = header([card("SIMPLE", "T"), card("BITPIX", "8"), card("NAXIS", "0"), card("EXTEND", "T")]
                           + OBSERVATION)
    extension = header(primary(-32, [4, 4], [card("INHERIT", "T"), card("OBJECT", "'M 51'")], simple=False))
    yield "extension.fits", empty_primary + extension + pixels(-32, [float(v) for v in ramp])
    unknown = header([card("XTENSION", "'XZQ-EXTN'"), card("BITPIX", "16"), card("NAXIS", "2"), card("NAXIS1", "2"),
                      card("NAXIS2", "2"), card("PCOUNT", "0"), card("GCOUNT", "1")]) + pixels(16, [1, 2, 3, 4])
    yield "unknown-extension.fits", empty_primary + unknown + extension + pixels(-32, [float(v) for v in ramp])
    yield "hostile-axes.fits", header(primary(8, [4294967296, 4294967296])) + block(b"", b"\0") + b"\0" * 2880
    yield "truncated.fits", image_file(16, 64, 64, [0] * 4096)[:2880 + 1000]
    yield "gzip.fits.gz", gzip.compress(image_file(16, 4, 4, ramp, OBSERVATION), mtime=0)


def main():
    for target in ("fuzz_fits_header", "fuzz_document_reader"):
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for name, data in files():
            if target == "fuzz_fits_header":
                if name.endswith(".gz"):
                    continue
                data = data[:data.find(b"END" + b" " * 77) + 80]  # the header cards only
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)


if __name__ == "__main__":
    main()
