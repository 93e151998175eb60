#!/usr/bin/env python3
"""Checks the install layout, the .deb and the macOS property list against desktop/config.json."""

import configparser
import gzip
import json
import os
import plistlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

SOURCE = Path(os.environ["ZODOZU_SOURCE_DIR"])
BUILD = Path(os.environ.get("ZODOZU_BUILD_DIR", ""))
CONFIG_DIR = SOURCE / "desktop"
CONFIG = json.loads((CONFIG_DIR / "config.json").read_text(encoding="utf-8"))
APP_ID = CONFIG["identifier"]
EXE = CONFIG["executable"]
SCHEME_MIME = f"x-scheme-handler/{CONFIG['deepLinkSchemes'][0]}"
TERMS = (CONFIG_DIR / CONFIG["licenseFile"]).resolve()
LONG_DESCRIPTION = (SOURCE / "packaging/linux/description.txt").read_text(encoding="utf-8")


def png_size(path):
    width, height = struct.unpack(">II", path.read_bytes()[16:24])
    return width, height


def expected_icons():
    """hicolor size -> source icon, from the PNGs of the configured icon set."""
    icons = {}
    for name in CONFIG["icons"]:
        match = re.search(r"(\d+)x(\d+)(@2x)?\.png$", name)
        if match:
            scale = 2 if match[3] else 1
            icons[int(match[1]) * scale] = CONFIG_DIR / name
    return icons


def expected_files():
    """Every regular file the install lays out, relative to the prefix."""
    files = {
        f"bin/{EXE}",
        f"share/applications/{APP_ID}.desktop",
        f"share/doc/{EXE}/{TERMS.name}",
        f"share/doc/{EXE}/copyright",
        f"share/doc/{EXE}/changelog.gz",
        f"share/man/man1/{EXE}.1.gz",
        f"share/metainfo/{APP_ID}.metainfo.xml",
        f"lib/{EXE}/page-bridge/libwebshell-page-bridge.so",  # loaded by WebKit's web processes
        f"lib/{EXE}/backend/libwebshell-gtk.so",  # the window backend, loaded by the executable
    }
    files |= {f"share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in expected_icons()}
    # The Linux edition's catalogues, one a language, named after the executable.
    files |= {f"share/locale/{po.stem}/LC_MESSAGES/{EXE}.mo" for po in (SOURCE / "po").glob("*.po")}
    return files


def run(*command, env=None):
    return subprocess.run(command, capture_output=True, text=True, check=True, env=env)


def require(tool):
    path = shutil.which(tool)
    if not path:
        raise AssertionError(f"{tool} is not installed (see scripts/setup.sh)")
    return path


class LinuxInstall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.prefix = Path(cls.tmp.name) / "prefix"
        run(os.environ["CMAKE_COMMAND"], "--install", str(BUILD), "--prefix", str(cls.prefix))
        cls.entry_path = cls.prefix / "share/applications" / f"{APP_ID}.desktop"

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_lays_out_exactly_the_expected_files(self):
        installed = {str(p.relative_to(self.prefix)) for p in self.prefix.rglob("*") if p.is_file()}
        self.assertEqual(installed, expected_files())
        self.assertTrue(os.access(self.prefix / "bin" / EXE, os.X_OK))
        self.assertEqual((self.prefix / f"share/doc/{EXE}/{TERMS.name}").read_bytes(), TERMS.read_bytes())

    def test_the_installed_program_loads_nothing_from_the_build_tree(self):
        build_tree = str(BUILD.resolve())
        for path in sorted(self.prefix.rglob("*")):
            if path.is_file() and path.read_bytes()[:4] == b"\x7fELF":
                with self.subTest(file=str(path.relative_to(self.prefix))):
                    self.assertNotIn(build_tree, run(require("strings"), "-a", str(path)).stdout)
        # A copy of the executable alone finds no window backend, wherever it was built.
        alone = Path(self.tmp.name) / "alone" / "bin"
        alone.mkdir(parents=True)
        shutil.copy2(self.prefix / "bin" / EXE, alone / EXE)
        result = subprocess.run([str(alone / EXE)], capture_output=True, text=True, timeout=30,
                                env={"PATH": os.environ["PATH"], "HOME": self.tmp.name, "DISPLAY": ":0",
                                     "XDG_RUNTIME_DIR": self.tmp.name})
        self.assertEqual(result.returncode, 101)
        self.assertIn("the window backend is not at " + str(alone / ".." / "lib" / EXE / "backend"), result.stderr)

    def test_icons_sit_at_their_sizes(self):
        for size, source in expected_icons().items():
            installed = self.prefix / f"share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png"
            with self.subTest(size=size):
                self.assertEqual(png_size(installed), (size, size))
                self.assertEqual(installed.read_bytes(), source.read_bytes())

    def test_desktop_entry_carries_the_configured_identity(self):
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(self.entry_path, encoding="utf-8")
        entry = dict(parser["Desktop Entry"])
        expected = {
            "Type": "Application",
            "Name": CONFIG["productName"],
            "Comment": CONFIG["description"],
            # Absolute: a user-local install's bin folder is often not on the session's PATH.
            "TryExec": f"{self.prefix}/bin/{EXE}",
            "Exec": f"{self.prefix}/bin/{EXE} %u",
            "Icon": APP_ID,
            "Terminal": "false",
            "MimeType": f"{SCHEME_MIME};",
            "StartupWMClass": EXE,
            # One main category: two put the app in two places of some menus.
            "Categories": "Network;",
        }
        self.assertEqual({key: entry.get(key) for key in expected}, expected)
        result = subprocess.run([require("desktop-file-validate"), str(self.entry_path)],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotIn("error", (result.stdout + result.stderr).lower())

    def test_scheme_resolves_to_the_application_entry(self):
        share = self.prefix / "share"
        run(require("update-desktop-database"), str(share / "applications"))
        home = Path(self.tmp.name) / "home"
        home.mkdir(exist_ok=True)
        # Only the temporary prefix is visible, and no desktop environment is claimed, so the
        # answer can only come from what the install laid out.
        env = {
            "PATH": os.environ["PATH"],
            "HOME": str(home),
            "XDG_DATA_HOME": str(share),
            "XDG_DATA_DIRS": str(share),
            "XDG_CONFIG_HOME": str(home / ".config"),
            "XDG_CONFIG_DIRS": str(home / "etc"),
        }
        result = run(require("xdg-mime"), "query", "default", SCHEME_MIME, env=env)
        self.assertEqual(result.stdout.strip(), f"{APP_ID}.desktop")


class DebPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        out = Path(cls.tmp.name)
        run(os.environ["CPACK_COMMAND"], "-G", "DEB", "--config", str(BUILD / "CPackConfig.cmake"),
            "-B", str(out))
        (cls.deb,) = out.glob("*.deb")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def field(self, name):
        return run("dpkg-deb", "-f", str(self.deb), name).stdout.strip()

    def test_metadata_comes_from_the_configuration(self):
        architecture = run("dpkg", "--print-architecture").stdout.strip()
        self.assertEqual(self.deb.name, f"{EXE}_{CONFIG['version']}_{architecture}.deb")
        self.assertEqual(self.field("Package"), EXE)
        self.assertEqual(self.field("Version"), CONFIG["version"])
        summary, *long_description = self.field("Description").splitlines()
        self.assertEqual(summary, CONFIG["description"])
        paragraphs = "\n".join(line.strip() for line in long_description).replace("\n.\n", "\n\n")
        self.assertEqual(paragraphs, LONG_DESCRIPTION.strip())
        self.assertEqual(self.field("Architecture"), architecture)
        run("dpkg-deb", "-I", str(self.deb))  # the whole control area reads back

    def test_every_part_names_the_one_version_and_dpkg_takes_it(self):
        unpacked = Path(self.tmp.name) / "versions"
        run("dpkg-deb", "-x", str(self.deb), str(unpacked))
        doc = unpacked / f"usr/share/doc/{EXE}"
        changelog = doc / "changelog"
        changelog.write_bytes(gzip.decompress((doc / "changelog.gz").read_bytes()))
        manual = gzip.decompress((unpacked / f"usr/share/man/man1/{EXE}.1.gz").read_bytes()).decode("utf-8")
        metainfo = ElementTree.parse(unpacked / f"usr/share/metainfo/{APP_ID}.metainfo.xml").getroot()
        version = self.field("Version")
        self.assertEqual({
            "changelog": run("dpkg-parsechangelog", "-l", str(changelog), "-S", "Version").stdout.strip(),
            "manual page": re.search(r'^\.TH \S+ 1 "[^"]*" "[^"]* (\S+)"', manual, re.M)[1],
            "metainfo": metainfo.find("releases/release").get("version"),
        }, dict.fromkeys(["changelog", "manual page", "metainfo"], version))
        run("dpkg", "--validate-version", version)

    def test_depends_on_the_runtimes_the_opener_the_dictionary_and_the_trust_store(self):
        depends = {item.split()[0] for item in self.field("Depends").split(", ")}
        self.assertLessEqual({"libgtk-4-1", "libwebkitgtk-6.0-4", "xdg-utils", "hunspell-pt-br", "ca-certificates"},
                             depends)
        # A minimal install (--no-install-recommends) goes without these; a desktop has them.
        self.assertEqual(self.field("Recommends"), "at-spi2-core")

    def test_desktop_entry_runs_the_packaged_executable(self):
        unpacked = Path(self.tmp.name) / "unpacked"
        run("dpkg-deb", "-x", str(self.deb), str(unpacked))
        entry = (unpacked / f"usr/share/applications/{APP_ID}.desktop").read_text(encoding="utf-8")
        self.assertIn(f"\nExec=/usr/bin/{EXE} %u\n", entry)
        self.assertIn(f"\nTryExec=/usr/bin/{EXE}\n", entry)

    def test_carries_the_install_layout_under_usr(self):
        listing = run("dpkg-deb", "-c", str(self.deb)).stdout.splitlines()
        files = {line.split()[-1].removeprefix("./usr/") for line in listing if line.startswith("-")}
        self.assertEqual(files, expected_files())

    def test_lintian_finds_no_error_or_warning(self):
        # Informational tags stay (see docs/packaging.md); errors and warnings fail.
        result = subprocess.run([require("lintian"), "--fail-on", "error,warning", str(self.deb)],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout, r"(?m)^[EW]: ")

    def test_the_binaries_carry_the_distributions_hardening(self):
        unpacked = Path(self.tmp.name) / "hardening"
        run("dpkg-deb", "-x", str(self.deb), str(unpacked))
        elves = [p for p in sorted(unpacked.rglob("*")) if p.is_file() and p.read_bytes()[:4] == b"\x7fELF"]
        self.assertEqual(len(elves), 3)
        # Control-flow protection cannot show in a linked binary on Debian 12 or 13: glibc's start
        # files (crt1.o, crti.o, crtn.o) carry no IBT or SHSTK property, so the linker leaves it out
        # of every binary, the release's own among them (hardening-check says "no" of Debian 13's
        # git, cmake and libgtk-4); our own code is required to have it instead (below). Branch
        # protection is arm64's. Only the executable is required to show fortified calls: the
        # modules' few memcpy-like calls were all proven in bounds by the compiler, which then calls
        # the plain function (the same build flags).
        check = require("hardening-check")
        not_shown = ["--nocfprotection"]
        usage = subprocess.run([check, "--help"], capture_output=True, text=True)
        if "--nobranchprotection" in usage.stdout + usage.stderr:
            not_shown.append("--nobranchprotection")
        for elf in elves:
            options = not_shown + (["--nofortify"] if elf.suffix == ".so" else [])
            with self.subTest(file=str(elf.relative_to(unpacked))):
                result = subprocess.run([check, *options, str(elf)], capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_the_shipped_code_is_built_with_control_flow_and_stack_clash_protection(self):
        # As Debian 13 builds its packages, on every release. Stack-clash probes appear only in
        # functions with large frames, so the flag is read from the build's own commands; the
        # control-flow property is read from each object the compiler made.
        commands = json.loads((BUILD / "compile_commands.json").read_text(encoding="utf-8"))
        shipped = [c for c in commands if Path(c["file"]).resolve().is_relative_to(SOURCE)
                   and Path(c["file"]).resolve().relative_to(SOURCE).parts[0] in ("desktop", "webshell", "url")
                   and "/tools/" not in c["file"]]
        self.assertGreater(len(shipped), 20)
        x86 = run("dpkg", "--print-architecture").stdout.strip() in ("amd64", "i386")
        for command in shipped:
            arguments = command["command"].split()
            with self.subTest(source=str(Path(command["file"]).relative_to(SOURCE))):
                self.assertIn("-fstack-clash-protection", arguments)
                if x86:
                    self.assertIn("-fcf-protection", arguments)
                    obj = Path(command["directory"]) / arguments[arguments.index("-o") + 1]
                    notes = run("readelf", "--notes", str(obj)).stdout
                    self.assertRegex(notes, r"x86 feature: IBT, SHSTK")

    def test_metainfo_is_valid_and_describes_the_package(self):
        unpacked = Path(self.tmp.name) / "metainfo"
        run("dpkg-deb", "-x", str(self.deb), str(unpacked))
        path = unpacked / f"usr/share/metainfo/{APP_ID}.metainfo.xml"
        # --no-net: the screenshot is published with the release, and the build has no network.
        result = subprocess.run([require("appstreamcli"), "validate", "--no-net", "--pedantic", str(path)],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout, r"(?m)^[EW]: ")
        component = ElementTree.parse(path).getroot()
        found = {
            "id": component.findtext("id"),
            "name": component.findtext("name"),
            "summary": component.findtext("summary"),
            "launchable": component.findtext("launchable[@type='desktop-id']"),
            "release": component.find("releases/release").get("version"),
            "mediatype": component.findtext("provides/mediatype"),
            "paragraphs": len(component.findall("description/p")),
            "developer": (component.find("developer").get("id"), component.findtext("developer/name")),
            "homepage": component.findtext("url[@type='homepage']"),
            "help": component.findtext("url[@type='help']"),
        }
        self.assertEqual(found, {
            "id": APP_ID,
            "name": CONFIG["productName"],
            "summary": CONFIG["description"],
            "launchable": f"{APP_ID}.desktop",
            "release": CONFIG["version"],
            "mediatype": SCHEME_MIME,
            "paragraphs": len(LONG_DESCRIPTION.strip().split("\n\n")),
            "developer": ("br.com.zunivela", "Zunivela"),
            "homepage": CONFIG["homepage"],
            "help": CONFIG.get("help"),
        })
        image = component.find("screenshots/screenshot/image")
        self.assertEqual((int(image.get("width")), int(image.get("height"))),
                         png_size(SOURCE / "packaging/linux/screenshot.png"))


MINIMAL_ROOT = Path(os.environ.get("ZODOZU_MINIMAL_ROOT", BUILD / "minimal-root"))
START_UP_FAILURE = "erro ao iniciar o Zodozu do Zunivela: "


@unittest.skipUnless(os.geteuid() == 0, "installs into a root of its own: needs root")
class MinimalRoot(unittest.TestCase):
    """The .deb installed into a minimal Debian system with --no-install-recommends, offline from
    the root minimal_root.py prepared (that step alone needs Debian's mirror), and the app started
    there: where WebKit's sandbox cannot start (the root is not a mount point, so bubblewrap cannot
    make it its own), and where it can."""

    @classmethod
    def setUpClass(cls):
        if not list(MINIMAL_ROOT.glob("*/root/usr/bin/apt-get")):
            raise AssertionError(f"no minimal root in {MINIMAL_ROOT}: run tests/packaging/minimal_root.py prepare "
                                 f"{MINIMAL_ROOT} PACKAGE.deb (needs Debian's mirror; scripts/test does it)")
        cls.tmp = tempfile.TemporaryDirectory()
        out = Path(cls.tmp.name)
        run(os.environ["CPACK_COMMAND"], "-G", "DEB", "--config", str(BUILD / "CPackConfig.cmake"), "-B", str(out))
        (deb,) = out.glob("*.deb")
        done = subprocess.run([sys.executable, str(Path(__file__).parent / "minimal_root.py"), "try",
                               str(MINIMAL_ROOT), str(deb)], capture_output=True, text=True, timeout=1200)
        if done.returncode != 0:
            raise AssertionError(done.stdout + done.stderr)
        cls.found = json.loads(done.stdout)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def setUp(self):
        install = self.found["install"]
        self.assertEqual(install["status"], 0, "the package does not install offline from the prepared root "
                         "(run minimal_root.py prepare again with the mirror):\n" + install["output"])

    def test_the_trust_store_comes_with_the_package(self):
        self.assertIn("ca-certificates", self.found["packages"])
        self.assertGreater(self.found["certificates"], 100, "no system trust store for the HTTPS panel")
        self.assertTrue(self.found["tls_backend"], "no TLS backend for GIO, so no HTTPS at all")
        self.assertTrue(self.found["gnutls_reads_the_bundle"], "GnuTLS looks for its trust elsewhere")

    def test_recommended_packages_stay_out(self):
        self.assertNotIn("at-spi2-core", self.found["packages"])

    def test_where_the_sandbox_cannot_start_the_start_up_failure_report_says_why(self):
        refused = self.found["without_sandbox"]
        self.assertEqual(refused["status"], 101, refused["output"])
        report = [line for line in refused["output"].splitlines() if line.startswith(START_UP_FAILURE)]
        self.assertEqual(len(report), 1, refused["output"])
        # bubblewrap's own words, which differ between its versions ("Failed to make / slave").
        self.assertRegex(report[0], r"^" + START_UP_FAILURE + r"the web view's sandbox cannot start here \(bwrap: .+\)$")
        self.assertNotIn("dbus-proxy", refused["output"], "WebKit got as far as its own abort")
        self.assertLess(refused["seconds"], 10)

    def test_where_it_can_the_window_opens(self):
        started = self.found["with_sandbox"]
        self.assertTrue(started["window"], started["output"])
        self.assertEqual(started["status"], 0, started["output"])
        self.assertNotIn(START_UP_FAILURE, started["output"])


class InfoPlist(unittest.TestCase):
    def test_every_value_comes_from_the_configuration(self):
        with open(os.environ["ZODOZU_INFO_PLIST"], "rb") as file:
            plist = plistlib.load(file)
        icns = next(Path(name).name for name in CONFIG["icons"] if name.endswith(".icns"))
        expected = {
            "CFBundleInfoDictionaryVersion": "6.0",
            "CFBundlePackageType": "APPL",
            "CFBundleName": CONFIG["productName"],
            "CFBundleDisplayName": CONFIG["productName"],
            "CFBundleIdentifier": APP_ID,
            "CFBundleShortVersionString": CONFIG["version"],
            "CFBundleVersion": CONFIG["version"],
            "CFBundleExecutable": EXE,
            "CFBundleIconFile": icns,
            "LSMinimumSystemVersion": CONFIG["macOS"]["minimumSystemVersion"],
            "NSHighResolutionCapable": True,
            "CFBundleURLTypes": [{"CFBundleURLName": APP_ID, "CFBundleURLSchemes": CONFIG["deepLinkSchemes"]}],
        }
        # Whole-dictionary equality: no extra key and no value that strays from config.json.
        self.assertEqual(plist, expected)
        # What macOS takes for a bundle's version: one to three whole numbers between periods.
        self.assertRegex(plist["CFBundleShortVersionString"], r"^\d+(\.\d+){0,2}$")


if __name__ == "__main__":
    unittest.main()
