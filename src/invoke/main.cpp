// pelune-invoke NAME [ARGS_JSON]: runs one bridge command against the real data directory.
// Exit 0: the answer as compact JSON on stdout. 1: the body's error text on stderr.
// 2: the call was refused (usage, unknown name, arguments that are not a JSON object or do not
// fit the command).
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/app.h"
#include "bridge/handle_invoke.h"
#include "invoke/headless_shell.h"
#include "invoke/session_bus.h"
#include "platform/clock.h"
#include "backends/curl/curl_http_client.h"
#include "backends/notify/libnotify_notifier.h"
#include "situational/scorer.h"
#include "telemetry/capture.h"

namespace pelune {
namespace {

constexpr int EXIT_ERROR = 1;
constexpr int EXIT_REFUSED = 2;

[[noreturn]] void refuse(const std::string& reason) {
  std::cerr << "pelune-invoke: " << reason << '\n';
  std::exit(EXIT_REFUSED);
}

// The analytics gate's senders, waited for before the process ends so that a consented capture
// is not cut off by the exit (each send is bounded by the client's time limit).
class SenderThreads {
 public:
  void start(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    threads_.emplace_back(std::move(task));
  }
  void join_all() {
    std::lock_guard lock(mutex_);
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
};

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

int invoke(const std::string& name, const nlohmann::json& args) {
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

int run(int argc, char** argv) {
  if (argc < 2 || argc > 3) refuse("usage: pelune-invoke NAME [ARGS_JSON]");
  nlohmann::json args = nlohmann::json::object();
  if (argc == 3) {
    args = nlohmann::json::parse(argv[2], nullptr, /*allow_exceptions=*/false);
    if (args.is_discarded()) refuse("ARGS_JSON is not valid JSON");
    if (!args.is_object()) refuse("ARGS_JSON must be a JSON object");
  }

  SenderThreads senders;
  install_capture_transport(CaptureTransport{
      .client = std::make_shared<CurlHttpClient>(),
      .start_sender = [&senders](std::function<void()> task) { senders.start(std::move(task)); },
  });
  int code = invoke(argv[1], args);
  senders.join_all();
  return code;
}

}  // namespace
}  // namespace pelune

int main(int argc, char** argv) { return pelune::run(argc, argv); }
