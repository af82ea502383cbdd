#!/usr/bin/env python3
"""Contact sheets of every screen and every level at two window sizes, made by the game itself.

    python3 docs/screens/contact.py [--game build/bin/doodlefix] [--out DIR] [--prefix docs/look/after]

For each size (360 x 640 and 1080 x 1920) it runs the screen tour of tour.py, the settings window,
and every level of the play order twice over (as it opens, and drawn right), then writes with
ImageMagick's `montage` PREFIX-screens-WxH.png and PREFIX-levels-WxH.png. The single shots stay
in --out (not committed).
"""

import argparse
import json
import pathlib
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tour  # noqa: E402

SIZES = [(360, 640), (1080, 1920)]
OPEN_FRAME = 80  # after the level's white shroud has gone


def screens(t, out):
    """The tour's states plus the settings window; returns the shot names in reading order."""
    argv = sys.argv
    sys.argv = ["tour.py", "--game", t.game, "--out", str(out)] + (["--size", "%dx%d" % t.size] if t.size else [])
    try:
        tour.main()
    finally:
        sys.argv = argv
    t.run("settings", tour.click("ButtonSettings", 90), [(120, "settings.png")], 130, level=1)
    names = ["error-mark", "hint-for-keys", "after-reset", "get-more-keys", "key-video", "key-flying", "key-landed",
             "skip-video", "after-skip", "no-video-notice", "won-victory", "won-confetti", "won-precomplete",
             "won-next", "list-after-win", "list-replay", "list-open", "list-top", "list-end", "hint-popup-1",
             "hint-popup-2", "hint-popup-picture", "skip-popup", "settings"]
    return [n for n in names if (out / f"{n}.png").exists()]


def levels(t):
    count = len(json.loads((tour.ASSETS / "Settings/GameSettings.json").read_text())["levelOrders"])
    names = []
    for n in range(1, count + 1):
        ev, f = tour.solve(n, 90)
        t.run(f"level{n}", ev, [(OPEN_FRAME, f"level{n:02d}-open.png"), (f + 90, f"level{n:02d}-fixed.png")],
              f + 100, level=n)
        names += [f"level{n:02d}-open", f"level{n:02d}-fixed"]
    return names


def sheet(out, names, file, tile, columns):
    subprocess.run(["montage", *[str(out / f"{n}.png") for n in names], "-tile", f"{columns}x",
                    "-geometry", f"{tile[0]}x{tile[1]}+3+3", "-background", "#fdfbf4", "-strip", "-depth", "8",
                    "PNG24:" + str(file)], check=True)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--game", default=str(tour.ROOT / "build/bin/doodlefix"))
    p.add_argument("--out", default=str(tour.ROOT / "build/contact"))
    p.add_argument("--prefix", default=str(tour.ROOT / "docs/look/after"))
    a = p.parse_args()
    if not shutil.which("montage"):
        sys.exit("contact.py needs ImageMagick's montage")
    pathlib.Path(a.prefix).parent.mkdir(parents=True, exist_ok=True)
    for size in SIZES:
        out = pathlib.Path(a.out) / f"{size[0]}x{size[1]}"
        t = tour.Tour(a.game, out, size)
        shots = screens(t, out)
        sheet(out, shots, f"{a.prefix}-screens-{size[0]}x{size[1]}.png", (180, 320), 8)
        # Levels side by side as they open and as they are fixed: ten pairs a row.
        sheet(out, levels(t), f"{a.prefix}-levels-{size[0]}x{size[1]}.png", (120, 213), 12)
        shutil.rmtree(t.tmp, ignore_errors=True)
    print(f"sheets at {a.prefix}-*.png; single shots in {a.out}")


if __name__ == "__main__":
    main()
