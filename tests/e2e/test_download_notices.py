"""The end of a download in the window's notice: a finished one with its name and its folder, a
failed one."""
import os
import unittest
import urllib.parse

from desktop_services import click_notice_button
from harness import AppTestCase, wait_for

# The panel asks for a report, and for one the server does not have.
DOWNLOADS = """<script>
const get = (href) => { const a = document.createElement("a"); a.href = href; document.body.append(a); a.click(); };
setTimeout(() => get("/v1/relatorios/entregas.csv?nome=entregas-de-hoje.csv"), 500);
</script>"""


def local_path(url):
    """A %u handler may get a local folder as a path or as its file: URL (the desktop entry rules
    allow both): xdg-open 1.1 (Debian 12) gives the path, 1.2 (Debian 13) the URL."""
    parts = urllib.parse.urlsplit(url)
    if parts.scheme != "file":
        return url
    return urllib.parse.unquote(parts.path) if parts.netloc in ("", "localhost") else url


class Downloads(AppTestCase):
    def register_file_manager(self):
        """The stand-in browser also stands in for the file manager: it records the folder it is
        asked to show."""
        data, config = os.path.join(self.home, "data"), os.path.join(self.home, "config")
        os.makedirs(os.path.join(data, "applications"), exist_ok=True)
        os.makedirs(config, exist_ok=True)
        browser = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake-browser")
        with open(os.path.join(data, "applications", "zodozu-test-files.desktop"), "w", encoding="utf-8") as entry:
            entry.write(f"[Desktop Entry]\nType=Application\nName=Arquivos\nExec={browser} %u\n"
                        "MimeType=inode/directory;\n")
        return "inode/directory=zodozu-test-files.desktop\n"

    def test_a_finished_download_says_so_and_shows_its_folder(self):
        self.service.panel_extra_html = DOWNLOADS
        default = self.register_file_manager()
        app, window = self.launch_and_wait_for_window()
        with open(os.path.join(self.home, "config", "mimeapps.list"), "a", encoding="utf-8") as defaults:
            defaults.write(default)
        folder = os.path.join(self.home, "Downloads")
        self.assertTrue(wait_for(lambda: os.path.exists(os.path.join(folder, "entregas-de-hoje.csv")), 30))
        self.assertTrue(wait_for(lambda: self.notice(window), 10), "nothing said the download finished")
        click_notice_button(self, window)
        self.assertTrue(wait_for(lambda: self.opened_urls(), 10), "the folder was not shown")
        self.assertEqual([local_path(url) for url in self.opened_urls()], [folder])
        self.assertTrue(wait_for(lambda: not self.notice(window), 5))

    def test_a_failed_download_says_so(self):
        # Nowhere to save: the downloads folder is a file.
        with open(os.path.join(self.home, "Downloads"), "w", encoding="utf-8") as blocker:
            blocker.write("not a folder\n")
        self.service.panel_extra_html = DOWNLOADS
        _, window = self.launch_and_wait_for_window()
        self.assertTrue(wait_for(lambda: self.service.downloads_served, 30), "the download was not asked for")
        self.assertTrue(wait_for(lambda: self.notice(window), 10), "nothing said the download failed")


if __name__ == "__main__":
    unittest.main()
