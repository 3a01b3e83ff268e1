/*
 * Turns the config file's text into a record from parser events. ConfigSax tracks the depth, picks
 * the field for each value at depth 1 from its key or array position, and stores it through the
 * setters. A handler that returns false fails the parse, and parse_config_text then drops the
 * partly filled record.
 */
#include <array>

#include "config/config.h"
#include "json/json_text.h"
#include "json/utf8.h"

namespace pelune {
namespace {

// The first six follow FIELD_KEYS index for index, because key and next_field cast an index to a
// Field. A new field goes to the same place in both, and seen_ must grow with them.
enum class Field {
  LastPss4Date,
  Onboarded,
  LastOpenedDate,
  CompanionServerId,
  AnalyticsConsent,
  AnalyticsId,
  Unknown
};

constexpr std::array<std::string_view, 6> FIELD_KEYS = {"last_pss4_date",    "onboarded",
                                                        "last_opened_date",  "companion_server_id",
                                                        "analytics_consent", "analytics_id"};

// Reads the record from SAX events: an object by key or an array by position; the value of an
// unknown member is parsed and ignored, a repeated key or a value of the wrong type fails.
class ConfigSax : public AcceptAllSax {
 public:
  PeluneConfig config;

  bool null() {
    return scalar([&](Field f) { return set_null(f); });
  }
  bool boolean(bool v) {
    return scalar([&](Field f) { return set_bool(f, v); });
  }
  // No field holds a number, so one fails at a known field but passes under an unknown key.
  bool number_integer(number_integer_t) {
    return scalar([](Field) { return false; });
  }
  bool number_unsigned(number_unsigned_t) {
    return scalar([](Field) { return false; });
  }
  bool number_float(number_float_t, const string_t&) {
    return scalar([](Field) { return false; });
  }
  bool string(string_t& v) {
    return scalar([&](Field f) { return set_text(f, v); });
  }
  bool start_object(std::size_t) { return open(false); }
  bool start_array(std::size_t) { return open(true); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(string_t& k) {
    // Only keys of the outermost object name fields; a nested "onboarded" is passed over.
    if (depth_ != 1) return true;
    current_ = Field::Unknown;
    for (std::size_t i = 0; i < FIELD_KEYS.size(); ++i) {
      if (k == FIELD_KEYS[i]) {
        // Only known keys are tracked, so an unknown key may repeat.
        if (seen_[i]) return false;
        seen_[i] = true;
        current_ = static_cast<Field>(i);
      }
    }
    return true;
  }

 private:
  // The field that a value at depth 1 fills.
  Field next_field() {
    if (!top_is_array_) return current_;
    if (position_ >= FIELD_KEYS.size()) return Field::Unknown;
    // Each array element uses up one position: [null, true] clears last_pss4_date and then sets
    // onboarded.
    return static_cast<Field>(position_++);
  }

  template <typename Apply>
  bool scalar(Apply apply) {
    if (depth_ == 0) return false;  // the file must hold an object or an array
    if (depth_ > 1) return true;
    // A seventh array element fails here; without this check next_field would call it Unknown and
    // it would be ignored.
    if (top_is_array_ && position_ >= FIELD_KEYS.size()) return false;
    const Field f = next_field();
    return f == Field::Unknown || apply(f);
  }

  bool open(bool is_array) {
    if (depth_ == 0) {
      top_is_array_ = is_array;
    } else if (depth_ == 1) {
      if (top_is_array_ && position_ >= FIELD_KEYS.size()) return false;
      // In an array this refuses every container, as the position always names a field; in an
      // object, one under an unknown key may open.
      if (next_field() != Field::Unknown) return false;  // no field holds a container
    }
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    return true;
  }

  bool set_null(Field f) {
    switch (f) {
      case Field::Onboarded:
        return false;
      case Field::AnalyticsConsent:
        config.analytics_consent.reset();
        return true;
      default:
        // text_field is not null here: scalar filters out Unknown, and the two boolean fields have
        // their own cases above.
        text_field(f)->reset();
        return true;
    }
  }

  bool set_bool(Field f, bool v) {
    if (f == Field::Onboarded)
      config.onboarded = v;
    else if (f == Field::AnalyticsConsent)
      config.analytics_consent = v;
    else
      return false;
    return true;
  }

  bool set_text(Field f, const std::string& v) {
    auto* field = text_field(f);
    // A string for onboarded or analytics_consent ends here, as neither is a text field.
    if (!field) return false;
    *field = v;
    return true;
  }

  std::optional<std::string>* text_field(Field f) {
    switch (f) {
      case Field::LastPss4Date:
        return &config.last_pss4_date;
      case Field::LastOpenedDate:
        return &config.last_opened_date;
      case Field::CompanionServerId:
        return &config.companion_server_id;
      case Field::AnalyticsId:
        return &config.analytics_id;
      default:
        return nullptr;
    }
  }

  // 0 outside the outermost container, 1 directly inside it, where the fields are.
  int depth_ = 0;
  bool top_is_array_ = false;
  std::size_t position_ = 0;
  Field current_ = Field::Unknown;
  std::array<bool, 6> seen_{};
};

}  // namespace

// Fields that the text does not mention keep their defaults, so {} gives the default record.
std::optional<PeluneConfig> parse_config_text(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  ConfigSax sax;
  if (!sax_parse_text(text, sax)) return std::nullopt;
  return sax.config;
}

}  // namespace pelune
