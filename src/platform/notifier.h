#pragma once

#include <string>

namespace pelune {

// Desktop notifications with a title and a plain-text body. A failure to show is dropped.
class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void show(const std::string& title, const std::string& body) = 0;
};

}  // namespace pelune
