#!/usr/bin/env python3
"""Writes the level scenes from the compact level descriptions under tools/levels/.

    python3 tools/make_levels.py            write every level, the world materials, the build
                                            list and the boot scene's level list
    python3 tools/make_levels.py --check    only say which files would change (exit 1 if any)

Each level is one small JSON file in tools/levels/ (see README.md there); tools/levels/worlds.json
gives each world its look. The repeated pieces (player, gates, dirt, finish, props) come from the
templates in assets/templates/, so a change to a template reaches every level on the next run.
The generated scenes are checked in: the game reads them, not these descriptions. Only the
standard library is used.
"""
import copy
import json
import math
import os
import random
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, ".."))
ASSETS = os.path.join(ROOT, "assets")
LEVELS = os.path.join(HERE, "levels")

TRACK_WIDTH = 3.4
KERB_X = 1.8
# Dirt beside the body: only an inflated bubble cloud reaches it.
SIDE_X = 1.0
# Heights of the ring's reach (world y of the ring at its two limits and between).
LOW, MID, HIGH = 0.45, 1.0, 1.55
# Physics layers of the scene data (see src/gameplay/physics_layers.h): gates, the finish and
# cut triggers meet the body only, so the pieces a blade cuts off never pass a gate.
TRACK_TRIGGERS = {"layer": 11, "layerMask": 1}
# A blade stands this far to the right of the track's middle: its post and target beside the
# kerb, its swing over the track above the body.
BLADE_X = 2.3


def load(path):
    with open(path) as f:
        return json.load(f)


def dump(obj):
    return json.dumps(obj, indent=1) + "\n"


# ---- Templates -----------------------------------------------------------------------------

def template(name):
    return load(os.path.join(ASSETS, "templates", name + ".template.json"))["root"]


def paths_of(obj, prefix=""):
    """Every object path below a template root ("Container/Body", ...)."""
    out = set()
    for ch in obj.get("children", []):
        p = prefix + ch["name"]
        out.add(p)
        out |= paths_of(ch, p + "/")
    return out


def prefix_refs(value, inner, name):
    """Template references ("Container/Body", ".") become scene references ("Player/Container/Body")."""
    if isinstance(value, str):
        if value == ".":
            return name
        return name + "/" + value if value in inner else value
    if isinstance(value, list):
        return [prefix_refs(v, inner, name) for v in value]
    if isinstance(value, dict):
        return {k: prefix_refs(v, inner, name) for k, v in value.items()}
    return value


def instance(tpl, name, position=None, rotation=None, scale=None):
    """A copy of a template's root as a top-level scene object called `name`."""
    root = copy.deepcopy(tpl)
    inner = paths_of(root)

    def fix(o):
        for c in o.get("components", []):
            if "fields" in c:
                c["fields"] = prefix_refs(c["fields"], inner, name)
        for ch in o.get("children", []):
            fix(ch)

    fix(root)
    root["name"] = name
    for key, v in (("position", position), ("rotation", rotation), ("scale", scale)):
        if v is not None:
            root[key] = [round(x, 4) for x in v]
    return root


def find(obj, name):
    if obj["name"] == name:
        return obj
    for ch in obj.get("children", []):
        r = find(ch, name)
        if r:
            return r
    return None


def component(obj, type_name):
    for c in obj.get("components", []):
        if c["type"] == type_name:
            return c.setdefault("fields", {})
    return None


def set_material(obj, material, names=None):
    """Every mesh drawer of `obj` (or of its children named in `names`) gets `material`."""
    def walk(o):
        if names is None or o["name"] in names:
            f = component(o, "MeshDrawer")
            if f is not None:
                f["sharedMaterial"] = material
        for ch in o.get("children", []):
            walk(ch)
    walk(obj)


def box(name, position, size, material, collide=True, tag=None):
    o = {"name": name, "position": [round(v, 4) for v in position], "components": []}
    if tag:
        o["tag"] = tag
    if collide:
        o["components"].append({"type": "BoxVolume", "fields": {"size": size}})
    o["components"] += [
        {"type": "MeshSlot"},
        {"type": "ProceduralMesh", "fields": {"shape": "box", "size": size}},
        {"type": "MeshDrawer", "fields": {"sharedMaterial": material}},
    ]
    return o


# ---- World looks ---------------------------------------------------------------------------

def material_path(world, role):
    return "materials/worlds/%s%s.asset.json" % (world["id"], role)


def world_materials(world):
    """The world's own materials: the shared base material with the world's colours."""
    out = {}
    for role, look in world["materials"].items():
        base = load(os.path.join(ASSETS, "materials", look["base"] + ".asset.json"))
        m = copy.deepcopy(base)
        m["name"] = world["id"] + role
        for k, v in look.get("colors", {}).items():
            m["fields"].setdefault("colors", {})[k] = v
        for k, v in look.get("floats", {}).items():
            m["fields"].setdefault("floats", {})[k] = v
        out[material_path(world, role)] = m
    return out


# ---- Pieces --------------------------------------------------------------------------------

class Level:
    def __init__(self, desc, world, tpl):
        self.desc = desc
        self.world = world
        self.tpl = tpl
        self.objects = []
        self.dirt = 0
        self.gates = 0
        self.props = 0
        self.blades = 0
        self.blade_z = []
        self.rng = random.Random(desc.get("seed", 1))

    def mat(self, role):
        return material_path(self.world, role)

    def add_dirt(self, x, y, z, size=1.0, side=False):
        self.dirt += 1
        d = instance(self.tpl["Dirt"], "Dirt %d" % self.dirt, (x, y, z),
                     (self.rng.randrange(360), self.rng.randrange(360), 0))
        style = self.world["dirt"]
        mesh = component(d, "ProceduralMesh")
        mesh["radius"] = round(style["radius"] * size, 4)
        mesh["lumpiness"] = style["lumpiness"]
        mesh["seed"] = 100 + self.dirt
        mesh["shape"] = style.get("shape", "blob")
        trigger = component(d, "BoxVolume")
        edge = round(2.2 * style["radius"] * size, 4)
        trigger["size"] = [edge, edge, edge]
        set_material(d, self.mat("DirtSide" if side else "Dirt"))
        self.objects.append(d)

    # A column of dirt across the ring's range, on the body's line: anyone cleans it.
    def piece_line(self, p):
        z = p["z"]
        for i, y in enumerate((LOW + 0.1, 0.8, 1.1, HIGH - 0.1)):
            self.add_dirt(self.rng.uniform(-0.12, 0.12), y, z + 0.8 * i)

    # Dirt beside the body at one height: aim the inflated cloud at it.
    def piece_beside(self, p):
        z, y = p["z"], p.get("y", MID)
        sides = {"left": [-1], "right": [1], "both": [-1, 1]}[p.get("side", "both")]
        for i in range(p.get("count", 3)):
            for s in sides:
                self.add_dirt(s * p.get("x", SIDE_X), y, z + 1.0 * i, 0.9, side=True)

    # Dirt beside the body whose height follows a wave: the ring has to follow it.
    def piece_wave(self, p):
        z, n = p["z"], p.get("count", 8)
        for i in range(n):
            y = MID + (HIGH - MID) * math.sin(i * math.pi / 3.5)
            s = 1 if (i // 2) % 2 == 0 else -1
            self.add_dirt(s * SIDE_X, y, z + 1.2 * i, 0.9, side=True)

    # A heap on the body's line and a ring of side pieces around it.
    def piece_cluster(self, p):
        z = p["z"]
        for i in range(p.get("count", 5)):
            a = i * 2.4
            self.add_dirt(0.15 * math.cos(a), MID + 0.45 * math.sin(a), z + self.rng.uniform(-0.8, 0.8), 1.1)
        for s in (-1, 1):
            self.add_dirt(s * SIDE_X, p.get("y", MID), z, 0.9, side=True)

    CURVES = {
        # name: the speed factor the gate ends at
        "steady": 1.0, "boost": 1.12, "rush": 1.2, "brake": 0.9,
    }

    def add_gate(self, z, kind, modifiers, x=0):
        self.gates += 1
        name = "Gate %d" % self.gates
        g = instance(self.tpl["Gate"], name, (x, 0, z))
        end = self.CURVES[kind]
        component(g, "Gate")["Curve"] = {"keys": [
            {"time": 0, "value": 1, "inTangent": round(end - 1, 3), "outTangent": round(end - 1, 3)},
            {"time": 1, "value": end, "inTangent": round(end - 1, 3), "outTangent": round(end - 1, 3)}]}
        component(g, "Gate")["Player"] = "Player"
        # Fewer modifiers: drop the listed ones beyond the count (their objects go with them).
        gate = component(g, "Gate")
        keep = gate["ModifiersToPlayer"][:modifiers]
        for ref in gate["ModifiersToPlayer"][modifiers:]:
            g["children"] = [c for c in g["children"] if name + "/" + c["name"] != ref]
        gate["ModifiersToPlayer"] = keep
        set_material(g, self.mat("Gate"), {"PostL", "PostR", "Bar"})
        component(g, "BoxVolume").update(TRACK_TRIGGERS)
        self.objects.append(g)

    def piece_gate(self, p):
        self.add_gate(p["z"], p.get("kind", "boost"), p.get("modifiers", 2), p.get("x", 0))

    # Two gates in quick succession: the cloud is deflated twice.
    def piece_gates(self, p):
        self.add_gate(p["z"], p.get("kind", "boost"), p.get("modifiers", 2))
        self.add_gate(p["z"] + p.get("gap", 6), p.get("second", "brake"), p.get("modifiers", 2))

    def add_prop(self, kind, x, z, spin=None):
        self.props += 1
        name = "%s %d" % (kind, self.props)
        style = self.world["props"]
        if kind == "Windmill":
            o = instance(self.tpl["Windmill"], name, (x, 0, z))
            set_material(o, self.mat("PropA"), {"BladeA", "BladeB"})
            set_material(o, self.mat("PropPole"), {"Pole"})
            if spin is not None:
                component(find(o, "Blades"), "Rotate")["Speed"] = [0, 0, spin]
        elif kind == "Donut":
            o = instance(self.tpl["Donut"], name, (x, 1.6, z), (70, 0, 0))
            set_material(o, self.mat("PropB"))
            component(o, "Rotator")["Speed"] = 60 if spin is None else spin
        else:  # "Pillar": a block beside the track; spinning pillars turn about their up axis
            h = self.rng.uniform(*style["pillarHeight"])
            o = box(name, (x, h / 2, z), [0.6, h, 0.6], self.mat("PropB"), collide=True)
            if spin:
                o["components"].insert(0, {"type": "Rotator", "fields": {"Speed": spin}})
        self.objects.append(o)

    # Props beside the track every few units, alternating sides.
    def piece_props(self, p):
        kinds = p.get("kinds", self.world["props"]["kinds"])
        z, i = p.get("from", 8), 0
        while z < p.get("to", self.desc["length"] - 4):
            side = -1 if i % 2 == 0 else 1
            x = side * self.rng.uniform(*p.get("x", (3.6, 5.2)))
            # A blade's post and swing take the right side for a few units.
            if not (side > 0 and any(abs(z - bz) < 5 for bz in self.blade_z)):
                self.add_prop(kinds[i % len(kinds)], x, z, p.get("spin"))
            z += p.get("every", 16)
            i += 1

    # One prop where the description puts it.
    def piece_prop(self, p):
        self.add_prop(p.get("kind", "Pillar"), p["x"], p["z"], p.get("spin"))

    # A swinging blade beside the track that cuts its target as the body comes by (the blade's
    # template brings its post, target and the cut trigger 7 units before it). Options: the
    # swing's `Amplitude` (degrees) and `Period` (seconds).
    def piece_blade(self, p):
        self.blades += 1
        self.blade_z.append(p["z"])
        o = {"template": "templates/Blade.template.json", "name": "Blade %d" % self.blades,
             "position": [BLADE_X, 0, p["z"]]}
        swing = {k: p[k] for k in ("Amplitude", "Period") if k in p}
        if swing:
            o["components"] = [{"type": "BladeSwing", "fields": swing}]
        self.objects.append(o)

    # A narrow passage: pillars close to the kerbs on both sides.
    def piece_passage(self, p):
        for i in range(p.get("count", 4)):
            for s in (-1, 1):
                self.add_prop("Pillar", s * (KERB_X + 0.55), p["z"] + 2.5 * i, p.get("spin"))

    def build(self):
        d, w = self.desc, self.world
        length = d["length"]
        mid = length / 2 - 10
        objs = self.objects
        objs.append({"name": "LevelController", "components": [{"type": "LevelController"}]})
        sky = w["sky"]
        objs.append({"name": "Light Settings", "components": [{"type": "LightSettings", "fields": {
            "skyCacheMat": "materials/worlds/%sSky.asset.json" % w["id"],
            "skyCacheCube": "materials/SkyReflection.asset.json",
            "editorFog": True, "tintGradient": True,
            "skyTop": sky["top"], "skyBottom": sky["bottom"], "ambient": sky["ambient"],
            "intensity": sky.get("intensity", 1.1), "exponent": sky.get("exponent", 1.6),
            "shadows": sky["shadows"],
            "fogColor": d.get("fog", sky["fog"]), "fogStart": d.get("fogStart", sky.get("fogStart", 25)),
            "fogEnd": d.get("fogEnd", sky.get("fogEnd", 140))}}]})
        objs.append({"name": "Sun", "rotation": w["sun"]["rotation"], "components": [
            {"type": "DirectionalLight", "fields": {"color": w["sun"]["color"], "intensity": w["sun"]["intensity"]}}]})
        objs.append({"name": "Main Camera", "position": [0, 4.6, -6.2], "rotation": [24, 0, 0], "components": [
            {"type": "Camera", "fields": {"fieldOfView": 58, "farClip": 300, "backgroundColor": sky["top"]}},
            {"type": "Camera_Controller", "fields": {"Target": "Player"}}]})
        # The rim light's direction: the object's forward direction.
        objs.append({"name": "Rim Light", "rotation": w.get("rimLight", [25, 150, 0]), "components": [{"type": "RimLight"}]})
        # The player is the template itself, so a level holds one line of it instead of a copy
        # of its whole object tree; a level's own speed overrides the template's.
        player = {"template": "templates/Player.template.json", "name": "Player"}
        if "speed" in d:
            player["components"] = [{"type": "Player", "fields": {"Speed": d["speed"]}}]
        objs.append(player)
        span = length + 40
        objs.append(box("Track", (0, -0.1, mid), [TRACK_WIDTH, 0.2, span], self.mat("Track"), tag="Track"))
        objs.append(box("Ground", (0, -0.25, mid), [80, 0.2, span + 80], self.mat("Ground"), tag="Track"))
        for s, n in ((-1, "Curb L"), (1, "Curb R")):
            objs.append(box(n, (s * KERB_X, 0.05, mid), [0.2, 0.3, span], self.mat("Kerb"), collide=False, tag="Kerb"))
        for p in d["pieces"]:
            # {"KIND": z, options...} or {"KIND": true, options...}
            kinds = [k for k in p if hasattr(self, "piece_" + k)]
            if len(kinds) != 1:
                raise SystemExit("%s: a piece needs exactly one kind of %s: %s" % (d["scene"], PIECES, json.dumps(p)))
            args = dict(p)
            v = args.pop(kinds[0])
            if isinstance(v, (int, float)) and not isinstance(v, bool):
                args["z"] = v
            getattr(self, "piece_" + kinds[0])(args)
        # The finish line fits between the kerbs and its arch stands beside them.
        fin = instance(self.tpl["Finish"], "Finish", (d.get("finishX", 0), 0, length))
        narrow = TRACK_WIDTH / 3.6
        for ch in fin["children"]:
            if ch["name"].startswith("Tile"):
                ch["position"][0] = round(ch["position"][0] * narrow, 4)
                mesh = component(ch, "ProceduralMesh")
                mesh["size"] = [round(mesh["size"][0] * narrow, 4)] + mesh["size"][1:]
            elif ch["name"] in ("ArchL", "ArchR"):
                ch["position"][0] = math.copysign(KERB_X + 0.35, ch["position"][0])
            elif ch["name"] == "Banner":
                mesh = component(ch, "ProceduralMesh")
                mesh["size"] = [2 * KERB_X + 1.0] + mesh["size"][1:]
        component(fin, "BoxVolume")["size"][0] = TRACK_WIDTH
        component(fin, "BoxVolume").update(TRACK_TRIGGERS)
        objs.append(fin)
        # Lights over the finish arch blink in the world's two colours.
        lights = w.get("finishLights", ["#FFD23F", "#FF4FA3"])
        objs.append({"name": "Finish Lights", "position": [d.get("finishX", 0), 4.42, length], "components": [
            {"type": "MeshSlot"},
            {"type": "ProceduralMesh", "fields": {"shape": "box", "size": [2 * KERB_X + 0.6, 0.22, 0.24]}},
            {"type": "MeshDrawer", "fields": {"sharedMaterial": "materials/FinishBlink.asset.json"}},
            {"type": "MaterialBlink", "fields": {"State": True, "OnDuration": 0.35, "OffDuration": 0.35,
                                                 "ColorProperty": "_Color", "OnColor": lights[0], "OffColor": lights[1]}}]})
        objs.append({"name": "Cut Trigger", "position": [0, 1, length - 3], "components": [
            {"type": "Gate_Trigger", "fields": {"Cutter": "Cut Trigger", "Controller": "Finish"}},
            {"type": "BoxVolume", "fields": dict({"isTrigger": True, "size": [3, 2, 0.3]}, **TRACK_TRIGGERS)}]})
        # Speed popups at the gates and score popups at cleaned dirt.
        objs.append({"name": "Popups", "components": [{"type": "TrackPopups", "fields": {
            "GatePopup": "templates/Popup.template.json", "DirtPopup": "templates/DamagePopup.template.json",
            "DamagePopupTemplate": "templates/DamagePopup.template.json", "Height": 2.2}}]})
        objs.append({"name": "GrassBlade", "components": [
            {"type": "MeshSlot"},
            {"type": "ProceduralMesh", "fields": {"shape": "grassBlade", "size": [0.12, 0.5, 0.0], "segments": 3, "bend": 0.12}}]})
        patch, n = 80, 0
        z = -10
        while z < length + 20:
            for s in (-1, 1):
                n += 1
                objs.append({"name": "Grass %d" % n, "position": [s * 7.0, -0.15, z + patch / 2], "components": [
                    {"type": "GrassRenderer", "fields": {
                        "Mesh": "GrassBlade", "Material": self.mat("Grass"), "Seed": 30 + n, "Size": [9, patch],
                        "Density": w.get("grassDensity", 1.4), "RotationMin": [-8, 0, -8], "RotationMax": [8, 360, 8],
                        "ScaleMin": [0.8, 0.6, 0.8], "ScaleMax": [1.4, 1.6, 1.4]}}]})
            z += patch
        return {"objects": objs}


PIECES = sorted(k[len("piece_"):] for k in dir(Level) if k.startswith("piece_"))


# ---- The whole set -------------------------------------------------------------------------

def write_fixtures(worlds, tpl, check):
    """Small broken levels for the level checks' tests: tests/app/fixtures/levels/*.json."""
    folder = os.path.join(ROOT, "tests", "app", "fixtures", "levels")
    by_id = {w["id"]: w for w in worlds["worlds"]}
    changed = []
    for f in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        if not f.endswith(".json") or f.endswith(".scene.json"):
            continue
        desc = load(os.path.join(folder, f))
        out = os.path.join(folder, desc["scene"] + ".scene.json")
        text = dump(Level(desc, by_id[desc["world"]], tpl).build())
        if (open(out).read() if os.path.exists(out) else None) != text:
            changed.append(os.path.relpath(out, ROOT))
            if not check:
                with open(out, "w") as fh:
                    fh.write(text)
    return changed


def main():
    check = "--check" in sys.argv[1:]
    worlds = load(os.path.join(LEVELS, "worlds.json"))
    order = load(os.path.join(LEVELS, "order.json"))
    tpl = {n: template(n) for n in ("Gate", "Dirt", "Finish", "Windmill", "Donut")}
    files = {}
    for w in worlds["worlds"]:
        for path, m in world_materials(w).items():
            files[path] = m
        files["materials/worlds/%sSky.asset.json" % w["id"]] = {
            "type": "Material", "name": w["id"] + "Sky",
            "fields": {"shader": "Sky", "colors": {"_Color": "#FFFFFF"}, "floats": {}}}
    by_id = {w["id"]: w for w in worlds["worlds"]}
    entries, scenes = [], ["scenes/Boot.scene.json"]
    for i, item in enumerate(order["levels"]):
        desc = load(os.path.join(LEVELS, item + ".json"))
        world = by_id[desc["world"]]
        lvl = Level(desc, world, tpl)
        files["scenes/%s.scene.json" % desc["scene"]] = lvl.build()
        scenes.append("scenes/%s.scene.json" % desc["scene"])
        entries.append({"scene": desc["scene"], "world": world["index"], "cycle": not desc.get("tutorial", False),
                        "bonus": False, "boss": desc.get("boss", False), "tutorial": desc.get("tutorial", False),
                        "ix": len(scenes) - 1, "order": i})
    # Scenes that are not levels (developer demos) keep their place after the levels.
    files["build.json"] = {"scenes": scenes + order.get("otherScenes", [])}
    # The boot scene is laid out by hand: only its loader's level list, the world icons and the
    # tutorial count are rewritten, in place, one entry a line.
    boot_path = "scenes/Boot.scene.json"
    boot = open(os.path.join(ASSETS, boot_path)).read()
    lines = ",\n".join(" " * 24 + json.dumps(e) for e in entries)
    boot, n1 = re.subn(r'("Levels": \[\n)(.*?)(\n {20}\])', lambda m: m.group(1) + lines + m.group(3), boot, count=1, flags=re.S)
    icons = json.dumps([w["icon"] for w in sorted(worlds["worlds"], key=lambda w: w["index"])])
    boot, n2 = re.subn(r'"WorldIcons": \[[^\]]*\]', '"WorldIcons": ' + icons, boot, count=1)
    tutorials = sum(1 for e in entries if e["tutorial"])
    # The world bar stays hidden while the level number is at most this count, so the first
    # level after the tutorials is the first to show it.
    boot, n3 = re.subn(r'"NumTutorialLevels": \d+', '"NumTutorialLevels": %d' % max(0, tutorials - 1), boot, count=1)
    if (n1, n2, n3) != (1, 1, 1):
        raise SystemExit(boot_path + ": cannot find the loader's Levels / WorldIcons or NumTutorialLevels")
    files[boot_path] = boot

    changed = []
    for rel, obj in sorted(files.items()):
        path = os.path.join(ASSETS, rel)
        text = obj if isinstance(obj, str) else json.dumps(obj) + "\n" if rel == "build.json" else dump(obj)
        old = open(path).read() if os.path.exists(path) else None
        if old != text:
            changed.append(rel)
            if not check:
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text)
    changed += write_fixtures(worlds, tpl, check)
    # Level scenes that are no longer in the order are left for the designer to remove.
    for rel in changed:
        print(("would change " if check else "wrote ") + rel)
    if check and changed:
        sys.exit(1)


if __name__ == "__main__":
    main()
