#pragma once
// The converter's terminal: whether stderr is one (for the progress line),
// and, on Windows, a console that shows the program's UTF-8 as Chinese for
// as long as it runs (the console's own code page is restored at the end,
// as the shell that started the program expects it back).

namespace cli {

bool stderrIsTerminal() noexcept;

class Utf8Console {
 public:
  Utf8Console() noexcept;
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  [[maybe_unused]] unsigned previous_ = 0;  // Windows: the code page to restore, 0 for none
};

}  // namespace cli
