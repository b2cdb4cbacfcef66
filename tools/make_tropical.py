#!/usr/bin/env python3
"""Writes the "Tropical" level and its creature templates as scene data.

The level is data; this script only saves hand-placing two hundred props.
Run it again after changing the layout:  tools/make_tropical.py
"""
import json
import math
import os
import random

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
rng = random.Random(20261223)


def obj(name, components=None, children=None, **keys):
    o = {"name": name}
    o.update(keys)
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def comp(component_kind, **fields):
    c = {"kind": component_kind}
    if fields:
        c["fields"] = fields
    return c


def rect(anchor, size, offset=(0, 0), pivot=None):
    """A widget rectangle: anchored at a point of the parent, size in reference pixels."""
    return comp("RectPlacement", anchorMin=list(anchor), anchorMax=list(anchor),
                pivot=list(pivot if pivot else anchor), offset=list(offset), size=list(size))


def button(name, label, op, anchor, size, offset=(0, 0), target="GameManager", kind="GameMaster"):
    return obj(name, [rect(anchor, size, offset),
                      comp("Image", color=[0.15, 0.45, 0.2, 0.92]),
                      comp("Button", onClick=[{"target": target, "kind": kind, "op": op}])],
               [obj(name + "Label", [rect((0.5, 0.5), size), comp("Text", text=label, fontSize=26,
                                                                   alignment="MiddleCenter")])])


def text(name, value, anchor, size, offset=(0, 0), font=26, align="MiddleLeft", color=(1, 1, 1, 1)):
    return obj(name, [rect(anchor, size, offset), comp("Text", text=value, fontSize=font, alignment=align,
                                                      color=list(color))])


def panel(name, title, buttons, color=(0.05, 0.08, 0.05, 0.78), active=False):
    children = [text(name + "Title", title, (0.5, 0.5), (600, 60), (0, -170), font=44, align="MiddleCenter")]
    for i, (bname, label, op) in enumerate(buttons):
        children.append(button(bname, label, op, (0.5, 0.5), (320, 64), (0, -70 + 84 * i)))
    return obj(name, [rect((0.5, 0.5), (700, 520)), comp("Image", color=list(color))], children,
               active=active)


def level_ui():
    gameplay = obj("GamePlayPanel", [rect((0.5, 0.5), (1280, 720))], [
        obj("HealthBarBack", [rect((0, 0), (300, 26), (24, 24), pivot=(0, 0)),
                              comp("Image", color=[0.1, 0.1, 0.1, 0.7])]),
        obj("HealthBar", [rect((0, 0), (300, 26), (24, 24), pivot=(0, 0)),
                          comp("Image", color=[0.85, 0.12, 0.1, 0.95], fillAmount=1.0, fillMethod="Horizontal")]),
        text("HealthText", "100", (0, 0), (120, 30), (334, 22)),
        text("KillCounter", "DinoKilled : 0", (0, 0), (320, 30), (24, 60)),
        text("CoinText", "0", (1, 0), (220, 34), (-24, 24), align="MiddleRight", color=(1, 0.85, 0.2, 1)),
        text("LevelText", "Level: 1", (0.5, 0), (240, 34), (0, 24), align="MiddleCenter"),
        button("PauseButton", "II", "PausedHere", (1, 0), (64, 64), (-24, 70)),
        obj("Crosshair", [rect((0.5, 0.5), (6, 6)), comp("Image", color=[1, 1, 1, 0.9])]),
    ])
    pause = panel("PausePanel", "Paused", [("ResumeButton", "Resume", "Resume"),
                                           ("SettingsButton", "Settings", "SettingClicked"),
                                           ("RestartButton", "Restart", "Restart"),
                                           ("ArmouryButton", "Armoury", "OnGun")])
    over = panel("GameOverPanel", "Game Over", [("ReviveButton", "Revive", "GameOverResume"),
                                                ("RestartOverButton", "Restart", "Restart"),
                                                ("ContinueButton", "Continue", "Continue")],
                 color=(0.25, 0.03, 0.03, 0.82))
    complete = panel("LevelCompletPanel", "Wave Complete!", [("NextButton", "Next", "Next"),
                                                             ("ArmouryDoneButton", "Armoury", "OnGun"),
                                                             ("RateButton", "Rate us", "RateUS"),
                                                             ("TapButton", "Tap to continue", "ClickHereToContinue")],
                     color=(0.03, 0.2, 0.05, 0.82))
    promo = obj("CrossPromo", [rect((1, 1), (260, 120), (-20, -20), pivot=(1, 1)),
                               comp("Image", color=[0.1, 0.2, 0.4, 0.85])],
                [text("CrossPromoText", "More hunting games!", (0.5, 0.5), (240, 40), align="MiddleCenter", font=20)],
                active=False)
    splash = obj("LoadingSplash", [rect((0.5, 0.5), (1280, 720)), comp("Image", color=[0, 0, 0, 0.95])],
                 [text("LoadingText", "Loading...", (0.5, 0.5), (400, 60), align="MiddleCenter", font=40)],
                 active=False)
    health_img = obj("HealthImage", [rect((0, 0), (80, 80), (24, 96), pivot=(0, 0)),
                                     comp("Image", color=[0.9, 0.2, 0.2, 0.0], fillAmount=1.0),
                                     comp("healthFind")])
    blood = obj("BloodEffect", [rect((0.5, 0.5), (1280, 720)),
                                comp("Image", color=[0.6, 0.0, 0.0, 0.35], fillAmount=1.0),
                                comp("ClipAnimation", clips=[{"name": "blood", "length": 0.6, "wrap": "Once"}],
                                     defaultClip="blood", playAutomatically=False),
                                comp("ClipFade", peakAlpha=0.45),
                                comp("bloodFind")])
    score_fx = obj("ScoreEffect", [rect((0.5, 0.5), (300, 60), (0, -120)),
                                   comp("Text", text="+500", fontSize=36, alignment="MiddleCenter",
                                        color=[1, 0.85, 0.2, 1]),
                                   comp("ClipAnimation", clips=[{"name": "reward", "length": 1.2, "wrap": "Once"}],
                                        defaultClip="reward", playAutomatically=False),
                                   comp("ClipFade", peakAlpha=1.0),
                                   comp("AudioSource", clip="reward", playOnAwake=False)])
    # On-screen sticks and buttons (a phone has no keyboard); laid out by the
    # touch package at start, under the play overlay so panels cover them.
    touch = obj("TouchControls", [rect((0.5, 0.5), (1280, 720)), comp("TouchControls", hideUntilTouched=True)])
    gameplay["children"].insert(0, touch)
    return obj("Canvas", [comp("Canvas")], [gameplay, pause, over, complete, promo, splash, health_img, blood,
                                            score_fx])


def props(terrain_half, count, keep_clear):
    """Trees, palms, rocks and bushes, kept off the player's start and away
    from `keep_clear` (waypoints and spawn points) so creatures start on open ground."""
    out = []
    kinds = [("tree", 0.35), ("palm", 0.3), ("rock", 0.25), ("bush", 0.1)]
    placed = []
    while len(out) < count:
        x = rng.uniform(-terrain_half + 40, terrain_half - 40)
        z = rng.uniform(-terrain_half + 40, terrain_half - 40)
        if math.hypot(x, z) < 22:
            continue  # keep the player's start clear
        if any(math.hypot(x - px, z - pz) < 7 for px, pz in placed):
            continue
        if any(math.hypot(x - cx, z - cz) < 9 for cx, cz in keep_clear):
            continue
        placed.append((x, z))
        r = rng.random()
        acc = 0
        for kind, p in kinds:
            acc += p
            if r <= acc:
                break
        yaw = rng.uniform(0, 360)
        s = rng.uniform(0.8, 1.4)
        i = len(out) + 1
        if kind == "rock":
            size = [2.2 * s, 1.6 * s, 2.2 * s]
            comps = [comp("Model", kind="rock", size=[s, s, s]),
                     comp("BoxCollider", center=[0, 0.6 * s, 0], size=size),
                     comp("NavObstacle", center=[0, 0.6 * s, 0], size=size)]
        elif kind == "bush":
            comps = [comp("Model", kind="bush", size=[s, s, s])]
        else:
            comps = [comp("Model", kind=kind, size=[s, s, s]),
                     comp("CapsuleCollider", center=[0, 3 * s, 0], radius=0.45 * s, height=6 * s),
                     comp("NavObstacle", center=[0, 1.5 * s, 0], size=[1.2 * s, 3 * s, 1.2 * s])]
        out.append(obj(f"{kind.capitalize()}{i}", comps + [comp("SnapToGround")],
                       position=[round(x, 2), 0, round(z, 2)], rotation=[0, round(yaw, 1), 0]))
    return out


def tropical():
    half = 200
    objects = []
    objects.append(obj("GameManager", [
        comp("GameMaster", GamePlayPanel="Canvas/GamePlayPanel", PausePanel="Canvas/PausePanel",
             GameOverPanel="Canvas/GameOverPanel", LevelCompletPanel="Canvas/LevelCompletPanel",
             CrossPromo="Canvas/CrossPromo", LoadingSplash="Canvas/LoadingSplash", totalEnemy=12,
             enemyLeft="Canvas/GamePlayPanel/KillCounter", scoreanim="Canvas/ScoreEffect",
             HealthText="Canvas/GamePlayPanel/HealthText", healthimage="Canvas/GamePlayPanel/HealthBar",
             PlayerHealth="Player"),
        comp("ScoreManager", scoreText="Canvas/GamePlayPanel/CoinText"),
    ]))
    objects.append(obj("Terrain", [comp("Terrain", size=[400, 400], resolution=161, hillHeight=16, hillScale=85,
                                        seed=11, flatRadius=45, shoreWidth=34, waterLevel=-1.5, shoreDepth=6),
                                   comp("TerrainCollider")]))
    objects.append(obj("Water", [comp("Water", size=[900, 900])], position=[0, -1.5, 0]))
    objects.append({"template": "player_rig", "name": "Player", "position": [0, 0.2, 0]})
    clear = []
    for i in range(20):
        a = 2 * math.pi * i / 20 + rng.uniform(-0.1, 0.1)
        r = rng.uniform(40, 140)
        x, z = round(r * math.cos(a), 2), round(r * math.sin(a), 2)
        clear.append((x, z))
        objects.append(obj(f"Waypoint{i + 1}", [comp("SnapToGround")], position=[x, 0, z]))
    spawn = []
    for i in range(8):
        a = 2 * math.pi * i / 8 + 0.3
        r = 95 if i % 2 else 120
        x, z = round(r * math.cos(a), 2), round(r * math.sin(a), 2)
        clear.append((x, z))
        spawn.append(obj(f"SpawnPoint{i + 1}", [comp("SnapToGround", offset=0.1)],
                         position=[x, 0, z],
                         rotation=[0, round(-math.degrees(a) - 90, 1), 0]))
    objects.append(obj("WaveSpawner", [comp("WaveSpawner", waves=[
        {"name": "Raptor pack", "enemy": "raptor", "count": 3, "rate": 1.0},
        {"name": "Tyrant", "enemy": "trex", "count": 2, "rate": 0.5},
        {"name": "Raptor swarm", "enemy": "raptor", "count": 6, "rate": 2.0},
        {"name": "Tyrant herd", "enemy": "trex", "count": 4, "rate": 1.0},
    ], levelno="Canvas/GamePlayPanel/LevelText",
        spawnPoints=[f"WaveSpawner/SpawnPoint{i + 1}" for i in range(8)], timeBetweenWaves=5)], spawn))
    objects.append(obj("Props", children=props(half, 180, clear)))
    objects.append(level_ui())
    return {
        "name": "Tropical",
        "settings": {
            # Coarse detail sampling: the hills are gentle, and it halves the
            # build (the level must load in well under 300 ms).
            "navigation": {"cellSize": 0.6, "cellHeight": 0.25, "agentRadius": 0.6, "agentHeight": 2.0,
                           "agentMaxClimb": 0.9, "agentMaxSlopeDegrees": 40, "tileSizeCells": 64,
                           "detailSampleDistance": 5.0, "detailSampleMaxError": 0.5},
            "render": {"skyTop": [0.28, 0.5, 0.85], "skyHorizon": [0.75, 0.86, 0.95], "fog": [0.7, 0.8, 0.88],
                       "fogStart": 80, "fogEnd": 420, "sunDirection": [-0.4, -0.8, 0.35]},
        },
        "objects": objects,
    }


def dino(name, model, scale, radius, height, dps, tint):
    return obj(name, [
        comp("Model", kind=model, size=[scale, scale, scale], tint=tint),
        comp("NavAgent", speed=3.0, acceleration=12.0, radius=radius, height=height, angularSpeed=360),
        comp("Animator", controller="dinosaur"),
        comp("AudioSource", clip="roar", spatialBlend=1.0, maxDistance=120, rolloff="Linear", playOnAwake=False),
        comp("Rigidbody", mass=400 * scale, isKinematic=True, useGravity=False),
        comp("CapsuleCollider", center=[0, height * 0.5, 0], radius=radius, height=height),
        comp("DinoAi", Attacksound="roar"),
        comp("CreatureAttackDamage", damagePerSecond=dps, range=10.5, attackAnimState=3),
    ], tag="Enemy", layer=8)


def main():
    os.makedirs(os.path.join(ROOT, "scenes"), exist_ok=True)
    os.makedirs(os.path.join(ROOT, "templates"), exist_ok=True)
    with open(os.path.join(ROOT, "scenes", "Tropical.json"), "w") as f:
        json.dump(tropical(), f, indent=1)
        f.write("\n")
    for t in [dino("Raptor", "raptor", 1.0, 0.6, 1.8, 6.0, [0.75, 0.6, 0.35, 1]),
              dino("TRex", "trex", 1.5, 1.4, 4.5, 14.0, [0.35, 0.5, 0.3, 1])]:
        fname = "raptor" if t["name"] == "Raptor" else "trex"
        with open(os.path.join(ROOT, "templates", fname + ".json"), "w") as f:
            json.dump(t, f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
