// Progress at a terminal: a long run whose standard error is a terminal shows one line
// there, rewritten in place, and closes it with the rows, the bytes and the time; whose
// standard error is no terminal, it writes nothing there. Standard output and the
// download file are the same bytes either way.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "expected_texts.h"
#include "harness.h"

namespace {

constexpr int kRows = 300000;

// The pause at its start makes the run last longer than a second on any machine.
const std::string kStatements =
    "[LANG]\n"
    "SQL001=SELECT i, 'Zeile ' || i FROM pg_sleep(1.5), generate_series(1, " +
    std::to_string(kRows) + ") AS i\n";

class ProgressTest : public ::testing::Test {
 protected:
  ProgressTest() : db(tree, EngineDb::kPostgres) { db.WriteStatements(kStatements); }

  ToolTree tree;
  EngineDb db;
  fs::path target = tree.work() / "out.dta";
};

RunOptions AtATerminal() {
  RunOptions options;
  options.stderr_terminal = true;
  return options;
}

// The pieces of what the line wrote, each the text after one carriage return.
std::vector<std::string> Pieces(const std::string& err) {
  std::vector<std::string> pieces;
  size_t at = 0;
  while ((at = err.find('\r', at)) != std::string::npos) {
    const size_t next = err.find('\r', at + 1);
    pieces.push_back(err.substr(at + 1, next == std::string::npos ? next : next - at - 1));
    at = next;
  }
  return pieces;
}

TEST_F(ProgressTest, LongRunShowsItsLineAtATerminalOnly) {
  for (bool traced : {false, true}) {
    SCOPED_TRACE(traced ? "with /D" : "without /D");
    std::vector<std::string> args{"LANG", "T1", "out.dta", "1"};
    if (traced) args.push_back("/D");

    const RunResult batch = tree.Run(args);
    ASSERT_EQ(batch.exit_code, 0) << batch.out;
    EXPECT_EQ(batch.err, "");
    const std::string written = ReadFile(target);
    fs::remove(target);

    const auto start = std::chrono::steady_clock::now();
    const RunResult shown = tree.Run(args, AtATerminal());
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(shown.exit_code, 0);
    EXPECT_EQ(shown.out, batch.out);
    EXPECT_EQ(ReadFile(target), written);

    // Running lines (and, around the trace's output, the line taken off), then the one
    // closing line, which alone ends with a line feed.
    const std::vector<std::string> pieces = Pieces(shown.err);
    ASSERT_GE(pieces.size(), 2u) << shown.err;
    EXPECT_EQ(shown.err.front(), '\r');
    int updates = 0;
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
      const std::string shape = expected::ProgressShape(pieces[i]);
      if (shape == expected::kProgressReading || shape == expected::kProgressSorting ||
          shape == expected::kProgressWriting) {
        ++updates;
      } else {
        EXPECT_EQ(shape, "") << "piece " << i << ": " << pieces[i];
      }
    }
    EXPECT_GE(updates, 1) << shown.err;
    EXPECT_LE(updates, elapsed.count() * 2 + 1) << "more than one update every half second";
    const std::string& closing = pieces.back();
    ASSERT_EQ(closing.back(), '\n') << closing;
    EXPECT_EQ(expected::ProgressShape(closing.substr(0, closing.size() - 1)),
              expected::kProgressClosing)
        << closing;
    EXPECT_EQ(closing.rfind(std::to_string(kRows) + " Saetze gelesen, " +
                                std::to_string(written.size()) + " Bytes geschrieben, ",
                            0),
              0u)
        << closing;
  }
}

// A database whose login costs least keeps the run well below a second.
TEST(ShortRunTest, ShowsNothingAtATerminal) {
  ToolTree tree;
  EngineDb db(tree, EngineDb::kSqlite);
  db.WriteStatements("[KURZ]\nSQL001=SELECT 'eine Zeile'\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"KURZ", "T1", "out.dta", "1"},
        std::vector<std::string>{"KURZ", "T1", "out.dta"}, std::vector<std::string>{"--help"}}) {
    const RunResult batch = tree.Run(args);
    const RunResult shown = tree.Run(args, AtATerminal());
    EXPECT_EQ(shown.exit_code, batch.exit_code) << args.size();
    EXPECT_EQ(shown.out, batch.out);
    // Nothing but the reason line of the refused run.
    EXPECT_EQ(shown.err, batch.err);
    EXPECT_EQ(batch.err.empty(), batch.exit_code == 0);
  }
}

}  // namespace
