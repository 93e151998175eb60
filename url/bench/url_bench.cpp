// Parse + serialise throughput of url::parse next to GLib's g_uri_parse and libcurl's
// curl_url, over the kinds of URL the application handles. Each benchmark walks one
// set per iteration; the "per_url" counter is the mean time for one URL.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <glib.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace {

struct UrlSet {
  const char* name;
  std::vector<std::string> urls;
};

const std::vector<UrlSet>& url_sets() {
  static const std::vector<UrlSet> sets = {
      {"panel",
       {"https://api.zunivela.com.br/painel/",
        "https://api.zunivela.com.br/painel/clientes/1234/pedidos?pagina=2&ordem=desc",
        "https://api.zunivela.com.br/static/js/app.4f3c2a9b.js",
        "https://Api.Zunivela.com.br:443/painel/./relatorios/../vendas?mes=2024-05"}},
      {"sign_in",
       {"https://api.zunivela.com.br/auth/entrar?redirect_uri=zunivela-painel%3A%2F%2Fx&state=8f14e45f&code_"
        "challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM#login",
        "https://accounts.google.com/o/oauth2/v2/"
        "auth?client_id=1234-abcd.apps.googleusercontent.com&redirect_"
        "uri=https%3A%2F%2Fapi.zunivela.com.br%2Fauth%2Fretorno&response_type=code&scope=openid%20email&"
        "state="
        "xyz",
        "https://api.zunivela.com.br/auth/retorno?code=4%2F0AX4XfWh&scope=email+openid#_=_"}},
      {"deep_link",
       {"zunivela-painel://x?codigo=abc", "zunivela-painel://x?codigo=4/0AX4XfWh-Zx9&estado=s8#pronto",
        "zunivela-painel://painel/clientes/42"}},
      {"idn",
       {"https://m\xC3\xBCnchen.example/stra\xC3\x9F"
        "e?q=1",
        "https://xn--mnchen-3ya.example/", "https://\xE4\xBE\x8B\xE3\x81\x88.jp/path"}},
      {"ipv6",
       {"http://[2001:db8::1]:8080/status", "https://[::ffff:c000:280]/", "http://[fe80:0:0:0:0:0:0:1]/a?b"}},
  };
  return sets;
}

std::vector<std::string> mixed_set() {
  std::vector<std::string> all;
  for (const auto& set : url_sets()) all.insert(all.end(), set.urls.begin(), set.urls.end());
  return all;
}

// Each function parses one URL and returns the length of its serialisation (0 on failure).
size_t ours(const std::string& s) {
  const auto u = url::parse(s);
  return u ? u->href().size() : 0;
}

size_t glib(const std::string& s) {
  GUri* uri = g_uri_parse(s.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return 0;
  char* out = g_uri_to_string(uri);
  const size_t n = std::string_view(out).size();
  g_free(out);
  g_uri_unref(uri);
  return n;
}

size_t curl(const std::string& s) {
  CURLU* h = curl_url();
  size_t n = 0;
  char* out = nullptr;
  if (curl_url_set(h, CURLUPART_URL, s.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
      curl_url_get(h, CURLUPART_URL, &out, CURLU_PUNYCODE) == CURLUE_OK) {
    n = std::string_view(out).size();
  }
  curl_free(out);
  curl_url_cleanup(h);
  return n;
}

using ParseFn = size_t (*)(const std::string&);

void run(benchmark::State& state, ParseFn fn, const std::vector<std::string>* urls) {
  for (auto _ : state) {
    for (const auto& s : *urls) benchmark::DoNotOptimize(fn(s));
  }
  const auto count = static_cast<int64_t>(urls->size());
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["per_url"] = benchmark::Counter(static_cast<double>(state.iterations() * count),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A benchmark of a parser that rejects part of the set would compare unlike work.
bool all_parse(const char* lib, ParseFn fn, const std::vector<std::string>& urls) {
  bool ok = true;
  for (const auto& s : urls) {
    if (fn(s) == 0) {
      std::fprintf(stderr, "%s fails to parse %s\n", lib, s.c_str());
      ok = false;
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // libcurl converts IDN hosts through libidn2, which reads the locale's charset.
  std::setlocale(LC_ALL, "C.UTF-8");
  static const std::vector<std::string> mixed = mixed_set();
  const std::pair<const char*, ParseFn> libs[] = {{"url", ours}, {"glib", glib}, {"curl", curl}};
  bool ok = true;
  for (const auto& [name, fn] : libs) ok = all_parse(name, fn, mixed) && ok;
  if (!ok) return 1;

  for (const auto& [name, fn] : libs) {
    benchmark::RegisterBenchmark((std::string("mixed/") + name).c_str(), run, fn, &mixed);
  }
  for (const auto& set : url_sets()) {
    for (const auto& [name, fn] : libs) {
      benchmark::RegisterBenchmark((std::string(set.name) + "/" + name).c_str(), run, fn, &set.urls);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
