#include <optional>

#include "analytics/event_log.h"
#include "analytics/pss4.h"
#include "config/data_dir.h"
#include "json/json_text.h"
#include "json/jsonl_reader.h"
#include "json/utf8.h"

namespace pelune {
namespace {

// Picks type, ts and meta.score of one line without building it. A repeated member counts by
// its last value, as a parsed object would hold it.
class Pss4LineSax : public AcceptAllSax {
 public:
  bool is_pss4 = false;
  std::optional<std::string> ts;
  std::optional<std::uint64_t> score;

  bool null() { return scalar(); }
  bool boolean(bool) { return scalar(); }
  bool number_integer(number_integer_t) { return scalar(); }  // only negative values arrive here
  bool number_unsigned(number_unsigned_t v) {
    if (!scalar()) return false;
    if (in_meta() && at_score_) score = v;
    return true;
  }
  bool number_float(number_float_t, const string_t&) { return scalar(); }
  bool string(string_t& v) {
    if (!scalar()) return false;
    if (depth_ == 1 && top_ == Top::Type) is_pss4 = v == EVENT_PSS4;
    if (depth_ == 1 && top_ == Top::Ts) ts = std::move(v);
    return true;
  }
  bool start_object(std::size_t) {
    value_starts();
    if (depth_ == 1 && top_ == Top::Meta) meta_depth_ = 2;
    ++depth_;
    return true;
  }
  bool start_array(std::size_t) {
    if (depth_ == 0) return false;  // not an object: not a record
    value_starts();
    ++depth_;
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(string_t& k) {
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

std::string history_date(const std::string& ts) {
  if (const auto instant = parse_rfc3339(ts)) return local_date_string(*instant);
  return std::string(utf8_prefix(ts, 10));
}

}  // namespace

std::vector<Pss4HistoryEntry> pss4_history() {
  std::vector<Pss4HistoryEntry> history;
  const auto dir = app_data_dir();
  if (!dir) return history;
  for_each_jsonl_line(*dir / EVENTS_FILE_NAME, [&](std::string_view line) {
    Pss4LineSax sax;
    if (!sax_parse_text(trim_unicode_whitespace(line), sax)) return;
    if (!sax.is_pss4 || !sax.score || !sax.ts) return;
    history.push_back({history_date(*sax.ts), static_cast<std::uint8_t>(*sax.score % 256)});
  });
  return history;
}

}  // namespace pelune
