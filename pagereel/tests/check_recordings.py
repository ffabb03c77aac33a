#!/usr/bin/env python3
"""Records pages served on loopback with pagereel and checks the videos.

Usage: check_recordings.py <pagereel binary>   (needs a display: run under xvfb-run)
"""
import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading
import unittest

PAGEREEL = None

BANDS = ["#ff0000", "#00ff00", "#0000ff", "#ffff00", "#ff00ff", "#00ffff", "#800000", "#008000"]
BAND_CSS = 300
PAGE_BG = "#123456"
SHORT_BG = "#ff8000"
HOLD = 1.0
SPEED = 250.0
FPS = 30


def long_page():
    bands = "".join(
        f'<div style="height:{BAND_CSS}px;background:{c};font:40px sans-serif">{i}</div>'
        for i, c in enumerate(BANDS)
    )
    return f'<!doctype html><html><body style="margin:0;background:{PAGE_BG}">{bands}</body></html>'


PAGES = {
    "/long.html": long_page(),
    "/endless.html": '<!doctype html><html><body style="margin:0">'
    '<div style="height:200000px;background:linear-gradient(#f00,#00f)"></div></body></html>',
    "/short.html": f'<!doctype html><html><body style="margin:0;background:{SHORT_BG}">'
    '<div style="height:100px;background:#0000ff"></div></body></html>',
}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        page = PAGES.get(self.path)
        body = (page or "<h1>not here</h1>").encode()
        self.send_response(200 if page else 404)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def rgb(hex_colour):
    return tuple(int(hex_colour[i : i + 2], 16) for i in (1, 3, 5))


def probe(path):
    out = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
         "stream=codec_name,pix_fmt,width,height,r_frame_rate,nb_read_frames:format=duration",
         "-of", "json", path],
        check=True, capture_output=True, text=True).stdout
    info = json.loads(out)
    stream = info["streams"][0]
    stream["duration"] = float(info["format"]["duration"])
    return stream


def frames(path, width, height, step=10):
    """Every frame, reduced by `step` in both directions, as rows of RGB triples."""
    w, h = width // step, height // step
    raw = subprocess.run(
        ["ffmpeg", "-v", "error", "-i", path, "-vf", f"scale={w}:{h}:flags=area",
         "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
        check=True, capture_output=True).stdout
    size = w * h * 3
    out = []
    for k in range(len(raw) // size):
        data = raw[k * size : (k + 1) * size]
        out.append([[tuple(data[(y * w + x) * 3 : (y * w + x) * 3 + 3]) for x in range(w)]
                    for y in range(h)])
    return out


def near(a, b, tol=28):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def index_at_head(file):
    with open(file, "rb") as f:
        head = f.read(1 << 16)
    return head.find(b"moov") < head.find(b"mdat") if b"mdat" in head else b"moov" in head


class PagereelTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        cls.base = f"http://127.0.0.1:{cls.server.server_address[1]}"
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.tmp = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.tmp.cleanup()

    def record(self, path, width, height, scale, safe_top, name):
        out = os.path.join(self.tmp.name, name)
        run = subprocess.run([PAGEREEL, self.base + path, str(width), str(height), scale,
                              str(safe_top), out], capture_output=True, text=True, timeout=240)
        return run, out

    def test_long_page_scrolls_top_to_bottom(self):
        # 393 × 3 = 1179 pixels: an odd width, padded to 1180 in the file.
        width, height, scale, safe = 393, 852, 3, 59
        run, out = self.record("/long.html", width, height, "3", safe, "long.mp4")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, "")
        self.assertTrue(index_at_head(out), "the index must come before the media data")

        info = probe(out)
        self.assertEqual((info["codec_name"], info["pix_fmt"]), ("h264", "yuv420p"))
        self.assertEqual((info["width"], info["height"]), (1180, 2556))
        self.assertEqual(info["r_frame_rate"], "30/1")
        travel = len(BANDS) * BAND_CSS - (height - safe)
        expected = 2 * HOLD + travel / SPEED
        self.assertAlmostEqual(info["duration"], expected, delta=1.5 / FPS)

        shots = frames(out, 1180, 2556)
        self.assertEqual(len(shots), int(info["nb_read_frames"]))
        step = 10 / scale  # CSS pixels per reduced row

        def at(frame, css_y):
            return frame[int(css_y / step)][59]

        first, last = shots[0], shots[-1]
        self.assertTrue(near(at(first, safe / 2), rgb(PAGE_BG)), at(first, safe / 2))
        self.assertTrue(near(at(last, safe / 2), rgb(PAGE_BG)), "the safe band stays blank")
        self.assertTrue(near(at(first, safe + BAND_CSS / 2), rgb(BANDS[0])))
        self.assertTrue(near(at(last, height - BAND_CSS / 2), rgb(BANDS[-1])))
        self.assertTrue(near(at(first, height - 20), rgb(BANDS[2])))

        # Three seconds in (two of scrolling), the page has moved 500 CSS pixels:
        # the edge between bands 1 and 2 (page y 600) sits 100 px below the safe band.
        mid = shots[3 * FPS]
        edge = next(y for y in range(len(mid)) if near(mid[y][59], rgb(BANDS[2])))
        self.assertAlmostEqual(edge * step, safe + 2 * BAND_CSS - 2 * SPEED, delta=2 * step)

    def test_short_page_is_a_still_video(self):
        run, out = self.record("/short.html", 393, 852, "2.5", 47, "short.mp4")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, "")
        info = probe(out)
        self.assertEqual((info["width"], info["height"]), (984, 2130))  # 982.5 → 983 → 984
        self.assertAlmostEqual(info["duration"], 2 * HOLD, delta=1.5 / FPS)
        shots = frames(out, 984, 2130)
        first, last = shots[0], shots[-1]
        drift = max(abs(a - b) for r1, r2 in zip(first, last) for p1, p2 in zip(r1, r2)
                    for a, b in zip(p1, p2))
        self.assertLessEqual(drift, 12, "nothing moves on a page that fits")
        self.assertTrue(near(shots[0][2][49], rgb(SHORT_BG)), "safe band in the page colour")
        self.assertTrue(near(shots[0][int(50 * 2.5 / 10) + 12][49], rgb("#0000ff")))

    def test_a_very_long_page_is_cut_to_what_a_recording_can_hold(self):
        # At 4× the picture can hold 32,000 rows: 8,000 CSS pixels less a margin of 100.
        run, out = self.record("/endless.html", 100, 200, "4", 0, "endless.mp4")
        self.assertEqual(run.returncode, 0, run.stderr)
        info = probe(out)
        self.assertEqual((info["width"], info["height"]), (400, 800))
        self.assertAlmostEqual(info["duration"], 2 * HOLD + (7900 - 200) / SPEED, delta=0.5)

    def test_failures_exit_non_zero_with_a_reason_and_no_file(self):
        cases = [
            ("/missing.html", "404"),
            # Nothing listens on port 1; the address of the test server is replaced.
            ("@http://127.0.0.1:1/", "não foi possível abrir"),
        ]
        for path, reason in cases:
            with self.subTest(path=path):
                if path.startswith("@"):
                    out = os.path.join(self.tmp.name, "fail.mp4")
                    run = subprocess.run([PAGEREEL, path[1:], "393", "852", "3", "0", out],
                                         capture_output=True, text=True, timeout=120)
                else:
                    run, out = self.record(path, 393, 852, "3", 0, "fail.mp4")
                self.assertNotEqual(run.returncode, 0)
                self.assertIn(reason, run.stderr)
                self.assertFalse(os.path.exists(out))

    def test_bad_arguments_are_refused_before_loading(self):
        out = os.path.join(self.tmp.name, "args.mp4")
        for args in (["ftp://x", "393", "852", "3", "0"], [self.base, "0", "852", "3", "0"],
                     [self.base, "393", "852", "nan", "0"], [self.base, "393", "852", "3", "852"]):
            with self.subTest(args=args):
                run = subprocess.run([PAGEREEL, *args, out], capture_output=True, text=True)
                self.assertNotEqual(run.returncode, 0)
                self.assertNotEqual(run.stderr.strip(), "")
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    PAGEREEL = sys.argv.pop(1)
    unittest.main(verbosity=2)
