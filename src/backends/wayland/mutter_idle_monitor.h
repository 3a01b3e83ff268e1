#pragma once

#include <cstdint>
#include <optional>

typedef struct _GDBusConnection GDBusConnection;

namespace pelune {

// GNOME's idle time: org.gnome.Mutter.IdleMonitor on the session bus, which answers the
// milliseconds since the last input directly.
class MutterIdleMonitor {
 public:
  MutterIdleMonitor();  // takes the session bus, if there is one
  ~MutterIdleMonitor();
  MutterIdleMonitor(const MutterIdleMonitor&) = delete;
  MutterIdleMonitor& operator=(const MutterIdleMonitor&) = delete;

  // nullopt when there is no bus, no monitor, or no answer in time.
  std::optional<std::uint64_t> idle_milliseconds();

 private:
  GDBusConnection* bus_ = nullptr;
};

}  // namespace pelune
