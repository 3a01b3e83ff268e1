/*
 * Appends session records as JSON lines and counts them again for statistics. Recording writes the
 * line first and forwards a reduced set of fields to telemetry afterwards; counting rereads the
 * file on each call and keeps no running totals. CompletedScan receives the scanner's callbacks
 * for one line and tracks nesting depth, so that only a member of the outermost object decides the
 * result.
 */
#include "analytics/session_log.h"

#include <limits>

#include "json/json_scan.h"
#include "json/json_text.h"
#include "json/jsonl_reader.h"
#include "storage/data_dir.h"
#include "storage/file_io.h"
#include "telemetry/gate.h"

namespace pelune {
namespace {

// Finds whether a line is an object whose member "completed" is true, without building it.
// A repeated member counts by its last value, as a parsed object would hold it.
class CompletedScan final : public JsonScanHandler {
 public:
  bool completed = false;

  bool null() override { return scalar(false); }
  bool boolean(bool v) override { return scalar(v); }
  bool number(JsonNumberKind, std::uint64_t) override { return scalar(false); }
  bool string(std::string_view) override { return scalar(false); }
  bool start_object() override { return open(); }
  // At depth 0 an array would be the whole line, so it is refused by returning false; deeper ones
  // are opened like objects.
  bool start_array() override { return depth_ != 0 && open(); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(std::string_view k) override {
    // Keys of nested objects are ignored: in {"completed":true,"x":{"completed":false}} the inner
    // key arrives at depth 2 and the result stays true.
    if (depth_ == 1) at_completed_ = k == "completed";
    return true;
  }

 private:
  bool scalar(bool is_true) {
    if (depth_ == 0) return false;  // not an object: nothing to count
    if (depth_ == 1 && at_completed_) completed = is_true;
    return true;
  }
  bool open() {
    // An object or array is not the value true, so it also overrides an earlier true under the
    // same key.
    if (depth_ == 1 && at_completed_) completed = false;
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  int depth_ = 0;
  bool at_completed_ = false;
};

void saturating_increment(std::uint32_t& n) {
  if (n != std::numeric_limits<std::uint32_t>::max()) ++n;
}

}  // namespace

nlohmann::json to_json(const SessionRecord& r) {
  return {{"session_id", r.session_id},
          {"started_at", r.started_at},
          {"technique_name", r.technique_name},
          {"technique_kind", r.technique_kind},
          {"intended_duration_sec", r.intended_duration_sec},
          {"actual_duration_sec", r.actual_duration_sec},
          {"completed", r.completed}};
}

std::expected<void, std::string> record_session(const SessionRecord& record) {
  const auto dir = app_data_dir();
  if (!dir) return std::unexpected(std::string("Could not resolve sessions path"));
  const auto text = compact_json(to_json(record));
  if (!text) return std::unexpected(text.error());
  if (auto written = append_line(*dir / SESSIONS_FILE_NAME, *text); !written) return written;
  // Session id, start time and durations are left out of what is forwarded here; they go into the
  // file's line only.
  forward_to_telemetry(EVENT_SESSION_RECORDED, {{"technique_name", record.technique_name},
                                                {"technique_kind", record.technique_kind},
                                                {"completed", record.completed}});
  return {};
}

nlohmann::ordered_json to_json(const SessionStats& stats) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["completed"] = stats.completed;
  j["total"] = stats.total;
  return j;
}

SessionStats get_session_stats() {
  SessionStats stats;
  const auto dir = app_data_dir();
  if (!dir) return stats;
  JsonScanner scanner;
  for_each_jsonl_line(*dir / SESSIONS_FILE_NAME, [&](std::string_view line) {
    saturating_increment(stats.total);  // counted before parsing: a bad line counts too
    // The line untrimmed: white space that JSON does not allow makes it unparsable.
    CompletedScan record;
    // The scan result is tested too, because a line cut off after "completed":true has already set
    // the flag when parsing fails.
    if (scanner.scan(line, record) && record.completed) saturating_increment(stats.completed);
  });
  return stats;
}

}  // namespace pelune
