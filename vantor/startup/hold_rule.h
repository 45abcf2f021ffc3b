// When to take the keyboard again and when to tell the user that it cannot be had. No toolkit
// here: the window's hold (startup/hold.cpp) asks this at every try.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace vantor {

class HoldRule {
  public:
    explicit HoldRule(std::ostream& err) : err_(err) {}

    // Whether to try now: whenever the keyboard is not held.
    bool wanted() const { return !held_; }
    // The result of a try: no reason when the keyboard was taken. The first failure after the
    // keyboard was last held gets one line on the error output; the tries that follow stay quiet.
    void tried(const std::optional<std::string>& failure);
    // The keyboard went: given back, taken away by the desktop, or the window stopped being shown.
    void lost() { held_ = false; }

  private:
    std::ostream& err_;
    bool held_ = false;
    bool told_ = false;
};

}  // namespace vantor
