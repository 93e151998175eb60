#!/usr/bin/env python3
"""Checks that every text the Linux edition translates has its translation, and that the catalogues
hold nothing else. The shell writes its words in English: each must be in po/pt_BR.po or GTK's own
Brazilian Portuguese catalogue (which the program falls back to). GTK's catalogue grows from release
to release: ours holds GTK's words that the oldest GTK the project builds on (Debian 12's) lacks,
and where a newer GTK has one of them too, both must say the same. The application writes its texts
in Portuguese (and its description in desktop/config.json): each must be in po/en.po.

Usage: check_catalogues.py SOURCE_DIR"""
import glob
import json
import os
import subprocess
import sys
import tempfile

GTK_CATALOGUE = "/usr/share/locale/pt_BR/LC_MESSAGES/gtk40.mo"
OLDEST_GTK = (4, 8)  # Debian 12's


def extract(files, keywords):
    """The msgids the sources give to the named functions, through xgettext."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "messages.pot")
        # Its warnings say that some msgids are not ASCII: the application's are Portuguese.
        subprocess.run(["xgettext", "--language=C++", "--from-code=UTF-8", "-o", out,
                        *[f"--keyword={k}" for k in keywords], *files], check=True, stderr=subprocess.DEVNULL)
        if not os.path.exists(out):
            return set()
        with open(out, encoding="utf-8") as pot:
            template = pot.read().replace("charset=CHARSET", "charset=UTF-8")
        with open(out, "w", encoding="utf-8") as pot:
            pot.write(template)
        return set(read_po(out))


def read_po(path):
    """msgid -> msgstr of a catalogue, the header left out; msgctxt entries are other words."""
    with tempfile.TemporaryDirectory() as folder:
        flat = os.path.join(folder, "flat.po")
        # One line a string, so that the simple reading below holds.
        subprocess.run(["msgcat", "--no-wrap", "--no-location", "-o", flat, path], check=True)
        entries, key, context = {}, None, False
        with open(flat, encoding="utf-8") as po:
            for line in po:
                line = line.rstrip("\n")
                if line.startswith("msgctxt "):
                    context = True
                elif line.startswith("msgid "):
                    key = unquote(line[len("msgid "):])
                elif line.startswith("msgstr ") and key is not None:
                    if key and not context:
                        entries[key] = unquote(line[len("msgstr "):])
                    key, context = None, False
        return entries


def unquote(text):
    return json.loads(text)


def gtk_words():
    """GTK's translated words: msgid -> msgstr."""
    with tempfile.TemporaryDirectory() as folder:
        po = os.path.join(folder, "gtk40.po")
        subprocess.run(["msgunfmt", "-o", po, GTK_CATALOGUE], check=True)
        return {k: v for k, v in read_po(po).items() if v}


def gtk_version():
    found = subprocess.run(["pkg-config", "--modversion", "gtk4"], capture_output=True, text=True, check=True)
    return tuple(int(part) for part in found.stdout.strip().split(".")[:2])


def main(source):
    shell = extract(sorted(glob.glob(os.path.join(source, "webshell/src/**/*.cpp"), recursive=True)),
                    ["tr", "translate"])
    application = extract(sorted(glob.glob(os.path.join(source, "desktop/src/*.cpp"))), ["translate"])
    with open(os.path.join(source, "desktop/config.json"), encoding="utf-8") as config:
        application.add(json.load(config)["description"])

    portuguese = read_po(os.path.join(source, "po/pt_BR.po"))
    english = read_po(os.path.join(source, "po/en.po"))
    gtk = gtk_words()
    problems = []
    for text in sorted(shell):
        if not portuguese.get(text) and text not in gtk:
            problems.append(f"pt_BR: no translation of the shell's {text!r} (here or in GTK's catalogue)")
    for text in sorted(application):
        if not english.get(text):
            problems.append(f"en: no translation of the application's {text!r}")
    for text in sorted(set(portuguese) - shell):
        problems.append(f"pt_BR: {text!r} is not used")
    oldest = gtk_version() <= OLDEST_GTK
    for text in sorted(set(portuguese) & set(gtk)):
        if oldest:
            problems.append(f"pt_BR: {text!r} is GTK's own word: its translation comes from GTK")
        elif portuguese[text] != gtk[text]:
            problems.append(f"pt_BR: {text!r} is {portuguese[text]!r} here but {gtk[text]!r} in GTK's catalogue")
    for text in sorted(set(english) - application):
        problems.append(f"en: {text!r} is not used")
    for problem in problems:
        print(problem)
    print(f"{len(shell)} shell texts, {len(application)} application texts checked")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
