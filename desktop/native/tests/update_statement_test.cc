// Dynamic UPDATEs: the SET list in the order given, values bound, a later assignment of a column
// winning, on a real database file.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "local_store/update_statement.h"
#include "test_support.h"

namespace ombry::local_store {
namespace {

TEST(UpdateStatement, SetsWhatWasAddedInOrderAndOnlyThatRecord) {
  struct Case {
    const char* what;
    std::function<void(UpdateStatement&)> build;
    const char* sql;
    const char* row;  // a|b|n of record "x" afterwards
  };
  const Case cases[] = {
      {"one text", [](UpdateStatement& u) { u.set("a", std::string("new")); }, "UPDATE t SET a = ? WHERE id = ?",
       "new|b0|1.0"},
      {"text, number and a literal",
       [](UpdateStatement& u) { u.set("n", 2.5).set_literal("b = NULL").set("a", std::string("it's")); },
       "UPDATE t SET n = ?, b = NULL, a = ? WHERE id = ?", "it's|NULL|2.5"},
      {"the later assignment wins", [](UpdateStatement& u) { u.set("b", std::string("set")).set_literal("b = NULL"); },
       "UPDATE t SET b = ?, b = NULL WHERE id = ?", "a0|NULL|1.0"},
      {"a value that reads as SQL stays a value", [](UpdateStatement& u) { u.set("a", std::string("x' WHERE 1 --")); },
       "UPDATE t SET a = ? WHERE id = ?", "x' WHERE 1 --|b0|1.0"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    auto connection = Connection::open(dir.path() / "t.db");
    ASSERT_TRUE(connection) << connection.error();
    ASSERT_TRUE(
        connection->execute_batch("CREATE TABLE t (id TEXT PRIMARY KEY, a TEXT, b TEXT, n REAL);"
                                  "INSERT INTO t VALUES ('x', 'a0', 'b0', 1.0), ('y', 'a0', 'b0', 1.0);"));
    UpdateStatement update("t");
    EXPECT_TRUE(update.empty());
    c.build(update);
    EXPECT_FALSE(update.empty());
    EXPECT_EQ(update.sql(), c.sql) << c.what;
    ASSERT_TRUE(update.run(*connection, "x")) << c.what;
    const auto text = [&](const char* id) {
      auto select = connection->prepare(
          "SELECT coalesce(a, 'NULL') || '|' || coalesce(b, 'NULL') || '|' || "
          "printf('%.1f', n) FROM t WHERE id = ?1");
      select->bind(1, id);
      EXPECT_TRUE(select->step());
      return select->text(0).value_or("?");
    };
    EXPECT_EQ(text("x"), c.row) << c.what;
    EXPECT_EQ(text("y"), "a0|b0|1.0") << c.what;
  }
}

}  // namespace
}  // namespace ombry::local_store
