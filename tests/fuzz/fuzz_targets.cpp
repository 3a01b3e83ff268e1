/*
 * Feeds raw fuzzer bytes to four readers of outside data and aborts the process when a checked
 * property fails. Each target views its input as text, calls its reader and hands what must hold
 * to require(). Input that a reader refuses is an ordinary outcome, not a failure. The JSON Lines
 * target goes through real files, so data_dir() first points XDG_DATA_HOME at a folder of this
 * process and keeps it for the process's life. all_targets() pairs each function with the name the
 * replay test uses to find its kept inputs.
 */
#include "fuzz_targets.h"

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "analytics/pss4.h"
#include "analytics/session_log.h"
#include "bridge/commands.h"
#include "config/config.h"
#include "json/utf8.h"
#include "storage/data_dir.h"
#include "updater/updater.h"

namespace pelune::fuzz {
namespace {

namespace fs = std::filesystem;

// Borrows the input's bytes without copying, so the view must not outlive them. The explicit
// length keeps embedded NULs, and an empty span gives an empty view.
std::string_view text_of(std::span<const std::uint8_t> input) {
  return {reinterpret_cast<const char*>(input.data()), input.size()};
}

// Calls abort() instead of using assert(), so the rules also hold in builds with NDEBUG; libFuzzer
// records the abort as a crash and keeps the input.
void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz: broken rule: %s\n", what);
  std::abort();
}

// A private data folder for the readers that open their files there, made once per process.
const fs::path& data_dir() {
  static const fs::path dir = [] {
    // The process id keeps fuzzing processes that run side by side out of each other's files.
    const fs::path root = fs::temp_directory_path() / ("pelune-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(root);
    ::setenv("XDG_DATA_HOME", root.c_str(), 1);
    // Must come after setenv(), or the path would be resolved from the user's own environment.
    auto resolved = app_data_dir();
    require(resolved.has_value(), "the fuzz data folder resolves");
    return *resolved;
  }();
  return dir;
}

// Replaces what the previous input left. The stream closes on return, so a reader that opens the
// file afterwards finds the bytes flushed.
void write_file(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Answers every request with status 200 and a copy of the same body, whatever was asked, so a
// check needs no network and repeats exactly.
class FixedAnswer final : public HttpClient {
 public:
  explicit FixedAnswer(std::string body) : body_(std::move(body)) {}
  std::expected<HttpResponse, std::string> send(const HttpRequest&) override {
    return HttpResponse{200, body_};
  }

 private:
  std::string body_;
};

}  // namespace

void config_reader(std::span<const std::uint8_t> input) {
  const auto record = parse_config_text(text_of(input));
  if (!record) return;
  // Whatever the reader accepts must survive a save and a load unchanged.
  const auto text = config_file_text(*record);
  require(text.has_value(), "an accepted record can be written");
  const auto again = parse_config_text(*text);
  // Compares records, not texts: the written text may differ from the input in form as long as it
  // means the same.
  require(again.has_value() && *again == *record, "an accepted record reads back the same");
}

// The same bytes go into both files, so one kept input exercises both readers.
void jsonl_lines(std::span<const std::uint8_t> input) {
  const fs::path& dir = data_dir();
  write_file(dir / "sessions.jsonl", text_of(input));
  write_file(dir / "events.jsonl", text_of(input));
  const SessionStats stats = get_session_stats();
  require(stats.completed <= stats.total, "completed sessions never outnumber the lines");
  // The history goes to the page as JSON text, which only valid UTF-8 can become.
  for (const Pss4HistoryEntry& entry : pss4_history()) {
    require(is_valid_utf8(entry.date), "a history date is valid UTF-8");
  }
}

void invoke_args(std::span<const std::uint8_t> input) {
  // The commands that take arguments.
  static constexpr std::array<std::string_view, 7> NAMES = {
      "resize_panel", "set_session_active",    "record_session",    "log_event",
      "submit_pss4",  "set_analytics_consent", "snooze_for_minutes"};
  if (input.empty()) return;
  // The remainder turns any byte into a valid index: 9 % 7 = 2 picks record_session. Reordering
  // NAMES or changing its length changes which command the kept inputs reach.
  const Command* command = find_command(NAMES[input[0] % NAMES.size()]);
  require(command != nullptr, "every listed command exists");
  // Up to the first NUL, as the parser reads it; argv and D-Bus strings hold none anyway.
  std::string_view text = text_of(input.subspan(1));
  // Without a NUL, find() gives npos and substr() keeps the whole text.
  text = text.substr(0, text.find('\0'));
  const nlohmann::json args = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return;
  // The text and its parsed value meet the depth limit alike.
  const bool too_deep = json_text_depth(text) > MAX_ARGS_DEPTH;
  // Checked before the limits below return early, so text that is too deep is compared as well.
  require(too_deep == args_over_depth_limit(args).has_value(), "text and value agree on depth");
  if (args_text_over_limit(text) || !args.is_object()) return;
  const auto decoded = decode_args(command->name, command->args, args);
  if (!decoded) {
    require(decoded.error().find(command->name) != std::string::npos,
            "a refusal names its command");
    return;
  }
  // Asks for every declared argument by the accessor of its type. The values are dropped; the
  // point is that arguments which decoded can be read without a crash.
  for (const ArgSpec& spec : command->args) {
    switch (spec.type) {
      case ArgType::Text:
        (void)decoded->text(spec.key);
        break;
      case ArgType::Boolean:
        (void)decoded->boolean(spec.key);
        break;
      case ArgType::Number:
        (void)decoded->number(spec.key);
        break;
      case ArgType::UnsignedInteger:
        (void)decoded->unsigned_integer(spec.key);
        break;
      case ArgType::ByteList:
        (void)decoded->bytes(spec.key);
        break;
      case ArgType::OptionalJson:
        (void)decoded->optional_json(spec.key);
        break;
    }
  }
}

void update_feed(std::span<const std::uint8_t> input) {
  FixedAnswer http{std::string(text_of(input))};
  auto updater = make_feed_updater(http, "https://updates.example/latest.json", "0.4.0");
  require(updater.has_value(), "the fixed settings make an updater");
  const UpdateCheckResult result = (*updater)->check();
  // The outer test asks whether the check succeeded, the inner one whether it offers an update;
  // success without an offer breaks no rule.
  if (result && *result) {
    require(!(*result)->version.empty() && (*result)->version.front() != 'v',
            "an offered version is written without its leading v");
  }
  if (!result) require(!result.error().empty(), "a failed check says why");
}

std::span<const NamedTarget> all_targets() {
  // Static, so the returned span stays valid after the call. A target missing here is not replayed
  // by the test that walks this table.
  static constexpr std::array<NamedTarget, 4> TARGETS = {{
      {"config_reader", config_reader},
      {"jsonl_lines", jsonl_lines},
      {"invoke_args", invoke_args},
      {"update_feed", update_feed},
  }};
  return TARGETS;
}

}  // namespace pelune::fuzz
