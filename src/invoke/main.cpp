// pelune-invoke NAME [ARGS_JSON]: runs one bridge command against the real data directory.
// Exit 0: the answer as compact JSON on stdout. 1: the body's error text on stderr.
// 2: the call was refused (usage, unknown name, arguments that are not a JSON object or do not
// fit the command).
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "app/app.h"
#include "bridge/handle_invoke.h"
#include "invoke/headless_shell.h"
#include "invoke/session_bus.h"
#include "platform/clock.h"
#include "platform/notify/libnotify_notifier.h"
#include "situational/situational_state.h"

namespace pelune {
namespace {

constexpr int EXIT_ERROR = 1;
constexpr int EXIT_REFUSED = 2;

// Ends without running static destructors: a capture thread of the analytics gate may still be
// sending, and its capture is lost rather than racing the teardown.
[[noreturn]] void finish(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::_Exit(code);
}

[[noreturn]] void refuse(const std::string& reason) {
  std::cerr << "pelune-invoke: " << reason << '\n';
  finish(EXIT_REFUSED);
}

std::unique_ptr<Notifier> make_notifier() {
  if (!session_bus_reachable()) return std::make_unique<DroppingNotifier>();
  return std::make_unique<LibnotifyNotifier>();
}

// As at start-up: the stretch begins now and the state is scored once.
AppState make_state(const Clock& clock) {
  SituationalState situational = new_situational_state(clock);
  recompute_situational_score(situational, clock);
  return AppState{
      .last_session_time = LastSessionTime(clock.mono_now()),
      .situational = SituationalStateHandle(std::move(situational)),
  };
}

int run(int argc, char** argv) {
  if (argc < 2 || argc > 3) refuse("usage: pelune-invoke NAME [ARGS_JSON]");
  const std::string name = argv[1];

  nlohmann::json args = nlohmann::json::object();
  if (argc == 3) {
    args = nlohmann::json::parse(argv[2], nullptr, /*allow_exceptions=*/false);
    if (args.is_discarded()) refuse("ARGS_JSON is not valid JSON");
    if (!args.is_object()) refuse("ARGS_JSON must be a JSON object");
  }

  const Clock& clock = system_clock();
  HeadlessShell shell;
  std::unique_ptr<Notifier> notifier = make_notifier();
  AppState state = make_state(clock);
  App app{shell, *notifier, clock, state};

  InvokeOutcome outcome = handle_invoke(name, args, app);
  using Kind = InvokeOutcome::Kind;
  switch (outcome.kind) {
    case Kind::NotHandled:
      refuse(unknown_command_text(name));
    case Kind::Refused:
      refuse(outcome.value.get<std::string>());
    case Kind::Error:
      std::cerr << outcome.value.get<std::string>() << '\n';
      return EXIT_ERROR;
    case Kind::Ok:
      break;
  }
  std::cout << outcome.value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
            << '\n';
  return EXIT_SUCCESS;
}

}  // namespace
}  // namespace pelune

int main(int argc, char** argv) { pelune::finish(pelune::run(argc, argv)); }
