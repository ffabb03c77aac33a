#!/usr/bin/env python3
"""End to end: a batch plan of 2 models x 2 colours rendered by pravelin-batch with the real
headless shell (under xvfb-run, as there is no display), then run again (everything skipped),
then handed to a single-node Slurm cluster on loopback with two frame ranges per variant,
which must give the same movies frame for frame. Also: a plan with colliding names renders
nothing; --dry-run submits nothing; a missing sbatch is named; a plan of sites served on
loopback records each site once with the real recorder, shows it on the screen, and fails only
the variant whose page does not load.

usage: batch_e2e.py <build dir> <source dir>
"""
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

build, source = sys.argv[1], sys.argv[2]
batch = os.path.join(build, "native/batch/pravelin-batch")
failures = []


def check(name, ok, detail=""):
    print(("ok - " if ok else "not ok - ") + name + ("" if ok else f": {detail}"), flush=True)
    if not ok:
        failures.append(name)


def run(args, **kw):
    return subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True, **kw)


def frame_hashes(path):
    out = run(["ffmpeg", "-v", "error", "-i", path, "-pix_fmt", "rgba", "-f", "framemd5", "-"]).stdout
    return [l.split(",")[-1].strip() for l in out.splitlines() if l and not l.startswith("#")]


def centre_pixel(path):
    """RGBA of the first frame's centre, averaged over 3 x 3 pixels."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-frames:v", "1", "-vf", "crop=3:3:(iw-3)/2:(ih-3)/2",
                          "-f", "rawvideo", "-pix_fmt", "rgba", "-"], stdin=subprocess.DEVNULL, capture_output=True).stdout
    return [sum(raw[i::4]) / 9 for i in range(4)] if len(raw) == 36 else None


def summary(folder):
    with open(os.path.join(folder, "resumo.jsonl")) as f:
        return [json.loads(l) for l in f]


class Site(http.server.BaseHTTPRequestHandler):
    """A page that is one big green block, and 404 for anything else; counts what was asked."""
    requests = []
    page = (b"<!doctype html><html><body style='margin:0;background:#fff'>"
            b"<div style='height:3000px;background:#00c800'></div></body></html>")

    def do_GET(self):
        Site.requests.append(self.path)
        found = self.path == "/bloco.html"
        self.send_response(200 if found else 404)
        self.send_header("Content-Type", "text/html")
        self.end_headers()
        self.wfile.write(Site.page if found else b"nada")

    def log_message(self, *args):
        pass


def facing_camera(source, out):
    """The turning phone held still, screen to the camera, so the frame's centre is the screen's."""
    with open(source) as f:
        file = json.load(f)
    device = file["project"]["devices"][0]
    device["rotation"] = [0, 0, 0]
    file["project"]["tracks"] = [t for t in file["project"]["tracks"] if t["targetId"] != device["id"]]
    with open(out, "w") as f:
        json.dump(file, f)


work = tempfile.mkdtemp(prefix="pravelin-batch-e2e-")
env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
env.update(HOME=os.path.join(work, "home"), PRAVELIN_BIN=os.path.join(build, "shell/pravelin"),
           PRAVELIN_READY_TIMEOUT_MS="240000")
os.makedirs(env["HOME"])
acervo = subprocess.Popen([os.path.join(build, "acervo/acervo"), "--host", "127.0.0.1", "--port", "0",
                           "--library", os.path.join(source, "library")],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
env["PRAVELIN_API_BASE"] = acervo.stdout.readline().strip()
cluster = os.path.join(work, "slurm")
cluster_script = os.path.join(source, "native/batch/tests/slurm-cluster.sh")
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Site)
threading.Thread(target=server.serve_forever, daemon=True).start()
try:
    shutil.copy(os.path.join(source, "examples/telefone-girando.pravelin"), os.path.join(work, "base.pravelin"))
    variants = [("iphone-17-pro", "Laranja-cósmico"), ("iphone-17-pro", "Azul-intenso"),
                ("galaxy-s25", "Verde Menta"), ("galaxy-s25", "Azul Marinho")]
    plan = {
        "project": "base.pravelin",
        "output": {"folder": "local", "name": "{model}-{color}.mov", "format": "prores", "height": 240, "fps": 12},
        "duration": 1,
        "variants": [{"modelId": m, "color": c} for m, c in variants],
    }
    with open(os.path.join(work, "plano.json"), "w") as f:
        json.dump(plan, f)

    # Colliding names: refused before anything renders.
    bad = dict(plan, output=dict(plan["output"], name="{model}.mov", folder="recusado"))
    with open(os.path.join(work, "ruim.json"), "w") as f:
        json.dump(bad, f)
    r = run([batch, os.path.join(work, "ruim.json")], env=env)
    check("colliding names refused", r.returncode == 1 and "duas variações gravariam o mesmo arquivo \"iphone-17-pro.mov\"" in r.stdout, r.stdout)
    check("nothing made for a refused plan", not os.path.exists(os.path.join(work, "recusado")))

    started = time.time()
    r = run([batch, os.path.join(work, "plano.json"), "--jobs", "4"], env=env)
    check("local batch ok", r.returncode == 0, r.stdout + r.stderr)
    print(f"# local batch: {time.time() - started:.0f} s", flush=True)
    local = os.path.join(work, "local")
    outputs = [os.path.join(local, f"{m}-{c}.mov") for m, c in variants]
    lines = summary(local) if os.path.exists(os.path.join(local, "resumo.jsonl")) else []
    check("summary: 4 ok", [l["status"] for l in lines] == ["ok"] * 4, lines)
    check("plain progress lines", r.stdout.count("] ok ") == 4, r.stdout)
    # The first frame shows the phone's side: its body colour at the centre.
    pixels = [centre_pixel(p) for p in outputs]
    print(f"# centre pixels: {pixels}", flush=True)
    if all(pixels):
        orange, blue, mint, navy = pixels
        check("device at the centre", all(p[3] > 200 for p in pixels), pixels)
        check("orange is orange", orange[0] > orange[2] + 40, orange)
        check("deep blue is blue", blue[2] > blue[0], blue)
        check("mint is lighter than navy", sum(mint[:3]) > sum(navy[:3]) + 60, (mint, navy))
        check("mint is green", mint[1] >= mint[0] and mint[1] >= mint[2], mint)
    else:
        check("first frames decoded", False, pixels)
    stamps = [os.path.getmtime(p) for p in outputs if os.path.exists(p)]

    r = run([batch, os.path.join(work, "plano.json"), "--jobs", "4"], env=env)
    lines = summary(local)
    check("second run skips everything", r.returncode == 0 and [l["status"] for l in lines] == ["em dia"] * 4, lines)
    check("outputs untouched", stamps == [os.path.getmtime(p) for p in outputs if os.path.exists(p)])

    # Sites: two variants share one page (one recording), one page is missing (only that
    # variant fails, with the recorder's message), and one screen shows a picture instead.
    facing_camera(os.path.join(work, "base.pravelin"), os.path.join(work, "de-frente.pravelin"))
    run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=0x2040ff:s=96x208", "-frames:v", "1",
         os.path.join(work, "tela.png")])
    page = f"http://127.0.0.1:{server.server_address[1]}/bloco.html"
    missing = f"http://127.0.0.1:{server.server_address[1]}/falta.html"
    sites_plan = {
        "project": "de-frente.pravelin",
        "output": {"folder": "sitios", "name": "{index}.mov", "format": "prores", "height": 240, "fps": 12},
        "duration": 1,
        "variants": [{"site": page}, {"site": page, "color": "Azul-intenso"}, {"site": missing},
                     {"screen": "tela.png"}],
    }
    with open(os.path.join(work, "sitios.json"), "w") as f:
        json.dump(sites_plan, f)
    r = run([batch, os.path.join(work, "sitios.json"), "--slurm", "--dry-run"], env=env)
    check("dry run records nothing", r.returncode == 0 and "2 site(s) seriam gravados" in r.stdout
          and Site.requests == [], (r.stdout, Site.requests))
    r = run([batch, os.path.join(work, "sitios.json"), "--jobs", "4"], env=env)
    sites_folder = os.path.join(work, "sitios")
    lines = summary(sites_folder) if os.path.exists(os.path.join(sites_folder, "resumo.jsonl")) else []
    check("only the missing page fails", r.returncode == 1 and [l["status"] for l in lines] == ["ok", "ok", "falhou", "ok"]
          and "3.mov" in r.stderr, (r.stdout, r.stderr, lines))
    check("the recorder's message", len(lines) == 4 and lines[2].get("message", "").startswith(
        f"site {missing}: a página respondeu com o status HTTP 404"), lines)
    check("one recording for two variants", Site.requests.count("/bloco.html") == 1, Site.requests)
    with open(os.path.join(sites_folder, "projetos/1.pravelin")) as f:
        media = json.load(f)["project"]["devices"][0]["media"]
    check("the recording is the device's media", media["type"] == "site" and media["url"] == page
          and media["video"].startswith("data:video/mp4;base64,") and media["duration"] > 0,
          {k: v for k, v in media.items() if k != "video"})
    pixels = [centre_pixel(os.path.join(sites_folder, f"{n}.mov")) for n in (1, 2, 4)]
    print(f"# screen centres: {pixels}", flush=True)
    if all(pixels):
        check("the site's green on the screen", all(p[1] > p[0] + 40 and p[1] > p[2] + 40 for p in pixels[:2]), pixels)
        check("the picture's blue on the screen", pixels[2][2] > pixels[2][0] + 40, pixels)
    else:
        check("site frames decoded", False, pixels)
    r = run([batch, os.path.join(work, "sitios.json"), "--jobs", "4"], env=env)
    lines = summary(sites_folder)
    check("finished sites are not recorded again", [l["status"] for l in lines] == ["em dia", "em dia", "falhou", "em dia"]
          and Site.requests.count("/bloco.html") == 1 and Site.requests.count("/falta.html") == 2, (lines, Site.requests))

    # Slurm: a dry run submits nothing; without sbatch the plan is refused naming it.
    plan["output"]["folder"] = "cluster"
    with open(os.path.join(work, "cluster.json"), "w") as f:
        json.dump(plan, f)
    empty = os.path.join(work, "sem-programas")
    os.makedirs(empty)
    no_slurm = dict(env, PATH=empty)
    r = run([batch, os.path.join(work, "cluster.json"), "--slurm"], env=no_slurm)
    check("missing sbatch named", r.returncode == 1 and "sbatch não encontrado" in r.stdout, r.stdout)

    out = run([cluster_script, "start", cluster], env=env)
    check("cluster started", out.returncode == 0, out.stderr)
    env["SLURM_CONF"] = os.path.join(cluster, "slurm.conf")
    r = run([batch, os.path.join(work, "cluster.json"), "--slurm", "--shards-per-variant", "2", "--dry-run"], env=env)
    check("dry run prints the scripts", r.returncode == 0 and "#SBATCH --array=0-7" in r.stdout and "--finish" in r.stdout, r.stdout)
    check("dry run submits nothing", run(["squeue", "-h"], env=env).stdout.strip() == "")

    started = time.time()
    r = run([batch, os.path.join(work, "cluster.json"), "--slurm", "--shards-per-variant", "2"], env=env)
    check("submitted", r.returncode == 0 and r.stdout.startswith("ok enviado ao Slurm: 8 tarefas"), r.stdout + r.stderr)
    while run(["squeue", "-h"], env=env).stdout.strip() and time.time() - started < 780:
        time.sleep(2)
    print(f"# slurm batch: {time.time() - started:.0f} s", flush=True)
    folder = os.path.join(work, "cluster")
    lines = summary(folder) if os.path.exists(os.path.join(folder, "resumo.jsonl")) else []
    check("cluster summary: 4 ok", [l["status"] for l in lines] == ["ok"] * 4,
          (lines, open(os.path.join(folder, "slurm/logs/join.log")).read() if os.path.exists(os.path.join(folder, "slurm/logs/join.log")) else ""))
    for (m, c), local_out in zip(variants, outputs):
        joined = os.path.join(folder, f"{m}-{c}.mov")
        a, b = frame_hashes(local_out), frame_hashes(joined) if os.path.exists(joined) else []
        check(f"{m}-{c}: same 12 frames on the cluster", len(a) == 12 and a == b, (len(a), len(b)))
finally:
    server.shutdown()
    subprocess.run([cluster_script, "stop", cluster], stdin=subprocess.DEVNULL)
    acervo.terminate()
    acervo.wait()
    shutil.rmtree(work, ignore_errors=True)

print(f"batch_e2e: {len(failures)} failed")
sys.exit(1 if failures else 0)
