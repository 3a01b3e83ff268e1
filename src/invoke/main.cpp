// pelune-invoke NAME [ARGS_JSON]: runs one bridge command. A running Pelune answers it over the
// session bus; without one, a data folder command runs here against the data directory.
// Exit 0: the answer as compact JSON on stdout. 1: the body's error text on stderr, a command that
// needs the running program when none runs, a Pelune that runs but cannot be reached, or a bus
// that cannot be used or did not answer. 2: the call was refused (usage, unknown name, arguments
// over the size or depth limit, not a JSON object or not fitting the command).
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_context.h"
#include "backends/curl/curl_http_client.h"
#include "backends/dbus/command_client.h"
#include "base/app.h"
#include "bridge/args.h"
#include "bridge/commands.h"
#include "bridge/handle_invoke.h"
#include "bridge/script_command.h"
#include "invoke/headless_shell.h"
#include "invoke/usage.h"
#include "platform/clock.h"
#include "situational/situational_state.h"
#include "storage/data_lock.h"
#include "telemetry/capture.h"

namespace pelune {
namespace {

constexpr int EXIT_ERROR = 1;
constexpr int EXIT_REFUSED = 2;
constexpr const char* UNREACHABLE_TEXT =
    "Pelune is running but cannot be reached on this session bus; nothing was done";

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

// The command's result as the exit code says it.
int report(const CommandResult& result) {
  if (result) {
    std::cout << result->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
              << '\n';
    return EXIT_SUCCESS;
  }
  if (result.error().kind == CallError::Kind::Refused) refuse(result.error().text);
  std::cerr << result.error().text << '\n';
  return EXIT_ERROR;
}

// A data folder command in this process, as the running program would run it, holding the
// folder's lock while it writes.
int invoke_here(const std::string& name, const std::string& args_json,
                std::optional<DataFolderLock> lock) {
  SenderThreads senders;
  install_capture_transport(CaptureTransport{
      .client = std::make_shared<CurlHttpClient>(),
      .start_sender = [&senders](std::function<void()> task) { senders.start(std::move(task)); },
  });
  const Clock& clock = system_clock();
  HeadlessShell shell;
  DroppingNotifier notifier;
  AppState state{.last_session_time = LastSessionTime(clock.mono_now()),
                 .situational = SituationalStateHandle(new_situational_state(clock))};
  App app{shell, notifier, clock, state};
  const CommandResult result = run_script_command(name, args_json, app);
  // A Pelune starting now waits for the lock: not for the analytics senders too.
  lock.reset();
  senders.join_all();
  return report(result);
}

int run(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << invoke_usage();
    return EXIT_SUCCESS;
  }
  if (argc == 1) {
    std::cerr << invoke_usage();
    return EXIT_REFUSED;
  }
  if (argc > 3) refuse("usage: pelune-invoke NAME [ARGS_JSON] (pelune-invoke --help lists them)");

  // The call is checked here first, so a wrong one is refused alike whether or not Pelune runs.
  const std::string name = argv[1];
  const std::string args_text = argc == 3 ? argv[2] : "{}";
  if (auto over = args_text_over_limit(args_text)) refuse("ARGS_JSON is " + *over);
  const nlohmann::json args = nlohmann::json::parse(args_text, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) refuse("ARGS_JSON is not valid JSON");
  if (!args.is_object()) refuse("ARGS_JSON must be a JSON object");
  const auto call = check_call(name, args);
  if (!call) refuse(call.error().text);

  const RunningAppReply reply = call_running_app(APP_IDENTIFIER, name, args_text);
  if (reply) return report(*reply);
  if (reply.error().kind != BusTrouble::Kind::NotRunning) {
    std::cerr << "pelune-invoke: " << reply.error().text << '\n';
    return EXIT_ERROR;
  }
  // A Pelune on another bus, or on none that this process can see, still holds its folder.
  std::optional<DataFolderLock> lock = DataFolderLock::share_for_script();
  if (!lock) {
    std::cerr << "pelune-invoke: " << UNREACHABLE_TEXT << '\n';
    return EXIT_ERROR;
  }
  if (call->command->reach == Reach::RunningApp) {
    std::cerr << "Pelune is not running\n";
    return EXIT_ERROR;
  }
  return invoke_here(name, args_text, std::move(lock));
}

}  // namespace
}  // namespace pelune

int main(int argc, char** argv) { return pelune::run(argc, argv); }
