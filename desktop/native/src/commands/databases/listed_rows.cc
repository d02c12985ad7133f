// Streaming reader of cache_database_rows' list argument. Any thread.
#include "commands/databases/listed_rows.h"

#include <cstdint>
#include <optional>

#include <nlohmann/detail/output/output_adapters.hpp>
#include <nlohmann/detail/output/serializer.hpp>
#include <nlohmann/json.hpp>

#include "commands/databases/database_records.h"
#include "local_store/records.h"

namespace ombry::commands::databases {
namespace {

using local_store::Json;
using DomBuilder = nlohmann::detail::json_sax_dom_parser<Json>;

// Writes a cells value straight from the reader's events as compact text. When every object's
// keys arrive in strictly ascending order that text is already what to_compact_json writes;
// otherwise (unsorted or repeated keys) it is parsed once more and written sorted, the last of
// repeated keys winning as in a JSON tree.
class CellsWriter {
 public:
  // The serializer appends to text_ through an adapter bound to this object's own string, so a
  // CellsWriter has to stay where it was built; ListReader creates it in place with emplace.
  CellsWriter() : serializer_(nlohmann::detail::output_adapter<char>(text_), ' ', Json::error_handler_t::replace) {}

  bool null() { return scalar("null"); }
  bool boolean(bool value) { return scalar(value ? "true" : "false"); }
  bool number_integer(std::int64_t value) { return number(Json(value)); }
  bool number_unsigned(std::uint64_t value) { return number(Json(value)); }
  bool number_float(double value, const std::string&) { return number(Json(value)); }
  bool string(std::string& value) {
    separate();
    // The serializer does the quoting and escaping; the two false arguments mean no pretty
    // printing and non-ASCII characters left as they are.
    serializer_.dump(Json(std::move(value)), false, false, 0);
    return true;
  }
  bool key(std::string& name) {
    Level& level = levels_.back();
    // The byte order of std::string is the order in which a Json object keeps its keys, so one
    // step that isn't ascending marks the whole text for a second pass. With {"b":1,"a":2} the key
    // a arrives after b, and take() returns {"a":2,"b":1}.
    if (level.has_key && !(level.last_key < name)) sorted_ = false;
    if (level.count++ > 0) text_.push_back(',');
    // Json(name) makes a copy, so name is still whole when it is moved into last_key below.
    serializer_.dump(Json(name), false, false, 0);
    text_.push_back(':');
    level.last_key = std::move(name);
    level.has_key = true;
    after_key_ = true;
    return true;
  }
  bool start_object(std::size_t) { return open('{', true); }
  bool end_object() { return close('}'); }
  bool start_array(std::size_t) { return open('[', false); }
  bool end_array() { return close(']'); }

  bool done() const { return levels_.empty(); }
  std::string take() {
    if (sorted_) return std::move(text_);
    return local_store::to_compact_json(Json::parse(text_));
  }

 private:
  struct Level {
    bool object;
    std::size_t count = 0;
    bool has_key = false;
    std::string last_key;
  };

  // Values inside arrays are separated here; object members at their key.
  void separate() {
    // A value right after its key needs no comma, since key() has placed it already. For
    // [1,{"a":2}] the comma comes from the array's count when the brace opens, and the 2 just
    // clears the flag.
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (!levels_.empty() && !levels_.back().object && levels_.back().count++ > 0) text_.push_back(',');
  }
  bool scalar(std::string_view text) {
    separate();
    text_ += text;
    return true;
  }
  // Numbers are written from their parsed value, not from their source text, so 1e2 comes out as
  // 100.0, as a JSON tree would write it.
  bool number(const Json& value) {
    separate();
    serializer_.dump(value, false, false, 0);
    return true;
  }
  bool open(char bracket, bool object) {
    separate();
    text_.push_back(bracket);
    levels_.push_back(Level{.object = object, .count = 0, .has_key = false, .last_key = {}});
    return true;
  }
  bool close(char bracket) {
    text_.push_back(bracket);
    levels_.pop_back();
    return true;
  }

  std::string text_;
  nlohmann::detail::serializer<Json> serializer_;
  std::vector<Level> levels_;
  bool after_key_ = false;
  bool sorted_ = true;
};

// Events arrive at these depths: 0 the list itself, 1 its elements, 2 the members of an element
// object. Values of `cells` are written as compact text while they are read (CellsWriter);
// every other nested value is skipped.
class ListReader {
 public:
  explicit ListReader(std::vector<ListedRow>& rows) : rows_(rows) {}

  bool not_a_list() const { return not_a_list_; }

  bool null() {
    return scalar([](auto& b) { return b.null(); }, std::nullopt);
  }
  bool boolean(bool value) {
    return scalar([&](auto& b) { return b.boolean(value); }, std::nullopt);
  }
  bool number_integer(std::int64_t value) {
    return scalar([&](auto& b) { return b.number_integer(value); }, static_cast<double>(value));
  }
  bool number_unsigned(std::uint64_t value) {
    return scalar([&](auto& b) { return b.number_unsigned(value); }, static_cast<double>(value));
  }
  bool number_float(double value, const std::string& text) {
    return scalar([&](auto& b) { return b.number_float(value, text); }, value);
  }
  bool string(std::string& value) {
    // Moves the parser's string straight into the row field. Any other string goes to scalar,
    // which drops it or hands it to cells.
    if (!cells_ && depth_ == 2 && skip_ == 0 && text_target_) {
      *text_target_ = std::move(value);
      clear_target();
      return true;
    }
    return scalar([&](auto& b) { return b.string(value); }, std::nullopt);
  }
  bool binary(Json::binary_t&) { return true; }

  bool start_object(std::size_t size) { return open(true, size); }
  bool end_object() { return close(true); }
  bool start_array(std::size_t size) { return open(false, size); }
  bool end_array() { return close(false); }

  bool key(std::string& name) {
    // An open cells value takes the key first, so a key named id inside cells doesn't touch the
    // row's own id.
    if (cells_) return cells_->key(name);
    if (skip_ > 0 || depth_ != 2) return true;
    ListedRow& row = rows_.back();
    clear_target();
    if (name == "id")
      text_target_ = &row.id;
    else if (name == "created_by")
      text_target_ = &row.created_by;
    else if (name == "created_at")
      text_target_ = &row.created_at;
    else if (name == "updated_at")
      text_target_ = &row.updated_at;
    else if (name == "position")
      position_target_ = true;
    else if (name == "cells")
      cells_target_ = true;
    // Clearing at the key, not at the value, also covers a later value of the wrong kind:
    // {"id":"a","id":5} leaves id empty.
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
    // This has to come before the depth_ 1 check: in [[1,2]] the inner numbers arrive with depth_
    // 1 and skip_ 1, and would otherwise add a row each.
    if (skip_ > 0) return true;
    if (depth_ == 1) {
      rows_.emplace_back();  // not an object: a row without members
      return true;
    }
    // A scalar has no brackets to track, so a DOM parser fed this one event builds it; "cells":
    // null is stored as the text null, not as {}.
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
      // Brackets within cells move cells_depth_ alone; depth_ stays at 2 until the value ends.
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
        // An array as element yields a row with default fields, and its contents are passed over.
        skip_ = 1;
      }
      return true;
    }
    // A compound member value.
    if (cells_target_) {
      cells_.emplace();
      // Counts the bracket that is opening now, so its matching close brings cells_depth_ to 0 and
      // ends the value.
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
    // Checked in the same order as in open, so a bracket is taken off the counter it was added to.
    // For "tags":[1,[2]] skip_ runs 1, 2, 1, 0 while depth_ stays 2.
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    --depth_;
    return true;
  }

  bool finish_cells_if_done() {
    if (cells_depth_ > 0) return true;
    // The text is taken before the writer is destroyed; once cells_ is empty, events go to the
    // row's members again.
    rows_.back().cells = cells_->take();
    cells_.reset();
    return true;
  }

  void clear_target() {
    text_target_ = nullptr;
    position_target_ = false;
    cells_target_ = false;
  }

  bool reject_root() {
    // Returning false stops sax_parse at once, so a root such as {} or 5 ends in the error path of
    // read_listed_rows.
    not_a_list_ = true;
    return false;
  }

  std::vector<ListedRow>& rows_;
  int depth_ = 0;
  int skip_ = 0;  // depth inside a skipped value
  // Points into the last element of rows_. The member's value clears it before another row is
  // appended, since growth of the vector could leave it dangling.
  std::string* text_target_ = nullptr;
  bool position_target_ = false;
  bool cells_target_ = false;
  std::optional<CellsWriter> cells_;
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
    // Keeps the call a failure even when the second parse reports no error.
    return std::unexpected(std::string("invalid row list"));
  }
  return rows;
}

}  // namespace ombry::commands::databases
