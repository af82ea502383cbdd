#!/usr/bin/env python3
"""Screenshots of the screens around play (menu, daily reward, IQ ranks, rate-us), made by the game.

    python3 docs/screens/menu_tour.py [--game build/bin/doodlefix] [--out DIR] [--sheet FILE]

Uses the helpers of tour.py: pointer input scripts, strokes computed from the level files, and
the game's own --screenshot.
"""

import argparse
import pathlib
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from tour import ROOT, Tour, click, solve  # noqa: E402

SHEET = ["menu-daily-claim", "menu-daily-flying", "menu", "menu-iq-list", "menu-daily-view", "menu-levels",
         "rank-up", "rank-badge", "rate-us", "rate-us-stars"]
# Frames from a level's last stroke to its next-level button: the completion's delays and a margin.
TO_NEXT = 175


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--game", default=str(ROOT / "build/bin/doodlefix"))
    p.add_argument("--out", default=str(ROOT / "build/screens"))
    p.add_argument("--sheet", help="contact sheet PNG of the shots (needs ImageMagick's montage)")
    a = p.parse_args()
    t = Tour(a.game, a.out)
    logs = {}

    # A first start: the menu offers the daily reward; its claim flies a key and the new player
    # goes into play; home brings the menu back with the rank panel, then the rank list, the
    # gift button's view-only popup and the level list.
    ev = click("ButtonGetReward", 40) + click("ButtonHome", 160) + click("ButtonIQ", 210)
    ev += click("ButtonClose", 250) + click("ButtonDaily", 260) + click("ButtonClose", 300) + click("ButtonLevels", 310)
    logs["menu"] = t.run("menu", ev, [(30, "menu-daily-claim.png"), (62, "menu-daily-flying.png"), (200, "menu.png"),
                                      (240, "menu-iq-list.png"), (290, "menu-daily-view.png"), (340, "menu-levels.png")],
                         345, play=False)

    # Five wins in a row: the second reaches IQ rank 2 (its popup, then the badge beside the IQ
    # bar), the fifth offers the rate-us dialog, where four stars are chosen.
    ev, shots, f = [], [], 90
    for n in range(1, 6):
        strokes, f = solve(n, f)
        ev += strokes
        if n == 2:
            shots += [(f + TO_NEXT, "rank-up.png"), (f + TO_NEXT + 30, "rank-badge.png")]
            ev += click("ButtonContinue", f + TO_NEXT + 10)
            f += 40
        if n == 5:
            shots += [(f + TO_NEXT, "rate-us.png"), (f + TO_NEXT + 20, "rate-us-stars.png")]
            ev += click("Star4", f + TO_NEXT + 5)
            break
        ev += click("ButtonNextLevel", f + TO_NEXT)
        f += TO_NEXT + 40
    logs["ranks"] = t.run("ranks", ev, shots, shots[-1][0] + 5, level=1)

    for name, log in logs.items():
        (pathlib.Path(a.out) / f"{name}.log").write_text(log)
    print(f"screenshots in {a.out}; logs beside them")
    if a.sheet and shutil.which("montage"):
        subprocess.run(["montage", *[str(pathlib.Path(a.out) / f"{s}.png") for s in SHEET], "-tile", "5x2",
                        "-geometry", "270x480+4+4", "-background", "#fdfbf4", "-strip", "-depth", "8", "PNG24:" + a.sheet],
                       check=True)
    shutil.rmtree(t.tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
