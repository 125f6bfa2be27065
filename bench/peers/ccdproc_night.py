#!/usr/bin/python3
"""One stage of a night with astropy's ccdproc (and astroalign for registration), for
bench/compare, which runs each stage in its own process to measure its time and memory.

usage: ccdproc_night.py STAGE NIGHT WORK
  STAGE  startup, bias, dark, flat, calibrate, register, stack_average, stack_median
         or stack_winsorized
  NIGHT  a night folder: biases/, darks/, flats/, lights/ holding *.fits
  WORK   where masters, calibrated/ and aligned/ frames and the stacks go

Stages read what earlier stages wrote. Frames are float32 in ADU, as ours are.
"""
import glob
import os
import sys
import warnings

import numpy as np
import astropy.units as u
from astropy.io import fits
from astropy.nddata import CCDData
from astropy.utils.exceptions import AstropyWarning
from astropy import log as astropy_log
import ccdproc

warnings.simplefilter("ignore", AstropyWarning)
astropy_log.setLevel("WARNING")
DTYPE = np.float32
EXPOSURE = {"exposure_time": "EXPTIME", "exposure_unit": u.s}


def frames(night, kind):
    found = sorted(glob.glob(os.path.join(night, kind, "*.fits")))
    if not found:
        sys.exit("no frames in %s" % os.path.join(night, kind))
    return found


def read(path):
    return CCDData.read(path, unit="adu")


def write(ccd, path):
    out = CCDData(np.asarray(ccd.data, dtype=DTYPE), unit=ccd.unit, meta=ccd.meta)
    out.write(path, overwrite=True, hdu_mask=None, hdu_uncertainty=None)


def combine(sources, method, **extra):
    return ccdproc.combine(sources, method=method, unit="adu", dtype=DTYPE, **extra)


def main(stage, night, work):
    master = {k: os.path.join(work, "master_%s.fits" % k) for k in ("bias", "dark", "flat")}
    calibrated = os.path.join(work, "calibrated")
    aligned = os.path.join(work, "aligned")
    if stage == "startup":
        return
    if stage == "bias":
        write(combine(frames(night, "biases"), "median"), master["bias"])
    elif stage == "dark":
        bias = read(master["bias"])
        darks = [ccdproc.subtract_bias(read(f), bias) for f in frames(night, "darks")]
        dark = combine(darks, "median")
        dark.meta["EXPTIME"] = darks[0].meta["EXPTIME"]
        write(dark, master["dark"])
    elif stage == "flat":
        bias, dark = read(master["bias"]), read(master["dark"])
        flats = [ccdproc.subtract_dark(ccdproc.subtract_bias(read(f), bias), dark, scale=True, **EXPOSURE)
                 for f in frames(night, "flats")]
        flat = combine(flats, "median", scale=lambda a: 1.0 / np.median(a))
        flat.data /= np.mean(flat.data)
        write(flat, master["flat"])
    elif stage == "calibrate":
        bias, dark, flat = (read(master[k]) for k in ("bias", "dark", "flat"))
        os.makedirs(calibrated, exist_ok=True)
        for f in frames(night, "lights"):
            light = ccdproc.ccd_process(read(f), master_bias=bias, dark_frame=dark, master_flat=flat,
                                        exposure_key="EXPTIME", exposure_unit=u.s, dark_scale=True)
            write(light, os.path.join(calibrated, os.path.basename(f)))
    elif stage == "register":
        import astroalign
        os.makedirs(aligned, exist_ok=True)
        lights = sorted(glob.glob(os.path.join(calibrated, "*.fits")))
        reference = fits.getdata(lights[0]).astype(DTYPE)
        for f in lights:
            data, header = fits.getdata(f, header=True)
            data = data.astype(DTYPE)
            if f != lights[0]:
                data, _ = astroalign.register(data, reference)
            fits.writeto(os.path.join(aligned, os.path.basename(f)), data.astype(DTYPE), header, overwrite=True)
    elif stage == "stack_winsorized":
        # ccdproc has no winsorized clipping: its sigma clipping about the median, 3 / 3.
        write(combine(sorted(glob.glob(os.path.join(aligned, "*.fits"))), "average", sigma_clip=True,
                      sigma_clip_low_thresh=3, sigma_clip_high_thresh=3, sigma_clip_func=np.ma.median),
              os.path.join(work, "%s.fits" % stage))
    elif stage in ("stack_average", "stack_median"):
        method = "average" if stage == "stack_average" else "median"
        write(combine(sorted(glob.glob(os.path.join(aligned, "*.fits"))), method),
              os.path.join(work, "%s.fits" % stage))
    else:
        sys.exit("unknown stage " + stage)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
