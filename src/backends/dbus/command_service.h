#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "platform/script_commands.h"

// GIO's type, declared so that callers need no toolkit header.
typedef struct _GDBusConnection GDBusConnection;

namespace pelune {

// The running program's end of the script commands (command_bus.h). Calls are answered on the
// thread that exported the service, through its main context, one at a time; a caller whose
// user id is not this process's is refused before anything runs.
class ScriptCommandService {
 public:
  // Exports the method on `bus` at the object path of `application_id`.
  static std::expected<std::unique_ptr<ScriptCommandService>, std::string> export_on(
      GDBusConnection* bus, std::string_view application_id, ScriptCommandHandler handler);
  // The same, taking calls only from the user `owner_uid` (a test's stand-in for another user).
  static std::expected<std::unique_ptr<ScriptCommandService>, std::string> export_on(
      GDBusConnection* bus, std::string_view application_id, ScriptCommandHandler handler,
      std::uint32_t owner_uid);
  ~ScriptCommandService();
  ScriptCommandService(const ScriptCommandService&) = delete;
  ScriptCommandService& operator=(const ScriptCommandService&) = delete;

 private:
  ScriptCommandService() = default;
  GDBusConnection* bus_ = nullptr;
  unsigned registration_ = 0;
};

}  // namespace pelune
