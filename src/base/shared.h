#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace pelune {

// A value shared between threads behind its own lock. Copies share the one value. The only
// operations are one read, one store, or one check-and-update; the lock is never held longer.
template <typename T>
class Shared {
 public:
  explicit Shared(T initial) : cell_(std::make_shared<Cell>(std::move(initial))) {}

  T get() const {
    std::lock_guard lock(cell_->mutex);
    return cell_->value;
  }

  void set(T value) const {
    std::lock_guard lock(cell_->mutex);
    cell_->value = std::move(value);
  }

  // Runs f(value&) under the lock and returns its result. f must not sleep, do I/O or take
  // another shared value's lock.
  template <typename F>
  decltype(auto) update(F&& f) const {
    std::lock_guard lock(cell_->mutex);
    return std::forward<F>(f)(cell_->value);
  }

 private:
  struct Cell {
    explicit Cell(T v) : value(std::move(v)) {}
    std::mutex mutex;
    T value;
  };
  std::shared_ptr<Cell> cell_;
};

}  // namespace pelune
