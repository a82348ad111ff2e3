#!/usr/bin/python3
"""Makes the program's own icons, bitmaps and sounds under resources/.

Every picture is drawn here from simple shapes, supersampled and scaled down so that edges
are smooth; every sound is a few enveloped sine tones. The outputs are committed; run this
by hand after changing it (needs Debian's python3-pil):

    scripts/make_art.py            # everything
    scripts/make_art.py --sheet F  # also a contact sheet of all pictures, for review
"""
import argparse
import math
import pathlib
import struct
import sys

from PIL import Image, ImageDraw, ImageFont

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "resources"
FONT = OUT / "fonts" / "Industry-Medium.ttf"

# One palette for everything, so the pictures read as one family.
NAVY = (31, 64, 112)
BLUE = (40, 110, 200)
SKY = (120, 180, 235)
ORANGE = (232, 126, 20)
AMBER = (250, 190, 40)
GREEN = (46, 150, 60)
RED = (200, 40, 40)
WHITE = (255, 255, 255)
INK = (40, 44, 52)
GREY = (120, 126, 136)
LIGHT = (226, 230, 236)
PAPER = (250, 250, 252)
FACE = (240, 240, 240)

SS = 8  # supersampling factor


class Pen:
    """Draws on a square canvas in design units (a grid of `grid` units per side)."""

    def __init__(self, size, grid, background=None, ss=SS):
        self.size = size
        self.ss = ss
        self.k = size * ss / grid
        mode = "RGBA" if background is None else "RGB"
        fill = (0, 0, 0, 0) if background is None else background
        self.img = Image.new(mode, (size * ss, size * ss), fill)
        self.d = ImageDraw.Draw(self.img)

    def p(self, *xy):
        return [v * self.k for v in xy]

    def w(self, width):
        # Never thinner than one output pixel, or small sizes lose their lines.
        return max(1, round(max(width * self.k, self.ss)))

    def rect(self, x0, y0, x1, y1, fill=None, outline=None, width=1, r=0):
        box = self.p(x0, y0, x1, y1)
        if r:
            self.d.rounded_rectangle(box, radius=r * self.k, fill=fill, outline=outline,
                                     width=self.w(width) if outline else 0)
        else:
            self.d.rectangle(box, fill=fill, outline=outline, width=self.w(width) if outline else 0)

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=None, width=1):
        self.d.ellipse(self.p(x0, y0, x1, y1), fill=fill, outline=outline,
                       width=self.w(width) if outline else 0)

    def poly(self, pts, fill=None, outline=None, width=1):
        flat = [v * self.k for pt in pts for v in pt]
        self.d.polygon(flat, fill=fill)
        if outline:
            self.line(pts + [pts[0]], outline, width)

    def line(self, pts, colour, width=1, joint="curve"):
        flat = [v * self.k for pt in pts for v in pt]
        self.d.line(flat, fill=colour, width=self.w(width), joint=joint)
        # Round caps, which PIL does not draw itself.
        rad = self.w(width) / 2
        for (x, y) in (pts[0], pts[-1]):
            cx, cy = x * self.k, y * self.k
            self.d.ellipse([cx - rad, cy - rad, cx + rad, cy + rad], fill=colour)

    def arc(self, x0, y0, x1, y1, start, end, colour, width=1):
        self.d.arc(self.p(x0, y0, x1, y1), start, end, fill=colour, width=self.w(width))

    def text(self, x, y, s, size, colour, anchor="mm"):
        font = ImageFont.truetype(str(FONT), max(1, round(size * self.k)))
        self.d.text((x * self.k, y * self.k), s, fill=colour, font=font, anchor=anchor)

    def vgradient(self, x0, y0, x1, y1, top, bottom, r=0):
        """A vertical gradient clipped to a (rounded) rectangle."""
        box = [round(v) for v in self.p(x0, y0, x1, y1)]
        w, h = box[2] - box[0], box[3] - box[1]
        grad = Image.new("RGB", (1, h))
        for i in range(h):
            t = i / max(1, h - 1)
            grad.putpixel((0, i), tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)))
        grad = grad.resize((w, h))
        mask = Image.new("L", (w, h), 0)
        ImageDraw.Draw(mask).rounded_rectangle([0, 0, w - 1, h - 1], radius=r * self.k, fill=255)
        self.img.paste(grad, box[:2], mask)

    def result(self):
        return self.img.resize((self.size, self.size), Image.LANCZOS)


def sine_points(x0, x1, yc, amp, cycles, phase=0.0, steps=64):
    pts = []
    for i in range(steps + 1):
        t = i / steps
        pts.append((x0 + (x1 - x0) * t, yc - amp * math.sin(2 * math.pi * cycles * t + phase)))
    return pts


# ---------------------------------------------------------------- icons (32-unit grid)

def icon_app(p):
    p.vgradient(1, 1, 31, 31, (52, 98, 160), NAVY, r=6)
    p.line(sine_points(5, 27, 13, 7, 1), WHITE, 2.6)
    if p.size >= 32:
        for i, h in enumerate((8, 3, 5, 2, 3)):
            x = 7 + i * 4.5
            p.rect(x, 28 - h, x + 2.6, 28, fill=ORANGE)
    else:
        p.rect(6, 25, 26, 28, fill=ORANGE)


def icon_support(p):  # a lifebuoy
    p.ellipse(2, 2, 30, 30, fill=WHITE, outline=GREY, width=1)
    for start in (0, 90, 180, 270):
        p.d.pieslice(p.p(2, 2, 30, 30), start + 20, start + 70, fill=RED)
    p.ellipse(10, 10, 22, 22, fill=(0, 0, 0, 0))
    p.d.ellipse(p.p(10, 10, 22, 22), fill=(0, 0, 0, 0))
    p.ellipse(10, 10, 22, 22, outline=GREY, width=1)
    p.ellipse(2, 2, 30, 30, outline=GREY, width=1.2)


def icon_refresh(p):
    p.arc(5, 5, 27, 27, 200, 340, GREEN, 3.4)
    p.poly([(27.5, 8), (29.5, 17.5), (20.5, 15)], fill=GREEN)
    p.arc(5, 5, 27, 27, 20, 160, BLUE, 3.4)
    p.poly([(4.5, 24), (2.5, 14.5), (11.5, 17)], fill=BLUE)


def icon_print_screen(p):
    p.rect(9, 3, 23, 14, fill=WHITE, outline=GREY, width=1)
    p.rect(3, 12, 29, 24, fill=(90, 98, 112), r=3)
    p.rect(3, 12, 29, 16, fill=(120, 128, 142), r=2)
    p.rect(8, 20, 24, 30, fill=WHITE, outline=GREY, width=1)
    for y in (23, 26):
        p.line([(11, y), (21, y)], SKY, 1)
    p.ellipse(24, 17, 26.5, 19.5, fill=(120, 230, 120))


def document(p, fill=PAPER):
    p.poly([(6, 2), (20, 2), (26, 8), (26, 30), (6, 30)], fill=fill, outline=GREY, width=1)
    p.poly([(20, 2), (20, 8), (26, 8)], fill=LIGHT, outline=GREY, width=1)


def icon_new_config(p):
    document(p)
    for y in (13, 17, 21):
        p.line([(10, y), (20, y)], SKY, 1.4)
    p.ellipse(15, 15, 31, 31, fill=GREEN)
    p.line([(23, 19), (23, 27)], WHITE, 2.4)
    p.line([(19, 23), (27, 23)], WHITE, 2.4)


def icon_load_config(p):
    p.poly([(2, 7), (12, 7), (15, 10), (28, 10), (28, 27), (2, 27)], fill=(214, 160, 40))
    p.poly([(6, 14), (31, 14), (27, 27), (2, 27)], fill=AMBER)
    p.line([(16, 3), (16, 19)], BLUE, 3)
    p.poly([(10.5, 14), (21.5, 14), (16, 21)], fill=BLUE)


def icon_save(p):
    p.rect(3, 3, 29, 29, fill=NAVY, r=3)
    p.rect(8, 3, 24, 12, fill=LIGHT)
    p.rect(19, 5, 22, 10, fill=NAVY)
    p.rect(7, 17, 25, 29, fill=WHITE)
    for y in (21, 25):
        p.line([(10, y), (22, y)], SKY, 1)


def icon_info(p, colour=BLUE):
    p.ellipse(1, 1, 31, 31, fill=colour)
    p.ellipse(14, 6.5, 18.5, 11, fill=WHITE)
    p.rect(13.8, 13.5, 18.2, 26, fill=WHITE, r=1)


def icon_question(p):
    p.ellipse(1, 1, 31, 31, fill=BLUE)
    p.text(16, 16.5, "?", 24, WHITE)


def icon_web(p):
    p.ellipse(2, 2, 30, 30, fill=BLUE)
    p.ellipse(10, 2, 22, 30, outline=WHITE, width=1.2)
    p.line([(2.5, 16), (29.5, 16)], WHITE, 1.2)
    if p.size >= 32:  # the small size keeps only the main lines, or it turns to mush
        p.line([(16, 2), (16, 30)], WHITE, 1.2)
        p.arc(4, -6, 28, 12, 30, 150, WHITE, 1.2)
        p.arc(4, 20, 28, 38, 210, 330, WHITE, 1.2)


def icon_play(p):
    p.ellipse(1, 1, 31, 31, fill=GREEN)
    p.poly([(12, 8), (25, 16), (12, 24)], fill=WHITE)


def icon_stop(p):
    p.ellipse(1, 1, 31, 31, fill=RED)
    p.rect(10, 10, 22, 22, fill=WHITE, r=1.5)


def icon_load_data(p):
    document(p)
    for i, h in enumerate((6, 11, 8, 14)):
        x = 9 + i * 4
        p.rect(x, 27 - h, x + 2.8, 27, fill=ORANGE if i == 3 else BLUE)
    p.line([(9, 14), (14, 10), (18, 12), (23, 6)], GREEN, 1.4)


def icon_comms_log(p):
    p.rect(4, 3, 28, 29, fill=PAPER, outline=GREY, width=1.4, r=2)
    p.rect(4, 3, 28, 9, fill=NAVY, r=2)
    for y in (14, 19, 24):
        p.line([(8, y), (24, y)], GREY, 1.6)
    p.line([(8, 14), (12, 14)], GREEN, 1.6)


def icon_power(p):
    p.ellipse(1, 1, 31, 31, fill=RED)
    p.arc(8, 8.5, 24, 24.5, 300, 240, WHITE, 2.8)
    p.line([(16, 6), (16, 15)], WHITE, 2.8)


def icon_warning(p):
    p.poly([(16, 2), (31, 29), (1, 29)], fill=AMBER)
    p.line([(16, 2.5), (30.5, 28.5), (1.5, 28.5), (16, 2.5)], (170, 120, 0), 1)
    p.rect(14.4, 10, 17.6, 21, fill=INK, r=1.2)
    p.ellipse(14.3, 23, 17.7, 26.4, fill=INK)


def icon_error(p):
    p.ellipse(1, 1, 31, 31, fill=RED)
    p.line([(10.5, 10.5), (21.5, 21.5)], WHITE, 3.2)
    p.line([(21.5, 10.5), (10.5, 21.5)], WHITE, 3.2)


def icon_window(p):
    p.rect(2, 4, 30, 28, fill=WHITE, outline=GREY, width=1, r=2)
    p.rect(2, 4, 30, 10, fill=BLUE, r=2)
    p.rect(2, 8, 30, 10, fill=BLUE)


# id, drawing, sizes. The Parts name the sizes each control asks for; every icon also gets
# the other standard size so that LoadImage at 0 x 0 and LR_DEFAULTSIZE find their match.
ICONS = [
    (98, "application (small)", icon_app, (16, 32)),
    (99, "application", icon_app, (16, 32, 48)),
    (118, "support link", icon_support, (16, 32)),
    (128, "refresh", icon_refresh, (16, 32)),
    (159, "print screen", icon_print_screen, (16, 32)),
    (160, "new configuration", icon_new_config, (16, 32)),
    (161, "load configuration", icon_load_config, (16, 32)),
    (164, "save configuration", icon_save, (16, 32)),
    (165, "information hint", icon_info, (16, 32)),
    (166, "web site link", icon_web, (16, 32)),
    (167, "replay", icon_play, (16, 32)),
    (168, "stop replay", icon_stop, (16, 32)),
    (173, "load test data", icon_load_data, (16, 32)),
    (174, "communications log", icon_comms_log, (16, 32)),
    (208, "shut down source", icon_power, (16, 32)),
    (1065, "about", icon_app, (16, 32, 48)),
    # The system icons of LoadIcon(NULL, IDI_...).
    (32512, "system application", icon_window, (16, 32, 48)),
    (32513, "system error", icon_error, (16, 32, 48)),
    (32514, "system question", icon_question, (16, 32, 48)),
    (32515, "system warning", icon_warning, (16, 32, 48)),
    (32516, "system information", icon_info, (16, 32, 48)),
]


# ---------------------------------------------------------------- step bar (95 x 95)

STEP = 95


def step_card(p, hover):
    # A soft card: the hover state lifts it with a warmer edge so the change is plain to see.
    top, bottom = ((255, 255, 255), (222, 232, 245)) if hover else ((252, 252, 253), (228, 231, 236))
    p.vgradient(0, 0, STEP, STEP, top, bottom, r=0)
    edge = ORANGE if hover else (196, 202, 212)
    p.rect(0.5, 0.5, STEP - 0.5, STEP - 0.5, outline=edge, width=1.6 if hover else 1)


def step_label(p, text):
    p.text(STEP / 2, 82, text, 13, NAVY)


def step_home(p):
    p.poly([(47.5, 12), (74, 36), (21, 36)], fill=ORANGE)
    p.rect(27, 34, 68, 64, fill=NAVY)
    p.rect(42, 44, 53, 64, fill=AMBER)
    p.rect(31, 40, 38, 47, fill=SKY)
    p.rect(57, 40, 64, 47, fill=SKY)


def step_eut(p):
    # An appliance on its mains lead.
    p.rect(22, 14, 66, 58, fill=(236, 239, 244), outline=NAVY, width=2.2, r=5)
    p.ellipse(31, 23, 57, 49, fill=SKY, outline=NAVY, width=2)
    p.ellipse(38, 30, 50, 42, fill=WHITE)
    p.rect(58, 18, 63, 23, fill=GREEN, r=1)
    p.line([(66, 50), (74, 50), (74, 66), (60, 66)], INK, 2.2)
    p.rect(52, 62, 60, 70, fill=INK, r=1.5)
    p.line([(48, 64), (52, 64)], INK, 1.6)
    p.line([(48, 68), (52, 68)], INK, 1.6)


def step_setup(p):
    # A clipboard with ticked lines.
    p.rect(24, 14, 70, 68, fill=(214, 160, 40), r=4)
    p.rect(28, 20, 66, 65, fill=WHITE)
    p.rect(38, 10, 56, 20, fill=GREY, r=3)
    for i, y in enumerate((30, 42, 54)):
        p.line([(32, y), (35, y + 3), (40, y - 3)], GREEN, 2)
        p.line([(44, y), (61, y)], NAVY if i < 2 else GREY, 2)


def spectrum(p, heights, x0=24, base=66, colour=BLUE):
    p.line([(20, base + 1), (75, base + 1)], INK, 1.6)
    for i, h in enumerate(heights):
        x = x0 + i * 7
        p.rect(x, base - h, x + 5, base, fill=ORANGE if i == 0 else colour)


HARMONICS_STILL = (42, 10, 26, 6, 16, 4, 9)
HARMONICS_FRAMES = {  # the animation swells the odd harmonics one after another
    141: (44, 12, 30, 6, 12, 4, 7),
    142: (42, 10, 24, 6, 20, 4, 10),
    143: (40, 10, 20, 6, 15, 4, 16),
}


def step_harmonics(heights):
    def draw(p):
        spectrum(p, heights)
        p.line(sine_points(22, 72, 19, 7, 1, steps=40), GREEN, 1.6)
    return draw


def bulb(p, glow):
    # glow 0..3: how bright the lamp is and how far its rays reach
    lamp = [(230, 222, 190), (250, 225, 120), AMBER, (255, 200, 0)][glow]
    if glow:
        reach = 6 + 4 * glow
        for a in range(-150, -20, 26):
            r = math.radians(a)
            c, s = math.cos(r), math.sin(r)
            p.line([(47.5 + 22 * c, 34 + 22 * s), (47.5 + (22 + reach) * c, 34 + (22 + reach) * s)],
                   ORANGE, 2.2)
        for a in (-10, 190):
            r = math.radians(a)
            c, s = math.cos(r), math.sin(r)
            p.line([(47.5 + 22 * c, 34 + 22 * s), (47.5 + (22 + reach) * c, 34 + (22 + reach) * s)],
                   ORANGE, 2.2)
    p.ellipse(33, 18, 62, 47, fill=lamp, outline=(150, 120, 40), width=1.6)
    p.rect(40, 44, 55, 50, fill=lamp)
    p.line([(42, 42), (45, 32), (50, 32), (53, 42)], (150, 110, 30), 1.4)
    p.rect(40, 50, 55, 62, fill=GREY, r=2)
    for y in (53.5, 57.5):
        p.line([(40.5, y), (54.5, y)], LIGHT, 1.2)
    p.rect(44, 62, 51, 66, fill=INK, r=2)


def step_flicker(glow):
    return lambda p: bulb(p, glow)


def step_source(phase):
    # A programmable source with its output waveform: twelve frames make one full cycle.
    def draw(p):
        p.rect(16, 14, 79, 66, fill=NAVY, r=5)
        p.rect(21, 19, 74, 48, fill=(16, 28, 44), r=2)
        for x in range(26, 74, 8):
            p.line([(x, 21), (x, 46)], (40, 60, 80), 0.8)
        p.line([(22, 33.5), (73, 33.5)], (60, 84, 110), 0.8)
        p.line(sine_points(22, 73, 33.5, 10, 1.5, phase, steps=60), (110, 230, 120), 2)
        p.text(26, 57, "AC", 9, WHITE, anchor="lm")
        p.ellipse(58, 52, 66, 60, fill=(230, 230, 230))
        p.ellipse(68, 52, 76, 60, fill=(230, 230, 230))
        p.ellipse(60.5, 54.5, 63.5, 57.5, fill=INK)
        p.ellipse(70.5, 54.5, 73.5, 57.5, fill=INK)
    return draw


def step_analyser(linked):
    def draw(p):
        p.rect(14, 20, 64, 66, fill=(70, 76, 88), r=4)
        p.rect(19, 25, 50, 46, fill=(16, 28, 44), r=1.5)
        spectrum_bars = (12, 4, 8, 3, 6, 2)
        for i, h in enumerate(spectrum_bars):
            x = 22 + i * 4.5
            p.rect(x, 44 - h, x + 3, 44, fill=(110, 230, 120))
        for i in range(3):
            p.rect(53, 26 + i * 7, 60, 30 + i * 7, fill=LIGHT, r=1)
        for i in range(4):
            p.ellipse(20 + i * 8, 52, 25 + i * 8, 57, fill=(200, 200, 200))
        p.ellipse(54, 52, 59, 57, fill=(90, 230, 90) if linked else (40, 80, 40))
        # a lead to the computer, lit while the link is up
        p.rect(68, 30, 84, 42, fill=(90, 98, 112), r=2)
        p.rect(70, 32, 82, 40, fill=SKY if linked else (70, 90, 110))
        p.rect(72, 42, 80, 45, fill=(90, 98, 112))
        p.line([(64, 58), (76, 58), (76, 46)], ORANGE if linked else GREY, 2)
    return draw


def step_bitmap(draw, label, hover=False):
    p = Pen(STEP, STEP, background=WHITE, ss=4)
    step_card(p, hover)
    draw(p)
    step_label(p, label)
    return p.result()


def bitmaps():
    out = {}
    out[122] = ("Welcome step", step_bitmap(step_home, "Welcome"))
    out[163] = ("Welcome step, hovered", step_bitmap(step_home, "Welcome", True))
    out[133] = ("Equipment Under Test step", step_bitmap(step_eut, "Equipment"))
    out[162] = ("Equipment Under Test step, hovered", step_bitmap(step_eut, "Equipment", True))
    out[119] = ("Test Setup step", step_bitmap(step_setup, "Test Setup"))
    out[139] = ("Test Setup step, harmonics", step_bitmap(step_harmonics(HARMONICS_STILL), "Harmonics"))
    for i, heights in HARMONICS_FRAMES.items():
        out[i] = ("harmonics animation frame", step_bitmap(step_harmonics(heights), "Harmonics", True))
    out[140] = ("Test Setup step, flicker", step_bitmap(step_flicker(0), "Flicker"))
    for i, glow in ((144, 2), (145, 3), (146, 1)):
        out[i] = ("flicker animation frame", step_bitmap(step_flicker(glow), "Flicker", True))
    out[121] = ("AC source step", step_bitmap(step_source(0.0), "AC Source"))
    for n in range(12):
        out[147 + n] = ("AC source animation frame",
                        step_bitmap(step_source(-2 * math.pi * n / 12), "AC Source", True))
    out[120] = ("instrument step", step_bitmap(step_analyser(False), "Instrument"))
    out[124] = ("instrument animation frame, linked", step_bitmap(step_analyser(True), "Instrument", True))
    out[125] = ("instrument animation frame, idle", step_bitmap(step_analyser(False), "Instrument", True))
    out[112] = ("maker logo button", logo_strip())
    out[116] = ("comment marker", comment_marker())
    out[132] = ("maker logo", maker_logo())
    return out


def logo_strip():
    w, h, ss = 180, 21, 6
    img = Image.new("RGB", (w * ss, h * ss), WHITE)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([ss, ss, 19 * ss, 20 * ss], radius=3 * ss, fill=NAVY)
    pts = [(v[0] * ss, v[1] * ss) for v in sine_points(3.5, 16.5, 10.5, 4.5, 1, steps=30)]
    d.line(pts, fill=WHITE, width=int(1.8 * ss), joint="curve")
    font = ImageFont.truetype(str(FONT), 15 * ss)
    d.text((24 * ss, 10.8 * ss), "ORVANTA", fill=NAVY, font=font, anchor="lm")
    font_small = ImageFont.truetype(str(FONT), 9 * ss)
    d.text((178 * ss, 11 * ss), "POWER QUALITY", fill=ORANGE, font=font_small, anchor="rm")
    return img.resize((w, h), Image.LANCZOS)


def comment_marker():
    p = Pen(24, 32, background=FACE)
    p.rect(3, 4, 29, 22, fill=AMBER, outline=(170, 120, 0), width=1.4, r=3)
    p.poly([(9, 21.5), (9, 29), (17, 21.5)], fill=AMBER)
    p.line([(9, 22), (9, 29), (16, 22.5)], (170, 120, 0), 1.4, joint=None)
    for y in (10, 15):
        p.line([(8, y), (24, y)], INK, 1.6)
    return p.result()


def maker_logo():
    p = Pen(64, 64, background=WHITE)
    p.vgradient(2, 2, 62, 62, (52, 98, 160), NAVY, r=12)
    p.ellipse(10, 10, 54, 54, outline=WHITE, width=3)
    p.line(sine_points(12, 52, 32, 12, 1), ORANGE, 4)
    return p.result()


# ---------------------------------------------------------------- sounds

RATE = 22050


def tone(freqs, seconds, volume=0.35, attack=0.01, release=0.08):
    n = int(RATE * seconds)
    samples = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / attack, (seconds - t) / release) if release else min(1.0, t / attack)
        env = max(0.0, env)
        v = sum(math.sin(2 * math.pi * f * t) + 0.25 * math.sin(4 * math.pi * f * t) for f in freqs)
        samples.append(volume * env * v / (1.25 * len(freqs)))
    return samples


def chime(freq, seconds, volume=0.35):
    # a struck tone: quick attack, exponential decay
    n = int(RATE * seconds)
    return [volume * min(1.0, i / (RATE * 0.004)) * math.exp(-4.0 * i / n)
            * (math.sin(2 * math.pi * freq * i / RATE) + 0.3 * math.sin(6 * math.pi * freq * i / RATE)) / 1.3
            for i in range(n)]


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def mix(*parts):
    out = []
    for part in parts:
        out.extend(part)
    return out


SOUNDS = {
    175: ("event start: rising two-tone, repeats while looped",
          mix(tone([660], 0.16), silence(0.04), tone([990], 0.22), silence(0.45))),
    176: ("event end: falling two-tone, repeats while looped",
          mix(tone([990], 0.16), silence(0.04), tone([660], 0.22), silence(0.45))),
    216: ("test end: three-note chime",
          mix(chime(784, 0.25), chime(988, 0.25), chime(1175, 0.6))),
    217: ("sequence change: double beep", mix(tone([880], 0.1), silence(0.08), tone([880], 0.1))),
    218: ("configuration change: rising arpeggio",
          mix(chime(523, 0.18), chime(659, 0.18), chime(784, 0.18), chime(1047, 0.5))),
    219: ("all configurations done: chord", tone([523, 659, 784], 1.0, volume=0.4, release=0.5)),
}


def wav_bytes(samples):
    pcm = b"".join(struct.pack("<h", max(-32767, min(32767, round(s * 32767)))) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(pcm)) + pcm
    return b"RIFF" + struct.pack("<I", len(body)) + body


# ---------------------------------------------------------------- output

def write_all(sheet):
    (OUT / "icons").mkdir(parents=True, exist_ok=True)
    (OUT / "bitmaps").mkdir(parents=True, exist_ok=True)
    (OUT / "sounds").mkdir(parents=True, exist_ok=True)
    pictures = []
    for rid, what, draw, sizes in ICONS:
        for size in sizes:
            p = Pen(size, 32)
            draw(p)
            img = p.result()
            img.save(OUT / "icons" / f"icon_{rid}_{size}.png", optimize=True)
            pictures.append((f"{rid} {size}", img))
    for rid, (what, img) in sorted(bitmaps().items()):
        img.convert("RGB").save(OUT / "bitmaps" / f"bitmap_{rid}.png", optimize=True)
        pictures.append((str(rid), img))
    for rid, (what, samples) in SOUNDS.items():
        (OUT / "sounds" / f"sound_{rid}.wav").write_bytes(wav_bytes(samples))
    if sheet:
        contact_sheet(pictures, sheet)


def contact_sheet(pictures, path, zoom=2):
    cols = 8
    cell = 110 * zoom
    rows = (len(pictures) + cols - 1) // cols
    img = Image.new("RGB", (cols * cell, rows * cell), (200, 200, 200))
    d = ImageDraw.Draw(img)
    for i, (name, pic) in enumerate(pictures):
        x, y = (i % cols) * cell, (i // cols) * cell
        pic = pic.resize((pic.width * zoom, pic.height * zoom), Image.NEAREST)
        if pic.width > cell - 4:
            pic = pic.resize((cell - 4, pic.height * (cell - 4) // pic.width), Image.NEAREST)
        img.paste(pic, (x + 2, y + 2), pic if pic.mode == "RGBA" else None)
        d.text((x + 4, y + cell - 14), name, fill=(0, 0, 0))
    img.save(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sheet", help="also write a contact sheet PNG of every picture")
    args = parser.parse_args()
    write_all(args.sheet)
    return 0


if __name__ == "__main__":
    sys.exit(main())
