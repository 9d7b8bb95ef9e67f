// What a person reads when the program runs in a terminal.
#include "tests/e2e/harness.h"

namespace {

// What a person reads in a terminal: the bytes rendered as a terminal
// renders them (a CR goes back to the start of the line, escape sequences
// draw nothing, a UTF-8 character fills one cell), one line a row, with the
// rows after the last text left out.
std::string Screen(const std::string& bytes) {
  std::vector<std::vector<std::string>> rows(1);
  std::size_t column = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;  // a control sequence, up to its final byte
      while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E)) ++i;
      ++i;
      continue;
    }
    if (c == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == ']') {
      i += 2;  // an operating system command, up to BEL or ESC backslash
      while (i < bytes.size() && bytes[i] != '\a' && bytes[i] != 0x1B) ++i;
      i += i < bytes.size() && bytes[i] == 0x1B ? 2 : 1;
      continue;
    }
    if (c == '\r') {
      column = 0;
      ++i;
      continue;
    }
    if (c == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    std::vector<std::string>& row = rows.back();
    if (row.size() <= column) row.resize(column + 1, " ");
    row[column++] = bytes.substr(i, length);
    i += length;
  }
  while (rows.size() > 1 && rows.back().empty()) rows.pop_back();
  std::string shown;
  for (const auto& row : rows) {
    if (!shown.empty()) shown += "\n";
    for (const std::string& cell : row) shown += cell;
  }
  return shown;
}

struct ConsoleCase {
  std::vector<std::string> args;
  const char* page;  // what is at the page's name beforehand, if anything
  int status;
  const char* screen;
};

// Every message as a person reads it in a terminal, the accented letters
// included: the Linux programs' UTF-8 as a UTF-8 terminal shows it, the
// Windows ones' code page 850 as Wine's console shows it there.
TEST_F(EndToEnd, MessagesReadAsTheyShouldInATerminal) {
  const ConsoleCase cases[] = {
      {{}, nullptr, 1, "Une valeur hexa comprise entre 00 et FF est requise."},
      {{"4"}, nullptr, 1, "Une valeur hexa comprise entre 00 et FF est requise."},
      {{"04"}, "folder", 1, "Erreur en cr\u00e9ation de fichier"},
      {{"04"}, "full", 1, "Erreur en \u00e9criture de fichier"},
      {{"zz"},
       nullptr,
       1,
       "Exception EConvertError in module @ at XXXXXXXX.\n'$zz00' is not a valid integer value."},
      {{"04"}, nullptr, 0, ""},
  };
  Setting terminal;
  terminal.terminal = true;
  // A terminal of today reads UTF-8, and Wine writes for it in the locale's.
  terminal.environment = {"LC_ALL=C.UTF-8"};
  for (const ConsoleCase& c : cases) {
    std::string args;
    for (const std::string& arg : c.args) args += " " + arg;
    SCOPED_TRACE("charset" + args);
    const fs::path page = dir / "SET0400-04FF.htm";
    if (c.page != nullptr && std::string(c.page) == "folder") fs::create_directory(page);
    if (c.page != nullptr && std::string(c.page) == "full") fs::create_symlink(FullDevice(), page);
    std::string screen = c.screen;
    if (std::size_t at = screen.find('@'); at != std::string::npos)
      screen.replace(at, 1, ModuleName());
    Result r = Run(c.args, terminal);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(WithoutOffset(Screen(r.out)), screen) << testing::PrintToString(r.out);
    fs::remove_all(page);
  }
}

}  // namespace
