"""Checks that need outside tools: skipped, saying which tool is missing, where one is; failed
instead under CI (CI=true), where scripts/setup.sh has installed every one."""
import functools
import os
import shutil
import sys
import unittest

# What a test file exits with when some check was skipped and none failed: ctest reports the file
# as skipped (SKIP_RETURN_CODE) only then, so a skip never hides a failure beside it.
SKIPPED = 77


def missing(*tools):
    """The tools (commands, or absolute paths of files) that are not there."""
    return [tool for tool in tools if not (os.path.exists(tool) if os.path.isabs(tool) else shutil.which(tool))]


def needs(*tools):
    """Decorates a test method that runs the given tools."""

    def decorate(test):
        @functools.wraps(test)
        def run(self, *args, **kwargs):
            absent = missing(*tools)
            if absent:
                reason = "needs " + ", ".join(absent)
                if os.environ.get("CI") == "true":
                    self.fail(reason + ", missing under CI")
                self.skipTest(reason)
            return test(self, *args, **kwargs)

        return run

    return decorate


def main():
    """Runs the calling file's checks: a failure fails the file, else a skipped check marks it
    skipped; each skipped check says why."""
    result = unittest.main(verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIPPED if result.skipped else 0)
