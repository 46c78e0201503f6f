"""The outputs of real runs, judged by tools of their own kind.

  page_checks.py schema KORVIDEN SAMPLE_BBS
      The demo's JSON document and that of a BBS whose texts hold markup
      and control codes are valid against doc/korviden-areas.schema.json
      (python3-jsonschema), and a document that breaks the format is not;
      that BBS's page parses into none but the page's own elements.
  page_checks.py browser KORVIDEN SAMPLE_BBS ARTEFACTS
      Headless Chromium opens the pages: each header's <pre> holds its .HDR
      decoded from code page 437, character for character, in 79 columns
      without a wrapped line; a page of markup and script in the BBS's texts
      runs no script and shows them literally; a screenshot of the demo's
      page is kept in ARTEFACTS.

A missing tool is a skip with its reason.
"""
import html
import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), ".."))
import runs  # noqa: E402

SCHEMA = os.path.join(runs.ROOT, "doc", "korviden-areas.schema.json")

# A BBS whose names and descriptions are markup, script and control codes.
HOSTILE_BBS = b"""bbs-directory BBS
filedb-directory BBS\\FILEDB
date-format YYYY/MM/DD
area 1 <script>alert(1)</script>
area 2 Ctl \x01\x02\x7f\x1a\xb0\xdb & 'q' "x"
area 3 </pre></table><b>bold</b>
area 4 Signs
area 5 Never downloaded
file area=1 name=<i>I</i>.ZIP size=-12 date=1995-06-07 access=0 downloads=5 tie=1 desc="<img src=x onerror=document.title=1>"
file area=2 name=CTL.ZIP size=2147483647 date=2000-02-29 access=2079-06-05 downloads=32767 tie=2 desc="\x01\x1b[31m \x07\x08\x7f end"
file area=3 name=A&B.ZIP size=1 date=1980-01-01 access=1980-01-01 downloads=1 tie=3 desc="\\"><img src=x onerror=document.title=2>"
file area=4 name=POP.ZIP size=10 date=1990-01-01 access=1990-01-01 downloads=10 tie=4 desc="popular"
file area=4 name=NEW.ZIP size=-2147483648 date=1999-12-31 access=1999-12-31 downloads=-32768 tie=5 desc="newest"
file area=5 name=NONE.ZIP size=7 date=1999-12-31 access=1999-12-31 downloads=-1 tie=6 desc="never"
"""

# The glyphs a PC screen shows for codes 0 to 31; 127 is a house.
LOW_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def screen_text(data):
    """Code page 437 bytes as a PC screen shows them."""
    out = []
    for byte in data:
        if byte < 32:
            out.append(LOW_GLYPHS[byte])
        elif byte == 127:
            out.append("⌂")
        else:
            out.append(bytes([byte]).decode("cp437"))
    return "".join(out)


def make_bbs(sample_bbs, work, name, description):
    path = os.path.join(work, name + ".bbs")
    with open(path, "wb") as f:
        f.write(description)
    bbs = os.path.join(work, name)
    subprocess.run([sample_bbs, path, bbs], check=True, stdout=subprocess.DEVNULL)
    return bbs


def run_outputs(korviden, bbs):
    """Runs the program in BBS with both outputs; (status, stderr)."""
    env = runs.environment(bbs, screen=False, sanitizer_options=os.environ.get("ASAN_OPTIONS", ""))
    done = subprocess.run([korviden, "--json=areas.json", "--html=areas.html", "pellmore", "-q"],
                          cwd=bbs, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, timeout=runs.RUN_TIMEOUT)
    return done.returncode, done.stderr.decode(errors="replace")


def prepare(tally, korviden, sample_bbs, work):
    """The demo BBS and the hostile one, each run with both outputs."""
    with open(os.path.join(runs.ROOT, "samples", "pellmore.bbs"), "rb") as f:
        demo = make_bbs(sample_bbs, work, "demo", f.read())
    hostile = make_bbs(sample_bbs, work, "hostile", HOSTILE_BBS)
    for bbs in (demo, hostile):
        status, errors = run_outputs(korviden, bbs)
        tally.check("%s: the run ends with 0" % os.path.basename(bbs), status == 0, errors)
    return demo, hostile


PAGE_ELEMENTS = {"html", "head", "meta", "title", "style", "body", "h1", "p", "table", "thead",
                 "tbody", "tr", "th", "td", "a", "section", "h2", "pre", "footer"}


class ElementNames(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.names = set()

    def handle_starttag(self, tag, attrs):
        self.names.add(tag)


def check_schema(tally, korviden, sample_bbs, work):
    try:
        import jsonschema
    except ImportError:
        # Debian's module is for Debian's python3, which may not be first on PATH.
        if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != \
                os.path.realpath("/usr/bin/python3"):
            os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
        runs.skip("python3-jsonschema is not installed (Debian: apt-get install python3-jsonschema)")
    with open(SCHEMA, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    demo, hostile = prepare(tally, korviden, sample_bbs, work)
    documents = {}
    for bbs in (demo, hostile):
        name = os.path.basename(bbs)
        with open(os.path.join(bbs, "areas.json"), "rb") as f:
            documents[name] = json.loads(f.read().decode("utf-8"))
        errors = [e.message for e in validator.iter_errors(documents[name])]
        tally.check("%s: the document is valid" % name, not errors, "; ".join(errors[:3]))
        with open(os.path.join(bbs, "areas.html"), "rb") as f:
            parser = ElementNames()
            parser.feed(f.read().decode("utf-8"))
        tally.check("%s: the page holds only its own elements" % name,
                    parser.names <= PAGE_ELEMENTS, str(parser.names - PAGE_ELEMENTS))
    areas = documents["hostile"]["areas"]
    tally.check("hostile: names as stored", [a["name"] for a in areas[:3]] == [
        "<script>alert(1)</script>", "Ctl ☺☻⌂ ░█ & 'q' \"x\"", "</pre></table><b>bold</b>"],
        str([a["name"] for a in areas]))
    popular = areas[1]["most_downloaded"]
    tally.check("hostile: control codes as their glyphs", popular["description"] == "☺←[31m •◘⌂ end",
                popular["description"])
    newest = areas[3]["newest"]
    tally.check("hostile: sizes and counts with their sign, to the last byte",
                (areas[0]["most_downloaded"]["size"], popular["size"], popular["downloads"],
                 newest["size"], newest["downloads"], areas[3]["bytes"])
                == (-12, 2147483647, 32767, -2147483648, -32768, -2147483638), str(areas[3]))
    tally.check("hostile: dates in ISO 8601, a stored 0 as 1980-01-01",
                (areas[0]["most_downloaded"]["last_access"], popular["date"], popular["last_access"])
                == ("1980-01-01", "2000-02-29", "2079-06-05"))
    tally.check("hostile: a header that names no file gives no files",
                (areas[4]["header"], areas[4]["most_downloaded"], areas[4]["newest"])
                == ("5.HDR", None, None), str(areas[4]))
    # The schema is no formality: documents that break the format fail it.
    broken = [
        dict(documents["demo"], format_version=2),
        dict(documents["demo"], totals={"files": 24, "bytes": 1.5}),
        dict(documents["demo"], areas=[dict(documents["demo"]["areas"][0], header=None)]),
        {key: value for key, value in documents["demo"].items() if key != "areas"},
    ]
    for number, document in enumerate(broken, 1):
        tally.check("a broken document %d fails the schema" % number, not validator.is_valid(document))


# Appended to a copy of a page, with its policy against scripts taken out,
# so that markup that slipped through would run: once the page has loaded
# and its events have fired, what the browser made of it.
PROBE = """<script id="probe">
addEventListener("load", () => setTimeout(() => {
  const result = {title: document.title, scripts: document.scripts.length,
                  images: document.images.length, bold: document.querySelectorAll("b, i").length,
                  text: document.body.innerText, pres: []};
  for (const pre of document.querySelectorAll("pre")) {
    const range = document.createRange();
    range.selectNodeContents(pre);
    const rects = [...range.getClientRects()];
    const lines = new Set(rects.map(r => Math.round(r.top)));
    const widest = Math.max(...rects.map(r => r.width));
    const style = getComputedStyle(pre);
    const inner = pre.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const cell = document.createElement("span");
    cell.textContent = "0".repeat(79);
    cell.style.font = style.font;
    document.body.appendChild(cell);
    result.pres.push({id: pre.parentElement.id, text: pre.textContent, lines: lines.size,
                      overflows: pre.scrollWidth > pre.clientWidth || widest > inner + 0.5,
                      columns: Math.round(widest * 79 / cell.getBoundingClientRect().width)});
    cell.remove();
  }
  const out = document.createElement("div");
  out.id = "probe-result";
  out.textContent = JSON.stringify(result);
  document.body.appendChild(out);
}, 200));
</script>
"""


def chromium_command(chromium, profile):
    command = [chromium, "--headless", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + profile]
    if os.geteuid() == 0:  # Chromium will not start as root without it
        command.append("--no-sandbox")
    return command


def probe(chromium, work, page):
    """What Chromium made of PAGE with the probe appended."""
    with open(page, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r'<meta http-equiv="Content-Security-Policy"[^>]*>\n', "", text)
    copy = page + ".probe.html"
    with open(copy, "w", encoding="utf-8") as f:
        f.write(text.replace("</body>", PROBE + "</body>"))
    profile = tempfile.mkdtemp(dir=work)
    done = subprocess.run(chromium_command(chromium, profile) + [
        "--window-size=1200,900", "--virtual-time-budget=3000", "--dump-dom",
        "file://" + copy], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    found = re.search(r'<div id="probe-result">(.*?)</div>', done.stdout.decode("utf-8"), re.S)
    if not found:
        return None
    return json.loads(html.unescape(found.group(1)))


def header_texts(bbs):
    """Each written header's text by its section's id, decoded as a screen shows it."""
    texts = {}
    for name in sorted(os.listdir(bbs)):
        if name.endswith(".HDR"):
            with open(os.path.join(bbs, name), "rb") as f:
                lines = f.read().split(b"\r\n")[:-1]
            texts["area-" + name[:-4]] = "\n".join(screen_text(line) for line in lines)
    return texts


def check_browser(tally, korviden, sample_bbs, work, artefacts):
    chromium = os.environ.get("KORVIDEN_CHROMIUM") or shutil.which("chromium")
    if not chromium:
        runs.skip("chromium is not installed (Debian: apt-get install --no-install-recommends chromium)")
    demo, hostile = prepare(tally, korviden, sample_bbs, work)

    seen = probe(chromium, work, os.path.join(demo, "areas.html"))
    tally.check("demo: the browser showed the page", seen is not None)
    if seen is not None:
        expected = header_texts(demo)
        tally.check("demo: a <pre> for every header", [p["id"] for p in seen["pres"]] == sorted(
            expected, key=lambda k: int(k[5:])), str([p["id"] for p in seen["pres"]]))
        for pre in seen["pres"]:
            want = expected.get(pre["id"], "")
            tally.check("demo %s: the header's text, character for character" % pre["id"],
                        pre["text"] == want, "%r\n  != %r" % (pre["text"][:200], want[:200]))
            tally.check("demo %s: every line on one line of the screen" % pre["id"],
                        pre["lines"] == want.count("\n") + 1, "%d lines shown" % pre["lines"])
            tally.check("demo %s: 79 columns, nothing cut" % pre["id"],
                        pre["columns"] == 79 and not pre["overflows"], str(pre))

    seen = probe(chromium, work, os.path.join(hostile, "areas.html"))
    tally.check("hostile: the browser showed the page", seen is not None)
    if seen is not None:
        tally.check("hostile: no script ran", seen["title"] == "File areas", seen["title"])
        tally.check("hostile: no markup from the BBS's texts",
                    (seen["scripts"], seen["images"], seen["bold"]) == (1, 0, 0), str(seen))
        for text in ("<script>alert(1)</script>", "</pre></table><b>bold</b>", "<i>I</i>.ZIP",
                     "<img src=x onerror=document.title=1>", "Ctl ☺☻⌂ ░█ & 'q' \"x\"", "A&B.ZIP"):
            tally.check("hostile: %r shown as text" % text, text in seen["text"])

    os.makedirs(artefacts, exist_ok=True)
    shot = os.path.join(artefacts, "demo-page.png")
    if os.path.exists(shot):
        os.remove(shot)
    profile = tempfile.mkdtemp(dir=work)
    subprocess.run(chromium_command(chromium, profile) + [
        "--window-size=900,1400", "--hide-scrollbars", "--screenshot=" + shot,
        "file://" + os.path.join(demo, "areas.html")],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    with open(shot, "rb") if os.path.exists(shot) else open(os.devnull, "rb") as f:
        tally.check("a screenshot of the demo's page is kept: " + shot, f.read(8) == b"\x89PNG\r\n\x1a\n")


def main():
    mode, korviden, sample_bbs = sys.argv[1], os.path.realpath(sys.argv[2]), os.path.realpath(sys.argv[3])
    tally = runs.Tally()
    with tempfile.TemporaryDirectory(prefix="korviden-pages.") as work:
        if mode == "schema":
            check_schema(tally, korviden, sample_bbs, work)
        else:
            check_browser(tally, korviden, sample_bbs, work, os.path.realpath(sys.argv[4]))
    return tally.finish()


if __name__ == "__main__":
    sys.exit(main())
