#include <optional>

#include "analytics/event_log.h"
#include "analytics/pss4.h"
#include "json/json_scan.h"
#include "json/jsonl_reader.h"
#include "json/time_text.h"
#include "json/utf8.h"
#include "storage/data_dir.h"

namespace pelune {
namespace {

// Picks type, ts and meta.score of one line without building it. A repeated member counts by
// its last value, as a parsed object would hold it.
class Pss4LineScan final : public JsonScanHandler {
 public:
  bool is_pss4 = false;
  std::optional<std::string> ts;
  std::optional<std::uint64_t> score;

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number(JsonNumberKind kind, std::uint64_t v) override {
    if (!scalar()) return false;
    if (in_meta() && at_score_ && kind == JsonNumberKind::Unsigned) score = v;
    return true;
  }
  bool string(std::string_view v) override {
    if (!scalar()) return false;
    if (depth_ == 1 && top_ == Top::Type) is_pss4 = v == EVENT_PSS4;
    if (depth_ == 1 && top_ == Top::Ts) ts = std::string(v);
    return true;
  }
  bool start_object() override {
    value_starts();
    if (depth_ == 1 && top_ == Top::Meta) meta_depth_ = 2;
    ++depth_;
    return true;
  }
  bool start_array() override {
    if (depth_ == 0) return false;  // not an object: not a record
    value_starts();
    ++depth_;
    return true;
  }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(std::string_view k) override {
    if (depth_ == 1) {
      top_ = k == "type" ? Top::Type : k == "ts" ? Top::Ts : k == "meta" ? Top::Meta : Top::Other;
    } else if (in_meta()) {
      at_score_ = k == "score";
    }
    return true;
  }

 private:
  enum class Top { Other, Type, Ts, Meta };

  bool in_meta() const { return meta_depth_ != 0 && depth_ == meta_depth_; }

  // Every value replaces what an earlier member of the same key gave.
  void value_starts() {
    if (depth_ == 1) {
      if (top_ == Top::Type) is_pss4 = false;
      if (top_ == Top::Ts) ts.reset();
      if (top_ == Top::Meta) {
        meta_depth_ = 0;
        score.reset();
      }
    } else if (in_meta() && at_score_) {
      score.reset();
    }
  }
  bool scalar() {
    if (depth_ == 0) return false;
    value_starts();
    return true;
  }
  bool close() {
    --depth_;
    if (meta_depth_ != 0 && depth_ < meta_depth_) meta_depth_ = -1;  // meta is closed
    return true;
  }

  int depth_ = 0;
  int meta_depth_ = 0;  // 2 while inside the object of meta; 0 before; -1 after
  Top top_ = Top::Other;
  bool at_score_ = false;
};

std::string history_date(const std::string& ts, LocalDateFormatter& local_date) {
  if (const auto instant = parse_rfc3339(ts)) return local_date(*instant);
  return std::string(utf8_prefix(ts, 10));
}

}  // namespace

std::vector<Pss4HistoryEntry> pss4_history() {
  std::vector<Pss4HistoryEntry> history;
  const auto dir = app_data_dir();
  if (!dir) return history;
  JsonScanner scanner;
  LocalDateFormatter local_date;  // the time zone of this call
  for_each_jsonl_line(*dir / EVENTS_FILE_NAME, [&](std::string_view line) {
    Pss4LineScan record;
    if (!scanner.scan(trim_unicode_whitespace(line), record)) return;
    if (!record.is_pss4 || !record.score || !record.ts) return;
    history.push_back(
        {history_date(*record.ts, local_date), static_cast<std::uint8_t>(*record.score % 256)});
  });
  return history;
}

}  // namespace pelune
