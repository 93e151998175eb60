#!/usr/bin/env python3
"""The service's site, within which the window may move between hosts, is a setting of
desktop/config.json: every build gets the same. Checked here against Debian's public suffix list."""
import json
import subprocess
import unittest
import urllib.parse
from pathlib import Path

import required_tools
from required_tools import needs

ROOT = Path(__file__).resolve().parents[2]
CONFIG = json.loads((ROOT / "desktop" / "config.json").read_text(encoding="utf-8"))
SUFFIX_LIST = "/usr/share/publicsuffix/public_suffix_list.dat"


def registrable_domain(host):
    """The host's registrable domain by the list, through libpsl's own tool."""
    return subprocess.run(["psl", "--load-psl-file", SUFFIX_LIST, "--print-reg-domain", "--batch", host],
                          capture_output=True, text=True, check=True).stdout.strip()


class ServiceSite(unittest.TestCase):
    @needs("psl", SUFFIX_LIST)
    def test_the_site_is_the_registrable_domain_of_the_service_host(self):
        origin = urllib.parse.urlsplit(CONFIG["serviceOrigin"])
        self.assertEqual(origin.scheme, "https")
        self.assertEqual(registrable_domain(origin.hostname), CONFIG["serviceSite"])


if __name__ == "__main__":
    required_tools.main()
