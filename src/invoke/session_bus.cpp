/*
 * Decides whether it is worth talking to the session bus, by splitting DBUS_SESSION_BUS_ADDRESS at
 * semicolons and testing one address after another until one passes. An address is cut at its
 * first colon into a transport and comma-separated key=value pairs; for a unix path or abstract
 * name the value is unescaped and a real connect is tried, then closed at once with nothing sent.
 * No result is kept, so a later call reads the environment and probes again.
 */
#include "invoke/session_bus.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace pelune {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// D-Bus address values escape bytes as %XX.
std::string unescape(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Both digits must lie inside the value before they are read. "%2F" becomes "/", while a
    // cut-off or malformed escape such as "%2" or "%zz" is copied as it stands.
    int hi = i + 2 < value.size() && value[i] == '%' ? hex_digit(value[i + 1]) : -1;
    int lo = hi >= 0 ? hex_digit(value[i + 2]) : -1;
    if (lo >= 0) {
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(value[i]);
    }
  }
  return out;
}

// The key must be followed directly by '=', so "path" does not match "pathx=1". The first match
// wins.
std::optional<std::string> key_value(std::string_view params, std::string_view key) {
  while (!params.empty()) {
    std::string_view pair = params.substr(0, params.find(','));
    // The last pair has no comma after it, so the step is capped at what is left.
    params.remove_prefix(std::min(params.size(), pair.size() + 1));
    if (pair.starts_with(key) && pair.size() > key.size() && pair[key.size()] == '=')
      return unescape(pair.substr(key.size() + 1));
  }
  return std::nullopt;
}

bool unix_socket_accepts(const std::string& name, bool abstract) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::size_t offset = abstract ? 1 : 0;  // an abstract name starts with a NUL byte
  if (name.size() + offset >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path + offset, name.data(), name.size());
  // A path is counted with its closing NUL, already zero from addr{}. An abstract name is counted
  // exactly, since every byte within the length is part of the name.
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size() +
                                            (abstract ? 0 : 1));
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0;
  close(fd);
  return ok;
}

bool address_reachable(std::string_view address) {
  auto colon = address.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view transport = address.substr(0, colon);
  std::string_view params = address.substr(colon + 1);
  if (transport != "unix") return true;
  if (auto path = key_value(params, "path")) return unix_socket_accepts(*path, false);
  if (auto name = key_value(params, "abstract")) return unix_socket_accepts(*name, true);
  return true;  // unix:dir= / tmpdir= / runtime= are resolved by the bus library itself
}

}  // namespace

bool session_bus_reachable() {
  const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (env == nullptr || *env == '\0') return false;
  std::string_view addresses = env;
  while (!addresses.empty()) {
    std::string_view address = addresses.substr(0, addresses.find(';'));
    addresses.remove_prefix(std::min(addresses.size(), address.size() + 1));
    if (address_reachable(address)) return true;
  }
  return false;
}

}  // namespace pelune
