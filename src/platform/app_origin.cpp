#include "platform/app_origin.h"

namespace pelune {

bool is_app_origin(std::string_view page_uri) {
  if (!page_uri.starts_with(APP_ORIGIN)) return false;
  auto rest = page_uri.substr(APP_ORIGIN.size());
  // "pelune://localhost.example/" or "pelune://localhost:1/" is another origin.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace pelune
