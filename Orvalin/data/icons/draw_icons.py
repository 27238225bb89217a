#!/usr/bin/env python3
"""Draws the program's icons as PNG files beside this script.

Each icon is a function of the point (x, y) in the unit square that answers an RGBA colour;
the pixels are averaged over a 4 x 4 grid of samples, so edges are smooth. Only the standard
library is used. Run it again after changing a drawing and commit the PNG files it writes.
"""

import math
import os
import struct
import zlib

SAMPLES = 4  # per pixel and axis


def inside_rounded(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def ledger(x, y):
    """A green ledger with ruled lines and a gold coin: the window icon."""
    coin_x, coin_y, coin_r = 0.70, 0.70, 0.22
    distance = ((x - coin_x) ** 2 + (y - coin_y) ** 2) ** 0.5
    if distance <= coin_r:
        if distance >= coin_r - 0.035:
            return (150, 105, 20, 255)  # the coin's rim
        if abs(x - coin_x) <= 0.03 and abs(y - coin_y) <= 0.11:
            return (150, 105, 20, 255)  # its mark
        return (235, 185, 50, 255)
    if inside_rounded(x, y, 0.12, 0.08, 0.78, 0.90, 0.06):
        if x <= 0.24:
            return (20, 90, 60, 255)  # the spine
        if 0.30 <= x <= 0.72 and 0.16 <= y <= 0.82:
            for line in (0.28, 0.40, 0.52, 0.64):
                if abs(y - line) <= 0.018:
                    return (30, 120, 80, 255)
            return (245, 245, 235, 255)  # the page
        return (35, 130, 85, 255)
    return (0, 0, 0, 0)


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return ((x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2) ** 0.5


def database_check(x, y):
    """A blue database drum with a green check badge: the checker window's icon."""
    badge_x, badge_y, badge_r = 0.70, 0.70, 0.25
    distance = ((x - badge_x) ** 2 + (y - badge_y) ** 2) ** 0.5
    if distance <= badge_r:
        if (segment_distance(x, y, 0.58, 0.71, 0.67, 0.80) <= 0.04 or
                segment_distance(x, y, 0.67, 0.80, 0.83, 0.60) <= 0.04):
            return (255, 255, 255, 255)  # the check mark
        if distance >= badge_r - 0.03:
            return (20, 100, 45, 255)  # the badge's rim
        return (45, 160, 75, 255)
    left, right, top, bottom, depth = 0.12, 0.68, 0.20, 0.80, 0.09
    centre, half = (left + right) / 2, (right - left) / 2

    def ellipse(level):
        return ((x - centre) / half) ** 2 + ((y - level) / depth) ** 2

    if ellipse(top) <= 1.0:
        if ellipse(top) >= 0.75:
            return (30, 70, 130, 255)  # the lid's rim
        return (120, 165, 220, 255)  # the lid
    if left <= x <= right and top <= y <= bottom or ellipse(bottom) <= 1.0:
        for band in (0.40, 0.60):
            if y >= band and ellipse(band) <= 1.0 and ellipse(band) >= 0.70:
                return (30, 70, 130, 255)  # the drum's bands
        return (60, 110, 180, 255)
    return (0, 0, 0, 0)


def spec_edit(x, y):
    """A definition page with ruled lines and a pencil across it: the definition editors."""
    # The pencil runs from its tip at the lower left up to the right; u along it, v across it.
    u = ((x - 0.30) + (0.80 - y)) / 2 ** 0.5
    v = ((x - 0.30) - (0.80 - y)) / 2 ** 0.5
    if 0.0 <= u <= 0.62 and abs(v) <= 0.075 * min(1.0, u / 0.12):
        if u <= 0.12:
            return (60, 45, 35, 255) if u <= 0.05 else (235, 200, 150, 255)  # lead and wood
        if u >= 0.54:
            return (225, 120, 140, 255)  # the eraser
        return (240, 180, 40, 255) if v <= 0.02 else (205, 145, 25, 255)
    if inside_rounded(x, y, 0.14, 0.06, 0.74, 0.92, 0.05):
        if 0.22 <= x <= 0.66:
            for line in (0.20, 0.32, 0.44, 0.56):
                if abs(y - line) <= 0.018:
                    return (70, 110, 170, 255)
        if 0.16 <= x <= 0.72 and 0.08 <= y <= 0.90:
            return (250, 250, 245, 255)  # the page
        return (90, 100, 120, 255)
    return (0, 0, 0, 0)


def spec_list(x, y):
    """Three entries of a list, each with its marker, under a blue title bar: the schema window."""
    if inside_rounded(x, y, 0.08, 0.08, 0.92, 0.92, 0.06):
        if y <= 0.24:
            return (40, 80, 150, 255)  # the title bar
        for top in (0.32, 0.52, 0.72):
            if top <= y <= top + 0.12:
                if (x - 0.22) ** 2 + (y - top - 0.06) ** 2 <= 0.05 ** 2:
                    return (35, 130, 85, 255)  # the entry's marker
                if 0.34 <= x <= 0.84:
                    return (150, 165, 190, 255)  # the entry's text
        if 0.10 <= x <= 0.90 and y <= 0.90:
            return (245, 245, 240, 255)
        return (90, 100, 120, 255)
    return (0, 0, 0, 0)


# The finance windows' icons are drawn on a 128-unit grid, the size they are written at.
FINANCE_SIZE = 128


def on_finance_grid(draw):
    """The drawing of a point of the unit square, given one on the 128-unit grid."""
    return lambda x, y: draw(x * FINANCE_SIZE, y * FINANCE_SIZE)


def disc_distance(x, y, cx, cy):
    return ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5


@on_finance_grid
def cleared(x, y):
    """A white check mark on a green disc: a side that is cleared."""
    distance = disc_distance(x, y, 64, 64)
    if distance > 58:
        return (0, 0, 0, 0)
    if (segment_distance(x, y, 36, 66, 56, 86) <= 7.5 or
            segment_distance(x, y, 56, 86, 94, 44) <= 7.5):
        return (255, 255, 255, 255)
    if distance > 52:
        return (30, 122, 44, 255)  # the rim
    return (47, 160, 68, 255)


@on_finance_grid
def locked(x, y):
    """A gold padlock with a grey shackle: a side that is locked."""
    keyhole_foot = 86 <= y <= 104 and abs(x - 64) <= 5 + 3 * (y - 86) / 18
    if disc_distance(x, y, 64, 84) <= 9 or keyhole_foot:
        return (90, 63, 5, 255)
    if inside_rounded(x, y, 26, 64, 102, 116, 8):
        return (224, 172, 40, 255)  # the body
    if inside_rounded(x, y, 22, 60, 106, 120, 10):
        return (168, 122, 16, 255)  # its rim
    shackle = disc_distance(x, y, 64, 48)
    if (20 <= shackle <= 32 and y <= 48) or (48 <= y <= 64 and (32 <= x <= 44 or 84 <= x <= 96)):
        return (125, 130, 136, 255)
    return (0, 0, 0, 0)


def blank(_x, _y):
    """Nothing: the state mark of a side that is neither cleared nor locked."""
    return (0, 0, 0, 0)


@on_finance_grid
def account(x, y):
    """A blue bank card with its stripe and chip: an account."""
    if not inside_rounded(x, y, 8, 26, 120, 102, 10):
        return (0, 0, 0, 0)
    if not inside_rounded(x, y, 11, 29, 117, 99, 8):
        return (31, 79, 138, 255)  # the rim
    if 40 <= y <= 54:
        return (23, 53, 92, 255)  # the stripe
    if inside_rounded(x, y, 22, 64, 44, 82, 3):
        return (228, 183, 60, 255)  # the chip
    for left in (56, 72, 88):
        if inside_rounded(x, y, left, 74, left + 12, 80, 2):
            return (220, 232, 247, 255)  # the number
    return (52, 116, 196, 255)


@on_finance_grid
def budget(x, y):
    """A pie chart in three shares: a budget."""
    distance = disc_distance(x, y, 64, 66)
    if distance > 54:
        return (0, 0, 0, 0)
    if distance > 51:
        return (93, 103, 112, 255)  # the rim
    # Clockwise from twelve o'clock, in degrees.
    angle = math.degrees(math.atan2(x - 64, 66 - y)) % 360
    for edge in (0, 110, 190):
        if segment_distance(x, y, 64, 66, 64 + 51 * math.sin(math.radians(edge)),
                            66 - 51 * math.cos(math.radians(edge))) <= 1.5:
            return (255, 255, 255, 255)  # between the shares
    if angle <= 110:
        return (240, 160, 48, 255)
    if angle <= 190:
        return (95, 179, 90, 255)
    return (74, 144, 217, 255)


def pencil(x, y, tip_x, tip_y, degrees):
    """The colour of a yellow pencil lying from its tip up at the angle; None off it."""
    along = (math.cos(math.radians(degrees)), math.sin(math.radians(degrees)))
    t = (x - tip_x) * along[0] + (y - tip_y) * along[1]
    s = (x - tip_x) * -along[1] + (y - tip_y) * along[0]
    if 0 <= t <= 18 and abs(s) <= t / 2:
        return (43, 43, 43, 255) if t <= 6 else (232, 200, 154, 255)  # lead and wood
    if 18 <= t <= 96 and abs(s) <= 9:
        if t >= 82:
            return (217, 83, 79, 255)  # the eraser
        return (201, 143, 0, 255) if abs(s) <= 2 else (242, 183, 5, 255)
    return None


@on_finance_grid
def bulk_edit(x, y):
    """A pencil across three entries: one change made to many transactions."""
    colour = pencil(x, y, 70, 112, -55)
    if colour:
        return colour
    for top in (14, 48, 82):
        if inside_rounded(x, y, 10, top, 86, top + 26, 5):
            if inside_rounded(x, y, 20, top + 10, 70, top + 16, 2):
                return (138, 145, 153, 255)  # the entry's text
            if inside_rounded(x, y, 13, top + 3, 83, top + 23, 3):
                return (244, 246, 248, 255)
            return (138, 145, 153, 255)
    return (0, 0, 0, 0)


@on_finance_grid
def finance_logo(x, y):
    """A gold coin struck with a ring and a bar: the finance program's logo."""
    distance = disc_distance(x, y, 64, 64)
    if distance > 60:
        return (0, 0, 0, 0)
    if distance > 56:
        return (154, 107, 0, 255)  # the edge
    if 16 <= distance <= 30 or inside_rounded(x, y, 59, 20, 69, 108, 3):
        return (122, 82, 0, 255)  # the mark
    if 46 <= distance <= 50:
        return (184, 130, 0, 255)  # the inner ring
    return (232, 176, 32, 255)


def marked_disc(x, y, fill, rim, mark):
    """A disc in the fill colour with its rim, white where mark(x, y) holds."""
    distance = disc_distance(x, y, 64, 64)
    if distance > 58:
        return (0, 0, 0, 0)
    if mark(x, y):
        return (255, 255, 255, 255)
    if distance > 52:
        return rim
    return fill


def cross(x, y, half, width):
    """Two strokes across each other at the centre."""
    return (segment_distance(x, y, 64 - half, 64 - half, 64 + half, 64 + half) <= width or
            segment_distance(x, y, 64 - half, 64 + half, 64 + half, 64 - half) <= width)


def arrow(x, y, ax, ay, bx, by, width, head):
    """A stroke from a to b ending in an arrow head at b."""
    if segment_distance(x, y, ax, ay, bx, by) <= width:
        return True
    dx, dy = bx - ax, by - ay
    length = (dx * dx + dy * dy) ** 0.5
    ux, uy = dx / length, dy / length
    # Along the arrow from its point back, and across it.
    t = (bx - x) * ux + (by - y) * uy
    s = abs((x - bx) * -uy + (y - by) * ux)
    return 0 <= t <= head and s <= t * 0.9


@on_finance_grid
def income(x, y):
    """A white plus on a green disc: money coming in."""
    return marked_disc(x, y, (47, 160, 68, 255), (30, 122, 44, 255),
                       lambda x, y: (abs(x - 64) <= 8 and abs(y - 64) <= 32) or
                       (abs(y - 64) <= 8 and abs(x - 64) <= 32))


@on_finance_grid
def expense(x, y):
    """A white minus on a red disc: money going out."""
    return marked_disc(x, y, (209, 72, 65, 255), (160, 45, 40, 255),
                       lambda x, y: abs(y - 64) <= 8 and abs(x - 64) <= 32)


@on_finance_grid
def unclear(x, y):
    """A white cross on an orange disc: a side taken back to not cleared."""
    return marked_disc(x, y, (230, 140, 40, 255), (180, 100, 20, 255),
                       lambda x, y: cross(x, y, 22, 7.5))


@on_finance_grid
def delete(x, y):
    """A red cross: deleting."""
    if cross(x, y, 42, 11):
        return (200, 45, 40, 255)
    if cross(x, y, 44, 14):
        return (130, 25, 20, 255)  # its edge
    return (0, 0, 0, 0)


@on_finance_grid
def edit(x, y):
    """A pencil over a ruled page: editing one record."""
    colour = pencil(x, y, 34, 104, -45)
    if colour:
        return colour
    if inside_rounded(x, y, 18, 8, 100, 120, 6):
        if 28 <= x <= 90:
            for line in (28, 44, 60, 76):
                if abs(y - line) <= 2.5:
                    return (70, 110, 170, 255)
        if inside_rounded(x, y, 21, 11, 97, 117, 4):
            return (250, 250, 245, 255)
        return (90, 100, 120, 255)
    return (0, 0, 0, 0)


@on_finance_grid
def move(x, y):
    """A blue arrow from one card to another: transactions moved to another record."""
    if arrow(x, y, 30, 64, 98, 64, 7, 22):
        return (40, 100, 180, 255)
    for left in (6, 94):
        if inside_rounded(x, y, left, 40, left + 28, 88, 5):
            if inside_rounded(x, y, left + 3, 43, left + 25, 85, 3):
                return (228, 232, 238, 255)
            return (93, 103, 112, 255)
    return (0, 0, 0, 0)


@on_finance_grid
def balance(x, y):
    """A pair of scales: a statement balanced."""
    grey, dark = (120, 128, 136, 255), (70, 76, 84, 255)
    if segment_distance(x, y, 64, 24, 64, 108) <= 4 or inside_rounded(x, y, 38, 104, 90, 116, 4):
        return dark  # the post and its foot
    if segment_distance(x, y, 18, 30, 110, 30) <= 4:
        return dark  # the beam
    for centre in (26, 102):
        if segment_distance(x, y, centre, 30, centre - 16, 70) <= 1.5 or \
                segment_distance(x, y, centre, 30, centre + 16, 70) <= 1.5:
            return grey  # the cords
        if 70 <= y <= 80 and abs(x - centre) <= 20 - (y - 70):
            return (220, 170, 45, 255)  # the pan
    return (0, 0, 0, 0)


def arc_arrow(x, y):
    """A blue arrow turning back to the left along the upper half of a ring."""
    distance = disc_distance(x, y, 64, 72)
    if 28 <= distance <= 42 and y <= 72:
        return True
    # The head points down at the ring's left end.
    t = y - 60
    return 0 <= t <= 30 and abs(x - 29) <= (30 - t) * 0.75 and y >= 60


@on_finance_grid
def undo(x, y):
    """An arrow turning back to the left: undo."""
    return (40, 100, 180, 255) if arc_arrow(x, y) else (0, 0, 0, 0)


@on_finance_grid
def redo(x, y):
    """An arrow turning back to the right: redo."""
    return (40, 100, 180, 255) if arc_arrow(128 - x, y) else (0, 0, 0, 0)


@on_finance_grid
def find(x, y):
    """A magnifying glass: searching."""
    distance = disc_distance(x, y, 52, 52)
    if distance <= 30:
        return (200, 225, 245, 255)  # the lens
    if distance <= 40:
        return (70, 76, 84, 255)  # its frame
    if segment_distance(x, y, 82, 82, 112, 112) <= 10:
        return (120, 80, 40, 255)  # the handle
    return (0, 0, 0, 0)


@on_finance_grid
def exit_door(x, y):
    """A door with an arrow leading out: quitting."""
    if arrow(x, y, 58, 64, 120, 64, 7, 20):
        return (200, 45, 40, 255)
    if inside_rounded(x, y, 10, 10, 70, 118, 4):
        if inside_rounded(x, y, 18, 18, 62, 118, 2):
            if disc_distance(x, y, 52, 70) <= 4:
                return (228, 183, 60, 255)  # the knob
            return (150, 100, 55, 255)  # the door
        return (93, 103, 112, 255)  # the frame
    return (0, 0, 0, 0)


def render(draw, size):
    rows = []
    for py in range(size):
        row = bytearray([0])  # filter type None
        for px in range(size):
            total = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour = draw((px + (sx + 0.5) / SAMPLES) / size,
                                  (py + (sy + 0.5) / SAMPLES) / size)
                    alpha = colour[3]
                    for i in range(3):
                        total[i] += colour[i] * alpha
                    total[3] += alpha
            count = SAMPLES * SAMPLES
            alpha = total[3]
            rgb = [round(total[i] / alpha) if alpha else 0 for i in range(3)]
            row += bytes(rgb + [round(alpha / count)])
        rows.append(bytes(row))
    return b"".join(rows)


def write_png(path, size, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(pixels, 9)))
        out.write(chunk(b"IEND", b""))


ICONS = {"ledger.png": (ledger, 64), "ovdbfix.png": (database_check, 64), "ovspecedit.png": (spec_edit, 64),
         "ovspeclist.png": (spec_list, 64),
         "Clear.png": (cleared, FINANCE_SIZE), "Locked.png": (locked, FINANCE_SIZE),
         "Blank.png": (blank, FINANCE_SIZE), "Account.png": (account, FINANCE_SIZE),
         "Budget.png": (budget, FINANCE_SIZE), "BulkEdit.png": (bulk_edit, FINANCE_SIZE),
         "OrvalinFinance.png": (finance_logo, FINANCE_SIZE),
         "Exit.png": (exit_door, FINANCE_SIZE), "Income.png": (income, FINANCE_SIZE),
         "Expense.png": (expense, FINANCE_SIZE), "Move.png": (move, FINANCE_SIZE),
         "Unclear.png": (unclear, FINANCE_SIZE), "Balance.png": (balance, FINANCE_SIZE),
         "Delete.png": (delete, FINANCE_SIZE), "Edit.png": (edit, FINANCE_SIZE),
         "Undo.png": (undo, FINANCE_SIZE), "Redo.png": (redo, FINANCE_SIZE),
         "Find.png": (find, FINANCE_SIZE)}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, (draw, size) in ICONS.items():
        write_png(os.path.join(here, name), size, render(draw, size))
