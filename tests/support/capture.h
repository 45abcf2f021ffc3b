// Output a test reads back: what the code under test writes to std::cout or std::cerr.
#pragma once

#include <ostream>
#include <sstream>
#include <string>

namespace pindle_test {

// Takes over a standard stream (std::cout, std::cerr) for as long as it lives.
class Capture {
  public:
    explicit Capture(std::ostream& s) : stream_(s), old_(s.rdbuf(text_.rdbuf())) {}
    ~Capture() { stream_.rdbuf(old_); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::string text() const { return text_.str(); }
    void clear() { text_.str({}); }

  private:
    std::ostream& stream_;
    std::ostringstream text_;
    std::streambuf* old_;
};

}  // namespace pindle_test
