// Streaming reader of record lists. Any thread.
#include "local_store/record_list.h"

#include <optional>

#include "local_store/record_list_scan.inc"

namespace ombry::local_store {
namespace {

// SAX events of nlohmann::json. Depth 0 is outside the list, 1 inside it, 2 inside an element
// object. A container below that is built as a small tree: kept as compact text for a json member,
// thrown away otherwise.
class ListReader {
 public:
  // The stride has to be set before the first event, because new_record, find and is_json_member
  // all use it to locate the current record at the end of the values.
  ListReader(std::span<const MemberSpec> members, RecordList& list) : members_(members), list_(list) {
    list_.stride = members.size();
  }

  bool null() {
    return scalar([] { return Json(nullptr); }, [](MemberValue& slot) { slot.type = MemberValue::Type::other; });
  }
  bool boolean(bool v) {
    return scalar([v] { return Json(v); },
                  [v](MemberValue& slot) {
                    slot.type = MemberValue::Type::boolean;
                    slot.boolean = v;
                  });
  }
  // A scalar member keeps the number as a double, so integers beyond 2^53 are rounded:
  // 9007199254740993 becomes 9007199254740992. A json member is written from the original integer
  // and keeps all its digits.
  bool number_integer(Json::number_integer_t v) {
    return number(static_cast<double>(v), [v] { return Json(v); });
  }
  bool number_unsigned(Json::number_unsigned_t v) {
    return number(static_cast<double>(v), [v] { return Json(v); });
  }
  bool number_float(Json::number_float_t v, const std::string&) {
    return number(v, [v] { return Json(v); });
  }
  // Both lambdas move from the same string, which works because scalar runs at most one of them.
  bool string(std::string& v) {
    return scalar([&v] { return Json(std::move(v)); },
                  [&v](MemberValue& slot) {
                    slot.type = MemberValue::Type::string;
                    slot.text = std::move(v);
                  });
  }
  // The SAX interface requires this event, but JSON text has no binary values to raise it.
  bool binary(Json::binary_t&) { return true; }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  // Inside a tree the name waits in pending_key_ until insert uses it. At depth 2 it selects the
  // slot for the next value, or nullptr for a member nobody asked for, whose value is then
  // skipped.
  bool key(std::string& name) {
    if (!stack_.empty()) {
      pending_key_ = std::move(name);
      return true;
    }
    current_ = find(name);
    if (current_) *current_ = MemberValue{};  // a repeated member: the last one counts
    return true;
  }

  // Returning false stops the parser. The stored message is what lets read_record_list tell a
  // syntax error from a stop caused by not_array.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    error_ = error.what();
    return false;
  }

  bool not_array = false;
  std::optional<std::string> error_;

 private:
  // The current record is the last stride entries. With a stride of 3 and 6 values it starts at
  // index 3, and a match on member 1 gives values[4]. The pointer holds until new_record resizes
  // the vector, which happens at depth 1, when no member is pending.
  MemberValue* find(std::string_view name) {
    MemberValue* record = list_.values.data() + list_.values.size() - list_.stride;
    for (std::size_t m = 0; m < members_.size(); ++m) {
      if (members_[m].name == name) return record + m;
    }
    return nullptr;
  }
  bool is_json_member(const MemberValue* slot) const {
    const MemberValue* record = list_.values.data() + list_.values.size() - list_.stride;
    return members_[static_cast<std::size_t>(slot - record)].kind == MemberKind::json;
  }
  void new_record() { list_.values.resize(list_.values.size() + list_.stride); }

  // Routes a value by position: into the open tree, as a refusal outside the list, as an empty
  // record directly in the list, or into the selected member. The make callable runs just where a
  // Json value is needed, so plain scalars cost no Json object.
  template <typename MakeJson, typename Apply>
  bool scalar(MakeJson&& make, Apply&& apply) {
    if (!stack_.empty()) {
      insert(make());
      return true;
    }
    if (depth_ == 0) {
      not_array = true;
      return false;
    }
    if (depth_ == 1) {
      new_record();  // an element that is not an object has no members
      return true;
    }
    if (current_) {
      if (is_json_member(current_)) {
        current_->type = MemberValue::Type::json;
        current_->text = to_compact_json(make());
      } else {
        apply(*current_);
      }
    }
    current_ = nullptr;
    return true;
  }

  template <typename MakeJson>
  bool number(double value, MakeJson&& make) {
    return scalar(make, [value](MemberValue& slot) {
      slot.type = MemberValue::Type::number;
      slot.number = value;
    });
  }

  bool open(Json container) {
    if (!stack_.empty()) {
      // The stacked pointers survive growth of the containers. A parent array gains an element
      // only while it is on top, so a reallocation can move closed children but none that is still
      // on the stack.
      stack_.push_back(insert(std::move(container)));
      return true;
    }
    if (depth_ == 0) {
      if (!container.is_array()) {
        not_array = true;
        return false;
      }
      depth_ = 1;
      return true;
    }
    if (depth_ == 1) {
      new_record();
      if (container.is_object()) {
        depth_ = 2;
        current_ = nullptr;
        return true;
      }
      // For an element such as [1,2] the tree is still built, so that its inner events have
      // somewhere to go, and close then drops it.
      keep_tree_ = false;  // an array element: no members
    } else {
      // A container under a scalar member is marked as other, so the text, number and boolean
      // readers return their fallbacks.
      keep_tree_ = current_ && is_json_member(current_);
      if (current_ && !keep_tree_) current_->type = MemberValue::Type::other;
    }
    // From here the stack tracks the nesting and depth_ stays put until the stack is empty again.
    root_ = std::move(container);
    stack_.push_back(&root_);
    return true;
  }

  bool close() {
    if (!stack_.empty()) {
      stack_.pop_back();
      if (stack_.empty()) {
        if (keep_tree_ && current_) {
          current_->type = MemberValue::Type::json;
          current_->text = to_compact_json(root_);
        }
        keep_tree_ = false;
        current_ = nullptr;
        root_ = Json();
      }
      return true;
    }
    --depth_;  // the end of an element object, or of the list
    current_ = nullptr;
    return true;
  }

  Json* insert(Json value) {
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    // Assigning through the key replaces an earlier value, so inside a kept tree too the last of
    // repeated keys counts.
    Json& slot = parent[pending_key_];
    slot = std::move(value);
    return &slot;
  }

  std::span<const MemberSpec> members_;
  RecordList& list_;
  int depth_ = 0;
  MemberValue* current_ = nullptr;  // the named member whose value comes next
  bool keep_tree_ = false;
  Json root_;
  std::vector<Json*> stack_;
  std::string pending_key_;
};

}  // namespace

std::expected<RecordList, std::string> read_record_list(std::string_view text, std::span<const MemberSpec> members) {
  {
    RecordList fast;
    // The scanner fills a list of its own. If it gives up, its partial records are dropped and the
    // full reader starts again from an empty list.
    if (Scanner(text, members, fast).run()) return fast;
  }
  RecordList list;
  ListReader reader(members, list);
  // Parsing stops early for a syntax error, which sets error_, or for a first value that is not an
  // array. An unfinished text such as {"a": stops at its brace, so the second parse below is what
  // finds the syntax error.
  if (Json::sax_parse(text, &reader)) return list;
  if (reader.error_) return std::unexpected(std::move(*reader.error_));
  // Not an array: the whole-text reader names the first fault, a syntax error or the type.
  auto whole = parse_json_array(text);
  return std::unexpected(whole ? std::string("expected a sequence") : whole.error());
}

}  // namespace ombry::local_store
