#!/usr/bin/env python3
"""A SIGKILL of pravelin-batch run without a display takes every process it started with it:
the exports (stand-ins that only sleep) and the virtual X servers they were given. This test
makes itself the subreaper of what the batch leaves behind, so anything still alive after the
kill is its child here and is named.

usage: kill_test.py <build dir> <source dir>
"""
import ctypes
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

build, source = sys.argv[1], sys.argv[2]
batch = os.path.join(build, "native/batch/pravelin-batch")
PR_SET_CHILD_SUBREAPER = 36
ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def children():
    """Live processes whose parent is this one (zombies are reaped)."""
    while True:
        try:
            if os.waitpid(-1, os.WNOHANG)[0] == 0:
                break
        except ChildProcessError:
            break
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        state, ppid = stat[stat.rindex(")") + 2:].split()[:2]
        if int(ppid) == os.getpid() and state != "Z":
            found.append(f"{name} ({entry})")
    return found


work = tempfile.mkdtemp(prefix="pravelin-batch-kill-")
try:
    shutil.copy(os.path.join(source, "examples/telefone-girando.pravelin"), os.path.join(work, "base.pravelin"))
    export = os.path.join(work, "export.sh")
    with open(export, "w") as f:
        f.write(f'#!/bin/sh\necho "$DISPLAY" > "{work}/started-$$"\nexec sleep 300\n')
    os.chmod(export, 0o755)
    plan = {"project": "base.pravelin", "output": {"folder": "saida", "name": "v{index}.mp4", "format": "mp4"},
            "variants": [{}, {}]}
    with open(os.path.join(work, "plano.json"), "w") as f:
        json.dump(plan, f)
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env.update(PRAVELIN_BIN=export, PRAVELIN_API_BASE="http://127.0.0.1:9", HOME=work)
    run = subprocess.Popen([batch, os.path.join(work, "plano.json"), "--jobs", "2"], env=env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(600):
        started = [n for n in os.listdir(work) if n.startswith("started-")]
        if len(started) == 2 or run.poll() is not None:
            break
        time.sleep(0.1)
    displays = []
    for name in started:
        with open(os.path.join(work, name)) as f:
            displays.append(f.read().strip())
    ok = len(started) == 2 and all(d.startswith(":") for d in displays)
    print(("ok" if ok else "not ok") + f" - both exports started, each with a display: {displays}")
    run.kill()
    run.wait()
    left = children()
    for _ in range(50):
        if not left:
            break
        time.sleep(0.1)
        left = children()
    print(("ok" if not left else "not ok") + f" - nothing left after SIGKILL: {left}")
    ok = ok and not left
finally:
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    stat = f.read()
                if int(stat[stat.rindex(")") + 2:].split()[1]) == os.getpid():
                    os.kill(int(entry), signal.SIGKILL)
            except (OSError, ValueError):
                pass
    shutil.rmtree(work, ignore_errors=True)
sys.exit(0 if ok else 1)
