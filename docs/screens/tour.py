#!/usr/bin/env python3
"""Screenshots of the game screen, state by state, made by the game itself.

    python3 docs/screens/tour.py [--game build/bin/doodlefix] [--out DIR] [--sheet FILE]

Each run plays a script of pointer input (--script) on a fresh or prepared data folder and writes
the frames named below with --screenshot. Strokes are computed from the level files, so the
scripts follow the levels when they change. With ImageMagick's `montage` on the PATH, --sheet
also writes a contact sheet of the shots listed in SHEET.

States that no button reaches (the hint popup, the skip popup) are shown through a copy of the
assets whose scene starts them open, filled the way their Show fills them.
"""

import argparse
import json
import math
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
# The contact sheet, in reading order.
SHEET = ["error-mark", "hint-for-keys", "get-more-keys", "key-video", "key-flying", "after-skip",
         "won-confetti", "won-next", "list-after-win", "list-top", "list-end", "hint-popup-1"]
ASSETS = ROOT / "assets"
W, H = 1080, 1920
LEVEL_CONTAINER = (0, -60)  # LevelContainer's position in Scenes/Game.json
# Frames a returning player spends in the loading scene (the health notice's second and the
# 50-frame bar) before the game scene's first frame; the frames below count from there.
WAY_IN_FRAMES = 112


def screen(x, y):
    """World point (origin centre, y up) to window pixels (origin top-left, y down)."""
    return (W / 2 + x, H / 2 - y)


def load_level(number):
    settings = json.loads((ASSETS / "Settings/GameSettings.json").read_text())
    asset = settings["levelOrders"][number - 1]
    return json.loads((ASSETS / f"Levels/Level{asset:04d}.json").read_text())


def triggers(level):
    """(pattern, world rect (left, bottom, width, height)) for each gesture trigger, in file order."""
    patterns = {}
    for c in level["components"]:
        if c["type"] == "BaseLevel":
            patterns = {p["id"]: p for p in c["gesturePatterns"]}
    out = []

    def walk(o, ox, oy):
        px, py = o.get("position", [0, 0])
        x, y = ox + px, oy + py
        comps = {c["type"]: c for c in o.get("components", [])}
        if "GestureTrigger" in comps and "DrawDetector" in comps:
            w, h = comps["RectTransform"]["sizeDelta"]
            gid = comps["GestureTrigger"].get("idGesture") or next(iter(patterns))
            out.append((patterns[gid], (x - w / 2, y - h / 2, w, h)))
        for ch in o.get("children", []):
            walk(ch, x, y)

    walk(level, *LEVEL_CONTAINER)
    return out


def along(points, segments):
    acc = [0.0]
    for a, b in zip(points, points[1:]):
        acc.append(acc[-1] + math.dist(a, b))
    out = []
    for k in range(segments + 1):
        d = acc[-1] * k / segments
        i = next((i for i in range(1, len(acc)) if acc[i] >= d), len(acc) - 1)
        t = (d - acc[i - 1]) / (acc[i] - acc[i - 1]) if acc[i] > acc[i - 1] else 0
        a, b = points[i - 1], points[i]
        out.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t))
    return out


def stroke(points, frame, per_frame=1):
    """down, one move per frame, up: the events of one line through window points."""
    ev = [{"frame": frame, "type": "down", "x": points[0][0], "y": points[0][1]}]
    for i, p in enumerate(points[1:-1], 1):
        ev.append({"frame": frame + i * per_frame, "type": "move", "x": p[0], "y": p[1]})
    ev.append({"frame": frame + (len(points) - 1) * per_frame, "type": "up", "x": points[-1][0], "y": points[-1][1]})
    return ev


def solve(number, frame):
    """Events that draw every line of level `number` from `frame` on; returns (events, next free frame)."""
    events = []
    for pattern, (left, bottom, w, h) in triggers(load_level(number)):
        for line in pattern["lines"]:
            pts = line["points"] + ([line["points"][0]] if line.get("closed") else [])
            win = [screen(left + u * w, bottom + v * h) for u, v in along(pts, 24)]
            events += stroke(win, frame)
            frame += len(win) + 3
    return events, frame


def zigzag(number, frame):
    """A stroke through the first trigger's area that matches none of the level's lines."""
    _, (left, bottom, w, h) = triggers(load_level(number))[0]
    pts = [screen(left + w * (0.1 + 0.8 * i / 24), bottom + h * (0.3 if i % 6 < 3 else 0.7)) for i in range(25)]
    return stroke(pts, frame), frame + 26


def LIST_BUTTON(row, column):
    """Window point of a level button of the list opened at its first row (Scenes/Game.json, Prefabs/LevelRow.json)."""
    top = -105 + 1310 / 2 - 20  # the list's top edge less its padding
    return screen(-290 + 290 * column, top - 140 - 300 * row)


def click(obj, frame):
    return [{"frame": frame, "type": "click", "object": obj}]


def tap(x, y, frame):
    return [{"frame": frame, "type": "down", "x": x, "y": y}, {"frame": frame + 1, "type": "up", "x": x, "y": y}]


def drag(a, b, frame, frames=12):
    pts = [(a[0] + (b[0] - a[0]) * i / frames, a[1] + (b[1] - a[1]) * i / frames) for i in range(frames + 1)]
    return stroke(pts, frame)


class Tour:
    def __init__(self, game, out, size=None):
        self.game, self.out = game, pathlib.Path(out)
        # Scripts are written for 1080 x 1920; another window size gets them scaled.
        self.size = size
        self.k = size[0] / W if size else 1.0
        self.out.mkdir(parents=True, exist_ok=True)
        self.tmp = pathlib.Path(tempfile.mkdtemp(prefix="df-tour-"))

    def run(self, name, events, shots, frames, data=None, level=None, assets=None, seed=7, extra=(), play=True):
        """One run of the game; with `play` it opens on the game window, not the menu."""
        data = data or (self.tmp / name)
        script = self.tmp / f"{name}.json"
        if self.k != 1.0:
            events = [dict(e, **{c: e[c] * self.k for c in ("x", "y") if c in e}) for e in events]
        events = [dict(e, frame=e["frame"] + WAY_IN_FRAMES) for e in events]
        script.write_text(json.dumps(sorted(events, key=lambda e: e["frame"])))
        cmd = [self.game, "--headless", "--returning-player", "--seed", str(seed), "--frames", str(frames + WAY_IN_FRAMES),
               "--data-dir", str(data),
               "--script", str(script), "--log", str(self.tmp / f"{name}.log")]
        if level:
            cmd += ["--level", str(level)]
        elif play:
            cmd += ["--play"]
        cmd += ["--assets", str(assets or ASSETS)]
        if self.size:
            cmd += ["--size", f"{self.size[0]}x{self.size[1]}"]
        cmd += list(extra)
        for frame, file in shots:
            cmd += ["--screenshot", f"{frame + WAY_IN_FRAMES}:{self.out / file}"]
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return (self.tmp / f"{name}.log").read_text()

    def userdb(self, data, *args):
        subprocess.run([sys.executable, str(ROOT / "tools/userdb.py"), "set", str(data / "user.db"), *map(str, args)],
                       check=True, stdout=subprocess.DEVNULL)


def patched_assets(tmp, edit):
    """A copy of the assets whose game scene `edit` changes."""
    copy = tmp / "assets-patched"
    if copy.exists():
        shutil.rmtree(copy)
    shutil.copytree(ASSETS, copy)
    scene = json.loads((copy / "Scenes/Game.json").read_text())
    edit(scene)
    (copy / "Scenes/Game.json").write_text(json.dumps(scene, ensure_ascii=False))
    return copy


def node(scene, *path):
    """The object at a path of names under the scene's roots."""
    objs = scene["objects"]
    o = None
    for name in path:
        o = next(c for c in objs if c.get("name") == name)
        objs = o.get("children", [])
    return o


def component(o, type_):
    return next(c for c in o["components"] if c["type"] == type_)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--game", default=str(ROOT / "build/bin/doodlefix"))
    p.add_argument("--out", default=str(ROOT / "build/screens"))
    p.add_argument("--sheet", help="contact sheet PNG of the chosen shots (needs ImageMagick's montage)")
    p.add_argument("--size", help="window size WxH (default 1080x1920)")
    a = p.parse_args()
    t = Tour(a.game, a.out, tuple(map(int, a.size.split("x"))) if a.size else None)
    logs = {}

    # Level 3, a new player with the starting keys: a wrong stroke, the video-hint popup (closed),
    # a hint for keys (the video bulb then greys out), a restart, and the bought hint again for free.
    ev, f = zigzag(3, 90)
    ev += click("ButtonHintVideo", 150) + click("ButtonClose", 175)
    ev += click("ButtonHint", 190)
    ev += click("ButtonReset", 240)
    ev += click("ButtonHint", 270)
    logs["play"] = t.run("play", ev, [
        (132, "error-mark.png"), (165, "hint-video-popup.png"), (220, "hint-for-keys.png"), (255, "after-reset.png"),
        (285, "hint-again.png")], 300, level=3)

    # Level 3 with no keys left: the hint brings the get-more-keys popup, its video, the key flying
    # in, then a skip by video.
    data = t.tmp / "keys-data"
    t.run("keys-init", [], [], 30, data=data)
    t.userdb(data, "User", 1, "keyCount", 0)
    ev = click("ButtonHint", 90) + click("ButtonWatch", 130) + click("ButtonSkip", 530)
    logs["keys"] = t.run("keys", ev, [
        (110, "get-more-keys.png"), (190, "key-video.png"), (450, "key-flying.png"), (520, "key-landed.png"),
        (590, "skip-video.png"), (870, "after-skip.png")], 890, data=data, level=3)

    # Level 6 won by its sun after a hint: no hint dots left, the sky cleared. Level 4's bridge
    # half drawn: the first line waits, faded, for the second.
    rain = [t_ for t_ in triggers(load_level(6)) if t_[0]["id"] == "sun"]
    ev = click("ButtonHint", 90)
    (pattern, (left, bottom, w, h)), = rain
    pts = pattern["lines"][0]["points"] + [pattern["lines"][0]["points"][0]]
    ev += stroke([screen(left + u * w, bottom + v * h) for u, v in along(pts, 24)], 120)
    logs["rain"] = t.run("rain", ev, [(110, "rain-hint.png"), (190, "rain-won-sun.png")], 200, level=6)
    (pattern, (left, bottom, w, h)), = [t_ for t_ in triggers(load_level(4)) if len(t_[0]["lines"]) == 2]
    first = pattern["lines"][0]["points"]
    ev = stroke([screen(left + u * w, bottom + v * h) for u, v in along(first, 24)], 90)
    logs["bridge"] = t.run("bridge", ev, [(150, "two-lines-waiting.png"), (290, "two-lines-fading.png")], 300, level=4)

    # Level 1 won by drawing its roof: confetti, the pre-complete panel, the next-level button.
    # On level 2 the level list: level 1 done, 2 current, 3 reached by the list but not yet
    # playable (its tap only sounds the error), 4 on locked (its tap does nothing); then level 1
    # is replayed from the list.
    ev, f = solve(1, 90)
    ev += click("ButtonNextLevel", f + 180) + click("ButtonLevels", f + 200)
    ev += tap(*LIST_BUTTON(0, 2), f + 230) + tap(*LIST_BUTTON(1, 0), f + 250) + tap(*LIST_BUTTON(0, 0), f + 270)
    logs["win"] = t.run("win", ev, [(f + 2, "won-victory.png"), (f + 20, "won-confetti.png"),
                                    (f + 75, "won-precomplete.png"), (f + 170, "won-next.png"),
                                    (f + 220, "list-after-win.png"), (f + 300, "list-replay.png")], f + 310, level=1)

    # The level list of a player who has done five levels (one with an error mark) and is on the
    # sixth, which the next-level button has opened ("LevelCounts" 6).
    data = t.tmp / "list-data"
    t.run("list-init", [], [], 30, data=data)
    settings = json.loads((ASSETS / "Settings/GameSettings.json").read_text())
    order = settings["levelOrders"]
    for n in range(1, 6):
        t.userdb(data, "UserCompleteLevel", order[n - 1], "time", 20 + 17 * n)
    t.userdb(data, "UserCompleteLevel", order[2], "error", "level_wrong")
    t.userdb(data, "User", 1, "levelCompleteCount", 5)
    t.userdb(data, "User", 1, "lastLoadedLevel", 6)
    (data / "prefs.json").write_text(json.dumps({"LevelCounts": 6, "FirstPlay": 1}))
    ev = click("ButtonLevels", 90)
    # Opened at the row of level 4; a drag down shows the first row, three drags up the last.
    ev += drag((540, 700), (540, 1100), 130, 20)
    ev += drag((540, 1500), (540, 300), 200, 20) + drag((540, 1500), (540, 300), 240, 20) + drag((540, 1500), (540, 300), 280, 20)
    logs["list"] = t.run("list", ev, [(120, "list-open.png"), (185, "list-top.png"), (340, "list-end.png")], 350, data=data)

    # Without the advertising library a skip only brings the notice that no video is there.
    logs["no-ads"] = t.run("no-ads", click("ButtonSkip", 90), [(100, "no-video-notice.png")], 110, level=3,
                           extra=["--no-ad-library"])

    # Hint popup in both stages and the skip popup: no button opens them, so a scene copy starts
    # them open with what Show would write.
    def hint_stage(scene, stage):
        w = node(scene, "Canvas", "GameWindow", "HintWidget")
        w["active"] = True
        panel = w["children"][0]
        by = {c["name"]: c for c in panel["children"]}
        component(by["HintText"], "Text")["text"] = "从风筝画一条线到孩子的手。"
        component(by["HintText2"], "Text")["text"] = "线从风筝的下角开始，弯向左下方。"
        by["Number2"]["active"] = True
        if stage == 1:
            component(by["Cost"], "Text")["text"] = "-1"
            by["ButtonGetHint"]["active"] = True
        else:
            component(by["Cost"], "Text")["text"] = ""
            by["CostKey"]["active"] = False
            by["HintText2"]["active"] = True

    for stage in (1, 2):
        assets = patched_assets(t.tmp, lambda s: hint_stage(s, stage))
        t.run(f"hint{stage}", [], [(80, f"hint-popup-{stage}.png")], 90, level=3, assets=assets)

    def big_hint(scene):
        w = node(scene, "Canvas", "GameWindow", "BigPicHintWidget")
        w["active"] = True
        by = {c["name"]: c for c in w["children"][0]["children"]}
        component(by["HintText"], "Text")["text"] = "从风筝画一条线到孩子的手。"
        # The second stage with a picture: no price any more, no button.
        component(by["Cost"], "Text")["text"] = ""
        by["CostKey"]["active"] = False
        by["Number2"]["active"] = True
        by["HintImage"]["active"] = True
        component(by["HintImage"], "Image")["sprite"] = "LevelIcons/Level0003"

    t.run("big-hint", [], [(80, "hint-popup-picture.png")], 90, level=3, assets=patched_assets(t.tmp, big_hint))

    def skip_popup(scene):
        w = node(scene, "Canvas", "GameWindow", "SkipLevelWidget")
        w["active"] = True
        panel = w["children"][0]
        cost = next(c for c in panel["children"] if c["name"] == "Cost")
        component(cost, "Text")["text"] = str(settings.get("skipCostInKeys", 2))

    t.run("skip-popup", [], [(80, "skip-popup.png")], 90, level=3, assets=patched_assets(t.tmp, skip_popup))

    for name, log in logs.items():
        (pathlib.Path(a.out) / f"{name}.log").write_text(log)
    print(f"screenshots in {a.out}; logs beside them")
    if a.sheet and shutil.which("montage"):
        subprocess.run(["montage", *[str(pathlib.Path(a.out) / f"{s}.png") for s in SHEET], "-tile", "6x2",
                        "-geometry", "270x480+4+4", "-background", "#fdfbf4", "-strip", "-depth", "8", "PNG24:" + a.sheet], check=True)
    shutil.rmtree(t.tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
