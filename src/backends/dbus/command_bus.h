#pragma once

#include <string>
#include <string_view>

// How scripts reach the running program: one method on the session bus, under the name that the
// program owns as its single-instance guard and at that name's object path.
//   Invoke(s name, s args_json) -> (s answer_json)
// A body's error comes back as the D-Bus error SCRIPT_COMMAND_FAILED and a refused call as
// SCRIPT_COMMAND_REFUSED, each with its text as the message.
namespace pelune {

inline constexpr const char* SCRIPT_COMMANDS_INTERFACE = "com.pelune.breathing.Commands";
inline constexpr const char* SCRIPT_COMMANDS_METHOD = "Invoke";
inline constexpr const char* SCRIPT_COMMAND_FAILED = "com.pelune.breathing.Commands.Failed";
inline constexpr const char* SCRIPT_COMMAND_REFUSED = "com.pelune.breathing.Commands.Refused";

// "com.pelune.breathing" → "/com/pelune/breathing", as GApplication exports it.
inline std::string object_path_of(std::string_view application_id) {
  std::string path = "/";
  for (char c : application_id) path.push_back(c == '.' ? '/' : c);
  return path;
}

}  // namespace pelune
