// Application handle shared across threads.
#include "shell/app_handle.h"

#include "shell/app_paths.h"

namespace ombry::shell {

// Builds handles whose copies share one block, so a sink set through one copy is used by all of
// them. The mutex guards the sink alone; the directory resolver is set only during construction
// and read without it.
AppHandle::AppHandle() : AppHandle(resolve_app_data_dir, nullptr) {}

AppHandle::AppHandle(DataDirResolver data_dir, EventSink sink) : shared_(std::make_shared<Shared>()) {
  shared_->data_dir = std::move(data_dir);
  shared_->sink = std::move(sink);
}

void AppHandle::emit(std::string_view event, std::string payload_json) const {
  // The sink runs from a copy, outside the lock, so it may itself call emit or set_event_sink
  // without a deadlock.
  EventSink sink;
  {
    const std::lock_guard lock(shared_->sink_mutex);
    sink = shared_->sink;
  }
  if (sink) sink(event, std::move(payload_json));
}

std::expected<std::filesystem::path, std::string> AppHandle::app_data_dir() const { return shared_->data_dir(); }

void AppHandle::set_event_sink(EventSink sink) const {
  const std::lock_guard lock(shared_->sink_mutex);
  shared_->sink = std::move(sink);
}

}  // namespace ombry::shell
