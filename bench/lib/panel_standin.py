"""A stand-in for the admin panel users live in, generated here and served on loopback.

Deterministic (one seed): about 1.5 MB of JavaScript in two bundles whose modules all run at start,
a table (400 rows by default), a canvas chart redrawn every few seconds, a JSON poll that changes a
few rows and the counters, and web fonts taken from Debian's DejaVu package. Its shape (rows, chart
and poll rates, rows changed per poll, and whether a poll edits the changed cells' text or rewrites
the rows and the counters whole, as a panel that re-renders from a template does) is a `Shape`. The
panel reports when its table is on screen, so a run whose hand-off never reached it is not counted.

Look at it alone:  python3 bench/lib/panel_standin.py --port 47360 [--rows 5000 --chart-every 1
                   --changed 20 --rewrite]   (then open /zodozu/)
"""
import argparse
import dataclasses
import hashlib
import json
import random
import threading
import time
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

PANEL_PATH = "/zodozu/"
JS_BYTES = 1_500_000
VENDOR_SHARE = 0.65  # of the JavaScript in the vendor bundle, the rest in the app's own
FONT_FOLDER = Path("/usr/share/fonts/truetype/dejavu")  # fonts-dejavu-core
FONTS = {"sans": "DejaVuSans.ttf", "sans-bold": "DejaVuSans-Bold.ttf", "mono": "DejaVuSansMono.ttf"}


@dataclass(frozen=True)
class Shape:
    """How big and how busy the panel is."""
    rows: int = 400
    chart_every: float = 5.0  # seconds between redraws of the chart
    poll_every: float = 10.0  # seconds between polls
    changed: int = 8  # rows a poll changes
    rewrite: bool = False  # a poll replaces the changed rows and the counters instead of editing their text

    def describe(self) -> str:
        how = "rewrites" if self.rewrite else "changes"
        return (f"a {self.rows}-row table, a canvas chart redrawn every {self.chart_every:g} s, a JSON poll every "
                f"{self.poll_every:g} s that {how} {self.changed} rows and the counters")

    @staticmethod
    def parse(text: str, base: "Shape | None" = None) -> "Shape":
        """`rows=5000,chart=1,poll=10,changed=20,rewrite=1`, any of them, over `base`."""
        keys = {"rows": ("rows", int), "chart": ("chart_every", float), "poll": ("poll_every", float),
                "changed": ("changed", int), "rewrite": ("rewrite", lambda v: v not in ("0", "no", "false"))}
        values = {}
        for item in filter(None, text.split(",")):
            key, _, value = item.partition("=")
            if key not in keys:
                raise ValueError(f"unknown panel setting {key!r} (one of {', '.join(keys)})")
            field_name, kind = keys[key]
            values[field_name] = kind(value)
        shape = dataclasses.replace(base or Shape(), **values)
        if shape.rows < 1 or shape.changed < 0 or shape.chart_every <= 0 or shape.poll_every <= 0:
            raise ValueError("a panel needs a row or more, no negative change and rates above zero")
        return shape

SYLLABLES = ["ba", "ce", "di", "fo", "gu", "la", "me", "ni", "po", "ru", "sa", "te", "vi", "zo", "xa",
             "lu", "pe", "qui", "ra", "so", "ta", "na", "mo", "de", "li", "ca", "ro", "ze", "bi", "fa"]
STATUSES = ["novo", "aceito", "preparando", "pronto", "em rota", "entregue", "cancelado"]
DISTRICTS = ["Centro", "Jardim", "Vila Nova", "Boa Vista", "Alto", "Lagoa", "Porto", "Serra", "Campo", "Ilha"]


def word(rng: random.Random, parts: int = 3) -> str:
    return "".join(rng.choice(SYLLABLES) for _ in range(parts))


def name(rng: random.Random) -> str:
    return f"{word(rng, rng.randint(2, 3)).capitalize()} {word(rng, rng.randint(2, 4)).capitalize()}"


# -- JavaScript modules: a few real-looking kinds, each doing its own work when it runs at start.

def strings_module(rng: random.Random, n: int) -> str:
    entries = ",\n".join(f'    "{word(rng)}_{i}": "{name(rng)} {word(rng, 2)} {{{word(rng, 2)}}} {word(rng, 4)}"'
                         for i in range(rng.randint(30, 60)))
    return f"""  var STRINGS_{n} = {{
{entries}
  }};
  var index_{n} = new Map();
  Object.keys(STRINGS_{n}).forEach(function (key) {{
    var text = STRINGS_{n}[key];
    index_{n}.set(key, {{ text: text, holes: (text.match(/\\{{[a-z]+\\}}/g) || []).length, size: text.length }});
  }});
  exports.t = function (key, values) {{
    var found = index_{n}.get(key);
    if (!found) return key;
    return found.text.replace(/\\{{([a-z]+)\\}}/g, function (_, hole) {{
      return values && hole in values ? String(values[hole]) : "";
    }});
  }};
  exports.keys = function () {{ return Array.from(index_{n}.keys()); }};
"""


def formatters_module(rng: random.Random, n: int) -> str:
    functions = []
    for i in range(rng.randint(6, 12)):
        width, places, sep = rng.randint(4, 16), rng.randint(0, 3), rng.choice([".", ",", " "])
        functions.append(f"""  function format_{n}_{i}(value, options) {{
    options = options || {{}};
    var number = Number(value);
    if (!isFinite(number)) return options.empty || "-";
    var fixed = Math.abs(number).toFixed({places});
    var whole = fixed.split(".")[0], part = fixed.split(".")[1] || "";
    var groups = [];
    while (whole.length > 3) {{ groups.unshift(whole.slice(-3)); whole = whole.slice(0, -3); }}
    groups.unshift(whole);
    var text = (number < 0 ? "-" : "") + groups.join("{sep}") + (part ? "," + part : "");
    if (text.length > {width} && !options.full) text = text.slice(0, {width - 1}) + "\\u2026";
    return (options.prefix || "") + text + (options.suffix || "");
  }}
  exports.format_{i} = format_{n}_{i};""")
    checks = ", ".join(str(rng.randint(-99999, 999999)) for _ in range(24))
    return "\n".join(functions) + f"""
  var samples_{n} = [{checks}];
  exports.widest = samples_{n}.reduce(function (widest, value) {{
    return Math.max(widest, format_{n}_0(value, {{ full: true }}).length);
  }}, 0);
"""


def component_module(rng: random.Random, n: int, deps: list[int]) -> str:
    props = [word(rng, 2) for _ in range(rng.randint(5, 10))]
    fields = "\n".join(f'      this.{p} = props.{p} !== undefined ? props.{p} : {rng.randint(0, 500)};'
                       for p in props)
    cells = "".join(f'<span class="c{n}-{p}">${{this.{p}}}</span>' for p in props)
    handlers = "\n".join(f"""    on_{p}(event) {{
      var before = this.{p};
      this.{p} = event && event.value !== undefined ? event.value : before;
      if (before !== this.{p}) this.changed.push("{p}");
      return this.changed.length;
    }}""" for p in props)
    uses = "\n".join(f"  var dep_{d} = require({d});" for d in deps)
    return f"""{uses}
  class Component{n} {{
    constructor(props) {{
      props = props || {{}};
{fields}
      this.changed = [];
    }}
    render() {{
      return `<div class="component-{n}" data-id="{n}">{cells}</div>`;
    }}
{handlers}
  }}
  registry.components.set("component-{n}", Component{n});
  exports.Component = Component{n};
  exports.preview = new Component{n}({{}}).render().length;
"""


def reducer_module(rng: random.Random, n: int) -> str:
    actions = [f"{word(rng, 2).upper()}_{word(rng, 3).upper()}" for _ in range(rng.randint(8, 16))]
    cases = "\n".join(f"""      case "{a}":
        next = Object.assign({{}}, state, {{ {word(rng, 2)}: (state.count || 0) + {rng.randint(1, 9)}, last: "{a}" }});
        next.count = (state.count || 0) + 1;
        return next;""" for a in actions)
    replay = ", ".join(f'{{ type: "{rng.choice(actions)}" }}' for _ in range(40))
    return f"""  function reduce_{n}(state, action) {{
    var next;
    switch (action.type) {{
{cases}
      default:
        return state;
    }}
  }}
  registry.reducers.push(reduce_{n});
  exports.reduce = reduce_{n};
  exports.initial = [{replay}].reduce(reduce_{n}, {{ count: 0 }});
"""


def validators_module(rng: random.Random, n: int) -> str:
    rules = []
    for i in range(rng.randint(5, 10)):
        low, high = sorted(rng.sample(range(1, 40), 2))
        chars = rng.choice(["a-z", "A-Z0-9", "0-9", "a-zA-Z .-", "\\\\w@."])
        rules.append(f'    {{ name: "{word(rng)}_{i}", pattern: new RegExp("^[{chars}]{{{low},{high}}}$"), '
                     f'message: "{name(rng)} {word(rng, 3)}" }}')
    samples = ", ".join(f'"{word(rng, rng.randint(1, 8))}"' for _ in range(30))
    return f"""  var rules_{n} = [
{",".join(chr(10) + r for r in rules)}
  ];
  function validate_{n}(value) {{
    var problems = [];
    for (var i = 0; i < rules_{n}.length; i++) {{
      if (!rules_{n}[i].pattern.test(value)) problems.push(rules_{n}[i].message);
    }}
    return problems;
  }}
  exports.validate = validate_{n};
  exports.selfCheck = [{samples}].map(validate_{n}).filter(function (p) {{ return p.length; }}).length;
"""


def columns_module(rng: random.Random, n: int) -> str:
    columns = ",\n".join(
        f'    {{ key: "{word(rng, 2)}", title: "{name(rng)}", width: {rng.randint(40, 240)}, '
        f'align: "{rng.choice(["left", "right", "center"])}", sortable: {rng.choice(["true", "false"])}, '
        f'hidden: {rng.choice(["true", "false", "false"])} }}' for _ in range(rng.randint(10, 24)))
    return f"""  var columns_{n} = [
{columns}
  ];
  exports.visible = columns_{n}.filter(function (c) {{ return !c.hidden; }});
  exports.totalWidth = exports.visible.reduce(function (sum, c) {{ return sum + c.width; }}, 0);
  exports.byKey = Object.fromEntries(columns_{n}.map(function (c) {{ return [c.key, c]; }}));
  registry.layouts.push(exports);
"""


KINDS = ("strings", "formatters", "component", "reducer", "validators", "columns")


def module_source(rng: random.Random, n: int) -> str:
    kind = KINDS[n % len(KINDS)]
    if kind == "component":
        body = component_module(rng, n, sorted(rng.sample(range(n), min(n, 3))))
    else:
        body = globals()[f"{kind}_module"](rng, n)
    return f"__define({n}, function (module, exports, require) {{\n  \"use strict\";\n{body}}});\n"


RUNTIME = """var __modules = {}, __cache = {};
var registry = { components: new Map(), reducers: [], layouts: [] };
function __define(id, factory) { __modules[id] = factory; }
function __require(id) {
  if (__cache[id]) return __cache[id].exports;
  var module = (__cache[id] = { exports: {} });
  __modules[id](module, module.exports, __require);
  return module.exports;
}
"""

# The panel itself: every module first, then the table, the chart and the poll.
APP_MAIN = r"""
(function () {
  "use strict";
  var started = performance.now();
  for (var id = 0; id < __MODULE_COUNT__; id++) __require(id);
  var booted = performance.now() - started;
  var STATUS_CLASS = { "novo": "s-new", "aceito": "s-ok", "preparando": "s-prep", "pronto": "s-ready",
                       "em rota": "s-route", "entregue": "s-done", "cancelado": "s-cancel" };
  var money = __require(1).format_0;
  var rowsById = new Map();
  var series = [];
  var REWRITE = __REWRITE__;
  function escaped(text) {
    return String(text).replace(/[&<>"]/g, function (c) { return "&#" + c.charCodeAt(0) + ";"; });
  }

  function cell(row, text, className) {
    var td = document.createElement("td");
    if (className) td.className = className;
    td.textContent = text;
    row.appendChild(td);
    return td;
  }
  function statusCell(row, status) {
    var td = document.createElement("td"), badge = document.createElement("span");
    badge.className = "badge " + STATUS_CLASS[status];
    badge.textContent = status;
    td.appendChild(badge);
    row.appendChild(td);
    return badge;
  }
  // A row from its template, as a panel that re-renders does: every cell anew.
  function rowFromTemplate(o) {
    var tr = document.createElement("tr");
    tr.innerHTML = '<td class="mono">#' + o.id + "</td><td>" + escaped(o.customer) + '</td><td><span class="badge ' +
      STATUS_CLASS[o.status] + '">' + escaped(o.status) + '</span></td><td class="num mono">' +
      escaped(money(o.value, { prefix: "R$ ", full: true })) + '</td><td class="mono">' + o.placed + "</td><td>" +
      escaped(o.courier) + "</td><td>" + escaped(o.district) + '</td><td class="num">' + o.minutes + " min</td>";
    return tr;
  }
  function renderKpis(kpis) {
    var labels = { open: "Em aberto", late: "Atrasados", couriers: "Entregadores", revenue: "Faturamento" };
    document.getElementById("kpis").innerHTML = Object.keys(labels).map(function (key) {
      return '<div class="kpi">' + labels[key] + '<b id="kpi-' + key + '">' + escaped(kpis[key]) + "</b></div>";
    }).join("");
  }
  function rewritePoll(status) {
    renderKpis(status.kpis);
    status.changed.forEach(function (c) {
      var row = rowsById.get(c.id);
      if (!row) return;
      var order = Object.assign({}, row.order, { status: c.status, value: c.value, minutes: c.minutes });
      var tr = rowFromTemplate(order);
      row.tr.parentNode.replaceChild(tr, row.tr);
      rowsById.set(c.id, { order: order, tr: tr });
    });
  }
  function renderTable(orders) {
    var body = document.getElementById("orders");
    if (REWRITE) {
      orders.forEach(function (o) {
        var tr = rowFromTemplate(o);
        body.appendChild(tr);
        rowsById.set(o.id, { order: o, tr: tr });
      });
      return;
    }
    orders.forEach(function (o) {
      var tr = document.createElement("tr");
      cell(tr, "#" + o.id, "mono");
      cell(tr, o.customer);
      var badge = statusCell(tr, o.status);
      var value = cell(tr, money(o.value, { prefix: "R$ ", full: true }), "num mono");
      cell(tr, o.placed, "mono");
      cell(tr, o.courier);
      cell(tr, o.district);
      var minutes = cell(tr, o.minutes + " min", "num");
      body.appendChild(tr);
      rowsById.set(o.id, { badge: badge, value: value, minutes: minutes });
    });
  }
  function applyPoll(status) {
    if (REWRITE) rewritePoll(status); else editPoll(status);
    series.push.apply(series, status.points);
    while (series.length > 120) series.shift();
    document.getElementById("updated").textContent = "atualizado " + status.at;
  }
  function editPoll(status) {
    Object.keys(status.kpis).forEach(function (key) {
      var el = document.getElementById("kpi-" + key);
      if (el) el.textContent = status.kpis[key];
    });
    status.changed.forEach(function (c) {
      var row = rowsById.get(c.id);
      if (!row) return;
      row.badge.className = "badge " + STATUS_CLASS[c.status];
      row.badge.textContent = c.status;
      row.value.textContent = money(c.value, { prefix: "R$ ", full: true });
      row.minutes.textContent = c.minutes + " min";
    });
  }
  function drawChart() {
    var canvas = document.getElementById("chart"), ratio = window.devicePixelRatio || 1;
    var width = canvas.clientWidth, height = canvas.clientHeight;
    if (canvas.width !== width * ratio) { canvas.width = width * ratio; canvas.height = height * ratio; }
    var g = canvas.getContext("2d");
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, width, height);
    var left = 56, bottom = height - 28, top = 34, right = width - 16;
    var max = series.reduce(function (m, p) { return Math.max(m, p.orders, p.late * 4); }, 10);
    g.font = "12px 'Painel Sans'";
    g.fillStyle = "#6B6B70";
    g.strokeStyle = "#E2E2E6";
    g.lineWidth = 1;
    for (var i = 0; i <= 5; i++) {
      var y = bottom - (bottom - top) * i / 5;
      g.beginPath(); g.moveTo(left, y); g.lineTo(right, y); g.stroke();
      g.fillText(Math.round(max * i / 5), 12, y + 4);
    }
    var step = (right - left) / Math.max(1, series.length - 1);
    g.fillStyle = "rgba(232, 93, 38, 0.18)";
    series.forEach(function (p, k) {
      var h = (bottom - top) * p.late * 4 / max;
      g.fillRect(left + k * step - step * 0.35, bottom - h, step * 0.7, h);
    });
    g.strokeStyle = "#E85D26";
    g.lineWidth = 2;
    g.beginPath();
    series.forEach(function (p, k) {
      var x = left + k * step, y = bottom - (bottom - top) * p.orders / max;
      if (k) g.lineTo(x, y); else g.moveTo(x, y);
    });
    g.stroke();
    g.fillStyle = "#141414";
    g.font = "bold 13px 'Painel Sans'";
    g.fillText("Pedidos por minuto", left, 16);
    g.font = "11px 'Painel Mono'";
    g.fillStyle = "#6B6B70";
    for (var t = 0; t < series.length; t += 20) g.fillText(series[t].label, left + t * step - 14, height - 8);
  }
  function poll() {
    return fetch("api/status", { cache: "no-store" }).then(function (r) { return r.json(); }).then(applyPoll);
  }
  Promise.all([fetch("api/orders").then(function (r) { return r.json(); }), document.fonts.ready])
    .then(function (got) {
      renderTable(got[0].orders);
      series = got[0].history;
      drawChart();
      return poll();
    })
    .then(function () {
      requestAnimationFrame(function () {
        fetch("api/ready", { method: "POST", body: JSON.stringify({ modules: __MODULE_COUNT__, bootMs: booted }) });
      });
      setInterval(drawChart, __CHART_MS__);
      setInterval(poll, __POLL_MS__);
    });
})();
"""

PAGE = """<!doctype html>
<html lang="pt-BR"><head><meta charset="utf-8"><title>Painel · Pedidos</title>
<link rel="stylesheet" href="assets/{css}">
</head><body>
<header><strong>Zunivela</strong><nav>{nav}</nav><span id="updated">carregando</span></header>
<aside>{side}</aside>
<main>
<section class="kpis" id="kpis">{kpis}</section>
<section class="card"><canvas id="chart"></canvas></section>
<section class="card"><table><thead><tr><th>Pedido</th><th>Cliente</th><th>Situação</th><th>Valor</th>
<th>Hora</th><th>Entregador</th><th>Bairro</th><th>Tempo</th></tr></thead><tbody id="orders"></tbody></table></section>
</main>
<script src="assets/{vendor}"></script>
<script src="assets/{app}"></script>
</body></html>
"""

BASE_CSS = """@font-face { font-family: "Painel Sans"; src: url("../fonts/sans.ttf") format("truetype"); }
@font-face { font-family: "Painel Sans"; font-weight: bold; src: url("../fonts/sans-bold.ttf") format("truetype"); }
@font-face { font-family: "Painel Mono"; src: url("../fonts/mono.ttf") format("truetype"); }
body { margin: 0; font: 14px "Painel Sans", sans-serif; background: #F6F6F7; color: #141414;
       display: grid; grid-template: 56px 1fr / 220px 1fr; min-height: 100vh; }
header { grid-column: 1 / 3; display: flex; align-items: center; gap: 24px; padding: 0 24px;
         background: #E85D26; color: #fff; }
header nav a { color: #fff; margin-right: 16px; text-decoration: none; }
#updated { margin-left: auto; font-family: "Painel Mono"; font-size: 12px; }
aside { background: #fff; border-right: 1px solid #E2E2E6; padding: 16px; }
aside a { display: block; padding: 8px 12px; color: #141414; text-decoration: none; border-radius: 8px; }
main { padding: 24px; overflow: hidden; }
.kpis { display: grid; grid-template-columns: repeat(4, 1fr); gap: 16px; }
.kpi, .card { background: #fff; border-radius: 12px; box-shadow: 0 1px 4px #0001; padding: 16px; }
.kpi b { display: block; font-size: 26px; margin-top: 6px; }
.card { margin-top: 16px; }
#chart { width: 100%; height: 280px; display: block; }
table { border-collapse: collapse; width: 100%; }
th, td { text-align: left; padding: 7px 10px; border-bottom: 1px solid #EEE; white-space: nowrap; }
.num { text-align: right; } .mono { font-family: "Painel Mono"; font-size: 13px; }
.badge { padding: 2px 8px; border-radius: 10px; font-size: 12px; }
.s-new { background: #E3F0FF; } .s-ok { background: #E6F7EC; } .s-prep { background: #FFF4D6; }
.s-ready { background: #E8E3FF; } .s-route { background: #FFE7DB; } .s-done { background: #EDEDED; }
.s-cancel { background: #FFE0E0; }
"""


def utility_css(rng: random.Random, count: int = 400) -> str:
    """Rules that match nothing much, as a design system's stylesheet has."""
    props = ["margin", "padding", "gap", "border-radius", "font-size", "line-height", "min-width", "max-width"]
    return "\n".join(f".{word(rng, 2)}-{i} {{ {rng.choice(props)}: {rng.randint(0, 48)}px; "
                     f"color: #{rng.randrange(0x1000000):06X}; }}" for i in range(count))


def orders(rng: random.Random, rows: int) -> list[dict]:
    couriers = [name(rng) for _ in range(40)]
    return [{"id": 52000 + i, "customer": name(rng), "status": rng.choice(STATUSES),
             "value": round(rng.uniform(18, 420), 2), "placed": f"{rng.randint(8, 22):02d}:{rng.randint(0, 59):02d}",
             "courier": rng.choice(couriers), "district": rng.choice(DISTRICTS), "minutes": rng.randint(3, 90)}
            for i in range(rows)]


def history_point(rng: random.Random, minute: int) -> dict:
    return {"label": f"{(minute // 60) % 24:02d}:{minute % 60:02d}", "orders": rng.randint(20, 140),
            "late": rng.randint(0, 20)}


@dataclass
class Panel:
    """The generated files, by path below PANEL_PATH."""
    files: dict[str, tuple[bytes, str]] = field(default_factory=dict)  # path -> (body, content type)
    js_bytes: int = 0
    modules: int = 0


def generate(shape: Shape, seed: int = 26) -> Panel:
    rng = random.Random(seed)
    sources, size = [], 0
    while size < JS_BYTES:
        sources.append(module_source(rng, len(sources)))
        size += len(sources[-1])
    split = next(i for i in range(len(sources)) if sum(map(len, sources[:i + 1])) >= size * VENDOR_SHARE)
    vendor = (RUNTIME + "".join(sources[:split + 1])).encode()
    main = (APP_MAIN.replace("__MODULE_COUNT__", str(len(sources))).replace("__REWRITE__", str(shape.rewrite).lower())
            .replace("__CHART_MS__", str(round(shape.chart_every * 1000)))
            .replace("__POLL_MS__", str(round(shape.poll_every * 1000))))
    app = ("".join(sources[split + 1:]) + main).encode()
    css = (BASE_CSS + utility_css(rng)).encode()
    hashed = lambda stem, body, ext: f"{stem}.{hashlib.sha256(body).hexdigest()[:10]}.{ext}"
    names = {"vendor": hashed("vendor", vendor, "js"), "app": hashed("app", app, "js"),
             "css": hashed("app", css, "css")}
    panel = Panel(js_bytes=len(vendor) + len(app), modules=len(sources))
    panel.files["assets/" + names["vendor"]] = (vendor, "text/javascript")
    panel.files["assets/" + names["app"]] = (app, "text/javascript")
    panel.files["assets/" + names["css"]] = (css, "text/css")
    nav = "".join(f'<a href="#{w}">{w.capitalize()}</a>' for w in (word(rng, 3) for _ in range(5)))
    side = "".join(f'<a href="#{w}">{name(rng)}</a>' for w in (word(rng, 2) for _ in range(12)))
    kpis = "".join(f'<div class="kpi">{label}<b id="kpi-{key}">-</b></div>' for key, label in
                   (("open", "Em aberto"), ("late", "Atrasados"), ("couriers", "Entregadores"),
                    ("revenue", "Faturamento")))
    page = PAGE.format(nav=nav, side=side, kpis=kpis, **names).encode()
    panel.files[""] = (page, "text/html; charset=utf-8")
    rows = orders(rng, shape.rows)
    history = [history_point(rng, 8 * 60 + m) for m in range(60)]
    panel.files["api/orders"] = (json.dumps({"orders": rows, "history": history}).encode(), "application/json")
    return panel


def poll_answer(shape: Shape, seed: int, sequence: int) -> bytes:
    """The n-th poll's answer: the same for every contender, whatever the time."""
    rng = random.Random(seed * 100_003 + sequence)
    changed = [{"id": 52000 + rng.randrange(shape.rows), "status": rng.choice(STATUSES),
                "value": round(rng.uniform(18, 420), 2), "minutes": rng.randint(3, 90)}
               for _ in range(shape.changed)]
    kpis = {"open": rng.randint(40, 90), "late": rng.randint(0, 15), "couriers": rng.randint(10, 40),
            "revenue": f"R$ {rng.randint(8000, 30000):,}".replace(",", ".")}
    points = [history_point(rng, 9 * 60 + sequence * 2 + k) for k in range(2)]
    return json.dumps({"at": f"09:{sequence % 60:02d}:{(sequence * 10) % 60:02d}", "kpis": kpis,
                       "changed": changed, "points": points}).encode()


class PanelServer:
    """Serves the panel on host:port in a thread of ours (its CPU is no contender's). `reset` starts
    a visit afresh: the polls' sequence, the ready time and the request log; `use` serves another
    shape of the panel from then on."""

    def __init__(self, port: int, host: str = "127.0.0.1", seed: int = 26, shape: Shape = Shape()) -> None:
        self.seed = seed
        self.use(shape)
        missing = [file for file in FONTS.values() if not (FONT_FOLDER / file).exists()]
        if missing:
            raise SystemExit(f"{', '.join(missing)} not in {FONT_FOLDER}: install fonts-dejavu-core (scripts/setup.sh)")
        self.fonts = {f"fonts/{key}.ttf": (FONT_FOLDER / file).read_bytes() for key, file in FONTS.items()}
        self.lock = threading.Lock()
        self.reset()
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                server.answer(self)

            def do_POST(self):
                server.answer(self)

        self.http = ThreadingHTTPServer((host, port), Handler)
        self.http.daemon_threads = True
        self.origin = f"http://{host}:{self.http.server_address[1]}"
        self.thread = threading.Thread(target=self.http.serve_forever, daemon=True)
        self.thread.start()

    def use(self, shape: Shape) -> None:
        self.shape, self.panel = shape, generate(shape, self.seed)

    def reset(self) -> None:
        with self.lock:
            self.polls = 0
            self.ready_at: float | None = None
            self.ready_report: dict = {}
            self.requests = 0

    def answer(self, request: BaseHTTPRequestHandler) -> None:
        path = request.path.split("?", 1)[0]
        length = int(request.headers.get("Content-Length") or 0)
        sent = request.rfile.read(length) if length else b""
        with self.lock:
            self.requests += 1
        if not path.startswith(PANEL_PATH):
            return self.send(request, 404, b"not here", "text/plain", "no-store")
        below = path[len(PANEL_PATH):]
        if below == "api/status":
            with self.lock:
                self.polls += 1
                sequence = self.polls
            return self.send(request, 200, poll_answer(self.shape, self.seed, sequence), "application/json", "no-store")
        if below == "api/ready" and request.command == "POST":
            with self.lock:
                self.ready_at = time.monotonic()
                self.ready_report = json.loads(sent or b"{}")
            return self.send(request, 204, b"", "text/plain", "no-store")
        if below in self.fonts:
            return self.send(request, 200, self.fonts[below], "font/ttf", "max-age=31536000, immutable")
        if below in self.panel.files:
            body, kind = self.panel.files[below]
            # Bundles carry their hash in the name, as a real build's do; the page and data never cache.
            cache = "max-age=31536000, immutable" if below.startswith("assets/") else "no-cache"
            return self.send(request, 200, body, kind, cache)
        self.send(request, 404, b"not here", "text/plain", "no-store")

    @staticmethod
    def send(request: BaseHTTPRequestHandler, status: int, body: bytes, kind: str, cache: str) -> None:
        request.send_response(status)
        request.send_header("Content-Type", kind)
        request.send_header("Cache-Control", cache)
        request.send_header("Content-Length", str(len(body)))
        request.end_headers()
        if body:
            request.wfile.write(body)

    def close(self) -> None:
        self.http.shutdown()
        self.http.server_close()


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=47360)
    parser.add_argument("--rows", type=int, default=Shape.rows)
    parser.add_argument("--chart-every", type=float, default=Shape.chart_every, metavar="SECONDS")
    parser.add_argument("--poll-every", type=float, default=Shape.poll_every, metavar="SECONDS")
    parser.add_argument("--changed", type=int, default=Shape.changed, help="rows a poll changes")
    parser.add_argument("--rewrite", action="store_true", help="a poll rewrites rows and counters whole")
    args = parser.parse_args()
    standin = PanelServer(args.port, shape=Shape(args.rows, args.chart_every, args.poll_every, args.changed,
                                                 args.rewrite))
    print(f"{standin.origin}{PANEL_PATH}: {standin.panel.modules} modules, {standin.panel.js_bytes} bytes of "
          f"JavaScript", flush=True)
    try:
        standin.thread.join()
    except KeyboardInterrupt:
        standin.close()
