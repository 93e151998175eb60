#pragma once
// The local origin, "app://localhost/<path>": what it serves and who may reach it. Backends hand
// it the requests their web view makes of the scheme.
#include <optional>
#include <string_view>

#include "webshell/assets.h"

namespace webshell::detail {

struct LocalResponse {
  int status = 200;
  AssetBody body;
};

// A built-in page for its path on the local host; anything else is a plain 404. No
// content-security policy is sent.
LocalResponse local_response(const Assets& assets, std::string_view url);

bool on_local_origin(std::string_view url);

// Only the local pages themselves may load local pages: the top document must be local, and a
// request that names its origin (fetch, XHR) must name the local one.
bool requested_by_local_page(std::string_view main_document, std::optional<std::string_view> origin_header);

// A navigation to the local origin from a frame of another origin (a remote page, or a remote frame
// inside a local page) is refused. The source frame's scheme comes without its colon and is empty
// when the frame has no origin (the shell's own first load comes from an empty view).
bool may_navigate_to(std::string_view target, std::string_view source_scheme, std::string_view source_host);

}  // namespace webshell::detail
