// Shared application state, one value per type. Thread-safe: any thread may register or look up.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace ombry::shell {

class StateRegistry {
 public:
  // Registers `value` as the one value of type T; returns false (keeping the first) when T is
  // already managed.
  template <typename T>
  bool manage(std::shared_ptr<T> value) {
    const std::lock_guard lock(mutex_);
    return values_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
  }

  // The value of type T, or null when none is registered.
  template <typename T>
  std::shared_ptr<T> get() const {
    const std::lock_guard lock(mutex_);
    const auto it = values_.find(std::type_index(typeid(T)));
    if (it == values_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace ombry::shell
