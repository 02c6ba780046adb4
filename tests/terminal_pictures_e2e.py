#!/usr/bin/python3
"""The terminal host's kitty and sixel pictures, pixel for pixel.

Each program runs a short key script in the terminal host; its last picture
must be the headless screenshot of the same run at the whole-number scales
that the host chooses for the terminal's cells (every screen column shown,
each screen row repeated a whole number of times, as near 4:3 as the rows
allow, the bottom row left free), on whole cells, centred, with black all
around it up to the terminal's edges.

 - The sixel stream as the host writes it to a pseudo-terminal, decoded here
   and laid out on the cells where the host put each image (a decoder of our
   own, which knows the pixels an image leaves unpainted; it is checked once
   against libsixel's sixel2png); no terminal needed, several cell sizes.
 - The kitty stream the same way (each image and each rectangle written into
   it, zlib and base64 undone).
 - xterm with sixel (-ti vt340, DejaVu Sans Mono 11 pt), kitty (its own
   default font) and mlterm (sixel, 15 pixels, its default white background)
   under Xvfb at 80x25 and 100x32 cells, the X screen captured with
   ImageMagick's import; an xterm made larger while galton runs.

Sixel colours travel as percentages: a channel may come back one or two
units off (85 is sent as 33 %, which is 84), so a sixel pixel is right when it
is within two units of its colour; kitty's pixels must be exact.

Usage: terminal_pictures_e2e.py BIN_DIR [--only NAME] runs every scenario (the
streams, then each terminal), or the one named; --list names them (ctest
gives each its own entry). scripts/install-deps.sh --tests installs
Xvfb, xterm, kitty, mlterm, ImageMagick, xdotool, libsixel's tools and python3-pil. A missing
tool fails the test, except a terminal that is not installed, or kitty where
it cannot start (it needs OpenGL 3.3): their part is skipped, said so, and
the test ends as skipped (exit 77) once the rest has passed.
"""
import base64
import concurrent.futures
import fcntl
import os
import pty
import re
import select
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import zlib

try:
    from PIL import Image, ImageChops
except ImportError:  # Debian's python3-pil; --list does without it
    Image = ImageChops = None

# Short runs that end by themselves, each on a graphics screen with text on it.
CASES = [
    ("galton", ["--keys", "5\n"]),                                   # 320x200, four colours
    ("dice", ["--keys", "200\n", "--clock", "10:00:00.00"]),         # 640x200, two colours
    ("hats", ["--keys", "x100\n4\n{wait 100}y"]),                    # 640x200 with text
    # The test program's 640x200 screen with pixels in its four edge rows and
    # columns (the programs leave their edges black): a column or a row lost
    # at the edge shows.
    ("probe", ["--keys", "4\n7\n0\n"]),
]
TERMINAL_SIZES = [(80, 25), (80, 24), (100, 32)]  # 80x24: most terminals open so
BLACK = (0, 0, 0)
UNPAINTED = (255, 0, 255)  # a terminal's own background, never the host's black
SIXEL_TOLERANCE = 2


class Failure(Exception):
    pass


class CannotStart(Failure):
    """The terminal ended before it ran the command it was given: it cannot
    start here (kitty without OpenGL 3.3)."""


def check(condition, message):
    if not condition:
        raise Failure(message)


# --- what the picture must be ------------------------------------------------

def headless_screenshot(bin_dir, program, args, workdir):
    """The screenshot of a run, made once for each program and key script."""
    path = os.path.join(workdir, "%s-%s.png" % (program, zlib.crc32(repr(args).encode())))
    if not os.path.exists(path):
        subprocess.run([os.path.join(bin_dir, program), "--headless", *args, "--screenshot", path],
                       check=True, capture_output=True)
    return Image.open(path).convert("RGB")


def picture_geometry(width, height, cols, rows, cell_w, cell_h, most_w=0, most_h=0):
    """Where the host puts a width x height screen on cols x rows cells:
    (scale_x, scale_y, left, top) with left and top in pixels."""
    room_w, room_h = cols * cell_w, (rows - 1) * cell_h
    if most_w:
        room_w = min(room_w, most_w)
    if most_h:
        room_h = min(room_h, most_h)
    scale_x = room_w // width
    # The row scale nearest to 4:3, rounding halves up, within the room.
    scale_y = max(1, (2 * width * scale_x * 3 + 4 * height) // (8 * height))
    scale_y = min(scale_y, room_h // height)
    check(scale_x >= 1 and scale_y >= 1, "no room for the picture on %dx%d cells" % (cols, rows))
    pic_cols = -(-width * scale_x // cell_w)
    pic_rows = -(-height * scale_y // cell_h)
    left = (cols - pic_cols) // 2 * cell_w
    top = (rows - 1 - pic_rows) // 2 * cell_h
    return scale_x, scale_y, left, top


def expected_screen(shot, cols, rows, cell_w, cell_h, most_w=0, most_h=0):
    """The terminal's whole cell area as it must look: black, with the
    screenshot on it, each screen column repeated scale_x times and each row
    scale_y times."""
    sx, sy, left, top = picture_geometry(shot.width, shot.height, cols, rows, cell_w, cell_h, most_w, most_h)
    raw = shot.tobytes()
    enlarged = bytearray()
    for y in range(shot.height):
        row = raw[y * shot.width * 3:(y + 1) * shot.width * 3]
        wide = b"".join(row[x * 3:x * 3 + 3] * sx for x in range(shot.width))
        enlarged += wide * sy
    picture = Image.frombytes("RGB", (shot.width * sx, shot.height * sy), bytes(enlarged))
    screen = Image.new("RGB", (cols * cell_w, rows * cell_h), BLACK)
    screen.paste(picture, (left, top))
    return screen, (sx, sy, left, top, shot.width, shot.height)


def non_black_box(image):
    return image.convert("L").point(lambda v: 255 if v > 0 else 0).getbbox()


def first_difference(expected, got, tolerance):
    """(x, y) of the first pixel, row by row, that differs by more than the
    tolerance in a channel, and how many such pixels there are; None if none."""
    diff = ImageChops.difference(expected, got)
    r, g, b = diff.split()
    mask = ImageChops.lighter(ImageChops.lighter(r, g), b).point(lambda v: 255 if v > tolerance else 0)
    box = mask.getbbox()
    if box is None:
        return None
    count = mask.histogram()[255]
    for y in range(box[1], box[3]):
        row = mask.crop((box[0], y, box[2], y + 1)).getbbox()
        if row:
            return box[0] + row[0], y, count
    return None


def compare(what, expected, got, geometry, tolerance, cell):
    check(expected.size == got.size, "%s: the capture is %dx%d pixels, expected %dx%d" % (
        what, got.width, got.height, expected.width, expected.height))
    found = first_difference(expected, got, tolerance)
    if found is None:
        return
    x, y, count = found
    sx, sy, left, top, width, height = geometry
    px, py = x - left, y - top
    inside = 0 <= px < width * sx and 0 <= py < height * sy
    where = "screen pixel (%d, %d)" % (px // sx, py // sy) if inside else "outside the picture"
    raise Failure("%s: %d pixels differ; the first at terminal pixel (%d, %d), cell column %d row %d (%s): "
                  "expected %s, got %s\n  the picture expected at (%d, %d), %dx%d at scale %dx%d; "
                  "non-black area expected %s, found %s" % (
                      what, count, x, y, x // cell[0] + 1, y // cell[1] + 1, where,
                      expected.getpixel((x, y)), got.getpixel((x, y)), left, top, width * sx, height * sy, sx, sy,
                      non_black_box(expected), non_black_box(got)))


# --- the stream the host writes ------------------------------------------------

def run_on_pty(argv, cols, rows, cell_w, cell_h, env, timeout=30.0):
    """Runs the program on a pseudo-terminal of cols x rows cells of
    cell_w x cell_h pixels and returns every byte it wrote."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(argv[0], argv, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, cols * cell_w, rows * cell_h))
    out = bytearray()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 1 << 16)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    else:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        raise Failure("%s did not end within %.0f s" % (" ".join(argv), timeout))
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0,
          "%s ended with status %d" % (" ".join(argv), status))
    return bytes(out)


def sixel_channel(percent):
    return (min(percent, 100) * 255 + 50) // 100  # as xterm turns a percentage into a channel


def decode_sixel(body):
    """A sixel image (what follows the DCS 'q'): its raster size and its
    pixels, None where nothing was painted."""
    m = re.match(rb'"(\d+);(\d+);(\d+);(\d+)', body)
    check(m is not None, "a sixel image without raster attributes")
    width, height = int(m.group(3)), int(m.group(4))
    pixels = [[None] * width for _ in range(height)]
    colours, colour = {}, None
    x = band = 0
    i = m.end()
    n = len(body)
    while i < n:
        c = body[i]
        if c == ord("#"):
            m = re.match(rb"#(\d+)(?:;(\d+);(\d+);(\d+);(\d+))?", body[i:])
            index = int(m.group(1))
            if m.group(2) is not None:
                check(m.group(2) == b"2", "a sixel colour not given as RGB")
                colours[index] = tuple(sixel_channel(int(m.group(k))) for k in (3, 4, 5))
            colour = colours[index]
            i += m.end()
            continue
        repeat = 1
        if c == ord("!"):
            m = re.match(rb"!(\d+)", body[i:])
            repeat = int(m.group(1))
            i += m.end()
            c = body[i]
        if c == ord("$"):
            x = 0
        elif c == ord("-"):
            x = 0
            band += 6
        elif 63 <= c <= 126:
            bits = c - 63
            for k in range(6):
                if bits & (1 << k):
                    y = band + k
                    check(y < height and x + repeat <= width,
                          "sixel pixels painted outside the image's %dx%d (at %d, %d)" % (width, height, x, y))
                    row = pixels[y]
                    for xx in range(x, x + repeat):
                        row[xx] = colour
            x += repeat
        i += 1
    return width, height, pixels


def sixel_as_image(width, height, pixels, fill):
    data = bytearray()
    for row in pixels:
        for p in row:
            data += bytes(p if p is not None else fill)
    return Image.frombytes("RGB", (width, height), bytes(data))


def kitty_keys(text):
    return dict(kv.split("=", 1) for kv in text.split(",") if "=" in kv)


class TerminalModel:
    """The cells and pixels of a terminal that shows what the host writes:
    cursor moves, the screen erased in the current background, sixel images
    at the cursor, kitty images placed at the cursor and written into."""

    TOKEN = re.compile(rb"\x1bP([0-9;]*)q(.*?)\x1b\\|\x1b_G([^;\x1b]*);?([^\x1b]*)\x1b\\|\x1b\[([0-9;?]*)([ -/]*[@-~])"
                       rb"|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b.|[^\x1b]+", re.S)

    def __init__(self, cols, rows, cell_w, cell_h):
        self.cols, self.rows, self.cell_w, self.cell_h = cols, rows, cell_w, cell_h
        self.screen = Image.new("RGB", (cols * cell_w, rows * cell_h), UNPAINTED)
        self.row = self.col = 0
        self.background = UNPAINTED
        self.sixels = []  # (cursor pixel, width, height) of each sixel image
        self.kitty_image = None
        self.kitty_at = None
        self.kitty_chunks = None
        self.first_sixel = None
        self.scrolled = False  # a line feed on the bottom row once a picture is shown

    def feed(self, data):
        for m in self.TOKEN.finditer(data):
            if m.group(2) is not None:
                self.sixel(m.group(2))
            elif m.group(3) is not None:
                self.kitty(m.group(3).decode(), m.group(4))
            elif m.group(6) is not None:
                self.control(m.group(5).decode(), m.group(6).decode())
            elif not m.group(0).startswith(b"\x1b"):
                self.text(m.group(0))

    def text(self, data):
        for c in data:
            if c == 0x0D:
                self.col = 0
            elif c == 0x0A:
                if self.row < self.rows - 1:
                    self.row += 1
                elif self.sixels or self.kitty_image is not None:
                    self.scrolled = True
            elif c >= 0x20:
                self.col = min(self.col + 1, self.cols - 1)

    def control(self, params, final):
        numbers = [int(p) if p.isdigit() else 0 for p in params.split(";")] if params else []
        if final == "H":
            self.row = max(1, numbers[0] if numbers else 1) - 1
            self.col = max(1, numbers[1] if len(numbers) > 1 else 1) - 1
        elif final == "m":
            for p in numbers or [0]:
                if p in (0, 49):
                    self.background = UNPAINTED
                elif p == 40:
                    self.background = BLACK
        elif final == "J" and numbers == [2]:
            self.screen.paste(self.background, (0, 0, self.screen.width, self.screen.height))
            self.kitty_at = None

    def sixel(self, body):
        width, height, pixels = decode_sixel(body)
        if self.first_sixel is None:
            self.first_sixel = b"\x1bPq" + body + b"\x1b\\"
        x0, y0 = self.col * self.cell_w, self.row * self.cell_h
        self.sixels.append(((x0, y0), width, height))
        check(x0 + width <= self.screen.width and y0 + height <= self.screen.height,
              "a %dx%d sixel image at cell column %d row %d goes past the terminal's %dx%d pixels" % (
                  width, height, self.col + 1, self.row + 1, self.screen.width, self.screen.height))
        image = sixel_as_image(width, height, pixels, BLACK)
        mask = Image.frombytes("L", (width, height), bytes(0 if p is None else 255 for row in pixels for p in row))
        self.screen.paste(image, (x0, y0), mask)

    def kitty(self, keys_text, payload):
        if self.kitty_chunks is None and "a=" not in keys_text and not payload:
            return  # the last chunk of a command that may have been cut short: ends nothing here
        if self.kitty_chunks is None:
            self.kitty_chunks = (kitty_keys(keys_text), bytearray())
        keys, data = self.kitty_chunks
        data += payload
        if kitty_keys(keys_text).get("m") == "1":
            return
        self.kitty_chunks = None
        raw = base64.b64decode(bytes(data)) if data else b""
        if keys.get("o") == "z":
            raw = zlib.decompress(raw)
        action = keys.get("a", "t")
        if action == "q":
            return  # the host asking whether the terminal shows kitty images: nothing shown
        if action == "d":
            self.kitty_image = None
            return
        check(keys.get("f") == "24", "a kitty image not in 24-bit RGB: %s" % keys)
        w, h = int(keys["s"]), int(keys["v"])
        check(len(raw) == w * h * 3, "a kitty image of %dx%d with %d bytes" % (w, h, len(raw)))
        part = Image.frombytes("RGB", (w, h), raw)
        if action == "T":
            self.kitty_image = part
            self.kitty_at = (self.col * self.cell_w, self.row * self.cell_h)
        else:
            check(action == "f" and self.kitty_image is not None, "kitty: %s without an image shown" % keys)
            x, y = int(keys.get("x", 0)), int(keys.get("y", 0))
            check(x + w <= self.kitty_image.width and y + h <= self.kitty_image.height,
                  "kitty: a rectangle %dx%d at (%d, %d) outside the image" % (w, h, x, y))
            self.kitty_image.paste(part, (x, y))
        at = self.kitty_at
        check(at[0] + self.kitty_image.width <= self.screen.width and
              at[1] + self.kitty_image.height <= self.screen.height, "the kitty image goes past the terminal")
        self.screen.paste(self.kitty_image, at)


def check_stream(bin_dir, workdir, protocol, cols, rows, cell_w, cell_h, program, args):
    """One program's stream decoded and laid out; returns what it checked."""
    env = dict(os.environ, TERM="xterm-256color" if protocol == "sixel" else "xterm-kitty", LC_ALL="C.UTF-8")
    what = "%s stream, %s on %dx%d cells of %dx%d" % (protocol, program, cols, rows, cell_w, cell_h)
    stream = run_on_pty([os.path.join(bin_dir, program), "--terminal", "--terminal-graphics", protocol, *args],
                        cols, rows, cell_w, cell_h, env)
    model = TerminalModel(cols, rows, cell_w, cell_h)
    model.feed(stream)
    check(model.sixels or model.kitty_image, "%s: no picture in the stream" % what)
    expected, geometry = expected_screen(headless_screenshot(bin_dir, program, args, workdir), cols, rows, cell_w, cell_h)
    compare(what, expected, model.screen, geometry, SIXEL_TOLERANCE if protocol == "sixel" else 0, (cell_w, cell_h))
    # The shell's prompt comes at the start of the row below the picture,
    # and no line feed scrolls the picture's top row away.
    sx, sy, left, top, width, height = geometry
    below = top // cell_h + -(-height * sy // cell_h)
    check(not model.scrolled, "%s: the terminal scrolled after the picture, its top row into the scrollback" % what)
    check((model.row, model.col) == (below, 0), "%s: the run ends with the cursor at cell column %d row %d, "
          "not at the start of row %d, below the picture" % (what, model.col + 1, model.row + 1, below + 1))
    return what, model


def check_streams(bin_dir, workdir):
    # Xterm's cells in DejaVu Sans Mono 11 pt and kitty's (9x19, 9x18), and
    # sizes that fit no scale evenly; the runs take real time, side by side.
    # Cells 17 pixels high (xterm's in 10 pt) give the picture every row but
    # the bottom one.
    sizes = {"sixel": [(80, 25, 9, 19), (100, 32, 9, 19), (80, 25, 8, 16), (100, 32, 7, 15), (100, 32, 10, 21),
                       (80, 25, 8, 17)],
             "kitty": [(80, 25, 9, 18), (100, 32, 9, 18), (100, 32, 7, 15), (80, 25, 9, 17)]}
    for program, args in CASES:
        headless_screenshot(bin_dir, program, args, workdir)
    jobs = [(protocol, size, program, args) for protocol in sizes for size in sizes[protocol] for program, args in CASES]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        futures = [pool.submit(check_stream, bin_dir, workdir, protocol, *size, program, args)
                   for protocol, size, program, args in jobs]
        for future in futures:
            what, model = future.result()
            print("ok: %s (%s)" % (what, "%d sixel images" % len(model.sixels) if model.sixels else "one kitty image"))
            if model.first_sixel is not None and what.startswith("sixel stream, galton on 80x25"):
                check_against_libsixel(model.first_sixel, workdir)


def check_against_libsixel(sixel, workdir):
    """Our decoder against libsixel's, on one image (libsixel shows the
    pixels left unpainted as black)."""
    body = re.match(rb"\x1bP[0-9;]*q(.*)\x1b\\", sixel, re.S).group(1)
    width, height, pixels = decode_sixel(body)
    ours = sixel_as_image(width, height, pixels, BLACK)
    path = os.path.join(workdir, "first.png")
    with open(path, "wb") as out:
        subprocess.run(["sixel2png"], input=sixel, stdout=out, check=True)
    theirs = Image.open(path).convert("RGB")
    check(theirs.size == ours.size, "sixel2png decodes a %dx%d image where we see %dx%d" % (
        theirs.width, theirs.height, width, height))
    found = first_difference(theirs, ours, 1)
    check(found is None, "our sixel decoder and sixel2png differ at %s" % (found,))


# --- real terminals under Xvfb -------------------------------------------------------

class Xvfb:
    """One X server with a screen for each terminal, so that no window covers another."""

    def __init__(self, screens, workdir):
        """`screens`: the size in pixels of each."""
        self.workdir = workdir
        self.log = open(os.path.join(workdir, "xvfb.log"), "w")
        # Servers started at the same moment (the scenarios run side by side)
        # can meet on one display number, and one of them then ends: started
        # again until one is up and answers.
        for _ in range(5):
            self.display = self.start(screens)
            if self.display is not None:
                return
        check(False, "Xvfb did not start (see %s)" % self.log.name)

    def start(self, screens):
        """Starts a server; its display, or None where it did not stay up."""
        read_fd, write_fd = os.pipe()
        # -noreset: the query below is the server's first client, and a
        # server resets as its last client leaves, while the terminals start.
        args = ["Xvfb", "-displayfd", str(write_fd), "-nolisten", "tcp", "-noreset"]
        for s, (width, height) in enumerate(screens):
            args += ["-screen", str(s), "%dx%dx24" % (width, height)]
        self.process = subprocess.Popen(args, pass_fds=(write_fd,), stderr=self.log, stdout=self.log)
        os.close(write_fd)
        # The number, then its line feed, come in two writes: the pipe is
        # read up to the line feed, as a server whose second write finds the
        # pipe closed ends.
        said = b""
        while not said.endswith(b"\n"):
            ready, _, _ = select.select([read_fd], [], [], 20)
            chunk = os.read(read_fd, 64) if ready else b""
            if not chunk:
                break
            said += chunk
        number = said.decode().strip()
        os.close(read_fd)
        answers = number.isdigit() and subprocess.run(
            ["xdotool", "getdisplaygeometry"], env=dict(os.environ, DISPLAY=":" + number),
            capture_output=True).returncode == 0
        time.sleep(0.2)
        if answers and self.process.poll() is None:
            return ":" + number
        self.process.kill()
        self.process.wait()
        return None

    def screen(self, s):
        return "%s.%d" % (self.display, s)

    def capture(self, s, box):
        png = subprocess.run(["import", "-display", self.screen(s), "-window", "root", "png:-"],
                             capture_output=True, check=True).stdout
        path = os.path.join(self.workdir, "capture-%d.png" % s)
        with open(path, "wb") as f:
            f.write(png)
        return Image.open(path).convert("RGB").crop(box)

    def stop(self):
        self.process.terminate()
        self.process.wait()
        self.log.close()


XTERM_BORDER = 2  # the inner border, in the terminal's background colour
# Xterm's largest sixel picture (its default, said here so that the test knows it).
XTERM_LARGEST = (1000, 1000)


def xterm_command(cols, rows, line):
    return ["xterm", "-ti", "vt340", "-fa", "DejaVu Sans Mono", "-fs", "11", "-geometry", "%dx%d+0+0" % (cols, rows),
            "-bw", "0", "-b", str(XTERM_BORDER), "-xrm", "XTerm*numColorRegisters: 256",
            "-xrm", "XTerm*maxGraphicSize: %dx%d" % XTERM_LARGEST, "-e", "sh", "-c", line]


def kitty_command(cols, rows, line):
    return ["kitty", "--config", "NONE", "-o", "initial_window_width=%dc" % cols, "-o",
            "initial_window_height=%dc" % rows, "-o", "placement_strategy=top-left", "-o", "window_padding_width=0",
            "-o", "remember_window_size=no", "sh", "-c", line]


def mlterm_command(cols, rows, line):
    return ["mlterm", "--sb=false", "--border=%d" % MLTERM_BORDER, "-w", "15", "-g", "%dx%d+0+0" % (cols, rows),
            "-e", "sh", "-c", line]


MLTERM_BORDER = 2  # its inner border, in its own background colour (white)

TERMINALS = {
    # In a large xterm the picture is held to xterm's largest graphic, which
    # the host asks for even where the protocol is chosen by option. An xterm
    # made larger while galton runs: the picture grows with it (xterm says
    # its largest graphic capped at the window's size of the moment, and its
    # maximum only when asked for that). Resized in cells, by the window's
    # size hints, which kitty does not give.
    "xterm": (xterm_command, "sixel", XTERM_BORDER, SIXEL_TOLERANCE, [(160, 50, "galton")], XTERM_LARGEST,
              [((100, 32), (120, 40), "galton", ["--keys", "60\n"])]),
    "kitty": (kitty_command, "kitty", 0, 0, [], (0, 0), []),
    # mlterm in its own white background, which must show nowhere: it fills
    # the rest of a cell that an image covers in part, and says no largest
    # graphic.
    "mlterm": (mlterm_command, "sixel", MLTERM_BORDER, SIXEL_TOLERANCE, [], (0, 0), []),
}

# How long a resized run goes before its terminal is made larger: its run
# (60 balls, 12 s) lasts long enough that a slow machine still resizes it
# while the balls fall.
RESIZE_AFTER = 1.5


def run_in_terminals(bin_dir, workdir, terminal):
    """Each case at each size in its own terminal, all at once; the host
    chooses the protocol from the terminal's answers, except in the large
    runs, where the option chooses it."""
    command, protocol, border, tolerance, large, largest, resized = TERMINALS[terminal]
    runs = [(program, args, size, "auto", None) for size in TERMINAL_SIZES for program, args in CASES]
    runs += [(program, dict(CASES)[program], (cols, rows), protocol, None) for cols, rows, program in large]
    runs += [(program, args, size, "auto", larger) for size, larger, program, args in resized]
    # Room for cells of up to 12x24 pixels.
    x = Xvfb([(cols * 12, rows * 24) for _, _, (cols, rows), _, larger in runs for cols, rows in [larger or (cols, rows)]],
             workdir)
    home = os.path.join(workdir, terminal + "-home")
    os.mkdir(home)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("KITTY", "TERM", "COLORTERM", "XDG_"))}
    # kitty needs OpenGL 3.3, which Mesa's software renderer gives.
    env.update(HOME=home, XDG_CONFIG_HOME=home, XDG_CACHE_HOME=home, XDG_RUNTIME_DIR=home,
               LIBGL_ALWAYS_SOFTWARE="1", LC_ALL="C.UTF-8")
    processes = []
    try:
        for s, (program, args, (cols, rows), graphics, larger) in enumerate(runs):
            d = os.path.join(workdir, "%s-%d" % (terminal, s))
            os.mkdir(d)
            winsize = ("/usr/bin/python3 -c 'import fcntl, termios, struct; print(*struct.unpack(\"HHHH\", "
                       "fcntl.ioctl(0, termios.TIOCGWINSZ, bytes(8))))' > {d}/{name}.tmp; mv {d}/{name}.tmp {d}/{name}")
            # The terminal's window is the shell's parent's.
            resize = "" if larger is None else (
                "(sleep %s; xdotool windowsize --usehints $(xdotool search --sync --pid $PPID | head -1) %d %d) & " % (
                    RESIZE_AFTER, larger[0], larger[1]))
            # No echo: a terminal slowed by the others starting beside it
            # can answer the host's queries after the run has ended, and the
            # terminal's line discipline would print that answer below the
            # picture (the host, having had no answer in time, chose from
            # the environment, which the err file says).
            line = (winsize.replace("{name}", "winsize") + "; stty -echo; " + resize +
                    "{prog} --terminal --stats --terminal-graphics {graphics} {args} 2> {d}/err;"
                    " echo $? > {d}/exit; " + winsize.replace("{name}", "winsize-at-end") +
                    "; printf '\\033[?25l'; exec sleep 600").format(
                        d=shlex.quote(d), prog=shlex.quote(os.path.join(bin_dir, program)), graphics=graphics,
                        args=" ".join(shlex.quote(a) for a in args))
            log = open(os.path.join(d, "terminal.log"), "w")
            processes.append((subprocess.Popen(command(cols, rows, line), env=dict(env, DISPLAY=x.screen(s)),
                                               stdout=log, stderr=log, start_new_session=True), log))
        for s, (program, args, (cols, rows), graphics, larger) in enumerate(runs):
            d = os.path.join(workdir, "%s-%d" % (terminal, s))
            run = TerminalRun(terminal, processes[s][0], d, program, args, cols, rows, larger)
            check_terminal_picture(bin_dir, workdir, x, s, run, protocol, graphics, border, tolerance, largest)
    finally:
        for p, log in processes:
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            p.wait()
            log.close()
        x.stop()


class TerminalRun:
    """One program run in one terminal window: the terminal's process and
    the directory where the run leaves its size, its standard error and its
    exit code."""

    def __init__(self, terminal, process, d, program, args, cols, rows, larger=None):
        self.process, self.d, self.program, self.args = process, d, program, args
        self.start_cols, self.start_rows = cols, rows
        self.cols, self.rows = larger or (cols, rows)  # where the picture ends
        self.what = "%s, %s at %dx%d" % (terminal, program, cols, rows)
        if larger:
            self.what += " made %dx%d" % larger

    def terminal_said(self):
        with open(os.path.join(self.d, "terminal.log")) as f:
            return f.read()[-2000:]

    def wait_for_file(self, name, what, timeout=60.0, first=False):
        """The file's text once the run has written it; a terminal that ended
        or a run that takes too long fails. `first`: the file the terminal's
        command writes first, so that a terminal that ends without it could
        not start."""
        path = os.path.join(self.d, name)
        deadline = time.monotonic() + timeout
        while not os.path.exists(path):
            code = self.process.poll()
            if code is not None:
                raise (CannotStart if first else Failure)("%s: the terminal ended (status %s) before %s; it said: %s" % (
                    self.what, code, what, self.terminal_said()))
            check(time.monotonic() < deadline, "%s: timed out waiting for %s; the terminal said: %s" % (
                self.what, what, self.terminal_said()))
            time.sleep(0.05)
        with open(path) as f:
            return f.read()


# How long a terminal may take to show what it has read, after the run ends.
SETTLE_TIMEOUT = 20.0


def check_terminal_picture(bin_dir, workdir, x, s, run, protocol, graphics, border, tolerance, largest):
    what = run.what
    winsize = [int(v) for v in run.wait_for_file("winsize", "the terminal's size", first=True).split()]
    check(winsize[:2] == [run.start_rows, run.start_cols], "%s: the terminal has %dx%d cells" % (what, winsize[1],
                                                                                                 winsize[0]))
    code = run.wait_for_file("exit", "the end of the run").strip()
    winsize = [int(v) for v in run.wait_for_file("winsize-at-end", "the terminal's size at the end").split()]
    check(winsize[:2] == [run.rows, run.cols], "%s: at the end the terminal has %dx%d cells" % (what, winsize[1],
                                                                                                winsize[0]))
    cell_w, cell_h = winsize[2] // run.cols, winsize[3] // run.rows
    with open(os.path.join(run.d, "err")) as f:
        err = f.read()
    check(code == "0", "%s: exit code %s: %s" % (what, code, err))
    check("graphics: %s (" % protocol in err, "%s: the host did not choose %s (--terminal-graphics %s): %s" % (
        what, protocol, graphics, err))
    expected, geometry = expected_screen(headless_screenshot(bin_dir, run.program, run.args, workdir),
                                         run.cols, run.rows, cell_w, cell_h, *largest)
    box = (border, border, border + run.cols * cell_w, border + run.rows * cell_h)
    # The terminal draws what it has read in its own time: captured again
    # until the picture is right; past the time, the last capture is the
    # terminal's picture.
    deadline = time.monotonic() + SETTLE_TIMEOUT
    while True:
        code = run.process.poll()
        check(code is None, "%s: the terminal ended (status %s) before its picture was right; it said: %s" % (
            what, code, run.terminal_said()))
        got = x.capture(s, box)
        if first_difference(expected, got, tolerance) is None:
            break
        if time.monotonic() > deadline:
            got.save(os.path.join(workdir, "failed-%s-%s-%dx%d.png" % (what.split(",")[0], run.program, run.cols,
                                                                        run.rows)))
            compare(what, expected, got, geometry, tolerance, (cell_w, cell_h))
        time.sleep(0.2)
    print("ok: %s, cells of %dx%d pixels, scale %dx%d" % (what, cell_w, cell_h, geometry[0], geometry[1]))


# The size of DejaVu Sans Mono at which xterm's cells are as high as the
# font's glyphs: at 10 and 11 pt every glyph, block or box-drawing line,
# leaves a pixel row of the cell's background between rows.
WALLS_FONT_SIZE = 12


def check_walls(bin_dir, workdir):
    """galton's symbols in xterm: each wall of the bins one line of pixels
    from its top to the floor, its cells joined."""
    x = Xvfb([(80 * 12, 25 * 24)], workdir)
    d = os.path.join(workdir, "walls")
    os.mkdir(d)
    line = ("{prog} --terminal --terminal-graphics symbols --keys '5\\n' 2> {d}/err; echo $? > {d}/exit; "
            "printf '\\033[?25l'; exec sleep 600").format(prog=shlex.quote(os.path.join(bin_dir, "galton")),
                                                          d=shlex.quote(d))
    command = ["xterm", "-fa", "DejaVu Sans Mono", "-fs", str(WALLS_FONT_SIZE), "-geometry", "80x25+0+0", "-bw", "0",
               "-b", str(XTERM_BORDER), "-e", "sh", "-c", line]
    env = {k: v for k, v in os.environ.items() if not k.startswith(("TERM", "COLORTERM"))}
    log = open(os.path.join(d, "terminal.log"), "w")
    process = subprocess.Popen(command, env=dict(env, DISPLAY=x.screen(0), LC_ALL="C.UTF-8"), stdout=log, stderr=log,
                               start_new_session=True)
    try:
        deadline = time.monotonic() + 60
        while not os.path.exists(os.path.join(d, "exit")):
            check(time.monotonic() < deadline and process.poll() is None, "xterm: galton did not end")
            time.sleep(0.1)
        time.sleep(1.0)
        shot = x.capture(0, (0, 0, 80 * 12, 25 * 24))
    finally:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait()
        log.close()
        x.stop()
    px = shot.load()
    red = lambda p: p[0] > 120 and p[1] < 110 and p[2] < 110
    columns = [xx for xx in range(shot.width) if sum(red(px[xx, y]) for y in range(shot.height)) > 100]
    walls = []
    for xx in columns:
        if walls and xx == walls[-1][-1] + 1:
            walls[-1].append(xx)
        else:
            walls.append([xx])
    check(len(walls) >= 9, "xterm: %d walls of the bins found" % len(walls))
    # The walls stand on the floor, a green line; the counts below are red too.
    green = lambda p: p[1] > 150 and p[0] < 150
    floor = min(y for y in range(shot.height) if sum(green(px[xx, y]) for xx in range(shot.width)) > 200)
    # Each wall, from the floor up, is red for its whole height, 80 of the
    # screen's 200 rows (the floor lies at row 180 of them): a gap between
    # two cells ends it short, red again just above.
    cell_h = floor / 22.5
    walls = [wall for wall in walls if any(red(px[wall[len(wall) // 2], y]) for y in range(floor - 4, floor))]
    check(len(walls) >= 9, "xterm: %d walls on the floor" % len(walls))
    for wall in walls:
        xx = wall[len(wall) // 2]
        y = max(y for y in range(floor - 4, floor) if red(px[xx, y]))
        top = y
        while top > 0 and red(px[xx, top - 1]):
            top -= 1
        resumes = [t for t in range(max(0, top - 4), top - 1) if red(px[xx, t])]
        check(not resumes and y - top + 1 >= 9 * cell_h,
              "xterm, DejaVu Sans Mono %d pt: the wall at x %d is red from row %d to %d only%s" % (
                  WALLS_FONT_SIZE, xx, top, y, ", and again at %s" % resumes if resumes else ""))
    print("ok: %d walls without a gap in xterm, DejaVu Sans Mono %d pt" % (len(walls), WALLS_FONT_SIZE))


SKIPPED = 77  # ctest's SKIP_RETURN_CODE for this test


def scenarios():
    """The scenarios by name, for --only and ctest: the streams, then each
    terminal."""
    return ["streams"] + list(TERMINALS) + ["xterm_walls"]


def run_scenario(name, bin_dir, workdir, skipped):
    if name == "streams":
        check_streams(bin_dir, workdir)
        return
    if name == "xterm_walls":
        if shutil.which("xterm") is None:
            skipped.append("xterm's walls (xterm not installed; scripts/install-deps.sh --tests installs it)")
        else:
            check_walls(bin_dir, workdir)
        return
    if shutil.which(name) is None:
        skipped.append("%s (not installed; scripts/install-deps.sh --tests installs it)" % name)
        return
    try:
        run_in_terminals(bin_dir, workdir, name)
    except CannotStart as e:
        # Kitty needs OpenGL 3.3, which not every machine gives; xterm
        # starts wherever X does.
        if name == "xterm":
            raise
        skipped.append("%s (it cannot start here: %s)" % (name, e))


def main():
    arguments = sys.argv[1:]
    if arguments == ["--list"]:
        print("\n".join(scenarios()))
        return 0
    chosen = scenarios()
    if len(arguments) == 3 and arguments[1] == "--only" and arguments[2] in chosen:
        chosen = [arguments[2]]
    elif len(arguments) != 1:
        print("usage: terminal_pictures_e2e.py BIN_DIR [--only NAME], terminal_pictures_e2e.py --list")
        return 2
    if Image is None:
        print("FAIL: python3-pil is not installed (scripts/install-deps.sh --tests installs it)")
        return 1
    bin_dir = os.path.abspath(arguments[0])
    terminals = [t for t in chosen if t in TERMINALS and shutil.which(t) is not None]
    needed = (["sixel2png"] if "streams" in chosen else []) + (["Xvfb", "import", "xdotool"] if terminals or "xterm_walls" in chosen else [])
    missing = [t for t in needed if shutil.which(t) is None]
    if missing:
        print("FAIL: not installed: %s (scripts/install-deps.sh --tests installs them)" % " ".join(missing))
        return 1
    skipped = []
    workdir = tempfile.mkdtemp(prefix="pc-pictures-e2e-")
    keep = False
    try:
        for name in chosen:
            run_scenario(name, bin_dir, workdir, skipped)
    except Failure as e:
        keep = True
        print("FAIL: %s\n  (the run's files are kept in %s)" % (e, workdir))
        return 1
    finally:
        if not keep:
            shutil.rmtree(workdir, ignore_errors=True)
    if skipped:
        for what in skipped:
            print("SKIPPED: the pictures in %s" % what)
        print("the rest PASSED; the test counts as skipped")
        return SKIPPED
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
