#!/usr/bin/env python3
"""A minimal Debian system of this machine's own release (debootstrap --variant=minbase) into which
the .deb built here is installed as a new user's machine would take it:
`apt-get install --no-install-recommends ./package.deb`.

  minimal_root.py prepare CACHE DEB   makes the root in CACHE (once) and fetches every package the
                                      .deb pulls in into the root's own apt cache: needs Debian's
                                      mirror, and nothing more once done for this .deb
  minimal_root.py try CACHE DEB       installs DEB into a fresh copy of the root (an overlay: the
                                      prepared root stays as it was) and runs the app there, first
                                      where WebKit's sandbox cannot start (the root is not a mount
                                      point), then where it can; prints what it found as JSON.
                                      Offline. Needs root; its mounts end with it.
"""
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import displays  # noqa: E402


def release():
    """This machine's Debian release, whose libraries the .deb was built against."""
    with open("/etc/os-release", encoding="utf-8") as about:
        return re.search(r"^VERSION_CODENAME=(\S+)", about.read(), re.M)[1]


EXECUTABLE = "/usr/bin/zunivela-painel"
TITLE = "Zunivela — Zodozu de Controle"
CLEAN_ENV = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8", "DEBIAN_FRONTEND": "noninteractive"}


def mirrors():
    """The machine's own Debian mirrors, from its apt sources: the archive and the security one."""
    found = []
    for path in glob.glob("/etc/apt/sources.list.d/*.sources") + ["/etc/apt/sources.list"]:
        try:
            text = open(path, encoding="utf-8").read()
        except OSError:
            continue
        found += re.findall(r"^URIs:\s*(\S+)", text, re.M) + re.findall(r"^deb\s+(?:\[[^]]*\]\s+)?(\S+)", text, re.M)
    archive = next((u.rstrip("/") for u in found if u.rstrip("/").endswith("/debian")), "http://deb.debian.org/debian")
    security = next((u.rstrip("/") for u in found if u.rstrip("/").endswith("/debian-security")),
                    "http://deb.debian.org/debian-security")
    return archive, security


def chroot(root, *command, check=True, env=None, timeout=1800):
    return subprocess.run(["chroot", root, *command], env=dict(env or CLEAN_ENV), capture_output=True, text=True,
                          check=check, timeout=timeout)


def base(cache):
    """The prepared root lies in a folder of its own within it, so that the root itself, as a chroot
    is, is no mount point in an overlay of it."""
    return os.path.join(cache, release())


def prepare(cache, deb):
    root = os.path.join(base(cache), "root")
    archive, security = mirrors()
    if not os.path.exists(os.path.join(root, "usr", "bin", "apt-get")):
        shutil.rmtree(base(cache), ignore_errors=True)
        os.makedirs(root)
        with open(os.path.join(cache, "debootstrap.log"), "w", encoding="utf-8") as log:
            subprocess.run(["debootstrap", "--variant=minbase", release(), root, archive], stdout=log,
                           stderr=subprocess.STDOUT, check=True)
    # The release with its updates, as an installed system has them: the .deb's libraries come
    # from the same versions as this machine's.
    with open(os.path.join(root, "etc", "apt", "sources.list"), "w", encoding="utf-8") as sources:
        sources.write(f"deb {archive} {release()} main\ndeb {archive} {release()}-updates main\n"
                      f"deb {security} {release()}-security main\n")
    staged = os.path.join(root, "tmp", os.path.basename(deb))
    shutil.copy(deb, staged)
    install = ["apt-get", "install", "-y", "-qq", "--no-install-recommends", "/tmp/" + os.path.basename(deb)]
    try:
        # What is still to fetch for this .deb: nothing, once prepared (and then no mirror is needed).
        listed = chroot(root, *install, "--print-uris", check=False)
        missing = [line for line in listed.stdout.splitlines() if not line.startswith("'file:")]
        if listed.returncode == 0 and not missing:
            print(f"minimal root in {root} has everything the package needs")
            return
        shutil.copy("/etc/resolv.conf", os.path.join(root, "etc", "resolv.conf"))
        chroot(root, "apt-get", "update", "-qq")
        chroot(root, *install, "--download-only")
    finally:
        os.unlink(staged)
    print(f"minimal root ready in {root}")


def mount(*arguments):
    subprocess.run(["mount", *arguments], check=True)


def system_mounts(root, display):
    """What a running system has and bubblewrap needs: /proc, /sys, /dev and its shared memory, and
    the display's socket."""
    mount("-t", "proc", "proc", f"{root}/proc")
    mount("-t", "sysfs", "sysfs", f"{root}/sys")
    mount("--rbind", "/dev", f"{root}/dev")
    os.makedirs(f"{root}/tmp/.X11-unix", exist_ok=True)
    mount("--bind", "/tmp/.X11-unix", f"{root}/tmp/.X11-unix")


def run_app(root, display, wait_for_window):
    """Starts the installed app in the root as root; what it printed and how it ended, or whether
    its window came, and what the window showed."""
    run = tempfile.mkdtemp(dir=f"{root}/tmp")
    os.chmod(run, 0o700)
    env = {"PATH": CLEAN_ENV["PATH"], "LANG": "C.UTF-8", "HOME": "/root", "DISPLAY": display.name,
           "XDG_RUNTIME_DIR": run[len(root):], "DBUS_SESSION_BUS_ADDRESS": "disabled:"}
    started = time.monotonic()
    app = subprocess.Popen(["chroot", root, EXECUTABLE], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           text=True)
    report = {}
    if wait_for_window:
        window = displays.wait_for(lambda: display.find_window(TITLE) if app.poll() is None else "gone", 30)
        report["window"] = bool(window) and window != "gone"
        if report["window"]:
            time.sleep(4)  # the intro has painted its orange field by now
            shot = display.screenshot(os.path.join(run, "window.png"))
            x, y, width, height = display.geometry(window)
            report["middle"] = display.pixel(shot, x + width // 2, y + height // 2)
        app.terminate()
    try:
        report["output"] = app.communicate(timeout=30)[0]
    except subprocess.TimeoutExpired:
        app.kill()
        report["output"] = app.communicate()[0]
    report["status"] = app.returncode
    report["seconds"] = round(time.monotonic() - started, 1)
    return report


def try_it(cache, deb, work):
    """Everything in a private mount namespace of its own (run_try runs this under unshare), with
    the overlay's changes in `work`."""
    for name in ("upper", "work", "merged"):
        os.makedirs(os.path.join(work, name))
    mount("-t", "overlay", "overlay", "-o",
          f"lowerdir={base(cache)},upperdir={work}/upper,workdir={work}/work", f"{work}/merged")
    root = f"{work}/merged/root"  # a folder, not a mount point: as a chroot is
    found = {}
    shutil.copy(deb, f"{root}/tmp/")
    installed = chroot(root, "apt-get", "install", "-y", "--no-install-recommends", "/tmp/" + os.path.basename(deb),
                       check=False)
    found["install"] = {"status": installed.returncode, "output": (installed.stdout + installed.stderr)[-4000:]}
    if installed.returncode != 0:
        return found
    bundle = f"{root}/etc/ssl/certs/ca-certificates.crt"
    found["certificates"] = open(bundle, encoding="ascii").read().count("BEGIN CERTIFICATE") if os.path.exists(
        bundle) else 0
    # WebKit's network stack verifies through GIO's TLS backend, which takes GnuTLS's system trust:
    # that bundle.
    found["tls_backend"] = bool(glob.glob(f"{root}/usr/lib/*/gio/modules/libgiognutls.so"))
    gnutls = glob.glob(f"{root}/usr/lib/*/libgnutls.so.30")
    found["gnutls_reads_the_bundle"] = bool(gnutls) and b"/etc/ssl/certs/ca-certificates.crt" in open(
        gnutls[0], "rb").read()
    found["packages"] = sorted(chroot(root, "dpkg-query", "-W", "-f", "${Package}\\n").stdout.split())

    display = displays.X11Display("1280x1024")
    try:
        system_mounts(root, display)
        found["without_sandbox"] = run_app(root, display, wait_for_window=False)
        # As a booted system has it: the root a mount point of its own, for bubblewrap.
        subprocess.run(["umount", "-R", f"{root}/tmp/.X11-unix", f"{root}/dev", f"{root}/sys", f"{root}/proc"],
                       check=True)
        mount("--bind", root, root)
        system_mounts(root, display)
        mount("-t", "tmpfs", "-o", "mode=1777", "tmpfs", f"{root}/dev/shm")
        found["with_sandbox"] = run_app(root, display, wait_for_window=True)
    finally:
        display.close()
    return found


def run_try(cache, deb):
    """`try` in a mount namespace of its own, so that nothing it mounts outlives it; what the install
    wrote goes with it."""
    work = tempfile.mkdtemp(prefix="try-", dir=cache)
    try:
        done = subprocess.run(["unshare", "--mount", "--propagation", "private", sys.executable, __file__,
                               "try-here", cache, deb, work], capture_output=True, text=True, timeout=1800)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if done.returncode != 0:
        raise RuntimeError(f"minimal_root.py try failed:\n{done.stdout}\n{done.stderr}")
    return json.loads(done.stdout)


def main(command, cache, deb, work=None):
    cache, deb = os.path.abspath(cache), os.path.abspath(deb)
    if command == "prepare":
        prepare(cache, deb)
    elif command == "try":
        print(json.dumps(run_try(cache, deb), ensure_ascii=False, indent=1))
    elif command == "try-here":
        print(json.dumps(try_it(cache, deb, work), ensure_ascii=False))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(*sys.argv[1:])
