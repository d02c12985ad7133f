// Streaming reader of cache_database_rows' list argument. Any thread.
#include "commands/databases/listed_rows.h"

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "commands/databases/database_records.h"
#include "local_store/records.h"

namespace ombry::databases {
namespace {

using local_store::Json;
using DomBuilder = nlohmann::detail::json_sax_dom_parser<Json>;

// Events arrive at these depths: 0 the list itself, 1 its elements, 2 the members of an element
// object. Values of `cells` are built into a JSON value (and written compact when complete);
// every other nested value is skipped.
class ListReader {
 public:
  explicit ListReader(std::vector<ListedRow>& rows) : rows_(rows) {}

  bool not_a_list() const { return not_a_list_; }

  bool null() { return scalar([](DomBuilder& b) { return b.null(); }, std::nullopt); }
  bool boolean(bool value) { return scalar([&](DomBuilder& b) { return b.boolean(value); }, std::nullopt); }
  bool number_integer(std::int64_t value) {
    return scalar([&](DomBuilder& b) { return b.number_integer(value); }, static_cast<double>(value));
  }
  bool number_unsigned(std::uint64_t value) {
    return scalar([&](DomBuilder& b) { return b.number_unsigned(value); }, static_cast<double>(value));
  }
  bool number_float(double value, const std::string& text) {
    return scalar([&](DomBuilder& b) { return b.number_float(value, text); }, value);
  }
  bool string(std::string& value) {
    if (!cells_ && depth_ == 2 && skip_ == 0 && text_target_) {
      *text_target_ = std::move(value);
      clear_target();
      return true;
    }
    return scalar([&](DomBuilder& b) { return b.string(value); }, std::nullopt);
  }
  bool binary(Json::binary_t&) { return true; }

  bool start_object(std::size_t size) { return open(true, size); }
  bool end_object() { return close(true); }
  bool start_array(std::size_t size) { return open(false, size); }
  bool end_array() { return close(false); }

  bool key(std::string& name) {
    if (cells_) return cells_->key(name);
    if (skip_ > 0 || depth_ != 2) return true;
    ListedRow& row = rows_.back();
    clear_target();
    if (name == "id") text_target_ = &row.id;
    else if (name == "created_by") text_target_ = &row.created_by;
    else if (name == "created_at") text_target_ = &row.created_at;
    else if (name == "updated_at") text_target_ = &row.updated_at;
    else if (name == "position") position_target_ = true;
    else if (name == "cells") cells_target_ = true;
    if (text_target_) text_target_->clear();  // a later duplicate member replaces an earlier one
    if (position_target_) row.position = 0;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  template <typename Build>
  bool scalar(Build&& build, std::optional<double> number) {
    if (cells_) return build(*cells_) && finish_cells_if_done();
    if (depth_ == 0) return reject_root();
    if (skip_ > 0) return true;
    if (depth_ == 1) {
      rows_.emplace_back();  // not an object: a row without members
      return true;
    }
    if (cells_target_) {
      Json value;
      DomBuilder builder(value, false);
      build(builder);
      rows_.back().cells = local_store::to_compact_json(value);
    } else if (position_target_ && number) {
      rows_.back().position = *number;
    }
    clear_target();
    return true;
  }

  bool open(bool object, std::size_t size) {
    if (cells_) {
      ++cells_depth_;
      return object ? cells_->start_object(size) : cells_->start_array(size);
    }
    if (depth_ == 0) {
      if (object) return reject_root();
      depth_ = 1;
      return true;
    }
    if (skip_ > 0) {
      ++skip_;
      return true;
    }
    if (depth_ == 1) {
      rows_.emplace_back();
      if (object) {
        depth_ = 2;
      } else {
        skip_ = 1;
      }
      return true;
    }
    // A compound member value.
    if (cells_target_) {
      cells_value_ = Json();
      cells_.emplace(cells_value_, false);
      cells_depth_ = 1;
      clear_target();
      return object ? cells_->start_object(size) : cells_->start_array(size);
    }
    clear_target();
    skip_ = 1;
    return true;
  }

  bool close(bool object) {
    if (cells_) {
      const bool ok = object ? cells_->end_object() : cells_->end_array();
      --cells_depth_;
      return ok && finish_cells_if_done();
    }
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    --depth_;
    return true;
  }

  bool finish_cells_if_done() {
    if (cells_depth_ > 0) return true;
    rows_.back().cells = local_store::to_compact_json(cells_value_);
    cells_.reset();
    return true;
  }

  void clear_target() {
    text_target_ = nullptr;
    position_target_ = false;
    cells_target_ = false;
  }

  bool reject_root() {
    not_a_list_ = true;
    return false;
  }

  std::vector<ListedRow>& rows_;
  int depth_ = 0;
  int skip_ = 0;  // depth inside a skipped value
  std::string* text_target_ = nullptr;
  bool position_target_ = false;
  bool cells_target_ = false;
  Json cells_value_;
  std::optional<DomBuilder> cells_;
  int cells_depth_ = 0;
  bool not_a_list_ = false;
};

}  // namespace

std::expected<std::vector<ListedRow>, std::string> read_listed_rows(std::string_view text) {
  std::vector<ListedRow> rows;
  ListReader reader(rows);
  if (!Json::sax_parse(text.begin(), text.end(), &reader)) {
    // The rare failure path takes the JSON reader's own message.
    auto checked = parse_list_argument(text);
    if (!checked) return std::unexpected(checked.error());
    return std::unexpected(std::string("invalid row list"));
  }
  return rows;
}

}  // namespace ombry::databases
